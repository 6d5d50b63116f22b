// Entity deltas of one snapshot: 1,024 entities written and read against their baselines with
// the small changes of a typical frame, beside memcpy of the same records; and the player states
// of a full server's snapshots (18 clients), beside memcpy of those.
#include <cstring>
#include <random>
#include <vector>

#include <benchmark/benchmark.h>

#include "bgame/bg_entity_state.h"
#include "bgame/bg_player_state.h"
#include "qcommon/msg.h"
#include "qcommon/msg_netfields.h"
#include "server/server.h"
#include "support/engine_env.h"

namespace {

constexpr int kEntities = 1024;
constexpr int kTime = 100000;
// 262,144 bytes, which is 256 bytes for each of the 1,024 entities.
constexpr int kBufferSize = 1 << 18;

// Both vectors are indexed by entity number: element i of each has number i. The reader relies on
// this when it uses a number from the stream as an index.
struct Snapshot {
    std::vector<entity_state_t> base;
    std::vector<entity_state_t> next;
};

// A mix of players, missiles, items, movers and general entities; most move a little or turn,
// some toggle a flag or raise an event, a few do not change.
const Snapshot &TypicalSnapshot()
{
    static const Snapshot snapshot = [] {
        Snapshot s;
        s.base.resize(kEntities);
        s.next.resize(kEntities);
        // All values come from this one seeded sequence, so adding, removing or reordering a draw
        // changes every later entity, and with it the bit counts reported.
        std::mt19937 rng(1024);
        const int types[] = {ET_GENERAL, ET_PLAYER, ET_MISSILE, ET_ITEM, ET_SCRIPTMOVER, ET_GENERAL, ET_FX, ET_PLAYER};
        for (int i = 0; i < kEntities; ++i) {
            entity_state_t &b = s.base[i];
            memset(&b, 0, sizeof(b));
            b.number = i;
            // General and player entities fill two of the eight slots each, so each makes up about
            // a quarter of the world and the other four types an eighth.
            b.eType = static_cast<int16_t>(types[rng() % 8]);
            b.lerp.pos.trType = 1;
            // The draw is unsigned, so it becomes an int before 4000 is taken off; otherwise a
            // draw below 4000 would wrap to a huge value. The result is a whole number from -4000
            // to 3999.
            b.lerp.pos.trBase[0] = static_cast<float>(static_cast<int>(rng() % 8000) - 4000);
            b.lerp.pos.trBase[1] = static_cast<float>(static_cast<int>(rng() % 8000) - 4000);
            b.lerp.pos.trBase[2] = static_cast<float>(rng() % 500);
            // A random 16-bit angle turned into degrees, from -180 up to just under 180: 16384
            // becomes 90.
            b.lerp.apos.trBase[1] = static_cast<float>(static_cast<int16_t>(rng())) * (360.0f / 65536.0f);
            b.lerp.eFlags = static_cast<int32_t>(rng() & 0xFF);
            b.solid = 0x102040;
            b.groundEntityNum = ENTITYNUM_WORLD;
            b.eventSequence = static_cast<int16_t>(rng() % 100);
            entity_state_t &n = s.next[i];
            // The new state starts as a full copy, so only the fields touched below can differ
            // from the baseline.
            n = b;
            // One draw picks overlapping bands: below 20 moves on all three axes, 20 to 29 in x
            // and y, 30 to 59 in x and y with a turn, 60 to 69 only turns, 70 to 79 flips a flag,
            // 80 to 89 raises an event, and 90 up changes nothing. So r = 45 both moves and turns.
            const uint32_t r = rng() % 100;
            if (r < 60) {
                // Each step is a whole number from -8 to 8. It can be 0, so an entity in the 20 to
                // 29 band may now and then stay unchanged.
                n.lerp.pos.trBase[0] += static_cast<float>(static_cast<int>(rng() % 17) - 8);
                n.lerp.pos.trBase[1] += static_cast<float>(static_cast<int>(rng() % 17) - 8);
            }
            if (r < 20)
                n.lerp.pos.trBase[2] += 1.0f;
            if (r >= 30 && r < 70)
                n.lerp.apos.trBase[1] += 2.0f;
            if (r >= 70 && r < 80)
                n.lerp.eFlags ^= 1 << (rng() % 24);
            if (r >= 80 && r < 90) {
                // The slot is that of the sequence number after the increment, kept to four
                // entries by the mask: sequence 7 writes slot 8 & 3 = 0 and becomes 8.
                const int slot = (n.eventSequence + 1) & 3;
                n.eventSequence++;
                n.events[slot] = static_cast<uint8_t>(1 + rng() % 200);
                n.eventParms[slot] = static_cast<int32_t>(rng() % 1000);
            }
        }
        return s;
    }();
    return snapshot;
}

// Returns the bits used; written counts the entities that changed (the others cost nothing).
int WriteSnapshot(const Snapshot &s, uint8_t *buffer, msg_t *msg, int *written)
{
    MSG_Init(msg, buffer, kBufferSize);
    // Writer and reader must start from the same last referenced entity for the indexes to read
    // back; the reader sets its own to -1 before its first index.
    MSG_ClearLastReferencedEntity(msg);
    SnapshotWriteInfo info = {};
    info.hasDeltaBase = true;
    int count = 0;
    for (int i = 0; i < kEntities; ++i) {
        // The count has to reach the reader by other means, because no end mark follows the last
        // entity here.
        if (MSG_WriteDeltaEntity(&info, msg, 0, 0, kTime, &s.base[i], &s.next[i], true))
            ++count;
    }
    *written = count;
    return MSG_GetUsedBitCount(msg);
}

void BM_EntityStateMemcpy(benchmark::State &state)
{
    const Snapshot &s = TypicalSnapshot();
    std::vector<entity_state_t> out(kEntities);
    for (auto _ : state) {
        memcpy(out.data(), s.next.data(), kEntities * sizeof(entity_state_t));
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kEntities);
    // The full record size in bits, as the figure to hold against the delta benchmarks' counter of
    // the same name.
    state.counters["bits_per_entity"] = static_cast<double>(sizeof(entity_state_t) * 8);
}
BENCHMARK(BM_EntityStateMemcpy);

void BM_WriteDeltaEntities(benchmark::State &state)
{
    EngineEnv_InitMessages();
    const Snapshot &s = TypicalSnapshot();
    std::vector<uint8_t> buffer(kBufferSize);
    msg_t msg;
    int bits = 0;
    int written = 0;
    for (auto _ : state) {
        bits = WriteSnapshot(s, buffer.data(), &msg, &written);
        benchmark::DoNotOptimize(bits);
    }
    state.counters["changed"] = written;
    state.SetItemsProcessed(state.iterations() * kEntities);
    // Divided by all 1,024 entities, the unchanged ones included, so 51,200 bits would show as 50
    // per entity.
    state.counters["bits_per_entity"] = static_cast<double>(bits) / kEntities;
}
BENCHMARK(BM_WriteDeltaEntities);

void BM_ReadDeltaEntities(benchmark::State &state)
{
    EngineEnv_InitMessages();
    const Snapshot &s = TypicalSnapshot();
    std::vector<uint8_t> buffer(kBufferSize);
    msg_t msg;
    int written = 0;
    // Written once outside the timing; the loop then reads the same bytes again and again.
    const int bits = WriteSnapshot(s, buffer.data(), &msg, &written);
    const int size = msg.cursize;
    std::vector<entity_state_t> out(kEntities);
    for (auto _ : state) {
        msg_t in;
        MSG_InitReadOnly(&in, buffer.data(), size);
        MSG_BeginReading(&in);
        in.lastEntityRef = -1;
        int read = 0;
        // Stops after the number of entities written, or earlier if the message runs out.
        while (read < written && !in.overflowed) {
            const int number = MSG_ReadEntityIndex(&in, GENTITYNUM_INDEX_BITS);
            // The index from the stream selects both the baseline and the output slot. Entities
            // that did not change are not in the stream, so their output slots keep their initial
            // zeros.
            MSG_ReadDeltaEntity(&in, kTime, &s.base[number], &out[number], number, MAX_ENTITY_DELTA_FIELDS);
            ++read;
        }
        benchmark::DoNotOptimize(out.data());
        // A short or overflowed read is reported as an error instead of a time. The check covers
        // the count and the overflow flag, not the decoded values.
        if (in.overflowed || read != written)
            state.SkipWithError("snapshot did not read back");
    }
    state.SetItemsProcessed(state.iterations() * kEntities);
    state.counters["bits_per_entity"] = static_cast<double>(bits) / kEntities;
    state.counters["changed"] = written;
}
BENCHMARK(BM_ReadDeltaEntities);

constexpr int kClients = 18;

// The three vectors run in parallel: element c of each belongs to client c.
struct PlayerSnapshots {
    std::vector<player_state_t> base;
    std::vector<player_state_t> next;
    std::vector<server_client_t> clients;
};

// One 50 ms step of 18 players: the command time, a correct prediction, the weapon timers and
// spread, now and then a shot (event and clip) or a new HUD value; objectives stay as they were.
const PlayerSnapshots &TypicalPlayerStates()
{
    static const PlayerSnapshots snapshots = [] {
        PlayerSnapshots s;
        s.base.resize(kClients);
        s.next.resize(kClients);
        s.clients.resize(kClients);
        std::mt19937 rng(18);
        for (int c = 0; c < kClients; ++c) {
            player_state_t &b = s.base[c];
            memset(&b, 0, sizeof(b));
            b.clientNum = c;
            b.commandTime = kTime - 50;
            b.viewlocked_entNum = 1023;
            b.vehicleState.entity = 1023;
            // The added quarter, and the half below, give the origins fractions that a float holds
            // exactly, unlike the whole-numbered entity positions above.
            b.origin[0] = static_cast<float>(static_cast<int>(rng() % 8000) - 4000) + 0.25f;
            b.origin[1] = static_cast<float>(static_cast<int>(rng() % 8000) - 4000) + 0.5f;
            b.weapon.weaponData = 1 + rng() % 100;
            b.ammoInClip[0] = 30;
            b.ammoNotInClip[0] = 120;
            for (int h = 0; h < 6; ++h) {
                b.hud.archival[h].type = 1;
                b.hud.archival[h].fontScale = 1.0f;
                b.hud.archival[h].value = static_cast<float>(h);
            }
            player_state_t &n = s.next[c];
            memcpy(&n, &b, sizeof(n));
            n.commandTime = kTime;
            n.origin[0] += 12.0f;
            // The mask wraps the cycle at 256. The baseline is cleared to 0, so every player ends
            // at 9.
            n.bobCycle = (b.bobCycle + 9) & 255;
            n.weaponIdleTime = kTime - 20;
            n.aimSpreadScale = static_cast<float>(rng() % 255);
            n.weaponTime = static_cast<int>(rng() % 400);
            // About one player in three fires. From the cleared baseline the sequence goes from 0
            // to 1, the event lands in slot 1 and the clip drops from 30 to 29.
            if (rng() % 3 == 0) {
                n.predictableEventSequence = static_cast<int16_t>(b.predictableEventSequence + 1);
                n.predictableEvents[n.predictableEventSequence & 3] = 32;
                n.ammoInClip[0] = b.ammoInClip[0] - 1;
            }
            // For about one player in four the third HUD value goes from 2 to 3; the other
            // elements match the baseline.
            if (rng() % 4 == 0)
                n.hud.archival[2].value += 1.0f;
            server_client_t &client = s.clients[c];
            memset(&client, 0, sizeof(client));
            // Must come after the origin has moved: copied earlier, the prediction would be 12
            // units off in x and no longer match the state being sent.
            memcpy(client.predictedOrigin, n.origin, sizeof(client.predictedOrigin));
            client.predictedOriginServerTime = n.commandTime;
        }
        return s;
    }();
    return snapshots;
}

// Live snapshots (against the clients' predictions) or the killcam archive's copies.
int WritePlayerStates(const PlayerSnapshots &s, uint8_t *buffer, msg_t *msg, bool archived)
{
    // No client count is written; the reader must go through the same clients in the same order.
    MSG_Init(msg, buffer, kBufferSize);
    for (int c = 0; c < kClients; ++c) {
        SnapshotWriteInfo info = {};
        info.clientNum = c;
        // The info takes a non-const pointer while the snapshots are shared as const, hence the
        // cast.
        info.client = const_cast<server_client_t *>(&s.clients[c]);
        info.hasDeltaBase = true;
        info.archived = archived;
        MSG_WriteDeltaPlayerstate(&info, msg, kTime, &s.base[c], &s.next[c]);
    }
    return MSG_GetUsedBitCount(msg);
}

void BM_PlayerStateMemcpy(benchmark::State &state)
{
    const PlayerSnapshots &s = TypicalPlayerStates();
    std::vector<player_state_t> out(kClients);
    for (auto _ : state) {
        memcpy(out.data(), s.next.data(), kClients * sizeof(player_state_t));
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kClients);
    state.counters["bits_per_state"] = static_cast<double>(sizeof(player_state_t) * 8);
}
BENCHMARK(BM_PlayerStateMemcpy);

void BM_WriteDeltaPlayerStates(benchmark::State &state)
{
    EngineEnv_InitMessages();
    const PlayerSnapshots &s = TypicalPlayerStates();
    std::vector<uint8_t> buffer(kBufferSize);
    msg_t msg;
    int bits = 0;
    for (auto _ : state) {
        bits = WritePlayerStates(s, buffer.data(), &msg, false);
        benchmark::DoNotOptimize(bits);
    }
    state.SetItemsProcessed(state.iterations() * kClients);
    // These are the bits of live snapshots, whereas the read benchmark reports those of archived
    // copies, so the two counters need not agree.
    state.counters["bits_per_state"] = static_cast<double>(bits) / kClients;
}
BENCHMARK(BM_WriteDeltaPlayerStates);

void BM_ReadDeltaPlayerStates(benchmark::State &state)
{
    EngineEnv_InitMessages();
    const PlayerSnapshots &s = TypicalPlayerStates();
    std::vector<uint8_t> buffer(kBufferSize);
    msg_t msg;
    // Written in the archived form to suit the read loop, which has no predicted origins to
    // supply.
    const int bits = WritePlayerStates(s, buffer.data(), &msg, true);
    const int size = msg.cursize;
    std::vector<player_state_t> out(kClients);
    for (auto _ : state) {
        msg_t in;
        MSG_InitReadOnly(&in, buffer.data(), size);
        MSG_BeginReading(&in);
        // Archived copies: the reader takes nothing from a prediction.
        for (int c = 0; c < kClients; ++c)
            MSG_ReadDeltaPlayerstate(0, &in, kTime, &s.base[c], &out[c], false);
        benchmark::DoNotOptimize(out.data());
        if (in.overflowed)
            state.SkipWithError("player states did not read back");
    }
    state.SetItemsProcessed(state.iterations() * kClients);
    state.counters["bits_per_state"] = static_cast<double>(bits) / kClients;
}
BENCHMARK(BM_ReadDeltaPlayerStates);

} // namespace
