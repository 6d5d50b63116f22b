// Movement is deterministic: one recorded stretch of commands (buttons, view angles, uneven
// times, plain, slick and water ground) run from one player state through the client's and the
// server's rows over the same world gives the bytes recorded in tests/data/bgame/pmove_golden.txt
// on every run. Off slick ground both sides give the same bytes; on it the server alone adds the
// slide announcements. A second run walks a course (a stair, a ledge drop, a two-wall corner,
// water 45 and 55 deep) in both collision modes and rides a mover through both rows, recorded in
// tests/data/bgame/pmove_course_golden.txt. VRN_UPDATE_GOLDEN=1 rewrites the files after a
// deliberate change of movement.
#include <gtest/gtest.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "bgame/bg_movers.h"
#include "cgame/cg_colltree.h"
#include "cgame/cg_entity_bounds.h"
#include "cgame/cg_main.h"
#include "cgame/cg_entity_record.h"
#include "bgame/bg_pmove.h"
#include "bgame/bg_test_support.h"
#include "game/g_local.h"
#include "game/g_scr_const.h"
#include "qcommon/cm_world.h"
#include "qcommon/crc.h"
#include "server/server.h"
#include "qcommon/dvar_table.h"
#include "support/golden_file.h"
#include "support/pmove_fake_world.h"
#include "universal/com_vector.h"

namespace {

struct RecordedCommand {
    int msecAfterPrevious;
    int buttons; // button numbers 0 to 31 as bits, most significant first
    int pitch;
    int yaw;
    int forward;
    int right;
    int ground; // 0 plain, 1 slick, 2 water surface
};

enum : int {
    GROUND_PLAIN = 0,
    GROUND_SLICK = 1,
    GROUND_WATER = 2,
    B_SPRINT = 1 << 30,
    B_CROUCH = 1 << 22,
    B_JUMP = 1 << 21,
    B_ADS = 1 << 20,
    B_ATTACK = 1 << 31,
};

// One row a command, in the order they run.
const RecordedCommand kCommands[] = {
    {16, 0, 0, 0, 127, 0, GROUND_PLAIN},
    {34, B_SPRINT, 120, 4000, 127, 0, GROUND_PLAIN},
    {50, B_SPRINT, -300, 9000, 127, 64, GROUND_PLAIN},
    {7, 0, -300, 9000, 0, -127, GROUND_PLAIN},
    {66, B_ADS, 500, 16384, -90, 0, GROUND_SLICK},
    {120, B_ADS, 500, 20000, 0, 0, GROUND_SLICK},
    {250, B_CROUCH, 0, 32768, 127, 127, GROUND_SLICK},
    {1, B_CROUCH, 10, 32768, 127, 127, GROUND_WATER},
    {33, B_JUMP, -2000, 60000, 127, 0, GROUND_WATER},
    {45, B_ATTACK, -2000, 65000, 0, 0, GROUND_WATER},
    {67, 0, 0, 100, 60, -60, GROUND_PLAIN},
    {18, 0, 0, 100, 0, 0, GROUND_PLAIN},
};

class PmoveGoldenTest : public BgTest {
protected:
    void SetUp() override
    {
        BgTest::SetUp();
        m_floor = m_world.AddFloor(0.0f);
        m_world.AddWallAtX(400.0f);
        m_world.LoadCollision();
    }

    void TearDown() override
    {
        m_world.UnloadCollision();
        BgTest::TearDown();
    }

    static int GroundFlags(int ground)
    {
        if (ground == GROUND_SLICK)
            return FAKE_SURF_SLICK;
        if (ground == GROUND_WATER)
            return FakeSurfaceType(FAKE_SURF_TYPE_WATER);
        return 0;
    }

    // The run of every recorded command through one side's row: a line a command with the
    // player state's CRC-32 and its predictable event ring, then the last player state in full.
    std::string Run(int handler, bool slick = true)
    {
        const vec3_t origin = {0.0f, 0.0f, 0.0f};
        pmove_t pm;
        player_state_t ps;
        PmoveFakeWorld::InitPlayer(&pm, &ps, handler, origin, 10000);
        Vec3Set(ps.velocity, 180.0f, 40.0f, 0.0f);
        std::ostringstream out;
        int time = ps.commandTime;
        for (const RecordedCommand &recorded : kCommands) {
            const int ground = !slick && recorded.ground == GROUND_SLICK ? GROUND_PLAIN : recorded.ground;
            m_world.SetSurfaceFlags(m_floor, GroundFlags(ground));
            pm.oldcmd = pm.cmd;
            time += recorded.msecAfterPrevious;
            pm.cmd.serverTime = time;
            pm.cmd.buttons[0] = static_cast<uint32_t>(recorded.buttons);
            pm.cmd.angles[0] = recorded.pitch;
            pm.cmd.angles[1] = recorded.yaw;
            pm.cmd.forwardmove = static_cast<int8_t>(recorded.forward);
            pm.cmd.rightmove = static_cast<int8_t>(recorded.right);
            BG_PlayerMove(&pm);
            out << Golden_PlayerStateLine("step", time, ps);
        }
        out << "final\n";
        Golden_AppendHex(out, &ps, sizeof(ps));
        return out.str();
    }

    PmoveFakeWorld m_world;
    int m_floor = 0;
};

TEST_F(PmoveGoldenTest, BothSidesAgreeOffSlickGround)
{
    EXPECT_EQ("", Golden_FirstDifference(Run(PMOVE_HANDLER_CLIENT, false), Run(PMOVE_HANDLER_SERVER, false)));
}

TEST_F(PmoveGoldenTest, BothSidesGiveTheRecordedBytesOnEveryRun)
{
    const std::string runs = "client\n" + Run(PMOVE_HANDLER_CLIENT) + "server\n" + Run(PMOVE_HANDLER_SERVER);
    EXPECT_EQ("", Golden_FirstDifference(runs, "client\n" + Run(PMOVE_HANDLER_CLIENT) + "server\n" + Run(PMOVE_HANDLER_SERVER)));

    std::string golden;
    if (!Golden_ReadOrUpdate("bgame/pmove_golden.txt", runs, &golden))
        GTEST_SKIP() << "rewrote the golden file";
    EXPECT_EQ("", Golden_FirstDifference(golden, runs));
}

// The course along +x: a 16-unit stair from x 200 to 400 and its 16-unit drop, a pool of water
// 45 deep, then 55 deep, and a corner of the walls at x 800 and y 150, pressed into at the end
// by running forward and left.
class PmoveCourseGoldenTest : public BgTest {
protected:
    void SetUp() override
    {
        BgTest::SetUp();
        m_world.AddFloor(0.0f);
        m_world.AddStep(200.0f, 400.0f, 0.0f, 16.0f);
        const vec3_t shallowMins = {550.0f, -1024.0f, 0.0f};
        const vec3_t shallowMaxs = {600.0f, 1024.0f, 45.0f};
        const vec3_t deepMins = {600.0f, -1024.0f, 0.0f};
        const vec3_t deepMaxs = {650.0f, 1024.0f, 55.0f};
        m_world.AddWater(shallowMins, shallowMaxs);
        m_world.AddWater(deepMins, deepMaxs);
        m_world.AddWallAtX(800.0f);
        const vec3_t wallMins = {-1024.0f, 150.0f, -512.0f};
        const vec3_t wallMaxs = {800.0f, 1174.0f, 512.0f};
        m_world.AddBox(wallMins, wallMaxs);
        m_world.LoadCollision();
    }

    void TearDown() override
    {
        m_world.UnloadCollision();
        BgTest::TearDown();
    }

    static void Command(pmove_t *pm, int time, int forward, int right)
    {
        pm->oldcmd = pm->cmd;
        pm->cmd.serverTime = time;
        pm->cmd.forwardmove = static_cast<int8_t>(forward);
        pm->cmd.rightmove = static_cast<int8_t>(right);
    }

    struct CourseMarks {
        float highestZ = -1000.0f;
        int deepestWater = 0;
        vec3_t end = {};
    };

    // The course in one collision mode through one side's row.
    std::string Walk(int handler, int mode, CourseMarks *marks = nullptr)
    {
        SetInt(phys_player_collision_mode, mode);
        const vec3_t origin = {0.0f, 0.0f, 1.0f};
        pmove_t pm;
        player_state_t ps;
        PmoveFakeWorld::InitPlayer(&pm, &ps, handler, origin, 10000);
        std::ostringstream out;
        int time = ps.commandTime;
        for (int i = 0; i < 200; ++i) {
            time += 50 + i % 3;
            Command(&pm, time, 127, i < 160 ? 0 : -127);
            BG_PlayerMove(&pm);
            out << Golden_PlayerStateLine("step", time, ps);
            if (marks) {
                marks->highestZ = std::max(marks->highestZ, ps.origin[2]);
                marks->deepestWater = std::max(marks->deepestWater, ps.waterLevel);
            }
        }
        if (marks)
            Vec3Copy(ps.origin, marks->end);
        out << "final\n";
        Golden_AppendHex(out, &ps, sizeof(ps));
        return out.str();
    }

    // A player of one side's row standing on mover 300, which slides along +y and turns while he
    // waits, in one collision mode. The deck is a brush model at the origin for the convex shape;
    // the client side keeps the mover's history under its client entity.
    std::string RideMover(int handler, int mode)
    {
        SetInt(phys_player_collision_mode, mode);
        const vec3_t deckMins = {-100.0f, -100.0f, 0.0f};
        const vec3_t deckMaxs = {100.0f, 100.0f, 8.0f};
        if (!m_deckAdded)
            m_world.AddBox(deckMins, deckMaxs, 0, FAKE_CONTENTS_SOLID, kMoverNum);
        m_deckAdded = true;
        game_entity_t *mover = &g_entities[kMoverNum];
        memset(mover, 0, sizeof(*mover));
        mover->r.inuse = 1;
        mover->s.number = kMoverNum;
        mover->s.eType = ET_SCRIPTMOVER;
        mover->s.lerp.eFlags2 = EF2_POSITION_HISTORY;
        mover->s.solid = kBrushModelSolid;
        mover->s.index = static_cast<uint16_t>(m_world.BrushModelOf(kMoverNum));
        mover->r.isBrushModel = 1;
        mover->r.contents = FAKE_CONTENTS_SOLID;
        mover->classname = scr_const.script_brushmodel;
        Vec3Copy(deckMins, mover->r.absmin);
        Vec3Copy(deckMaxs, mover->r.absmax);
        // The server reads its entities from the game's table while the deck is linked.
        game_entity_t *const savedEntities = sv.gentities;
        const int32_t savedSize = sv.gentitySize;
        sv.gentities = g_entities;
        sv.gentitySize = sizeof(game_entity_t);
        memset(&sv.svEntities[kMoverNum], 0, sizeof(sv.svEntities[kMoverNum]));
        CM_LinkEntity(&sv.svEntities[kMoverNum], mover->r.absmin, mover->r.absmax, 1);
        const bool client = handler == PMOVE_HANDLER_CLIENT;
        PosHistory *clientHistory = nullptr;
        if (client) {
            CG_AllocLocalClientRecords();
            CG_ClearEntityCollWorld(0);
            centity_t *cent = CG_GetEntity(0, kMoverNum);
            cent->nextState.number = kMoverNum;
            cent->nextState.eType = ET_SCRIPTMOVER;
            cent->nextState.solid = kBrushModelSolid;
            cent->nextState.index = mover->s.index;
            cent->nextState.lerp.eFlags2 = EF2_POSITION_HISTORY;
            CG_LinkEntity(0, kMoverNum);
            clientHistory = BG_CreateClientPositionHistory(0, cent);
        }
        const vec3_t origin = {0.0f, 0.0f, 8.0f};
        pmove_t pm;
        player_state_t ps;
        PmoveFakeWorld::InitPlayer(&pm, &ps, handler, origin, 10000);
        std::ostringstream out;
        int time = ps.commandTime;
        for (int i = 0; i < 12; ++i) {
            const vec3_t place = {0.0f, static_cast<float>(i) * 2.0f, 0.0f};
            const vec3_t angles = {0.0f, static_cast<float>(i) * 5.0f, 0.0f};
            time += 50;
            if (!client)
                BG_MoverHistoryRecord(mover, place, angles, time);
            else if (i == 0)
                PosHistory_Init(clientHistory, place, angles, time);
            else
                PosHistory_Add(clientHistory, place, angles, time);
            Command(&pm, time, 0, 0);
            BG_PlayerMove(&pm);
            out << Golden_PlayerStateLine("step", time, ps);
        }
        // Carried along +y with the deck, his view turned with it.
        EXPECT_EQ(kMoverNum, ps.moverEntityNum) << handler << " mode " << mode;
        EXPECT_NEAR(22.0f, ps.origin[1], 0.5f) << handler << " mode " << mode;
        EXPECT_NE(0, ps.delta_angles[1]) << handler << " mode " << mode;
        if (client) {
            BG_ClearClientPositionHistories(0);
            CG_FreeLocalClientRecords();
        }
        BG_ClearServerPositionHistories();
        CM_UnlinkEntity(&sv.svEntities[kMoverNum]);
        memset(&sv.svEntities[kMoverNum], 0, sizeof(sv.svEntities[kMoverNum]));
        sv.gentities = savedEntities;
        sv.gentitySize = savedSize;
        memset(mover, 0, sizeof(*mover));
        out << "final\n";
        Golden_AppendHex(out, &ps, sizeof(ps));
        return out.str();
    }

    static constexpr int kMoverNum = 300;
    static constexpr int32_t kBrushModelSolid = 0xFFFFFF;
    PmoveFakeWorld m_world;
    bool m_deckAdded = false;
};

TEST_F(PmoveCourseGoldenTest, BothSidesAndBothModesWalkTheCourseAsRecorded)
{
    std::string runs;
    for (int mode : {0, 1}) {
        const std::string client = Walk(PMOVE_HANDLER_CLIENT, mode);
        CourseMarks marks;
        const std::string server = Walk(PMOVE_HANDLER_SERVER, mode, &marks);
        // Up the stair, through both depths of water, into the corner.
        EXPECT_NEAR(16.0f, marks.highestZ, 0.5f) << "mode " << mode;
        EXPECT_GE(marks.deepestWater, 2) << "mode " << mode;
        EXPECT_NEAR(785.0f, marks.end[0], 1.0f) << "mode " << mode;
        EXPECT_NEAR(135.0f, marks.end[1], 1.0f) << "mode " << mode;
        EXPECT_EQ("", Golden_FirstDifference(client, server)) << "mode " << mode;
        EXPECT_EQ("", Golden_FirstDifference(server, Walk(PMOVE_HANDLER_SERVER, mode))) << "mode " << mode;
        runs += "mode " + std::to_string(mode) + "\n" + server;
    }
    for (int mode : {0, 1}) {
        const std::string ride = RideMover(PMOVE_HANDLER_SERVER, mode);
        EXPECT_EQ("", Golden_FirstDifference(ride, RideMover(PMOVE_HANDLER_CLIENT, mode))) << "mode " << mode;
        runs += (mode ? "mover mode 1\n" : "mover\n") + ride;
    }

    std::string golden;
    if (!Golden_ReadOrUpdate("bgame/pmove_course_golden.txt", runs, &golden))
        GTEST_SKIP() << "rewrote the golden file";
    EXPECT_EQ("", Golden_FirstDifference(golden, runs));
}

} // namespace
