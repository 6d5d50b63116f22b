// Shard life: the mass rule, the impulse limit, hit velocities, the delayed drop and the built-in
// rigid body under gravity and a push.
#include <gtest/gtest.h>

#include <cmath>

#include "glass/glass_shard_physics.h"

namespace {

// Checks the shard life functions on plain numbers, with no heap or mesh. Mass, impulse and drop
// velocity are worked out from their arguments alone, while the delay tick and GlassPhysics carry
// their state from one 0.05 second frame to the next.
TEST(GlassShardLifeTest, MassImpulseAndHitVelocity)
{
    // The results fit the product of both arguments, sign ignored, times 0.00001 and held within
    // 0.001 to 0.01: 50 gives 0.0005 and is raised, 550 gives 0.0055, 2000 gives 0.02 and is cut.
    EXPECT_FLOAT_EQ(0.001f, GlassShard_Mass(1.0f, 50.0f));
    EXPECT_NEAR(0.0055f, GlassShard_Mass(-1.0f, 550.0f), 1e-6f);
    EXPECT_FLOAT_EQ(0.01f, GlassShard_Mass(1.0f, 2000.0f));

    const float impulse[3] = {0.0f, 800.0f, 0.0f}, zero[3] = {0.0f, 0.0f, 0.0f};
    float out[3];
    ASSERT_TRUE(GlassShard_LimitImpulse(impulse, out));
    EXPECT_FLOAT_EQ(500.0f, out[1]);
    EXPECT_FALSE(GlassShard_LimitImpulse(zero, out));

    const float shard[3] = {10.0f, 0.0f, 0.0f}, dir[3] = {0.0f, 2.0f, 0.0f};
    GlassShard_DropVelocity(shard, zero, dir, 100.0f, out);
    EXPECT_FLOAT_EQ(250.0f, out[0]);
    EXPECT_FLOAT_EQ(0.0f, out[1]);
}

TEST(GlassShardLifeTest, DelayedShardOfLifePointThreeDropsInTheSeventhFrame)
{
    GlassShard shard{};
    shard.life = 0.3f;
    shard.delayedDrop = true;
    int frame = 0;
    // frame counts the ticks that return false. Six of them cover the life of 0.3 and the next one
    // drops the shard; the limit of 20 ends the loop if none does.
    while (!GlassShard_DelayedDropTick(&shard, 0.05f) && frame < 20)
        ++frame;
    EXPECT_EQ(7, frame + 1);
    EXPECT_FALSE(shard.delayedDrop);
}

TEST(GlassShardLifeTest, BuiltInBodyFallsWithGravityAndSpinsFromAnOffCentrePush)
{
    const float axis[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    const float mins[3] = {-5, -5, 0}, maxs[3] = {5, 5, 1};
    GlassPhysics body;
    body.Init(axis, mins, maxs, 0.01f);
    EXPECT_FLOAT_EQ(0.5f, body.centerOfMass[2]);
    body.Step(0.05f);
    // Gravity adds 800 x 0.05 = 40 downwards, and damping takes 0.0015 of it, which leaves about
    // -39.94.
    EXPECT_NEAR(-40.0f * (1.0f - 0.0015f), body.linVel[2], 0.01f);
    EXPECT_LT(body.centerOfMass[2], 0.5f);
    EXPECT_FLOAT_EQ(0.0f, body.angVel[0]);

    const float at[3] = {5.0f, 0.0f, 0.5f}, push[3] = {0.0f, 0.0f, 0.001f};
    body.AddForce(at, push);
    body.Step(0.05f);
    // The push along +z acts 5 units along +x from the centre, and x cross z is -y, so the spin
    // about y is negative. axis[0] then turns within the xz plane, where its length must stay 1.
    EXPECT_LT(body.angVel[1], 0.0f);
    // Spin is capped at 16 radians a second.
    EXPECT_LE(std::sqrt(body.angVel[0] * body.angVel[0] + body.angVel[1] * body.angVel[1] +
                        body.angVel[2] * body.angVel[2]),
              16.0f);
    EXPECT_NEAR(1.0f, std::sqrt(body.axis[0][0] * body.axis[0][0] + body.axis[0][2] * body.axis[0][2]), 1e-4f);
}

} // namespace
