// A film played as the theater plays it into local client 0: the header, footer and first
// message, then every message until the end of the demo or a refusal, each snapshot then used
// as the client game reads it, and the entity masks asked for the viewed client; keyframes are
// taken from every snapshot and jumped between (back, to the start, forward) before reading on.
// Each film is played twice, the second time as a zombies game.
#include "fuzz_harness.h"

#include <cstring>
#include <memory>

#include "cgame/cg_snapshot.h"
#include "client/cl_cgame_mp.h"
#include "client/client.h"
#include "demo/demo.h"
#include "demo/demo_dvars.h"
#include "demo/demo_play.h"
#include "demo/demo_keyframe.h"
#include "demo/demo_clip.h"
#include "demo/demo_controls.h"
#include "demo/demo_lobby.h"
#include "demo/demo_reel.h"
#include "qcommon/com_error.h"
#include "qcommon/com_sessionmode.h"
#include "support/client_harness.h"
#include "support/demo_film_builder.h"
#include "support/demo_test_env.h"
#include "support/engine_env.h"

static std::unique_ptr<ClientHarness> s_client;
static std::unique_ptr<snapshot_t> s_snapshot;
static volatile int s_sink;
static bool s_refused;

void Fuzz_Init()
{
    DemoTestEnv_Init();
    s_client = std::make_unique<ClientHarness>();
    s_client->AllocateLocalClients();
    s_snapshot = std::make_unique<snapshot_t>();
}

static void Fuzz_UseSnapshot()
{
    int latest = 0;
    int serverTime = 0;
    CL_GetCurrentSnapshotNumber(0, &latest, &serverTime);
    if (!CL_GetSnapshot(0, latest, s_snapshot.get()))
        return;
    int sum = s_snapshot->ps.clientNum;
    for (int i = 0; i < s_snapshot->numEntities; ++i)
        sum += s_snapshot->entities[i].number + (Demo_IsEntityHiddenFromViewer(s_snapshot->entities[i].number) ? 1 : 0);
    for (int i = 0; i < s_snapshot->numClients; ++i)
        sum += s_snapshot->clients[i].clientIndex;
    s_sink = sum;
}

// One pass over the film; in zombies games its snapshots' animation-time blocks carry the actor
// and corpse slots too.
static void Fuzz_Play(const uint8_t *data, size_t size, bool zombies)
{
    DemoTestEnv_Reset();
    // A refused film leaves the client's records as the refusal left them: they start afresh.
    if (s_refused)
        s_client->AllocateLocalClients();
    Com_SessionMode_SetMode(SESSIONMODE_ZOMBIES, zombies);
    DemoTestEnv_SetInt(demo_keyframerate, 1);
    CL_LocalClient_SetFlags(0, LCF_CGAME_INITIALIZED);
    DemoTestEnv_LoadMemoryFile(FuzzBytes(data, data + size));
    std::strcpy(demo.name, "fuzz");
    Demo_SetState(DEMO_STATE_PLAYING);
    s_refused = EngineEnv_Raises([] {
        if (!Demo_StartPlayback())
            return;
        Demo_InitPlayback(0);
        for (int i = 0; i < 4096 && Demo_ReadNextMessage(0); ++i)
            Fuzz_UseSnapshot();
        Demo_JumpBack(-1);
        Demo_JumpToStart();
        Demo_JumpForward(-1);
        for (int i = 0; i < 4096 && Demo_ReadNextMessage(0); ++i)
            Fuzz_UseSnapshot();
    });
    EngineEnv_ClearPendingError();
    Demo_Stop(0);
    CL_LocalClient_ClearFlags(0, LCF_CGAME_INITIALIZED);
    Com_SessionMode_SetMode(SESSIONMODE_ZOMBIES, false);
}

void Fuzz_One(const uint8_t *data, size_t size)
{
    Fuzz_Play(data, size, false);
    Fuzz_Play(data, size, true);
}

std::vector<FuzzBytes> Fuzz_Seeds()
{
    DemoTestEnv_Reset();
    std::vector<FuzzBytes> seeds;
    DemoFilmBuilder film;
    film.BeginMessage(1);
    film.EndMessage();
    film.EndBlock();
    player_state_t ps = {};
    for (int i = 0; i < 3; ++i) {
        film.BeginMessage(2 + i);
        film.ServerCommand(1u << i, "e \"text\"");
        DemoFilmSnapshot s;
        s.serverTime = 1000 + 100 * i;
        s.deltaByte = i == 0 ? 0 : 1;
        ps.origin[0] = static_cast<float>(i);
        s.playerStates[0] = ps;
        s.entities = {{DemoFilm_Entity(20, 2, 1.0f + i), 1u}, {DemoFilm_Entity(21 + i, 2, 2.0f), 3u}};
        s.clients = {ClientHarness_ClientState(0, 1)};
        s.spawnDebug = i == 1;
        film.Snapshot(s);
        film.EndMessage();
    }
    DemoTestFooter footer;
    footer.players = {{0, 0, 0x11, 0, 0}};
    seeds.push_back(film.Finish(footer));

    // Snapshots with animation-time blocks: a body with its torso and legs times, no
    // destructibles, an actor's time, a corpse's time and a corpse's animation index.
    DemoFilmBuilder timed;
    timed.BeginMessage(1);
    timed.EndMessage();
    timed.EndBlock();
    for (int i = 0; i < 2; ++i) {
        timed.BeginMessage(2 + i);
        DemoFilmSnapshot s;
        s.serverTime = 1000 + 100 * i;
        s.deltaByte = i == 0 ? 0 : 1;
        s.playerStates[0] = ps;
        s.animTimes = [](msg_t *msg) {
            MSG_WriteBits(msg, 3, 2);
            MSG_WriteBits(msg, 20000, 16);
            MSG_WriteBits(msg, 40000, 16);
            MSG_WriteBits(msg, 0, 3);
            MSG_WriteShort(msg, 1023);
            MSG_WriteBits(msg, 1, 1);
            MSG_WriteBits(msg, 30000, 16);
            MSG_WriteBits(msg, 0, 31);
            MSG_WriteBits(msg, 3, 2);
            MSG_WriteBits(msg, 50000, 16);
            MSG_WriteBits(msg, 1, 2);
            MSG_WriteBits(msg, 9, 6);
            MSG_WriteBits(msg, 0, 6);
        };
        timed.Snapshot(s);
        timed.EndMessage();
        if (i == 0)
            timed.EndBlock();
    }
    seeds.push_back(timed.Finish(footer));
    return seeds;
}
