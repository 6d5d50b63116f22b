// Antilag's question, where were all 18 players one second ago, answered from the client-position
// ring and, beside it in the same run, from the snapshot archive (sv_archiveClientsPositions off)
// over three seconds of archived frames: with its decoded frames cached, and decoded every time.
#include <cstring>

#include <benchmark/benchmark.h>

#include "game/g_local.h"
#include "qcommon/com_dvars.h"
#include "qcommon/dvar.h"
#include "qcommon/dvar_table.h"
#include "server/server.h"
#include "server/sv_antilag.h"
#include "server/sv_init.h"
#include "server/sv_snapshot.h"
#include "server/sv_snapshot_archive.h"
#include "support/engine_env.h"
#include "../support/stdout_silenced.h"

namespace {

constexpr int kClients = MAX_CLIENTS;
constexpr int kEntities = 300;
// 60 frames of 50 ms make three seconds of history, so a lookup one second back falls well inside
// it.
constexpr int kFrames = 60;
constexpr int kOtherFlagInPlay = 1 << 2;

game_entity_t g_world[kEntities];
uint8_t g_message[ARCHIVED_SNAPSHOT_MSG_SIZE];

// Advances the clock by one frame, moves the players, then records the same moment in both the
// position ring and the snapshot archive, so either source can answer the same question.
void ArchiveFrame(int frame)
{
    svs.time += SV_FRAME_MSEC;
    for (int i = 0; i < kClients; ++i) {
        // The x position tells frame and player apart: player 3 in frame 40 stands at 40 * 4 + 3 =
        // 163. Each player moves 4 units a frame.
        g_world[i].s.lerp.pos.trBase[0] = static_cast<float>(frame * 4 + i);
        g_world[i].s.lerp.apos.trBase[1] = static_cast<float>(frame % 360);
        // The player state gets the same x as the entity, so the two records of a player agree.
        g_clients[i].ps.origin[0] = g_world[i].s.lerp.pos.trBase[0];
    }
    msg_t msg;
    // One buffer serves every frame, and the next call writes over it.
    MSG_Init(&msg, g_message, sizeof(g_message));
    SV_ArchiveClientPositions();
    // The header is set up just for the snapshot write and released before the message is stored.
    SV_SetupSvsHeader();
    SV_WriteArchivedSnapshot(&msg);
    SV_ReleaseSvsHeader();
    SV_StoreArchivedSnapshot(&msg);
}

void SetUpArchive()
{
    EngineEnv_InitCore();
    EngineEnv_InitNetProto();
    EngineEnv_InitMessages();
    // Registered only when missing, as this setup runs again for each benchmark run in the
    // process.
    if (!com_maxclients)
        com_maxclients = Dvar_RegisterInt("com_maxclients", kClients, 1, kClients, DVAR_SERVERINFO, "bench");
    if (!sv_archiveClientsPositions)
        sv_archiveClientsPositions = Dvar_RegisterBool("sv_archiveClientsPositions", true, 0, "bench");
    SV_SetSnapshotArchiveSizes(2 * 1024 * 1024, 80 * 1024 * 1024);
    SV_AllocClientArrays(kClients);
    SV_ResetSnapshotFrames();
    SV_ResetSnapshotArchive();
    SV_ClearClientPositionArchive();
    level.clients = g_clients;
    level.maxclients = kClients;
    sv.state = SS_GAME;
    sv.gentities = g_world;
    sv.gentitySize = sizeof(game_entity_t);
    sv.num_entities = kEntities;
    for (int i = 0; i < kEntities; ++i) {
        g_world[i].s.number = i;
        g_world[i].s.eType = static_cast<int16_t>(i < kClients ? 1 : i % 12);
        g_world[i].r.linked = 1;
    }
    for (int i = 0; i < kClients; ++i) {
        svs.clients[i].header.state = CS_ACTIVE;
        svs.clients[i].gentity = &g_world[i];
        g_clients[i].ps.clientNum = i;
        g_clients[i].ps.otherFlags = kOtherFlagInPlay;
    }
    // Has to come last: archiving reads the world, the clients and the server state filled in
    // above.
    for (int frame = 0; frame < kFrames; ++frame)
        ArchiveFrame(frame);
}

// Frees the client arrays before clearing svs, which refers to them. Clearing also returns the
// clock to 0, so the next run archives its frames at the same times.
void TearDownArchive()
{
    SV_ClearClientPositionArchive();
    SV_FreeClientArrays();
    std::memset(&svs, 0, sizeof(svs));
    std::memset(&sv, 0, sizeof(sv));
    std::memset(g_clients, 0, sizeof(g_clients));
    level.clients = nullptr;
    SV_SetSnapshotArchiveSizes(0, 0);
}

// decodeEachTime: the cache is left behind before every lookup, so the frames decode again.
void PositionsOneSecondBack(benchmark::State &state, bool fromRing, bool decodeEachTime = false)
{
    StdoutSilenced quiet;
    SetUpArchive();
    Dvar_SetBool(sv_archiveClientsPositions, fromRing);
    vec3_t origins[kClients];
    vec3_t angles[kClients];
    bool found[kClients];
    for (auto _ : state) {
        if (decodeEachTime)
            svs.nextCachedSnapshotEntities += NUM_CACHED_SNAPSHOT_ENTITIES;
        // Asks for 975 ms back, which falls between two frames: with the last frame at 3000 the
        // target is 2025, midway between those at 2000 and 2050, where player 0 stood at 156 and
        // 160.
        const bool answered = SV_GetClientPositionsAtTime(svs.time - 1000 + 25, origins, angles, found);
        benchmark::DoNotOptimize(answered);
        benchmark::DoNotOptimize(origins);
    }
    int players = 0;
    for (bool f : found)
        players += f;
    // Both counters come from the last lookup. Set side by side, they show whether the ring and
    // the archive found the same players in the same place.
    state.counters["players_found"] = players;
    state.counters["x_of_player_0"] = origins[0][0];
    // The dvar outlives the run, so it is switched back on before the next setup archives its
    // frames.
    Dvar_SetBool(sv_archiveClientsPositions, true);
    TearDownArchive();
}

void BM_ClientPositionsFromPositionArchive(benchmark::State &state)
{
    PositionsOneSecondBack(state, true);
}
BENCHMARK(BM_ClientPositionsFromPositionArchive)->Unit(benchmark::kMicrosecond);

void BM_ClientPositionsFromSnapshotArchive(benchmark::State &state)
{
    PositionsOneSecondBack(state, false);
}
BENCHMARK(BM_ClientPositionsFromSnapshotArchive)->Unit(benchmark::kMicrosecond);

void BM_ClientPositionsFromSnapshotArchiveDecoded(benchmark::State &state)
{
    PositionsOneSecondBack(state, false, true);
}
// Bounded: each lookup moves the cache counters on by a whole ring.
BENCHMARK(BM_ClientPositionsFromSnapshotArchiveDecoded)->Unit(benchmark::kMicrosecond)->Iterations(20000);

} // namespace
