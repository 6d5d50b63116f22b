// End to end on the server thread with the sample map and a loopback client: the game type's menu
// response spawns the player, freezes its controls so forward moves leave it where it stands,
// teleports it with setorigin and tells it so with iprintln; the client sees each in what the
// server sends it.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "clientscript/scr_objfile.h"
#include "clientscript/scr_opcodes.h"
#include "game/g_local.h"
#include "server/server.h"
#include "server/sv_init.h"
#include "server/sv_peer_game_support.h"
#include "server/sv_thread_test_support.h"
#include "support/files_test_support.h"
#include "support/game_script_tree.h"
#include "support/sample_map.h"
#include "support/scr_gscobj_writer.h"
#include "support/test_client.h"
#include "support/test_client_peer.h"

namespace {

using gsc_fixture::BeginMenuResponse;
using gsc_fixture::CallOnSelf;
using gsc_fixture::Empty;
using gsc_fixture::IfResponse;
using testclient::TestClient;

// Builds a small game type script, runs it on a real server and drives it from a client with menu
// responses. CallbackSetup writes the script, whose one callback with code is MenuResponse; the
// test installs it before the server starts. MenuResponseCommand sends a response and runs frames
// until a condition holds, MoveForward runs frames with the stick pushed, and both return the
// snapshots for LastWithPlayer to search. The order of the test matters: spawn, prove that moves
// work, freeze, prove that they no longer do, then teleport.
constexpr float kSpawn[3] = {-64.0f, 0.0f, 0.0f};
// Differs from kSpawn in y alone. Pushing forward moves the player along +x, so a changed y can
// only come from the teleport.
constexpr float kTeleport[3] = {-64.0f, 64.0f, 0.0f};
// The largest value of a signed byte, a stick pushed all the way.
constexpr int kForward = 127;
constexpr int kMoveFrames = 5;

// Emits the opcode with the three floats inline after it, so the script needs no variable for the
// vector.
void PushVector(GscObjWriter &w, const float *v)
{
    w.Code().Op(OP_PushVector);
    w.Code().Vec3(v[0], v[1], v[2]);
}

// if (response == text) { <body>; return; }
template <class Body> void OnResponse(GscObjWriter &w, const std::vector<std::string> &params, const char *text, Body body)
{
    // The label is the target of the jump taken when the response differs; it is bound after the
    // body so that the next comparison starts there.
    const ScrAssembler::Label skip = IfResponse(w, params, text);
    body();
    // Ends the function after a match, so that one response runs one body.
    w.Code().Op(OP_End);
    w.Code().Bind(skip);
}

// "spawn": spawn at kSpawn facing +x. "freeze": freezecontrols(1). "teleport": setorigin(kTeleport)
// and iprintln("teleported").
void MenuResponse(GscObjWriter &w)
{
    ScrAssembler &a = w.Code();
    const std::vector<std::string> params = {"menu", "response"};
    BeginMenuResponse(w, params);
    OnResponse(w, params, "spawn", [&] {
        // The marker has to be on the stack before the arguments, and CallOnSelf then closes the
        // call with their count.
        a.Op(OP_PushCallMarker);
        const float angles[3] = {0.0f, 0.0f, 0.0f};
        // Arguments are pushed last to first: the angles go on before the origin, which makes the
        // call spawn(origin, angles).
        PushVector(w, angles);
        PushVector(w, kSpawn);
        CallOnSelf(w, "spawn", 2);
    });
    OnResponse(w, params, "freeze", [&] {
        a.Op(OP_PushCallMarker);
        a.PushInt(1);
        CallOnSelf(w, "freezecontrols", 1);
    });
    OnResponse(w, params, "teleport", [&] {
        a.Op(OP_PushCallMarker);
        PushVector(w, kTeleport);
        CallOnSelf(w, "setorigin", 1);
        a.Op(OP_PushCallMarker);
        w.PushString("teleported");
        CallOnSelf(w, "iprintln", 1);
    });
    // Reached when no response matched; the function still needs an end of its own.
    a.Op(OP_End);
}

// Replaces the game type's callback script. The other callbacks are present but empty, so
// spawning, freezing and teleporting happen through the menu response alone. The file is returned
// under the same name the writer was given, which is how it stands in for the script of the sample
// map.
GameScriptFile CallbackSetup()
{
    const std::string name = "maps/mp/gametypes/_callbacksetup.gsc";
    GscObjWriter w(name);
    Empty(w, "CodeCallback_StartGameType");
    Empty(w, "CodeCallback_PlayerConnect");
    Empty(w, "CodeCallback_PlayerDisconnect");
    MenuResponse(w);
    Empty(w, "CodeCallback_PlayerDamage",
          {"inflictor", "attacker", "damage", "dflags", "mod", "weapon", "point", "dir", "hitloc", "timeoffset",
           "boneindex"});
    Empty(w, "CodeCallback_PlayerMelee", {"attacker", "damage", "weapon", "point", "dir", "part", "shield"});
    // Shared by the killed and last stand callbacks, which take the same nine parameters.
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

// An upper bound on the wait: a command that never takes effect ends the loop after five frames
// instead of hanging the test.
constexpr int kCommandFrames = 5;

// Sends the menu response and runs frames until done() holds (the command may reach the server
// after the frame it was sent in had read its packets); the snapshots those frames brought.
template <class Done>
std::vector<testclient::Snapshot> MenuResponseCommand(TestClient &client, const char *response, Done done)
{
    // The command carries the id of the running server, so it can only be built once the server is
    // up.
    EXPECT_TRUE(client.SendMessage({"mr " + std::to_string(sv_serverId) + " 0 " + response}, false));
    std::vector<testclient::Snapshot> snapshots;
    for (int i = 0; i < kCommandFrames; ++i) {
        RunServerFrame();
        for (testclient::Snapshot &snapshot : DrainSnapshots(client))
            snapshots.push_back(snapshot);
        // Tested after the frame's snapshots are collected, so the snapshot that meets the
        // condition is among those returned. If it is never met the function still returns
        // normally, and the caller has to check the outcome.
        if (done(snapshots))
            break;
    }
    return snapshots;
}

// Frames in which the client pushes its stick forward; the snapshots they brought.
std::vector<testclient::Snapshot> MoveForward(TestClient &client)
{
    std::vector<testclient::Snapshot> snapshots;
    for (int i = 0; i < kMoveFrames; ++i) {
        // The move is stamped one frame ahead of the current server time, the time that the next
        // RunServerFrame advances to.
        EXPECT_TRUE(client.SendMoves({svs.time + SV_FRAME_MSEC}, true, -1, kForward));
        RunServerFrame();
        for (testclient::Snapshot &snapshot : DrainSnapshots(client))
            snapshots.push_back(snapshot);
    }
    return snapshots;
}

// Searches from the newest back and skips messages without a snapshot or with another client's
// view. The result points into the vector passed in, so the caller has to keep that vector in a
// named variable; null means that no entry fitted.
const testclient::Snapshot *LastWithPlayer(const std::vector<testclient::Snapshot> &snapshots)
{
    for (auto it = snapshots.rbegin(); it != snapshots.rend(); ++it) {
        if (it->hasSnapshot && it->playerClientNum == 0)
            return &*it;
    }
    return nullptr;
}

TEST(PlayerControlEndToEnd, FrozenControlsHoldThePlayerAndSetOriginTeleportsItWithAMessage)
{
    InChild([] {
        // Has to come before the server starts, since the game type script is loaded with the map.
        GameScriptTree_Override(CallbackSetup());
        FilesTestFileSystem fs;
        StartServerWithMapAndFiles(fs, SampleMap_Build(), {}, {}, true);
        const std::unique_ptr<TestClient> client = testclient::NewPeerClient(0x2391);
        testclient::GameState state;
        JoinGame(*client, &state);
        // The rest of the test reads g_entities[0], and LastWithPlayer looks for client 0.
        ASSERT_EQ(0, state.clientNum);
        for (int i = 0; i < 3; ++i) {
            RunServerFrame();
            EXPECT_TRUE(client->SendMoves({svs.time}));
        }
        RunServerFrame();
        MenuResponseCommand(*client, "spawn", [](const auto &) {
            return g_entities[0].client->sess.sessionState == SESS_STATE_PLAYING;
        });
        // Asserted separately because the wait above may have run out of frames.
        ASSERT_EQ(SESS_STATE_PLAYING, g_entities[0].client->sess.sessionState);

        // Unfrozen, the stick moves the player along +x.
        const std::vector<testclient::Snapshot> moved = MoveForward(*client);
        const testclient::Snapshot *free = LastWithPlayer(moved);
        ASSERT_NE(nullptr, free);
        // Without this proof that the stick works, the frozen check below would also pass for
        // moves that never arrived.
        EXPECT_GT(free->playerOrigin[0], kSpawn[0]);

        constexpr int kControlsFrozen = 0x4;
        MenuResponseCommand(*client, "freeze",
                            [](const auto &) { return (g_entities[0].client->clientFlags & kControlsFrozen) != 0; });
        // Moves still on their way when the freeze came (a loaded machine delays some) are spent first.
        MoveForward(*client);
        // Copied by value: ps.origin is live server state, and the frames that follow could change
        // it under the comparison.
        const float held[3] = {g_entities[0].client->ps.origin[0], g_entities[0].client->ps.origin[1],
                               g_entities[0].client->ps.origin[2]};
        const std::vector<testclient::Snapshot> frozenMoves = MoveForward(*client);
        const testclient::Snapshot *frozen = LastWithPlayer(frozenMoves);
        ASSERT_NE(nullptr, frozen);
        // Exact equality is meant, since a frozen player must not drift even slightly. Height is
        // not compared.
        EXPECT_EQ(held[0], frozen->playerOrigin[0]);
        EXPECT_EQ(held[1], frozen->playerOrigin[1]);

        // Read before the command goes out, because the teleport flips it.
        const int teleportBit = g_entities[0].client->ps.eFlags & 0x2;
        const std::vector<testclient::Snapshot> after =
            MenuResponseCommand(*client, "teleport", [](const std::vector<testclient::Snapshot> &snapshots) {
                // Waits for the new position to show in a snapshot and not just in the server's
                // own state, as the client's view is what is being tested.
                const testclient::Snapshot *last = LastWithPlayer(snapshots);
                return last && last->playerOrigin[1] == kTeleport[1];
            });
        const testclient::Snapshot *next = LastWithPlayer(after);
        ASSERT_NE(nullptr, next);
        // The controls are still frozen here, so no movement blurs the comparison.
        EXPECT_EQ(kTeleport[0], next->playerOrigin[0]);
        EXPECT_EQ(kTeleport[1], next->playerOrigin[1]);
        // setorigin places the player one unit above the point it is given, so a z of 0 arrives as
        // 1.
        EXPECT_EQ(kTeleport[2] + 1.0f, next->playerOrigin[2]);
        EXPECT_EQ(teleportBit ^ 0x2, next->playerState.eFlags & 0x2);
        bool printed = false;
        for (const testclient::Snapshot &snapshot : after) {
            // The message may travel in a different packet from the new origin, so the commands of
            // all collected snapshots are searched.
            for (const auto &[sequence, text] : snapshot.serverCommands)
                printed |= text == "; \"\x15teleported\"";
        }
        EXPECT_TRUE(printed) << "the message reached the client";
    });
}

} // namespace
