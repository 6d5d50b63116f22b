// End to end on the server thread with the sample map: two loopback players and a spectator
// forced to follow the first one two seconds in the past. Over real frames the spectator's
// snapshots carry the player's state of two seconds before, and the antilag lookup one second
// back finds the player where it walked then.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <map>
#include <memory>
#include <vector>

#include "game/g_local.h"
#include "game/g_main.h"
#include "server/server.h"
#include "server/sv_antilag.h"
#include "server/sv_peer_game_support.h"
#include "server/sv_thread_test_support.h"
#include "support/files_test_support.h"
#include "support/test_client.h"
#include "support/test_client_peer.h"

namespace {

using testclient::TestClient;

const int FRAMES = 80; // 4 s of game time
const int ARCHIVE_MSEC = 2000;

TEST(SpectatorEndToEnd, AForcedFollowWithArchiveTimeShowsThePlayerTwoSecondsBack)
{
    InChild([] {
        FilesTestFileSystem fs;
        StartServerWithSampleMap(fs, true);
        const std::unique_ptr<TestClient> walker = testclient::NewPeerClient(0x3401);
        const std::unique_ptr<TestClient> other = testclient::NewPeerClient(0x3402);
        const std::unique_ptr<TestClient> watcher = testclient::NewPeerClient(0x3403);
        for (TestClient *client : {walker.get(), other.get(), watcher.get()}) {
            testclient::GameState state;
            JoinGame(*client, &state);
        }
        ASSERT_EQ(CS_ACTIVE, svs.clients[2].header.state);
        const vec3_t start = {-96.0f, -96.0f, 0.0f};
        const vec3_t aside = {96.0f, 96.0f, 0.0f};
        SpawnPlayer(0, start);
        SpawnPlayer(1, aside);
        // What script sets for a delayed spectator: "spectatorclient" 0, "archivetime" 2.
        game_client_t *spectator = &g_clients[2];
        spectator->sess.sessionState = SESS_STATE_SPECTATOR;
        spectator->sess.spectatorClient = 0;
        spectator->sess.killCamEntity = -1;
        spectator->sess.archiveTime = ARCHIVE_MSEC;

        std::map<int, std::array<float, 3>> origins;
        std::vector<testclient::Snapshot> watched;
        for (int frame = 0; frame < FRAMES; ++frame) {
            const int commandTime = svs.time + SV_FRAME_MSEC;
            ASSERT_TRUE(walker->SendMoves({commandTime}, true, -1, 127));
            ASSERT_TRUE(other->SendMoves({commandTime}));
            ASSERT_TRUE(watcher->SendMoves({commandTime}));
            RunServerFrame();
            const player_state_t *ps = G_GetPlayerState(0);
            origins[svs.time] = {ps->origin[0], ps->origin[1], ps->origin[2]};
            DrainSnapshots(*walker);
            DrainSnapshots(*other);
            for (testclient::Snapshot &snapshot : DrainSnapshots(*watcher))
                watched.push_back(snapshot);
        }
        ASSERT_GT(origins.rbegin()->second[0] - start[0], 50.0f);

        // Once two seconds are archived the spectator sees player 0 as it was then.
        int delayed = 0;
        for (const testclient::Snapshot &snapshot : watched) {
            if (snapshot.serverTime < origins.begin()->first + ARCHIVE_MSEC || snapshot.playerClientNum != 0)
                continue;
            bool matches = false;
            for (int t : {snapshot.serverTime, snapshot.serverTime + SV_FRAME_MSEC}) {
                const auto found = origins.find(t);
                matches = matches || (found != origins.end() && found->second[0] == snapshot.playerOrigin[0]);
            }
            EXPECT_TRUE(matches) << snapshot.serverTime << " " << snapshot.playerOrigin[0];
            ++delayed;
        }
        EXPECT_GE(delayed, 5);
        EXPECT_EQ(0, spectator->currentSpectatingClient);

        // Antilag one second back: where the player was then (entity origins are whole units).
        const int past = svs.time - 1000;
        vec3_t at[MAX_CLIENTS];
        vec3_t angles[MAX_CLIENTS];
        bool found[MAX_CLIENTS];
        ASSERT_TRUE(SV_GetClientPositionsAtTime(past, at, angles, found));
        ASSERT_TRUE(found[0]);
        EXPECT_NEAR(origins[past][0], at[0][0], 0.5f);
        EXPECT_NEAR(origins[past][1], at[0][1], 0.5f);
        EXPECT_FALSE(found[2]);
    });
}

} // namespace
