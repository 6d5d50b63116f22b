// Trajectories: the value and the rate of each motion type at a time, the stop at the end of the
// duration, gravity read from the dvars, and the refusal of a type that cannot be evaluated.
#include <gtest/gtest.h>

#include "bgame/bg_test_support.h"
#include "bgame/bg_trajectory.h"
#include "qcommon/com_error.h"
#include "universal/com_vector.h"

namespace {

using BgTrajectoryTest = BgTest;

trajectory_t Trajectory(int type, int time, int duration, float baseX, float deltaX, float deltaZ = 0.0f)
{
    trajectory_t tr = {};
    tr.trType = static_cast<uint8_t>(type);
    tr.trTime = time;
    tr.trDuration = duration;
    Vec3Set(tr.trBase, baseX, 0.0f, 0.0f);
    Vec3Set(tr.trDelta, deltaX, 0.0f, deltaZ);
    return tr;
}

TEST_F(BgTrajectoryTest, LinearStopMovesUntilTheEndOfItsDurationAndNotBeforeItsStart)
{
    const trajectory_t tr = Trajectory(TR_LINEAR_STOP, 1000, 500, 0.0f, 100.0f);
    struct Row {
        int time;
        float x;
        float rate;
    };
    const Row rows[] = {{1250, 25.0f, 100.0f}, {1500, 50.0f, 100.0f}, {2000, 50.0f, 0.0f}, {900, 0.0f, 100.0f}};
    for (const Row &row : rows) {
        vec3_t value;
        BG_EvaluateTrajectory(&tr, row.time, value);
        EXPECT_EQ(row.x, value[0]) << row.time;
        EXPECT_EQ(0.0f, value[1]);
        EXPECT_EQ(0.0f, value[2]);
        vec3_t fast;
        BG_EvaluateTrajectoryFast(&tr, row.time, fast);
        EXPECT_EQ(value[0], fast[0]);
        vec3_t rate;
        BG_EvaluateTrajectoryDelta(&tr, row.time, rate);
        EXPECT_EQ(row.rate, rate[0]) << row.time;
    }
}

TEST_F(BgTrajectoryTest, ValuesAndRatesOfTheMotionTypes)
{
    vec3_t value;
    vec3_t rate;
    const trajectory_t linear = Trajectory(TR_LINEAR, 1000, 0, 10.0f, 40.0f);
    BG_EvaluateTrajectory(&linear, 1500, value);
    EXPECT_EQ(30.0f, value[0]);
    BG_EvaluateTrajectoryDelta(&linear, 1500, rate);
    EXPECT_EQ(40.0f, rate[0]);

    // Gravity 800: half of it times the seconds squared comes off z, the rate loses g * t.
    const trajectory_t falling = Trajectory(TR_GRAVITY, 1000, 0, 0.0f, 0.0f, 100.0f);
    BG_EvaluateTrajectory(&falling, 1500, value);
    EXPECT_FLOAT_EQ(50.0f - 100.0f, value[2]);
    BG_EvaluateTrajectoryDelta(&falling, 1500, rate);
    EXPECT_FLOAT_EQ(100.0f - 400.0f, rate[2]);
    SetFloat(bg_gravity, 400.0f);
    BG_EvaluateTrajectory(&falling, 1500, value);
    EXPECT_FLOAT_EQ(50.0f - 50.0f, value[2]);

    // A sine quarter of the way through its period sits at base + delta.
    const trajectory_t sine = Trajectory(TR_SINE, 1000, 400, 5.0f, 10.0f);
    BG_EvaluateTrajectory(&sine, 1100, value);
    EXPECT_FLOAT_EQ(15.0f, value[0]);

    // Accelerating from rest to speed 100 over one second covers 50 units.
    const trajectory_t accelerate = Trajectory(TR_ACCELERATE, 1000, 1000, 0.0f, 100.0f);
    BG_EvaluateTrajectory(&accelerate, 2000, value);
    EXPECT_FLOAT_EQ(50.0f, value[0]);
    BG_EvaluateTrajectory(&accelerate, 3000, value);
    EXPECT_FLOAT_EQ(50.0f, value[0]);
    BG_EvaluateTrajectoryDelta(&accelerate, 3000, rate);
    EXPECT_EQ(0.0f, rate[0]);
    const trajectory_t decelerate = Trajectory(TR_DECELERATE, 1000, 1000, 0.0f, 100.0f);
    BG_EvaluateTrajectory(&decelerate, 2000, value);
    EXPECT_FLOAT_EQ(50.0f, value[0]);

    // The types that stand still answer their base on the fast path, whatever the time.
    for (int type : {TR_STATIONARY, TR_INTERPOLATE, TR_PHYSICS, TR_RAGDOLL_INTERPOLATE}) {
        const trajectory_t still = Trajectory(type, 1000, 0, 7.0f, 100.0f);
        BG_EvaluateTrajectoryFast(&still, 5000, value);
        EXPECT_EQ(7.0f, value[0]) << type;
    }
}

TEST_F(BgTrajectoryTest, SineRateWithoutADurationIsZero)
{
    const trajectory_t sine = Trajectory(TR_SINE, 1000, 0, 5.0f, 10.0f);
    vec3_t rate = {1.0f, 1.0f, 1.0f};
    BG_EvaluateTrajectoryDelta(&sine, 1100, rate);
    EXPECT_EQ(0.0f, rate[0]);
    EXPECT_EQ(0.0f, rate[1]);
    EXPECT_EQ(0.0f, rate[2]);
}

TEST_F(BgTrajectoryTest, TheMoverPushTypeIsRefusedWithADropError)
{
    const trajectory_t push = Trajectory(TR_MOVER_PUSH, 1000, 0, 0.0f, 0.0f);
    vec3_t value;
    EXPECT_TRUE(EngineEnv_Raises([&] { BG_EvaluateTrajectoryFast(&push, 1000, value); }));
    EXPECT_STREQ("\x15" "BG_EvaluateTrajectory: unknown trType: 2", com_errorMessage);
    EXPECT_TRUE(EngineEnv_Raises([&] { BG_EvaluateTrajectoryDelta(&push, 1000, value); }));
    EXPECT_STREQ("\x15" "BG_EvaluateTrajectoryDelta: unknown trType: 2", com_errorMessage);
}

} // namespace
