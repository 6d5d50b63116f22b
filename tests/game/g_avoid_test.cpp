// Local avoidance: the agent table and the velocity an agent steers to around its neighbours.
#include <cmath>

#include <gtest/gtest.h>

#include "support/cl_debug_capture.h"
#include "game/actor_dvars.h"
#include "game/g_avoid.h"
#include "game/g_dvars.h"
#include "game/g_test_support.h"
#include "qcommon/dvar.h"
#include "support/slide_course_map.h"

namespace {

class AvoidTest : public GameTest {
protected:
    void TearDown() override
    {
        Dvar_SetBool(g_avoidEnabled, true);
        Avoid_Init();
        GameTest::TearDown();
    }

    int Register(int entnum, float x, float y, float z, bool notCooperating)
    {
        const vec3_t position = {x, y, z};
        return Avoid_Register(entnum, position, 30.0f, 2.0f, 250.0f, notCooperating);
    }

    // Agent 0 at the origin moving along +x at 100 towards a goal 1000 units ahead.
    struct Step {
        vec3_t goal;
        float speed;
    };
    Step Compute(int handle, float goalX = 1000.0f)
    {
        Step step = {{goalX, 0.0f, 0.0f}, 100.0f};
        const vec3_t position = {0.0f, 0.0f, 0.0f};
        const vec2_t velocity = {100.0f, 0.0f};
        Avoid_ComputeVelocity(handle, position, velocity, step.goal, &step.speed, AVOID_TEAM_ANY);
        return step;
    }
};

TEST_F(AvoidTest, FullTableAndFreeSlotsLeaveTheCountAlone)
{
    for (int i = 0; i < MAX_AVOID_AGENTS; ++i)
        EXPECT_EQ(Register(i, 0, 0, 0, false), i);
    EXPECT_EQ(Register(100, 0, 0, 0, false), AVOID_HANDLE_NONE);
    EXPECT_EQ(g_avoidCount, MAX_AVOID_AGENTS);
    Avoid_Unregister(5);
    Avoid_Unregister(5);
    Avoid_Unregister(AVOID_HANDLE_NONE);
    EXPECT_EQ(g_avoidCount, MAX_AVOID_AGENTS - 1);
    EXPECT_EQ(Register(7, 0, 0, 0, false), 5);
    // No handle: every update does nothing.
    const vec3_t position = {1, 2, 3};
    const vec2_t velocity = {4, 5};
    Avoid_UpdateAgent(AVOID_HANDLE_NONE, position, velocity);
    Avoid_SetInactive(AVOID_HANDLE_NONE);
    Avoid_Init();
    Dvar_SetBool(g_avoidEnabled, false);
    EXPECT_EQ(Register(1, 0, 0, 0, false), AVOID_HANDLE_NONE);
    EXPECT_EQ(g_avoidCount, 0);
}

TEST_F(AvoidTest, GoalWithinAUnitStaysAtThePosition)
{
    const int self = Register(1, 0, 0, 0, false);
    const Step step = Compute(self, 0.5f);
    EXPECT_EQ(step.goal[0], 0.0f);
    EXPECT_FLOAT_EQ(step.speed, 50.0f);
}

// An overlapping neighbour standing still right ahead: the agent backs off by its share of the
// responsibility, all of it for a player and half for another bot.
TEST_F(AvoidTest, ResponsibilityByCooperation)
{
    struct Case {
        bool neighbourNotCooperating;
        float speed;
    };
    for (const Case &c : {Case{true, 200.0f}, Case{false, 50.0f}}) {
        Avoid_Init();
        const int self = Register(1, 0, 0, 0, false);
        Register(2, 40, 0, 0, c.neighbourNotCooperating);
        const Step step = Compute(self);
        EXPECT_FLOAT_EQ(step.speed, c.speed) << c.neighbourNotCooperating;
        EXPECT_FLOAT_EQ(step.goal[0], -1000.0f) << c.neighbourNotCooperating;
    }
}

TEST_F(AvoidTest, NeighboursOutOfReachAreIgnored)
{
    struct Case {
        const char *what;
        float z;
        int priority;
        bool inactive;
        bool avoided;
    };
    const Case cases[] = {
        {"level", 0.0f, 1, false, true},         {"95 units higher", 95.0f, 1, false, false},
        {"95 units lower", -95.0f, 1, false, false}, {"lower priority", 0.0f, 0, false, false},
        {"higher priority", 0.0f, 2, false, true}, {"inactive", 0.0f, 1, true, false},
    };
    for (const Case &c : cases) {
        Avoid_Init();
        const int self = Register(1, 0, 0, 0, false);
        const int other = Register(2, 40, 0, c.z, true);
        Avoid_SetPriority(other, c.priority);
        if (c.inactive)
            Avoid_SetInactive(other);
        const Step step = Compute(self);
        EXPECT_EQ(step.speed != 100.0f, c.avoided) << c.what;
        EXPECT_EQ(step.goal[0] != 1000.0f, c.avoided) << c.what;
    }
}

// With a team filter only the neighbours of that team are avoided: a player by its client's team,
// an actor by its own and any other entity (a vehicle) by the team it sends.
TEST_F(AvoidTest, ATeamFilterKeepsTheNeighboursOfThatTeam)
{
    constexpr int kTeam = 2;
    game_entity_t *vehicle = &g_entities[200];
    game_entity_t *actor = &g_entities[150];
    struct Case {
        const char *what;
        game_entity_t *ent;
        int team;
        bool avoided;
    };
    const Case cases[] = {
        {"vehicle of the team", vehicle, kTeam, true},
        {"vehicle of another team", vehicle, 1, false},
        {"actor of the team", actor, kTeam, true},
        {"actor of another team", actor, 1, false},
    };
    for (const Case &c : cases) {
        Avoid_Init();
        vehicle->s.lerp.faction.teamAndOwnerIndex = static_cast<uint16_t>(5 << 4 | c.team);
        actor->s.eType = ET_ACTOR;
        actor->s.lerp.u.actor.team = c.team;
        const int self = Register(1, 0, 0, 0, false);
        Register(static_cast<int>(c.ent - g_entities), 40, 0, 0, true);
        Step step = {{1000.0f, 0.0f, 0.0f}, 100.0f};
        const vec3_t position = {0.0f, 0.0f, 0.0f};
        const vec2_t velocity = {100.0f, 0.0f};
        Avoid_ComputeVelocity(self, position, velocity, step.goal, &step.speed, kTeam);
        EXPECT_EQ(step.speed != 100.0f, c.avoided) << c.what;
    }
    vehicle->s.lerp.faction.teamAndOwnerIndex = 0;
    actor->s.eType = ET_GENERAL;
    actor->s.lerp.u.actor.team = 0;
}

TEST_F(AvoidTest, PassingNeighbourIsSteeredAround)
{
    const int self = Register(1, 0, 0, 0, false);
    const int player = Register(2, 150, 10, 0, false);
    const vec3_t position = {150.0f, 10.0f, 0.0f};
    const vec2_t still = {0.0f, 0.0f};
    Avoid_UpdateAgent(player, position, still);
    EXPECT_EQ(g_avoids[player].flags, AVOID_FLAG_NOT_COOPERATING);
    const Step step = Compute(self);
    // Steers off to the side away from the player and keeps the distance to the goal.
    EXPECT_LT(step.goal[1], 0.0f);
    EXPECT_NEAR(std::hypot(step.goal[0], step.goal[1]), 1000.0f, 0.1f);
    EXPECT_EQ(g_avoids[self].flags, 0);
    EXPECT_EQ(g_avoids[self].velocity[0], 100.0f);
}

// Agents on the course map, where walls stand beside the lanes.
class AvoidCourseTest : public AvoidTest {
protected:
    std::vector<uint8_t> BuildMap() const override { return SlideCourseMap_Build(); }
    void TearDown() override
    {
        g_avoidStaticObstacles = false;
        Dvar_SetBool(ai_showDodge, false);
        TestDebug_ClearLines();
        AvoidTest::TearDown();
    }

    // Agent 0 at x moving along +x at 100 towards x + 1000 in a lane.
    Step ComputeAt(int handle, float x, float y)
    {
        Step step = {{x + 1000.0f, y, 0.0f}, 100.0f};
        const vec3_t position = {x, y, 0.0f};
        const vec2_t velocity = {100.0f, 0.0f};
        Avoid_ComputeVelocity(handle, position, velocity, step.goal, &step.speed, AVOID_TEAM_ANY);
        return step;
    }
};

TEST_F(AvoidCourseTest, StaticWallsSlowAnAgentOnlyWhenSwitchedOn)
{
    // 50 units before the wood wall: its edge may reach the wall in the 2 s horizon, no further.
    const float x = kCourseWoodWallX - 50.0f;
    const int self = Register(1, x, kCourseThinWallLaneY, 0, false);
    EXPECT_FLOAT_EQ(ComputeAt(self, x, kCourseThinWallLaneY).speed, 100.0f);
    g_avoidStaticObstacles = true;
    const Step walled = ComputeAt(self, x, kCourseThinWallLaneY);
    EXPECT_NEAR(walled.speed, (50.0f - 30.0f) / 2.0f, 0.01f);
    EXPECT_NEAR(walled.goal[1], kCourseThinWallLaneY, 0.01f);
    // In the open the floor below (a steep direction) makes no line.
    EXPECT_FLOAT_EQ(ComputeAt(self, -300.0f, kCourseThinWallLaneY).speed, 100.0f);
    // Already closer than its radius: steered away from the wall.
    const Step pressed = ComputeAt(self, kCourseWoodWallX - 20.0f, kCourseThinWallLaneY);
    EXPECT_LT(pressed.goal[0], kCourseWoodWallX - 20.0f);
}

TEST_F(AvoidCourseTest, DebugDrawShowsVisibleAgentsAndTheReachableBoundary)
{
    const int self = Register(1, 0, 0, 0, false);
    const int hidden = Register(2, 500, 0, 0, false);
    Avoid_SetInactive(hidden);
    TestDebug_ClearLines();
    Avoid_DebugDraw();
    ComputeAt(self, -300.0f, 0.0f);
    EXPECT_EQ(TestDebug_LineCount(), 0);
    Dvar_SetBool(ai_showDodge, true);
    Avoid_DebugDraw();
    const int drawn = TestDebug_LineCount();
    EXPECT_GT(drawn, 0);
    const TestDebugLine *lines = TestDebug_Lines();
    for (int i = 0; i < drawn; ++i)
        EXPECT_LT(std::fabs(lines[i].start[0] + 300.0f), 200.0f) << "the inactive agent is not drawn";
    // The boundary: 32 segments 15 units above the agent, no wider than its speed disc.
    TestDebug_ClearLines();
    ComputeAt(self, -300.0f, 0.0f);
    ASSERT_EQ(TestDebug_LineCount(), 32);
    lines = TestDebug_Lines();
    for (int i = 0; i < 32; ++i) {
        EXPECT_FLOAT_EQ(lines[i].start[2], 15.0f);
        EXPECT_LE(std::hypot(lines[i].start[0] + 300.0f, lines[i].start[1]), 250.01f);
    }
}

} // namespace
