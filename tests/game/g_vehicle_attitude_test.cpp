// The attitude model: approach rules, the path move's velocities, and the tilt of boats,
// helicopters and planes from the acceleration they feel.
#include <gtest/gtest.h>

#include <cstring>

#include "game/g_vehicle_attitude.h"
#include "universal/com_vector.h"
#include "vehicle/vehicle_def.h"

namespace {

// The tests share these limits and differ only in the vehicle type. Fields not set here stay zero.
VehicleDef TiltDef(int type)
{
    VehicleDef def;
    std::memset(&def, 0, sizeof(def));
    def.type = static_cast<decltype(def.type)>(type);
    def.accel = 176.0f;
    def.maxBodyPitch = 20.0f;
    def.maxBodyRoll = 30.0f;
    def.tiltFromAccelerationPitch = 2.0f;
    def.tiltFromAccelerationRoll = 1.0f;
    def.rotRate = 40.0f;
    def.rotAccel = 100.0f;
    return def;
}

TEST(VehicleAttitude, ApproachStepsByTheRateAndNeverPassesTheGoal)
{
    // A step is the gap times the rate times the 0.05 s frame: 10 * 4 * 0.05 = 2. At rate 40 the
    // step would be 20, so it stops at the goal of 10.
    EXPECT_FLOAT_EQ(VEH_Approach(10.0f, 0.0f, 4.0f), 2.0f);
    EXPECT_FLOAT_EQ(VEH_Approach(10.0f, 0.0f, 40.0f), 10.0f);
    // A gap this small is closed at once. The plain step would leave 1.000475.
    EXPECT_FLOAT_EQ(VEH_Approach(1.0f, 1.0005f, 1.0f), 1.0f);
    // The short way round: from 170 toward -170 goes up through 180.
    EXPECT_FLOAT_EQ(VEH_AngleApproach(-170.0f, 170.0f, 10.0f), -180.0f);
    // The short gap is 20 degrees, so rate 5 moves 20 * 5 * 0.05 = 5 degrees, and rate 10 moves 10
    // and lands on 180, written as -180.
    EXPECT_FLOAT_EQ(VEH_AngleApproach(-170.0f, 170.0f, 5.0f), 175.0f);
}

TEST(VehicleAttitude, ABoatRaisesItsBowOnlyWhenAcceleratedUpward)
{
    const VehicleDef def = TiltDef(VEH_TYPE_BOAT);
    vehicle_physic_t phys;
    std::memset(&phys, 0, sizeof(phys));
    const vec3_t prev = {0.0f, 0.0f, 0.0f};
    const vec3_t down = {0.0f, 0.0f, -50.0f};
    // The acceleration is the change from prev to the new velocity over one frame, here 1000
    // downward. The boat's tilt stops at zero on that side, so the state is still level for the
    // second update.
    VEH_UpdatePhysicsAttitude(&phys, &def, down, prev, 10.0f, 1.0f);
    EXPECT_EQ(phys.tiltPitchFrac, 0.0f);
    EXPECT_EQ(phys.angles[0], 0.0f);
    const vec3_t up = {0.0f, 0.0f, 50.0f};
    VEH_UpdatePhysicsAttitude(&phys, &def, up, prev, 10.0f, 1.0f);
    EXPECT_FLOAT_EQ(phys.tiltPitchFrac, -1.0f);
    // The pitch follows -maxBodyPitch at rate 1.
    EXPECT_FLOAT_EQ(phys.angles[0], -20.0f * 0.05f);
}

TEST(VehicleAttitude, AHelicopterNosesDownGraduallyAndAPlaneRollsWithinItsRateLimits)
{
    const VehicleDef heli = TiltDef(VEH_TYPE_HELICOPTER);
    vehicle_physic_t phys;
    std::memset(&phys, 0, sizeof(phys));
    const vec3_t prev = {0.0f, 0.0f, 0.0f};
    const vec3_t fast = {100.0f, 0.0f, 0.0f};
    float last = 0.0f;
    for (int frame = 0; frame < 10; ++frame) {
        // The same two velocities go in each frame, so the felt acceleration is constant and full
        // tilt stays the target. Each frame closes 15 percent of the remaining gap: 0.15, then
        // 0.2775, and so on.
        VEH_UpdatePhysicsAttitude(&phys, &heli, fast, prev, 10.0f, 1.0f);
        EXPECT_GT(phys.tiltPitchFrac, last);
        last = phys.tiltPitchFrac;
    }
    EXPECT_NEAR(phys.tiltPitchFrac, 1.0f - std::pow(0.85f, 10.0f), 1e-4f);

    const VehicleDef plane = TiltDef(VEH_TYPE_PLANE);
    // The helicopter's tilt is wiped so that the plane starts level and without any turn rate.
    std::memset(&phys, 0, sizeof(phys));
    const vec3_t sideways = {100.0f, -100.0f, 0.0f};
    float lastRate = 0.0f;
    for (int frame = 0; frame < 20; ++frame) {
        VEH_UpdatePhysicsAttitude(&phys, &plane, sideways, prev, 10.0f, 1.0f);
        EXPECT_LE(std::fabs(phys.rotVel[2]), plane.rotRate + 1e-3f);
        // The roll rate may change by 100 * 0.05 = 5 a frame, so reaching the limit of 40 takes at
        // least eight of the 20 frames.
        EXPECT_LE(std::fabs(phys.rotVel[2] - lastRate), plane.rotAccel * 0.05f + 1e-3f);
        lastRate = phys.rotVel[2];
    }
    EXPECT_GT(phys.angles[2], 0.0f);
}

TEST(VehicleAttitude, APathVehicleStandingStillHasNoVelocityAndFollowsThePathAngles)
{
    const VehicleDef def = TiltDef(VEH_TYPE_4_WHEEL);
    vehicle_physic_t phys;
    std::memset(&phys, 0, sizeof(phys));
    Vec3Set(phys.origin, 5.0f, 6.0f, 7.0f);
    const vec3_t same = {5.0f, 6.0f, 7.0f};
    const vec3_t flat = {0.0f, 0.0f, 0.0f};
    VEH_UpdatePathPhysics(&phys, &def, same, flat, true, 0.0f);
    // The velocity is derived from the step between the old origin and the new one, so an
    // unchanged origin gives exactly zero.
    EXPECT_EQ(Vec3LengthSq(phys.vel), 0.0f);
    EXPECT_EQ(Vec3LengthSq(phys.rotVel), 0.0f);
    // A move of 2 units east is 40 in/s, forward of a vehicle facing east; the yaw eases at rate 4.
    const vec3_t east = {7.0f, 6.0f, 7.0f};
    const vec3_t turned = {0.0f, 50.0f, 0.0f};
    VEH_UpdatePathPhysics(&phys, &def, east, turned, false, 0.0f);
    EXPECT_FLOAT_EQ(phys.vel[0], 40.0f);
    EXPECT_FLOAT_EQ(phys.bodyVel[0], 40.0f);
    EXPECT_FLOAT_EQ(phys.angles[1], 10.0f);
    // The yaw covers 50 * 4 * 0.05 = 10 degrees in the frame, which is 200 a second. The
    // definition's rotRate of 40 does not limit a vehicle on a path.
    EXPECT_FLOAT_EQ(phys.rotVel[1], 200.0f);
}

} // namespace
