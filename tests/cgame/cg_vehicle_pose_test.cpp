// Vehicle pose controllers: rotor speeds, the jolt bounce, the antenna spring and the cached
// wheel traces.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "cgame/cg_vehicle_pose.h"
#include "support/bsp_writer.h"

namespace {

TEST(CgVehiclePose, RotorsApproachTheirTargetAndNeverRunBackwards)
{
    EXPECT_FLOAT_EQ(CG_VehicleTargetRotorSpeed(255), 4000.0f);
    EXPECT_FLOAT_EQ(CG_VehicleTargetRotorSpeed(0), 0.0f);
    struct Case {
        float speed;
        float target;
        int frametime;
        float expected;
    };
    const Case cases[] = {
        {0.0f, 4000.0f, 1000, 50.0f},     // slow below 500
        {600.0f, 4000.0f, 1000, 800.0f},  // fast above
        {100.0f, 0.0f, 100000, 0.0f},     // never below 0
        {3990.0f, 4000.0f, 1000, 4000.0f}, // stops at the target
        {4000.0f, 4000.0f, 50, 4000.0f},
    };
    for (const Case &c : cases) {
        CgPoseRotor rotor{};
        rotor.speed = c.speed;
        CG_VehicleRotorStep(&rotor, c.target, c.frametime);
        EXPECT_FLOAT_EQ(rotor.speed, c.expected) << c.speed << " -> " << c.target;
        EXPECT_GE(rotor.angle, 0.0f);
        EXPECT_LT(rotor.angle, 360.0f);
    }
}

TEST(CgVehiclePose, AJoltRisesQuicklyAndSettlesWithinOneAndAHalfSeconds)
{
    const std::pair<int, float> cases[] = {{-5, 0.0f}, {0, 0.0f}, {250, 24.0f}, {875, 12.0f}, {1500, 0.0f}, {9000, 0.0f}};
    for (const auto &[t, bounce] : cases)
        EXPECT_NEAR(CG_VehicleJoltBounce(t), bounce, 1e-3f) << t;
    EXPECT_GT(CG_VehicleJoltBounce(20), 10.0f) << "the rise is a fourth root";
}

TEST(CgVehiclePose, AnAntennaSwingsBackToRestAndSurvivesValuesThatBlowUp)
{
    const vec3_t base = {0.0f, 0.0f, 0.0f};
    const vec3_t up = {0.0f, 0.0f, 1.0f};
    VehicleAntenna antenna{30.0f, 0.2f, 40.0f, 0.0f};
    float tip[3] = {40.0f, 0.0f, 0.0f}, velocity[3] = {};
    for (int frame = 0; frame < 400; ++frame)
        CG_VehicleAntennaStep(base, up, antenna, 0.05f, tip, velocity);
    EXPECT_NEAR(tip[2], 40.0f, 0.5f);
    EXPECT_NEAR(std::sqrt(tip[0] * tip[0] + tip[1] * tip[1] + tip[2] * tip[2]), 40.0f, 1e-3f) << "kept at its length";

    antenna.springK = std::numeric_limits<float>::infinity();
    CG_VehicleAntennaStep(base, up, antenna, 0.05f, tip, velocity);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(std::isfinite(tip[i]) && std::isfinite(velocity[i]));
    antenna.springK = 30.0f;
    tip[0] = std::numeric_limits<float>::quiet_NaN();
    CG_VehicleAntennaStep(base, up, antenna, 0.05f, tip, velocity);
    EXPECT_EQ(tip[2], 40.0f) << "back at rest";
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(velocity[i], 0.0f);
}

// Ground of surface type 7 with its top at z = 0 under the front wheels, and water (which wheels
// do not trace against) under the back ones.
BspMapBuilder WheelGround()
{
    BspMapBuilder map;
    const int ground = map.AddMaterial("wheel_ground", 7u << 20, 1);
    const int water = map.AddMaterial("wheel_water", 0, 0x20);
    const int front = map.AddBrush({0, -64, -64}, {64, 64, 0}, ground);
    const int back = map.AddBrush({-64, -64, -64}, {-1, 64, 0}, water);
    map.AddOneLeafWorld({front, back});
    return map;
}

// A cache that has traced nothing yet, and four wheels' tags around the origin.
void ResetWheelCache(CgVehicleWheelCache &cache)
{
    const float big = std::numeric_limits<float>::max();
    for (int i = 0; i < 3; ++i)
        cache.origin[i] = cache.angles[i] = big;
}
const vec3_t tags[6] = {{20, 12, 0}, {20, -12, 0}, {-20, 12, 0}, {-20, -12, 0}, {}, {}};
const bool present[6] = {true, true, true, true, false, false};

TEST(CgVehiclePose, TheSamePoseReusesTheCachedWheelTraces)
{
    BspLoadScope scope;
    scope.LoadMap(WheelGround().Write());
    CgVehicleWheelCache cache{};
    ResetWheelCache(cache);
    ClientEntityPose pose{};
    // Each wheel traces from 40 above its tag to 15 below: the ground a little short of 40 / 55.
    EXPECT_TRUE(CG_VehicleTraceWheels(&cache, pose, tags, present, 200));
    EXPECT_EQ(cache.count, 4);
    EXPECT_NEAR(cache.height[0], 40.0f / 55.0f, 0.01f);
    EXPECT_LT(cache.height[0], 40.0f / 55.0f);
    EXPECT_EQ(cache.surface[0], 7);
    EXPECT_EQ(cache.height[2], 1.0f) << "a miss";
    EXPECT_EQ(cache.surface[2], 0);
    EXPECT_EQ(cache.height[4], 1.0f) << "no tag";

    pose.origin[0] = 0.0005f;
    cache.height[0] = 0.5f;
    EXPECT_FALSE(CG_VehicleTraceWheels(&cache, pose, tags, present, 200)) << "within 0.001";
    EXPECT_EQ(cache.height[0], 0.5f) << "not traced again";
    pose.angles[1] = 10.0f;
    EXPECT_TRUE(CG_VehicleTraceWheels(&cache, pose, tags, present, 200));
    EXPECT_EQ(cache.count, 4);
    EXPECT_NEAR(cache.height[0], 40.0f / 55.0f, 0.01f);
}

} // namespace

namespace {

// The wheels trace against the geometry the cache's visitor gathered around their segments: the
// ground brush they may touch (not the water), kept while the vehicle moves inside that box.
TEST(CgVehiclePose, TheWheelTracesUseTheGeometryTheCachesVisitorGathered)
{
    BspLoadScope scope;
    scope.LoadMap(WheelGround().Write());
    CgVehicleWheelCache cache{};
    ResetWheelCache(cache);
    ClientEntityPose pose{};
    ASSERT_TRUE(CG_VehicleTraceWheels(&cache, pose, tags, present, 200));
    EXPECT_EQ(cache.visitor.count, 1) << "the ground brush; water is not in the wheels' contents";
    EXPECT_EQ(cache.visitor.overflowed, 0);
    EXPECT_EQ(cache.visitor.m_contents, 529);
    EXPECT_FLOAT_EQ(cache.visitor.m_mins[2], -15.0f - 30.0f) << "the segments' bounds grown by 30";
    EXPECT_FLOAT_EQ(cache.visitor.m_maxs[2], 40.0f + 30.0f);
    // A small move keeps the gathered list and its box.
    const float keptMin = cache.visitor.m_mins[0];
    pose.origin[0] = 0.5f;
    ASSERT_TRUE(CG_VehicleTraceWheels(&cache, pose, tags, present, 200));
    EXPECT_EQ(cache.visitor.m_mins[0], keptMin);
    EXPECT_EQ(cache.visitor.count, 1);
    EXPECT_EQ(cache.surface[0], 7);
}

} // namespace
