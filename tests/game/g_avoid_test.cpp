// Local avoidance: the agent table and the velocity an agent steers to around its neighbours.
#include <cmath>

#include <gtest/gtest.h>

#include "game/g_avoid.h"
#include "game/g_dvars.h"
#include "game/g_test_support.h"
#include "qcommon/dvar.h"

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

} // namespace
