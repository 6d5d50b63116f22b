// End to end: the game started on a course map from the BSP writer, with a mover that turns and
// keeps a position history; the server's client-command path (SV_ClientThink, then the game's
// client think) walks the player up a 16-unit stair, into the corner of two walls and through
// water 45 and 55 deep, in both collision modes, and every move leaves the mover where it stands.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "bgame/bg_entity_state.h"
#include "bgame/bg_movers.h"
#include "bgame/bg_pmove.h"
#include "game/g_local.h"
#include "bgame/bg_state.h"
#include "game/g_main.h"
#include "game/g_test_support.h"
#include "game/g_utils.h"
#include "qcommon/com_dvars.h"
#include "qcommon/dvar.h"
#include "qcommon/dvar_table.h"
#include "server/server.h"
#include "server/sv_client_msg.h"
#include "server/sv_fx_visblocker.h"
#include "server/sv_migration.h"
#include "support/pmove_course_map.h"
#include "support/pmove_fake_world.h"
#include "universal/com_vector.h"

namespace {

class PlayerCourseEndToEndTest : public GameTest {
protected:
    // The course: the stair, the two depths of water and the corner.
    std::vector<uint8_t> BuildMap() const override
    {
        BspMapBuilder map;
        PmoveCourse_AddWorld(map, PmoveCourse_AddWorldBrushes(map, PmoveCourse_AddMaterials(map)));
        map.entities = "{\n\"classname\" \"worldspawn\"\n}\n";
        return map.Write();
    }

    void SetUp() override
    {
        GameTest::SetUp();
        m_savedClients = svs.clients;
        m_clients = std::make_unique<server_client_t[]>(Dvar_GetInt(com_maxclients));
        svs.clients = m_clients.get();
        svs.clients[0].header.state = CS_ACTIVE;
        game_entity_t *ent = &g_entities[0];
        ASSERT_NE(nullptr, ent->client);
        ent->client->sess.connected = CON_CONNECTED;
        // As a connect leaves it: the end of each frame copies it into the player state.
        ent->client->sess.moveSpeedScaleMultiplier = 1.0f;
        level_bgs.clientinfo[0].infoValid = 1;
        ent->r.inuse = 1;
        ent->s.number = 0;
        m_mover = G_Spawn();
        m_mover->s.eType = ET_SCRIPTMOVER;
        m_mover->s.lerp.eFlags2 |= EF2_POSITION_HISTORY;
        Vec3Set(m_mover->r.currentOrigin, -300.0f, -300.0f, 0.0f);
    }

    void TearDown() override
    {
        svs.clients = m_savedClients;
        GameTest::TearDown();
    }

    struct CourseMarks {
        float highestZ = -1000.0f;
        int deepestWater = 0;
        float endX = 0.0f;
        float endY = 0.0f;
    };

    // The course's commands, one server frame each: the mover turns 3 degrees a frame.
    CourseMarks Walk(int mode)
    {
        Dvar_SetIntFromSource(phys_player_collision_mode, mode, DVAR_SOURCE_INTERNAL);
        player_state_t *ps = &g_entities[0].client->ps;
        const vec3_t start = {0.0f, 0.0f, 1.0f};
        int time = level.time;
        PmoveFakeWorld::InitPlayerState(ps, start, time - 25);
        CourseMarks marks;
        for (int i = 0; i < 200; ++i) {
            time += 50;
            m_mover->r.currentAngles[1] = static_cast<float>(i % 120) * 3.0f;
            G_RunFrame(time);
            vec3_t placeOrigin, placeAngles;
            Vec3Copy(m_mover->r.currentOrigin, placeOrigin);
            Vec3Copy(m_mover->r.currentAngles, placeAngles);
            // The command lags the frame: the mover is rewound to halfway between its last two
            // samples for the move and put back after it.
            user_cmd_t cmd = {};
            cmd.serverTime = time - 25;
            cmd.forwardmove = 127;
            cmd.rightmove = static_cast<int8_t>(i < 160 ? 0 : -127);
            SV_ClientThink(&svs.clients[0], &cmd);
            EXPECT_TRUE(VecNCompareEpsilon(placeOrigin, m_mover->r.currentOrigin, 0.0f, 3)) << i;
            EXPECT_TRUE(VecNCompareEpsilon(placeAngles, m_mover->r.currentAngles, 0.0f, 3)) << i;
            marks.highestZ = std::max(marks.highestZ, ps->origin[2]);
            marks.deepestWater = std::max(marks.deepestWater, ps->waterLevel);
        }
        marks.endX = ps->origin[0];
        marks.endY = ps->origin[1];
        Dvar_SetIntFromSource(phys_player_collision_mode, 1, DVAR_SOURCE_INTERNAL);
        return marks;
    }

    server_client_t *m_savedClients = nullptr;
    std::unique_ptr<server_client_t[]> m_clients;
    game_entity_t *m_mover = nullptr;
};

TEST_F(PlayerCourseEndToEndTest, TheServersClientCommandsWalkTheCourseInBothCollisionModes)
{
    for (int mode : {0, 1}) {
        const CourseMarks marks = Walk(mode);
        EXPECT_NEAR(16.0f, marks.highestZ, 0.5f) << "mode " << mode;
        EXPECT_GE(marks.deepestWater, 2) << "mode " << mode;
        // Pressed into the corner.
        EXPECT_NEAR(785.0f, marks.endX, 1.0f) << "mode " << mode;
        EXPECT_NEAR(135.0f, marks.endY, 1.0f) << "mode " << mode;
    }
}

} // namespace
