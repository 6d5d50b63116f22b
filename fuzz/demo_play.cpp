// A film played through the theater into local client 0: the header, footer and first
// message, then message after message until the end of the demo or a refusal, with the client
// game started over the sample map's game state and the sample's weapons running its frames
// after every message (the snapshots read as the client game reads them, the entity masks asked
// for the viewed client); keyframes are taken from every snapshot and the film is sought back,
// to the start and forward mid-way, as the theater's controls seek it.
#include "fuzz_harness.h"

#include <cstring>
#include <memory>

#include "cgame/cg_main.h"
#include "cgame/cg_snapshot.h"
#include "cgame/cg_view.h"
#include "client/cl_cgame_mp.h"
#include "client/client.h"
#include "demo/demo.h"
#include "demo/demo_camera.h"
#include "demo/demo_dvars.h"
#include "demo/demo_playback.h"
#include "bgame/bg_user_cmd.h"
#include "demo/demo_play.h"
#include "demo/demo_keyframe.h"
#include "demo/demo_clip.h"
#include "demo/demo_controls.h"
#include "demo/demo_lobby.h"
#include "demo/demo_reel.h"
#include "qcommon/com_error.h"
#include "qcommon/com_sessionmode.h"
#include "qcommon/cm_local.h"
#include "qcommon/common.h"
#include "support/cg_harness.h"
#include "support/client_harness.h"
#include "support/demo_film_builder.h"
#include "support/demo_test_env.h"
#include "support/engine_env.h"
#include "support/sample_game_scripts.h"

namespace {

constexpr int kMessagesPerPass = 512;
constexpr int kFramesPerMessage = 2;
constexpr int kFrameStep = 17;

CgHarness *s_level;
std::unique_ptr<ClientHarness> s_client;
std::unique_ptr<snapshot_t> s_snapshot;
volatile int s_sink;

void UseSnapshot()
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

// The theater's frames after a message: the client game at the client's time.
void Frames()
{
    if (!s_level || !s_level->Running())
        return;
    const ClientActive *cl = CL_GetLocalClientGlobals(0);
    const int serverTime = cl ? cl->serverTime : 0;
    for (int i = 0; i < kFramesPerMessage; ++i)
        CG_DrawActiveFrame(0, serverTime + kFrameStep * i, 3, 0, 0, 1);
}

// The free camera flown forward a few frames over the film's helicopter patches.
void FlyFreeCamera()
{
    Demo_SetCameraMode(0, DEMO_CAMERA_MODE_FREECAM);
    user_cmd_t cmd = {};
    cmd.forwardmove = 127;
    for (int i = 0; i < kFramesPerMessage; ++i)
        Demo_MoveFreeCamera(0, &cmd);
    Demo_SetCameraMode(0, DEMO_CAMERA_MODE_FIRSTPERSON);
}

// Messages to the end (or the pass's limit), each used and followed by the frames.
void ReadOn(int limit)
{
    for (int i = 0; i < limit && Demo_ReadNextMessage(0); ++i) {
        UseSnapshot();
        Frames();
    }
}

// The level the theater's client game starts on: the harness with the sample's weapons. A film's
// refusal restarts the game, which clears it; it is built again when a film next needs it.
void EnsureLevel()
{
    if (s_level && cm.isInUse)
        return;
    delete s_level;
    s_level = new CgHarness;
    s_level->RegisterWeapons(SampleGame_WeaponFiles());
}

// The client game's start and its shutdown, also when the film is refused.
struct TheaterRun {
    explicit TheaterRun(bool withClientGame) : m_running(withClientGame)
    {
        if (m_running)
            s_level->Init();
    }
    ~TheaterRun()
    {
        if (m_running)
            s_level->Shutdown();
    }
    bool m_running;
    TheaterRun(const TheaterRun &) = delete;
    TheaterRun &operator=(const TheaterRun &) = delete;
};

// One pass over the film, with the client game in the theater pass; in zombies games its
// snapshots' animation-time blocks carry the actor and corpse slots too. True when the film was
// refused.
bool Play(const uint8_t *data, size_t size, bool zombies, bool theater)
{
    DemoTestEnv_Reset();
    // Each pass starts with fresh client records, as a film played from the theater does.
    ClientHarness &client = theater ? s_level->Client() : *s_client;
    client.AllocateLocalClients();
    client.ActivateLocalClient(0, CA_ACTIVE);
    if (theater)
        CG_AllocLocalClientRecords();
    Com_SessionMode_SetMode(SESSIONMODE_ZOMBIES, zombies);
    DemoTestEnv_SetInt(demo_keyframerate, 1);
    CL_LocalClient_SetFlags(0, LCF_CGAME_INITIALIZED);
    DemoTestEnv_LoadMemoryFile(FuzzBytes(data, data + size));
    std::strcpy(demo.name, "fuzz");
    Demo_SetState(DEMO_STATE_PLAYING);
    const bool refused = EngineEnv_Raises([theater] {
        if (!Demo_StartPlaybackForController(0))
            return;
        Demo_InitPlayback(0);
        const TheaterRun run(theater);
        ReadOn(kMessagesPerPass / 4);
        Demo_JumpBack(-1);
        Frames();
        ReadOn(kMessagesPerPass / 4);
        Demo_JumpToStart();
        Frames();
        Demo_JumpForward(-1);
        Frames();
        if (theater)
            FlyFreeCamera();
        ReadOn(kMessagesPerPass / 2);
    });
    EngineEnv_ClearPendingError();
    // The theater's stop without the game restart that ends a film: the level stays for the
    // next input (a refusal has restarted the game already).
    Demo_RestorePreDemoSettings();
    demo.state = DEMO_STATE_IDLE;
    Demo_Stop(0);
    CL_LocalClient_ClearFlags(0, LCF_CGAME_INITIALIZED);
    Com_SessionMode_SetMode(SESSIONMODE_ZOMBIES, false);
    Com_ResetTimeScale();
    return refused;
}

} // namespace

void Fuzz_Init()
{
    DemoTestEnv_Init();
    s_client = std::make_unique<ClientHarness>();
    s_snapshot = std::make_unique<snapshot_t>();
}

// The film is read twice without the client game (the second time as a zombies game, whose
// session mode the client game's start cannot take without a restart); a film read to its end
// or its pass's limit then plays through the theater.
void Fuzz_One(const uint8_t *data, size_t size)
{
    const bool refused = Play(data, size, false, false);
    Play(data, size, true, false);
    if (refused)
        return;
    EnsureLevel();
    Play(data, size, false, true);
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
    // The same film with helicopter patches, of models the map may not have.
    DemoTestFooter patched = footer;
    patched.heliPatchCount = 3;
    DemoFilmBuilder again;
    again.BeginMessage(1);
    again.EndMessage();
    again.EndBlock();
    again.BeginMessage(2);
    DemoFilmSnapshot still;
    still.deltaByte = 0;
    still.playerStates[0] = ps;
    again.Snapshot(still);
    again.EndMessage();
    seeds.push_back(again.Finish(patched));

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
