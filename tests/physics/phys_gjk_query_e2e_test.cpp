// End to end on the sample map with a loopback client, in the convex-shape collision mode: the
// player's slide moves and ground probes go through his collision query, which gathers the room's
// floor and walls around each sweep. Walking east he stays on the floor and stops at the wall.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "bgame/bg_pmove.h"
#include "bgame/bg_slidemove.h"
#include "game/g_client.h"
#include "game/g_local.h"
#include "game/g_main.h"
#include "qcommon/dvar.h"
#include "qcommon/dvar_table.h"
#include "server/server.h"
#include "server/sv_peer_game_support.h"
#include "server/sv_thread_test_support.h"
#include "support/bsp_writer.h"
#include "support/files_test_support.h"
#include "support/test_client.h"
#include "support/test_client_peer.h"

namespace {

constexpr int kFrames = 60; // 3 s: far more than the 224 units to the wall take
constexpr int kStillFrames = 10;
// The room's east wall, and the player's half width.
constexpr float kWallX = static_cast<float>(BSP_ROOM_HALF_SIZE);
constexpr float kHalfWidth = 15.0f;

TEST(GjkQueryEndToEnd, APlayerWalkingIntoTheWallStandsOnTheFloorAndStopsAtIt)
{
    InChild([] {
        FilesTestFileSystem fs;
        StartServerWithSampleMap(fs, true);
        Dvar_SetIntFromSource(phys_player_collision_mode, 1, DVAR_SOURCE_INTERNAL);
        const std::unique_ptr<testclient::TestClient> walker = testclient::NewPeerClient(0x2345);
        testclient::GameState state;
        JoinGame(*walker, &state);
        ASSERT_EQ(CS_ACTIVE, svs.clients[0].header.state);
        const vec3_t start = {-96.0f, -96.0f, 0.0f};
        SpawnPlayer(0, start);
        DrainSnapshots(*walker);

        float lastX = start[0];
        int stillFrames = 0;
        for (int frame = 0; frame < kFrames; ++frame) {
            ASSERT_TRUE(walker->SendMoves({svs.time + SV_FRAME_MSEC}, true, -1, 127));
            RunServerFrame();
            DrainSnapshots(*walker);
            const player_state_t *ps = G_GetPlayerState(0);
            EXPECT_EQ(ENTITYNUM_WORLD, ps->groundEntityNum) << frame;
            EXPECT_NEAR(0.0f, ps->origin[2], 0.25f) << frame;
            EXPECT_NEAR(start[1], ps->origin[1], 0.01f) << frame;
            EXPECT_GE(ps->origin[0], lastX - 0.01f) << frame;
            EXPECT_LT(ps->origin[0], kWallX - kHalfWidth + 0.5f) << frame;
            stillFrames = std::fabs(ps->origin[0] - lastX) < 0.01f ? stillFrames + 1 : 0;
            lastX = ps->origin[0];
        }
        // Against the wall, no further, for the last frames at least.
        EXPECT_GT(lastX, kWallX - kHalfWidth - 2.0f);
        EXPECT_GE(stillFrames, kStillFrames);
        EXPECT_NEAR(0.0f, G_GetPlayerState(0)->velocity[0], 0.5f);
    });
}

} // namespace
