// End to end: on the sample map of the in-process server a level script's menu response calls
// visionsetnaked with a 3 s fade and shellshock on the player; a loopback peer client records
// the config string and the player states. Fed to the client game with the server's game state,
// the naked mode fades into the file's set on the smooth curve over the 3 s, and the shock runs
// its duration on the sound and screen-effect stand-ins and ends with every effect stopped.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "cgame/cg_configstrings.h"
#include "cgame/cg_main.h"
#include "cgame/cg_servercmds.h"
#include "cgame/cg_screen_effects.h"
#include "cgame/cg_shellshock.h"
#include "cgame/cg_view.h"
#include "cgame/cg_visionsets.h"
#include "client/cl_cgame_servercmds.h"
#include "client/cl_lookcontrol.h"
#include "clientscript/scr_opcodes.h"
#include "game/g_client_state.h"
#include "game/g_local.h"
#include "game/g_main.h"
#include "game/g_match_state.h"
#include "server/server.h"
#include "server/sv_init.h"
#include "server/sv_peer_game_support.h"
#include "server/sv_thread_test_support.h"
#include "sound/snd_queue.h"
#include "sound/snd_running_fixture.h"
#include "support/cg_harness.h"
#include "support/cg_peer_snapshot.h"
#include "support/cg_snapshot_feed.h"
#include "support/child_process.h"
#include "support/files_test_support.h"
#include "support/game_script_tree.h"
#include "support/sample_map.h"
#include "support/scr_gscobj_writer.h"
#include "support/test_client.h"
#include "support/test_client_peer.h"
#include "support/weapon_data_writers.h"

namespace {

using gsc_fixture::BeginMenuResponse;
using gsc_fixture::CallBuiltin;
using gsc_fixture::CallOnSelf;
using gsc_fixture::Empty;
using gsc_fixture::IfResponse;

// The script takes whole seconds, so MenuResponse divides both times by 1000 as integers. Keep
// them multiples of 1000: 2500 would reach the script as 2 while the checks still expected 2500.
constexpr int kFadeMs = 3000;
constexpr int kShockMs = 2000;
// These two must equal the first vc_LIB number in default.vision and e2e_dusk.vision as Files()
// writes them, since the fade is checked between them.
constexpr float kDefaultLib = 0.1f;
constexpr float kDuskLib = 0.9f;

// precacheshellshock("e2e_shock"), as a level's start does.
void StartGameType(GscObjWriter &w)
{
    ScrAssembler &a = w.Code();
    w.Export("CodeCallback_StartGameType");
    a.Op(OP_CheckParams);
    a.Op(OP_PushCallMarker);
    w.PushString("e2e_shock");
    CallBuiltin(w, "precacheshellshock", 1);
    a.Op(OP_Pop);
    a.Op(OP_End);
}

// "shock": visionsetnaked("e2e_dusk", 3); self shellshock("e2e_shock", 2).
void MenuResponse(GscObjWriter &w)
{
    // Arguments go on the stack last first, so the number is pushed before the name in both calls.
    ScrAssembler &a = w.Code();
    const std::vector<std::string> params = {"menu", "response"};
    BeginMenuResponse(w, params);
    // The returned label is bound after the two calls, so a response other than "shock" jumps
    // straight to the second OP_End and changes nothing.
    const ScrAssembler::Label skip = IfResponse(w, params, "shock");
    a.Op(OP_PushCallMarker);
    a.PushInt(kFadeMs / 1000);
    w.PushString("e2e_dusk");
    CallBuiltin(w, "visionsetnaked", 2);
    a.Op(OP_Pop);
    a.Op(OP_PushCallMarker);
    a.PushInt(kShockMs / 1000);
    w.PushString("e2e_shock");
    CallOnSelf(w, "shellshock", 2);
    a.Op(OP_End);
    a.Bind(skip);
    a.Op(OP_End);
}

// Builds the script that stands in for the game's callback setup. Only the game type start and the
// menu response have bodies; the other callbacks are exported empty, so connecting, spawning and
// damage run no script code of their own here.
GameScriptFile CallbackSetup()
{
    const std::string name = "maps/mp/gametypes/_callbacksetup.gsc";
    GscObjWriter w(name);
    StartGameType(w);
    Empty(w, "CodeCallback_PlayerConnect");
    Empty(w, "CodeCallback_PlayerDisconnect");
    MenuResponse(w);
    Empty(w, "CodeCallback_PlayerDamage",
          {"inflictor", "attacker", "damage", "dflags", "mod", "weapon", "point", "dir", "hitloc", "timeoffset",
           "boneindex"});
    Empty(w, "CodeCallback_PlayerMelee", {"attacker", "damage", "weapon", "point", "dir", "part", "shield"});
    // Shared by the killed and last stand callbacks, which take the same nine parameters in the
    // same order.
    const std::vector<std::string> killed = {"inflictor", "attacker", "damage", "mod", "weapon",
                                             "dir", "hitloc", "timeoffset", "deathanimduration"};
    Empty(w, "CodeCallback_PlayerKilled", killed);
    Empty(w, "CodeCallback_PlayerLastStand", killed);
    for (const char *callback : {"CodeCallback_FinalizeInitialization", "CodeCallback_PlayerMigrated",
                                 "CodeCallback_HostMigration", "CodeCallback_HostMigrationSave",
                                 "CodeCallback_PreHostMigrationSave"})
        Empty(w, callback);
    return {name, w.Build()};
}

// Adds two vision sets and one shock to the harness's base files. The vision sets differ in both
// vc_LIB and r_filmLut (2 against 5), so a value read back tells which file it came from.
// default.vision also supplies the values expected at the end for a set name that has no file.
std::vector<std::pair<std::string, std::string>> Files()
{
    std::vector<std::pair<std::string, std::string>> files = CgHarness_Files();
    files.emplace_back("main_shared/vision/default.vision", "vc_LIB \"0.1 0.2 0.3 0.4\"\nr_filmLut 2\n");
    files.emplace_back("main_shared/vision/e2e_dusk.vision", "vc_LIB \"0.9 0.8 0.7 0.6\"\nr_filmLut 5\n");
    // Times here are in seconds, and several values return in the checks: the sound fades of 0.1
    // and 0.2 become 100 and -200 in the queued plays, and the look control speeds 10 and 20 are
    // the least limits accepted during the shock.
    files.emplace_back("main_shared/shock/e2e_shock.shock",
                       ShockFile_Text({{"bg_shock_screenType", "0"},
                                       {"bg_shock_screenBlurBlendTime", "0.008"},
                                       {"bg_shock_screenBlurBlendFadeTime", "0.5"},
                                       {"bg_shock_viewKickPeriod", "0.1"},
                                       {"bg_shock_viewKickRadius", "1"},
                                       {"bg_shock_viewKickFadeTime", "1"},
                                       {"bg_shock_sound", "1"},
                                       {"bg_shock_soundLoop", "e2e_shock_loop"},
                                       {"bg_shock_soundEnd", "e2e_shock_end"},
                                       {"bg_shock_soundFadeInTime", "0.1"},
                                       {"bg_shock_soundFadeOutTime", "0.2"},
                                       {"bg_shock_soundModEndDelay", "0"},
                                       {"bg_shock_lookControl", "1"},
                                       {"bg_shock_lookControl_maxpitchspeed", "10"},
                                       {"bg_shock_lookControl_maxyawspeed", "20"},
                                       {"bg_shock_lookControl_mousesensitivityscale", "0.5"},
                                       {"bg_shock_lookControl_fadeTime", "0.5"}}));
    return files;
}

// The server's client and match states at the end of one frame, held by value. The whole run is
// recorded before the client game replays it, so pointers into the live server would show the last
// frame's state for every snapshot.
struct SentFrame {
    std::vector<client_state_t> clients;
    match_state_t matchState;
};

SentFrame Sent()
{
    SentFrame frame;
    for (int i = 0; i < svs.clientCount; ++i) {
        // Slots below CS_CONNECTED are left out, so a position in the vector need not equal the
        // slot number; the copy's clientIndex is therefore set from the slot.
        if (svs.clients[i].header.state < CS_CONNECTED)
            continue;
        frame.clients.push_back(*G_GetClientState(i));
        frame.clients.back().clientIndex = i;
    }
    frame.matchState = *G_GetMatchState();
    return frame;
}

// Joins the two halves of a frame: match and client states come from the server's copy, the rest
// from the snapshot the peer received. Clients are appended at numClients, so the target must
// arrive zeroed, and those past SNAPSHOT_MAX_CLIENTS are dropped.
void Convert(const testclient::Snapshot &from, const SentFrame &sent, snapshot_t &to)
{
    to.matchState = sent.matchState;
    for (const client_state_t &client : sent.clients) {
        if (to.numClients < SNAPSHOT_MAX_CLIENTS)
            to.clients[to.numClients++] = client;
    }
    CgPeerSnapshot_Convert(from, to);
}

// Whether a play of that line ("play <alias> <fade>") waits for the sound system.
bool Heard(const std::string &line)
{
    // Each queued play is rebuilt as text and compared whole, so alias and fade must both match,
    // including the sign of the fade.
    for (const SndPlayCommand &play : SoundRunningScope::QueuedPlays()) {
        if ("play " + SoundRunningScope::AliasName(play.aliasId) + " " + std::to_string(play.fadeTime) == line)
            return true;
    }
    return false;
}

} // namespace

TEST(CgVisionShockEndToEnd, TheScriptsVisionSetFadesOverItsTimeAndTheShellShockRunsAndEnds)
{
    InChild([] {
        // The override has to be in place before the server starts, because the map's start runs
        // the precache call in this script.
        GameScriptTree_Override(CallbackSetup());
        FilesTestFileSystem fs;
        StartServerWithMapAndFiles(fs, SampleMap_Build(), Files(), nullptr, true);
        const std::unique_ptr<testclient::TestClient> client = testclient::NewPeerClient(0x2397);
        testclient::GameState state;
        JoinGame(*client, &state);
        const vec3_t start = {0.0f, 0.0f, 16.0f};
        SpawnPlayer(state.clientNum, start);
        // Throws away the snapshots sent while joining. They have no entry in the map of sent
        // states, and receive() fails on a snapshot whose server time it cannot find there.
        DrainSnapshots(*client);

        // The record: a few frames in which the client game first shows the default set (a
        // mode's first set is shown at once), the menu response, then frames past the fade's end.
        std::vector<testclient::Snapshot> recorded;
        std::map<int, SentFrame> sent;
        constexpr int kBefore = 5;
        // Five frames of lead-in, then the fade plus 1.5 s, which also leaves room after the 2 s
        // shock. With a 50 ms frame that would be 5 + 4500 / 50 = 95 frames.
        const int frames = kBefore + (kFadeMs + 1500) / SV_FRAME_MSEC;
        for (int frame = 0; frame < frames; ++frame) {
            if (frame == kBefore) {
                EXPECT_TRUE(client->SendMessage({"mr " + std::to_string(sv_serverId) + " 0 shock"}, false));
            }
            EXPECT_TRUE(client->SendMoves({svs.time + SV_FRAME_MSEC}));
            RunServerFrame();
            // Copied right after the frame and keyed by the time that frame reached, which is the
            // server time its snapshot is looked up by later. Copying before RunServerFrame would
            // pair snapshots with the state of the frame before.
            sent[svs.time] = Sent();
            for (const testclient::Snapshot &snapshot : DrainSnapshots(*client))
                recorded.push_back(snapshot);
        }
        // The first two snapshots are needed to start the replay one ahead and to measure the
        // interval between snapshots.
        ASSERT_GE(recorded.size(), 2u);
        const player_state_t &serverPs = g_entities[state.clientNum].client->ps;
        ASSERT_GT(serverPs.shellshockIndex, 0) << "the script shocked the player";
        EXPECT_EQ(serverPs.shellshockDuration, kShockMs);

        CgHarness harness({.attachToServer = true});
        // The client's own road for the commands: config strings are stored in its game state.
        CG_SetServerCommandSource(CL_CGameNeedsServerCommand);
        // These are the strings as they stood at joining, before the menu response, so the new
        // vision set can reach the client game only through the recorded server commands.
        harness.SetConfigStrings(state.configStrings);
        harness.Init(state.clientNum);
        CgSnapshotFeed feed;
        int latestCommand = 0;
        bool sawVision = false;
        // The client receives each snapshot with the commands before it, one ahead of the frame
        // that draws it.
        const auto receive = [&](const testclient::Snapshot &snapshot) {
            const auto frame = sent.find(snapshot.serverTime);
            ASSERT_NE(frame, sent.end()) << snapshot.serverTime;
            for (const auto &command : snapshot.serverCommands) {
                latestCommand = harness.AddServerCommand(command.second);
                // Once seen, the flag stays set. The last field is the script's 3 seconds turned
                // into milliseconds.
                sawVision |= command.second == "2 1060 \"e2e_dusk\" 3000";
            }
            const auto converted = std::make_unique<snapshot_t>();
            Convert(snapshot, frame->second, *converted);
            // A snapshot that brought no commands of its own keeps the number of the last one
            // added, so the sequence never steps back between snapshots.
            converted->serverCommandSequence = latestCommand;
            feed.Add(snapshot.serverTime) = *converted;
        };
        SoundRunningScope sound;
        // The references below point into the live client game state, so after each drawn frame
        // they show that frame's values without being fetched again.
        const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(0);
        const cg_vision_sets_t &sets = cgameGlob->visionSets;
        const visionSetLerpData_t &lerp = sets.lerpData[VISIONSETMODE_NAKED];
        int fadeFrames = 0;
        int fadeEndedAt = 0;
        int shockFrames = 0;
        int blurFrames = 0;
        int tiltFrames = 0;
        int afterShockFrames = 0;
        // Starts at the default set's value so that the first fading frame already has a floor for
        // the check that the value never falls.
        float lastLib = kDefaultLib;
        receive(recorded[0]);
        for (size_t i = 0; i < recorded.size(); ++i) {
            const testclient::Snapshot &snapshot = recorded[i];
            if (i + 1 < recorded.size())
                receive(recorded[i + 1]);
            // Clears the requests before drawing, so the saveScreen and blurredBlend values read
            // below belong to this frame and not to an earlier one.
            CG_ClearScreenEffectRequests(0);
            if (!CG_DrawActiveFrame(0, snapshot.serverTime, 0, 0, 0, 1))
                continue;
            const float lib = sets.visionSetCurrent[VISIONSETMODE_NAKED].vc_LIB[0];
            if (lerp.style == VISIONSETLERP_TO_SMOOTH) {
                // On the smooth curve from the default set's 0.1 to the file's 0.9.
                EXPECT_STREQ(CG_GetVisionSetNaked(0), "e2e_dusk");
                EXPECT_EQ(lerp.duration, kFadeMs);
                // For example, 1500 ms into the fade f is 0.5, the sine is about 0.707 and the
                // expected value is 0.1 + 0.8 * 0.707, about 0.666; a straight line would give
                // 0.5.
                const float f = static_cast<float>(cgameGlob->time - lerp.startTime) / static_cast<float>(kFadeMs);
                const float expected = kDefaultLib + (kDuskLib - kDefaultLib) * std::sin(f * static_cast<float>(M_PI) / 2.0f);
                EXPECT_NEAR(lib, expected, 1e-4f) << cgameGlob->time - lerp.startTime;
                EXPECT_GE(lib, lastLib);
                ++fadeFrames;
            } else if (!fadeEndedAt && !std::strcmp(CG_GetVisionSetNaked(0), "e2e_dusk")) {
                fadeEndedAt = cgameGlob->time;
                EXPECT_GE(cgameGlob->time - lerp.startTime, kFadeMs) << "the fade took its 3 s";
                EXPECT_FLOAT_EQ(lib, kDuskLib);
                EXPECT_FLOAT_EQ(sets.visionSetCurrent[VISIONSETMODE_NAKED].r_filmLut, 5.0f);
            }
            lastLib = lib;

            // The shock is read from the next snapshot, which can be ahead of the time being
            // drawn. A negative elapsed time is then possible, and it counts neither as shocked
            // nor as after the shock.
            const player_state_t &ps = cgameGlob->nextSnap->ps;
            if (ps.shellshockIndex <= 0)
                continue;
            const cg_shellshock_t &ss = cgameGlob->shellshock;
            const int elapsed = cgameGlob->time - ps.shellshockTime;
            float pitch = 0.0f;
            float yaw = 0.0f;
            CL_GetLookControlLimits(0, &pitch, &yaw);
            // The end is exclusive: at 1999 ms the effects must still run, and at exactly 2000 ms
            // they must all be gone.
            if (elapsed >= 0 && elapsed < kShockMs) {
                ++shockFrames;
                EXPECT_EQ(ss.endSoundPending, 1) << elapsed;
                EXPECT_LT(ss.lookSensitivityScale, 1.0f) << elapsed;
                // The limits may be wider than the file's maximum speeds but not tighter. After
                // the shock both must read exactly 0.
                EXPECT_GE(pitch, 10.0f) << elapsed;
                EXPECT_GE(yaw, 20.0f) << elapsed;
                EXPECT_EQ(ss.screenEffectActive, 1) << elapsed;
                EXPECT_EQ(CG_GetScreenEffectRequests(0)->saveScreen, 1) << elapsed;
                blurFrames += CG_GetScreenEffectRequests(0)->blurredBlend;
                // Counts a frame when either tilt axis has moved.
                tiltFrames += ss.viewTilt[0] != 0.0f || ss.viewTilt[1] != 0.0f;
            } else if (elapsed >= kShockMs) {
                ++afterShockFrames;
                EXPECT_EQ(ss.endSoundPending, 0) << elapsed;
                EXPECT_FLOAT_EQ(ss.lookSensitivityScale, 1.0f) << elapsed;
                EXPECT_EQ(pitch, 0.0f) << elapsed;
                EXPECT_EQ(yaw, 0.0f) << elapsed;
                EXPECT_EQ(ss.viewTilt[0], 0.0f) << elapsed;
                EXPECT_EQ(ss.viewTilt[1], 0.0f) << elapsed;
                EXPECT_EQ(ss.screenEffectActive, 0) << elapsed;
                EXPECT_EQ(CG_GetScreenEffectRequests(0)->saveScreen, 0) << elapsed;
                EXPECT_EQ(CG_GetScreenEffectRequests(0)->blurredBlend, 0) << elapsed;
            }
        }
        EXPECT_TRUE(sawVision) << "the server's config string reached the record";
        // The expected counts follow the spacing of the snapshots rather than a fixed rate. At 50
        // ms the fade needs at least 3000 / 50 - 2 = 58 frames and the shock 2000 / 50 - 2 = 38;
        // the 2 allows for frames lost at the edges.
        const int interval = recorded[1].serverTime - recorded[0].serverTime;
        ASSERT_GT(interval, 0);
        EXPECT_GE(fadeFrames, kFadeMs / interval - 2);
        EXPECT_NE(fadeEndedAt, 0) << "the fade reached the file's set";
        EXPECT_GE(shockFrames, kShockMs / interval - 2);
        EXPECT_GE(blurFrames, shockFrames - 1) << "all but the first shocked frame blur";
        EXPECT_GE(tiltFrames, shockFrames / 2);
        EXPECT_GE(afterShockFrames, 5);
        // The loop starts with the file's 0.1 s fade-in, stops with its 0.2 s fade-out, written as
        // a negative fade, and the end sound plays with no fade.
        EXPECT_TRUE(Heard("play e2e_shock_loop 100"));
        EXPECT_TRUE(Heard("play e2e_shock_loop -200"));
        EXPECT_TRUE(Heard("play e2e_shock_end 0"));

        // A film's playback queues the map's name with no fade: the set changes at once.
        const testclient::Snapshot &last = recorded.back();
        const auto whole = std::make_unique<snapshot_t>();
        Convert(last, sent.rbegin()->second, *whole);
        // The last recorded state is reused one frame later with a single new command, so the
        // vision set change is the only new input to this draw.
        whole->serverTime = last.serverTime + SV_FRAME_MSEC;
        whole->serverCommandSequence = harness.AddServerCommand("2 1060 \"mp_room\" 0");
        const CgFedSnapshot &queued = feed.Add(whole->serverTime) = *whole;
        ASSERT_TRUE(CG_DrawActiveFrame(0, queued.serverTime, 0, 0, 0, 1));
        EXPECT_STREQ(CG_GetVisionSetNaked(0), "mp_room");
        // The style shows that no fade was started at all, which the name alone would not prove.
        EXPECT_EQ(lerp.style, VISIONSETLERP_NONE);
        // No file of that name: the default file's values.
        EXPECT_FLOAT_EQ(sets.visionSetCurrent[VISIONSETMODE_NAKED].vc_LIB[0], kDefaultLib);
        EXPECT_FLOAT_EQ(sets.visionSetCurrent[VISIONSETMODE_NAKED].r_filmLut, 2.0f);

        harness.Shutdown();
    });
}
