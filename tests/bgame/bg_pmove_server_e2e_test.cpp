// End to end on the server thread: the course map from the BSP writer, with a turntable brush
// model that keeps a position history, spawns through the real game start; a loopback client's
// commands (through the client message, SV_ClientThink and the game's client think) walk the
// player up a 16-unit stair, through water 45 and 55 deep, onto the turning mover, which carries
// him, and into the corner of two walls, in both collision modes. Every move leaves the mover at
// its own placement, and the client's snapshots carry the origins the moves left.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <iterator>
#include <map>
#include <memory>
#include <vector>

#include "bgame/bg_entity_state.h"
#include "bgame/bg_movers.h"
#include "bgame/bg_trajectory.h"
#include "bgame/bg_pmove.h"
#include "bgame/bg_state.h"
#include "game/g_client.h"
#include "game/g_local.h"
#include "game/g_main.h"
#include "qcommon/dvar.h"
#include "qcommon/dvar_table.h"
#include "server/server.h"
#include "server/sv_thread_test_support.h"
#include "server/sv_world.h"
#include "support/bsp_writer.h"
#include "support/e2e_wait.h"
#include "support/pmove_course_map.h"
#include "support/files_test_support.h"
#include "support/test_client.h"
#include "support/test_client_peer.h"
#include "universal/com_vector.h"

namespace {

using testclient::TestClient;
constexpr int kFrames = 200;
constexpr int kStrafeFrame = 160;
constexpr float kTurntableDegreesPerFrame = 3.0f;
constexpr int kGravity = 800;

// The course and the turntable: a platform 8 high and 80 across, brush model 1, turning about
// (700, 0) between the water and the corner.
std::vector<uint8_t> BuildCourseMap()
{
    BspMapBuilder map;
    const PmoveCourseMaterials materials = PmoveCourse_AddMaterials(map);
    const std::vector<int> world = PmoveCourse_AddWorldBrushes(map, materials);
    const int platform = map.AddBrush({-40, -40, 0}, {40, 40, 8}, materials.solid);
    PmoveCourse_AddWorld(map, world);
    map.AddModel({-40, -40, 0}, {40, 40, 8}, platform, 1);
    map.entities = "{\n\"classname\" \"worldspawn\"\n}\n"
                   "{\n\"classname\" \"script_brushmodel\"\n\"model\" \"*1\"\n\"origin\" \"700 0 0\"\n"
                   "\"targetname\" \"turntable\"\n}\n";
    return map.Write();
}

void Join(TestClient &client)
{
    client.SetBeforeReceive(RunServerFrame);
    const std::optional<int> challenge = client.GetChallenge(E2E_REPLY_TIMEOUT_MS);
    ASSERT_TRUE(challenge);
    ASSERT_EQ("connectResponse", client.Connect(client.ConnectUserinfo(*challenge), E2E_REPLY_TIMEOUT_MS));
    ASSERT_TRUE(client.UploadStats(E2E_REPLY_TIMEOUT_MS));
    ASSERT_TRUE(client.SendMessage());
    testclient::GameState state;
    ASSERT_TRUE(client.ReceiveGameState(&state, E2E_REPLY_TIMEOUT_MS));
    ASSERT_TRUE(client.SendMoves({svs.time}));
    RunServerFrame();
    client.SetBeforeReceive(nullptr);
    ASSERT_EQ(0, state.clientNum);
}

game_entity_t *FindTurntable()
{
    for (int i = 0; i < MAX_GENTITY_COUNT; ++i) {
        game_entity_t *ent = &g_entities[i];
        if (ent->r.inuse && ent->r.isBrushModel && ent->s.eType == ET_SCRIPTMOVER)
            return ent;
    }
    return nullptr;
}

struct CourseMarks {
    float highestZ = -1000.0f;
    int deepestWater = 0;
    int framesOnMover = 0;
    float carriedYaw = 0.0f; // the view turn the mover gave
    std::array<float, 3> end = {};
    bool snapshotsMatch = true;
    int snapshots = 0;
};

// One pass of the course: the player spawns at the start, the mover turns a little every frame.
CourseMarks Walk(TestClient &client, game_entity_t *turntable, int mode)
{
    Dvar_SetIntFromSource(phys_player_collision_mode, mode, DVAR_SOURCE_INTERNAL);
    game_entity_t *player = &g_entities[0];
    player->client->sess.sessionState = SESS_STATE_PLAYING;
    const vec3_t start = {0.0f, 0.0f, 0.0f};
    const vec3_t facing = {0.0f, 0.0f, 0.0f};
    bgs = &level_bgs;
    ClientSpawn(player, start, facing);
    bgs = nullptr;
    // The game's gravity: nothing in the client think gives it to the player state yet.
    player->client->ps.gravity = kGravity;
    // The frames of the last pass and the spawn go out before the walk.
    RunServerFrame();
    RunServerFrame();
    testclient::Snapshot snapshot;
    while (client.ReceiveSnapshot(&snapshot, 0)) {
    }
    CourseMarks marks;
    // The player's origin by command time: the spawn's, then the one each move left.
    std::map<int, std::array<float, 3>> origins;
    const player_state_t *ps = G_GetPlayerState(0);
    origins[ps->commandTime] = {ps->origin[0], ps->origin[1], ps->origin[2]};
    const float startYaw = ps->delta_angles[1];
    for (int frame = 0; frame < kFrames; ++frame) {
        turntable->r.currentAngles[1] = static_cast<float>(frame) * kTurntableDegreesPerFrame;
        SV_LinkEntity(turntable);
        vec3_t placeOrigin, placeAngles;
        Vec3Copy(turntable->r.currentOrigin, placeOrigin);
        Vec3Copy(turntable->r.currentAngles, placeAngles);
        // The command lags the server by half a frame, as a client's does: the mover is rewound
        // to halfway between its last two samples for the move.
        user_cmd_t cmd = {};
        cmd.serverTime = svs.time - SV_FRAME_MSEC / 2;
        cmd.forwardmove = 127;
        cmd.rightmove = static_cast<int8_t>(frame < kStrafeFrame ? 0 : -127);
        EXPECT_TRUE(client.SendCommands({cmd}));
        RunServerFrame();
        // The move ran with the mover rewound, and put it back.
        EXPECT_TRUE(VecNCompareEpsilon(placeOrigin, turntable->r.currentOrigin, 0.0f, 3)) << frame;
        EXPECT_TRUE(VecNCompareEpsilon(placeAngles, turntable->r.currentAngles, 0.0f, 3)) << frame;
        EXPECT_EQ(cmd.serverTime, ps->commandTime) << frame;
        origins[ps->commandTime] = {ps->origin[0], ps->origin[1], ps->origin[2]};
        marks.highestZ = std::max(marks.highestZ, ps->origin[2]);
        marks.deepestWater = std::max(marks.deepestWater, ps->waterLevel);
        marks.framesOnMover += ps->groundEntityNum == turntable->s.number;
        while (client.ReceiveSnapshot(&snapshot, 0)) {
            ++marks.snapshots;
            const auto found = origins.find(snapshot.playerCommandTime);
            marks.snapshotsMatch = marks.snapshotsMatch && found != origins.end() &&
                                   std::equal(found->second.begin(), found->second.end(), snapshot.playerOrigin);
        }
    }
    marks.carriedYaw = AngleDelta(ps->delta_angles[1], startYaw);
    marks.end = {ps->origin[0], ps->origin[1], ps->origin[2]};
    Dvar_SetIntFromSource(phys_player_collision_mode, 1, DVAR_SOURCE_INTERNAL);
    return marks;
}

TEST(PlayerCourseServerEndToEnd, ALoopbackClientWalksTheCourseAndRidesTheMoverInBothCollisionModes)
{
    InChild([] {
        FilesTestFileSystem fs;
        StartServerWithMap(fs, BuildCourseMap(), true);
        game_entity_t *turntable = FindTurntable();
        ASSERT_NE(nullptr, turntable);
        turntable->s.lerp.eFlags2 |= EF2_POSITION_HISTORY;
        // The test places the turntable each frame: a mover whose position others set.
        turntable->s.lerp.pos.trType = TR_INTERPOLATE;
        turntable->s.lerp.apos.trType = TR_INTERPOLATE;
        const std::unique_ptr<TestClient> client = testclient::NewPeerClient(0x2345);
        Join(*client);
        ASSERT_EQ(CS_ACTIVE, svs.clients[0].header.state);
        for (int mode : {0, 1}) {
            const CourseMarks marks = Walk(*client, turntable, mode);
            EXPECT_NEAR(16.0f, marks.highestZ, 0.5f) << "mode " << mode;
            EXPECT_GE(marks.deepestWater, 2) << "mode " << mode;
            // Stood on the turntable for a while, which turned his view with it.
            EXPECT_GE(marks.framesOnMover, 5) << "mode " << mode;
            EXPECT_GE(marks.carriedYaw, 2.0f * kTurntableDegreesPerFrame) << "mode " << mode;
            // Pressed into the corner.
            EXPECT_NEAR(785.0f, marks.end[0], 1.0f) << "mode " << mode;
            EXPECT_NEAR(135.0f, marks.end[1], 1.0f) << "mode " << mode;
            EXPECT_GE(marks.snapshots, kFrames / 2 - 2) << "mode " << mode;
            EXPECT_TRUE(marks.snapshotsMatch) << "mode " << mode;
        }
    });
}

} // namespace
