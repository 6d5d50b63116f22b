// End to end: a loopback peer client of the in-process server stands, walks, sprints, jumps, lands,
// crouches, lies down and steps up on the sample map, recording the commands it sends and the
// snapshots it gets. The client game's prediction replays the commands from each snapshot up to
// the next one's command time and must land where the server's movement did, to the bit, without
// a miss: every member the snapshot carries, the animations the movement plays included, compared
// as the wire compares them (bytes for full floats and integers).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "bgame/bg_pmove.h"
#include "bgame/bg_state.h"
#include "cgame/cg_main.h"
#include "cgame/cg_predict.h"
#include "client/client.h"
#include "qcommon/dvar.h"
#include "qcommon/msg_netfields.h"
#include "qcommon/net_fields.h"
#include "server/server.h"
#include "server/sv_peer_game_support.h"
#include "server/sv_thread_test_support.h"
#include "support/cg_command_ring.h"
#include "support/cg_harness.h"
#include "support/child_process.h"
#include "support/files_test_support.h"
#include "support/print_mark.h"
#include "support/sample_map.h"
#include "support/test_client_peer.h"

namespace {

struct Recording {
    testclient::GameState state;
    std::vector<user_cmd_t> commands;
    std::vector<testclient::Snapshot> snapshots;
};

// One phase of the walk: its buttons, its sideways move (to the player's right, along the room's
// wall, clear of the crate) and its forward move for some server frames.
struct Phase {
    std::vector<int> buttons;
    int frames;
    int rightmove;
    int forwardmove = 0;
};

void Record(Recording *recording)
{
    const std::unique_ptr<testclient::TestClient> peer = testclient::NewPeerClient(0x2347);
    JoinGame(*peer, &recording->state);
    // On the floor: the record starts with the player standing.
    const vec3_t start = {-40.0f, 100.0f, 0.25f};
    SpawnPlayer(recording->state.clientNum, start);
    DrainSnapshots(*peer);
    const Phase phases[] = {
        {{}, 4, 0},                        // standing
        {{}, 6, 127},                      // walk
        {{BUTTON_NUM_SPRINT}, 6, 127},     // sprint
        {{BUTTON_NUM_JUMP}, 2, 127},       // jump
        {{}, 8, 127},                      // the landing
        {{BUTTON_NUM_CROUCH}, 6, 127},     // crouch
        {{BUTTON_NUM_PRONE}, 12, 0},       // prone, the feet clear of the wall
        {{}, 12, 0},                       // standing up again
        {{}, 8, -127},                     // back along the wall
        {{}, 4, 0},                        // a stop, clear of the crate
        {{}, 12, 0, 127},                  // onto the ramp's low side: a step up
    };
    for (const Phase &phase : phases) {
        for (int frame = 0; frame < phase.frames; ++frame) {
            user_cmd_t cmd = PeerCommand(0);
            for (int button : phase.buttons)
                PM_SetButton(&cmd, button);
            cmd.rightmove = static_cast<int8_t>(phase.rightmove);
            cmd.forwardmove = static_cast<int8_t>(phase.forwardmove);
            recording->commands.push_back(cmd);
            EXPECT_TRUE(peer->SendCommands({cmd}));
            RunServerFrame();
            // A snapshot of the spawn's frame can arrive after the drain above (on a loaded
            // machine): it predates the first move, whose speed and vehicle the server sets, so
            // the record starts at the first snapshot that carries a move.
            for (const testclient::Snapshot &snapshot : DrainSnapshots(*peer))
                if (snapshot.hasSnapshot && snapshot.playerState.commandTime >= recording->commands.front().serverTime)
                    recording->snapshots.push_back(snapshot);
        }
    }
    // The record crouches (entity flag 0x4), lies down (0x8) and stands up again once the button
    // is released.
    bool crouched = false;
    bool prone = false;
    for (const testclient::Snapshot &snapshot : recording->snapshots) {
        crouched = crouched || (static_cast<uint32_t>(snapshot.playerState.eFlags) & 0x4u);
        prone = prone || ((static_cast<uint32_t>(snapshot.playerState.eFlags) & 0x8u) &&
                          (snapshot.playerState.pm_flags & PMF_PRONE));
    }
    EXPECT_TRUE(crouched);
    EXPECT_TRUE(prone);
    ASSERT_FALSE(recording->snapshots.empty());
    const player_state_t &last = recording->snapshots.back().playerState;
    EXPECT_FALSE(static_cast<uint32_t>(last.eFlags) & 0xCu) << "standing at the end";
    // The ramp's low side is a few units high where the walk meets it: the player steps up and
    // stays on the ground.
    EXPECT_GT(last.origin[2], 2.0f);
    EXPECT_NE(last.groundEntityNum, ENTITYNUM_NONE);
}

// The members the snapshot carries that differ, by their names in its field table. Two are not
// the movement's: the cursor hint, which the client sets for itself, and the two bits of eFlags2
// the game frame sets after the move (touching terrain, moving faster than a walk).
std::string DifferentFields(const player_state_t &predicted, const player_state_t &server)
{
    std::string names;
    constexpr int kGameFrameFlags2 = 0x10000 | 0x100000;
    if ((predicted.eFlags2 & ~kGameFrameFlags2) != (server.eFlags2 & ~kGameFrameFlags2))
        names += "eFlags2 ";
    for (const NetField &field : playerStateFields) {
        const std::string name = field.name;
        if (name == "eFlags2" || name.rfind("cursorHint", 0) == 0)
            continue;
        const auto *a = reinterpret_cast<const uint8_t *>(&predicted) + field.offset;
        const auto *b = reinterpret_cast<const uint8_t *>(&server) + field.offset;
        // Bytes, except where the wire codes the member coarser (the view height): there the
        // wire's own equality, since the replay starts from the coded value.
        if (!MSG_ValuesAreEqual(field.bits, field.size, a, b))
            names += name + " ";
    }
    return names;
}

} // namespace

TEST(CgPredictEndToEnd, ThePredictionOfTheSentCommandsLandsOnTheServersPlayerState)
{
    InChild([] {
        FilesTestFileSystem fs;
        StartServerWithMapAndFiles(fs, SampleMap_Build(), CgHarness_Files(), nullptr, true);
        Recording recording;
        Record(&recording);
        ASSERT_GE(recording.snapshots.size(), 14u);

        CgHarness harness({.attachToServer = true});
        harness.SetConfigStrings(recording.state.configStrings);
        harness.Init(recording.state.clientNum);
        Dvar_SetFromStringByNameFromSource("cg_showmiss", "1", DVAR_SOURCE_INTERNAL, 0);
        CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(0);
        cgameGlob->snap = &cgameGlob->activeSnapshots[0];
        cgameGlob->nextSnap = &cgameGlob->activeSnapshots[1];
        bgs = &cgameGlob->bgs;
        int compared = 0;
        for (size_t i = 1; i < recording.snapshots.size(); ++i) {
            const testclient::Snapshot &from = recording.snapshots[i - 1];
            const testclient::Snapshot &to = recording.snapshots[i];
            SCOPED_TRACE(to.serverTime);
            *cgameGlob->snap = snapshot_t{};
            cgameGlob->snap->serverTime = from.serverTime;
            cgameGlob->snap->ps = from.playerState;
            *cgameGlob->nextSnap = *cgameGlob->snap;
            cgameGlob->time = to.serverTime;
            cgameGlob->oldTime = from.serverTime;
            CgCommandRing_Fill(recording.commands, to.playerState.commandTime);
            PrintMark_Set();
            CG_UpdatePredictedPlayer(0);
            const std::string printed = PrintMark_TextSince();
            EXPECT_EQ(printed.find("prediction error\n"), std::string::npos);
            EXPECT_EQ(printed.find("Prediction miss"), std::string::npos);
            EXPECT_EQ(cgameGlob->predictedError[0], 0.0f);
            EXPECT_EQ(cgameGlob->predictedError[1], 0.0f);
            EXPECT_EQ(cgameGlob->predictedError[2], 0.0f);
            EXPECT_EQ(cgameGlob->predictedPlayerState.commandTime, to.playerState.commandTime);
            EXPECT_EQ(DifferentFields(cgameGlob->predictedPlayerState, to.playerState), "");
            CG_SaveLastPredicted(0);
            ++compared;
        }
        EXPECT_GE(compared, 13);
        bgs = nullptr;
        cgameGlob->snap = cgameGlob->nextSnap = nullptr;
        harness.Shutdown();
    });
}
