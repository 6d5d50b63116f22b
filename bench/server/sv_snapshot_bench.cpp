// One server frame of snapshots for 18 clients in a world of 1,024 entities, a quarter of them
// moving: the server frame taken, every client's frame built, its snapshot delta-coded against
// the frame it acknowledged and the message compressed. The frame budget is 50 ms; the reference
// is a copy of every entity state once per client, as a snapshot without deltas would move them.
#include <cstring>
#include <vector>

#include <benchmark/benchmark.h>

#include "game/g_local.h"
#include "qcommon/com_dvars.h"
#include "qcommon/dvar.h"
#include "qcommon/huffman.h"
#include "server/server.h"
#include "server/sv_init.h"
#include "server/sv_snapshot.h"
#include "support/engine_env.h"

namespace {

constexpr int kClients = MAX_CLIENTS;
constexpr int kEntities = 1024;
constexpr int kMessageSize = 65536;

game_entity_t g_world[kEntities];
uint8_t g_message[kMessageSize];
uint8_t g_compressed[kMessageSize];

void SetUpWorld()
{
    EngineEnv_InitCore();
    EngineEnv_InitNetProto();
    EngineEnv_InitMessages();
    if (!com_maxclients)
        com_maxclients = Dvar_RegisterInt("com_maxclients", kClients, 1, kClients, DVAR_SERVERINFO, "bench");
    SV_AllocClientArrays(kClients);
    SV_ResetSnapshotFrames();
    level.maxclients = kClients;
    sv.state = SS_GAME;
    sv.gentities = g_world;
    sv.gentitySize = sizeof(game_entity_t);
    sv.num_entities = kEntities;
    for (int i = 0; i < kEntities; ++i) {
        g_world[i].s.number = i;
        g_world[i].s.eType = static_cast<int16_t>(i < kClients ? 1 : i % 12);
        g_world[i].s.lerp.pos.trBase[0] = static_cast<float>(i * 8);
        // The last two numbers are the world and "none", never sent.
        g_world[i].r.linked = i < kEntities - 2;
    }
    for (int i = 0; i < kClients; ++i) {
        server_client_t *cl = &svs.clients[i];
        cl->header.state = CS_ACTIVE;
        cl->gentity = &g_world[i];
        cl->deltaMessage = -1;
        cl->netchan.outgoingSequence = 1;
        g_clients[i].ps.clientNum = i;
    }
}

void MoveWorld(int frame)
{
    svs.time += SV_FRAME_MSEC;
    for (int i = 0; i < kEntities; i += 4)
        g_world[i].s.lerp.pos.trBase[1] = static_cast<float>(frame % 200);
    for (int i = 0; i < kClients; ++i)
        g_clients[i].ps.origin[0] = static_cast<float>(frame);
}

// Every client's snapshot of this frame; the compressed bytes in total.
int64_t SnapshotFrame()
{
    for (int i = 0; i < kClients; ++i)
        SV_BuildClientSnapshot(&svs.clients[i]);
    SV_SetupSvsHeader();
    int64_t bytes = 0;
    for (int i = 0; i < kClients; ++i) {
        server_client_t *cl = &svs.clients[i];
        msg_t msg;
        MSG_Init(&msg, g_message, sizeof(g_message));
        MSG_WriteLong(&msg, cl->lastClientCommand);
        SV_WriteClientSnapshot(cl, &msg, true, true);
        MSG_WriteByte(&msg, SVC_EOF);
        bytes += MSG_WriteBitsCompress(true, msg.data + 4, msg.cursize - 4, g_compressed, sizeof(g_compressed));
        // The client acknowledges at once; the next message's frame starts fresh.
        cl->deltaMessage = cl->netchan.outgoingSequence;
        ++cl->netchan.outgoingSequence;
        SV_ResetClientFrame(cl);
    }
    SV_ReleaseSvsHeader();
    return bytes;
}

void BM_ServerFrameSnapshots(benchmark::State &state)
{
    SetUpWorld();
    int frame = 0;
    int64_t bytes = 0;
    for (auto _ : state) {
        MoveWorld(++frame);
        bytes = SnapshotFrame();
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["bytes_per_frame"] = static_cast<double>(bytes);
    state.counters["budget_ms"] = SV_FRAME_MSEC;
    SV_FreeClientArrays();
    std::memset(&svs, 0, sizeof(svs));
    std::memset(&sv, 0, sizeof(sv));
}
BENCHMARK(BM_ServerFrameSnapshots)->Unit(benchmark::kMillisecond);

void BM_CopyEveryEntityPerClient(benchmark::State &state)
{
    std::vector<entity_state_t> ring(static_cast<size_t>(kEntities));
    for (auto _ : state) {
        for (int c = 0; c < kClients; ++c) {
            for (int i = 0; i < kEntities; ++i)
                std::memcpy(&ring[static_cast<size_t>(i)], &g_world[i].s, sizeof(entity_state_t));
            benchmark::DoNotOptimize(ring.data());
        }
    }
}
BENCHMARK(BM_CopyEveryEntityPerClient)->Unit(benchmark::kMillisecond);

} // namespace
