// End to end on the server thread with the sample map: a loopback client's game state carries the
// running game's client-field layout, its keyed forward moves go through the server's client think
// into the shared movement, and its decoded snapshots show the player walking; a second client
// sees the first one's entity with the state copied from its player state.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <iterator>
#include <map>
#include <memory>
#include <vector>

#include "bgame/bg_clientfields.h"
#include "bgame/bg_entity_state.h"
#include "bgame/bg_pmove.h"
#include "bgame/bg_services_game.h"
#include "bgame/bg_trajectory.h"
#include "game/g_client.h"
#include "game/g_dvars.h"
#include "game/g_local.h"
#include "game/g_main.h"
#include "qcommon/dvar.h"
#include "server/server.h"
#include "server/sv_peer_game_support.h"
#include "server/sv_snapshot.h"
#include "server/sv_thread_test_support.h"
#include "support/files_test_support.h"
#include "support/test_client.h"
#include "support/test_client_peer.h"

namespace {

using testclient::TestClient;

const int MOVE_FRAMES = 12; // 600 ms of game time

// A field of the level's scripts, as the game start registers it: the layout the game state names.
void RegisterLevelClientField()
{
    bgs = &level_bgs;
    level_bgs.clientFields.finalized = 0;
    BG_RegisterClientField(CLIENT_FIELD_SET_WORLD, "move_e2e_flag", 7, 4, CLIENT_FIELD_TYPE_INT, 0, false, false);
    BG_FinalizeClientFields();
    bgs = nullptr;
}

TEST(PlayerMoveEndToEnd, ForwardMovesWalkThePlayerAndItsEntityCarriesTheCopiedState)
{
    InChild([] {
        FilesTestFileSystem fs;
        StartServerWithSampleMap(fs, true);
        RegisterLevelClientField();
        bgs = &level_bgs;
        const uint32_t hash = BG_GetClientFieldHash();
        const uint32_t highestVersion = BG_GetClientFieldHighestVersion();
        bgs = nullptr;
        ASSERT_NE(0u, hash);
        ASSERT_EQ(7u, highestVersion);

        const std::unique_ptr<TestClient> walker = testclient::NewPeerClient(0x2345);
        const std::unique_ptr<TestClient> watcher = testclient::NewPeerClient(0x2346);
        testclient::GameState walkerState, watcherState;
        JoinGame(*walker, &walkerState);
        JoinGame(*watcher, &watcherState);
        EXPECT_EQ(hash, walkerState.clientFieldWords[0]);
        EXPECT_EQ(highestVersion, walkerState.clientFieldWords[1]);
        ASSERT_EQ(0, walkerState.clientNum);
        ASSERT_EQ(1, watcherState.clientNum);
        ASSERT_EQ(CS_ACTIVE, svs.clients[0].header.state);
        ASSERT_EQ(CS_ACTIVE, svs.clients[1].header.state);

        const vec3_t start = {-96.0f, -96.0f, 0.0f};
        SpawnPlayer(0, start);
        DrainSnapshots(*walker);
        DrainSnapshots(*watcher);
        // The player's origin by command time: the spawn's, then the one after each frame.
        std::map<int, std::array<float, 3>> origins;
        origins[G_GetPlayerState(0)->commandTime] = {start[0], start[1], start[2]};
        std::vector<testclient::Snapshot> own, seen;
        for (int frame = 0; frame < MOVE_FRAMES; ++frame) {
            // Each command runs to the frame about to be run.
            const int commandTime = svs.time + SV_FRAME_MSEC;
            ASSERT_TRUE(walker->SendMoves({commandTime}, true, -1, 127));
            ASSERT_TRUE(watcher->SendMoves({commandTime}));
            RunServerFrame();
            const player_state_t *ps = G_GetPlayerState(0);
            EXPECT_EQ(commandTime, ps->commandTime) << frame;
            // The server's trace row found the room's floor under the player.
            EXPECT_EQ(PMOVE_ENTITYNUM_WORLD, ps->groundEntityNum) << frame;
            origins[svs.time] = {ps->origin[0], ps->origin[1], ps->origin[2]};
            for (testclient::Snapshot &snapshot : DrainSnapshots(*walker))
                own.push_back(snapshot);
            for (testclient::Snapshot &snapshot : DrainSnapshots(*watcher))
                seen.push_back(snapshot);
        }

        // The movement took the player forward, from a standstill up to the run speed.
        float lastX = start[0];
        int walked = 0;
        for (const auto &[time, origin] : origins) {
            EXPECT_GE(origin[0], lastX) << time;
            EXPECT_NEAR(start[1], origin[1], 0.01f) << time;
            walked += origin[0] > lastX;
            lastX = origin[0];
        }
        EXPECT_GE(walked, MOVE_FRAMES - 2);
        EXPECT_EQ(Dvar_GetInt(g_speed), G_GetPlayerState(0)->speed);
        EXPECT_GT(lastX - start[0], 50.0f);
        EXPECT_LT(lastX, 113.0f);

        // A snapshot is built from the last command the server had run: the frame's own, or the
        // one before when the frame's packet was taken after the snapshot was built.
        const auto ranBefore = [&](int serverTime, int commandTime) {
            const auto frame = origins.find(serverTime);
            return frame != origins.end() &&
                   (commandTime == serverTime || (frame != origins.begin() && std::prev(frame)->first == commandTime));
        };

        // The walker's snapshots hold the player state the movement left, one every 100 ms.
        EXPECT_GE(own.size(), static_cast<size_t>(MOVE_FRAMES / 2 - 1));
        for (const testclient::Snapshot &snapshot : own) {
            EXPECT_EQ(0, snapshot.playerClientNum);
            ASSERT_TRUE(ranBefore(snapshot.serverTime, snapshot.playerCommandTime))
                << snapshot.serverTime << " " << snapshot.playerCommandTime;
            const std::array<float, 3> &origin = origins[snapshot.playerCommandTime];
            for (int i = 0; i < 3; ++i)
                EXPECT_EQ(origin[i], snapshot.playerOrigin[i]) << snapshot.serverTime << " axis " << i;
        }

        // The watcher sees entity 0: a player interpolated between origins snapped to whole units.
        int withPlayer = 0;
        for (const testclient::Snapshot &snapshot : seen) {
            if (snapshot.flags & SNAPFLAG_BASELINE)
                continue;
            const auto found = snapshot.entityStates.find(0);
            ASSERT_NE(snapshot.entityStates.end(), found) << snapshot.serverTime;
            ++withPlayer;
            const entity_state_t &es = found->second;
            EXPECT_EQ(ET_PLAYER, es.eType);
            EXPECT_EQ(0, es.clientNum);
            EXPECT_EQ(TR_INTERPOLATE, es.lerp.pos.trType);
            // The copy of one of the two player states the snapshot may have been built from.
            int copied = -1;
            for (const auto &[commandTime, origin] : origins) {
                bool near = ranBefore(snapshot.serverTime, commandTime);
                for (int i = 0; i < 3 && near; ++i)
                    near = std::fabs(origin[i] - es.lerp.pos.trBase[i]) <= 0.5f;
                if (near)
                    copied = commandTime;
            }
            EXPECT_NE(-1, copied) << snapshot.serverTime << ": (" << es.lerp.pos.trBase[0] << ", "
                                  << es.lerp.pos.trBase[1] << ", " << es.lerp.pos.trBase[2] << ")";
            for (int i = 0; i < 3; ++i)
                EXPECT_EQ(std::round(es.lerp.pos.trBase[i]), es.lerp.pos.trBase[i]) << snapshot.serverTime;
        }
        EXPECT_GE(withPlayer, MOVE_FRAMES / 2 - 2);
    });
}

} // namespace
