// The player plane's flight model: the speed floor, the scheme that leaves the sticks out, the
// roll dead zone, and a wall that is reported but does not stop it.
#include <gtest/gtest.h>

#include <cmath>

#include "bgame/bg_user_cmd.h"
#include "game/g_heli_flight.h"
#include "game/g_plane_flight.h"
#include "g_vehicle_flight_test_support.h"

extern const dvar_t *vehPlaneLowSpeed;

namespace {

// m_def is turned into a plane definition whose accel of 2000 gives the numbers below: with 50 ms
// frames, up to 100 units of speed a frame.
class PlaneFlightTest : public VehicleFlightTest {
protected:
    void SetUp() override
    {
        VehicleFlightTest::SetUp();
        m_def.type = VEH_TYPE_PLANE;
        m_def.maxSpeed = 3000.0f;
        m_def.accel = 2000.0f;
        m_def.rotRate = 60.0f;
        m_def.maxBodyPitch = 30.0f;
        m_def.maxBodyRoll = 40.0f;
    }
    // The driver's command is stored again before each frame. A plane without a driver skips that,
    // and cmd is then unused.
    void Fly(game_entity_t *plane, const user_cmd_t &cmd, int frames)
    {
        for (int i = 0; i < frames; ++i) {
            if (game_entity_t *driver = VEH_OwnerOf(plane))
                driver->client->sess.cmd = cmd;
            BeginFrame(plane);
            PLANE_UpdatePlayerControl(plane);
        }
    }
};

TEST_F(PlaneFlightTest, TheForwardSpeedNeverDropsBelowTheLowSpeedEvenWithTheThrottleBack)
{
    SetDvar(vehHelicopterYawAltitudeControls, HELI_CONTROLS_STICK_BOTH);
    game_entity_t *plane = Vehicle(-100.0f, -60.0f, 64.0f);
    Driver(plane);
    plane->vehicle->phys.bodyVel[0] = 1600.0f;
    user_cmd_t cmd = {};
    cmd.pitchmove = 127; // the throttle pulled back
    Fly(plane, cmd, 1);
    // One frame takes off 127/128 * 0.05 * 2000, about 99.2, which leaves some 1500.8, just above
    // the floor. The next three frames would go below it and are held there.
    EXPECT_FLOAT_EQ(1600.0f - 127.0f / 128.0f * 0.05f * 2000.0f, plane->vehicle->phys.bodyVel[0]);
    Fly(plane, cmd, 3);
    EXPECT_FLOAT_EQ(Dvar_GetFloat(vehPlaneLowSpeed), plane->vehicle->phys.bodyVel[0]);
    EXPECT_FLOAT_EQ(1500.0f, plane->vehicle->speed);
    // Without a driver it flies on at the floor too.
    game_entity_t *empty = Vehicle(-100.0f, 60.0f, 64.0f);
    Fly(empty, {}, 1);
    EXPECT_FLOAT_EQ(1500.0f, empty->vehicle->phys.bodyVel[0]);
}

TEST_F(PlaneFlightTest, OnlyTheStickSchemeLetsTheSticksSteer)
{
    user_cmd_t cmd = {};
    cmd.forwardmove = 127;
    cmd.rightmove = 127;
    for (int scheme : {HELI_CONTROLS_BUMPERS_YAW, HELI_CONTROLS_BUMPERS_ALTITUDE, HELI_CONTROLS_STICK_BOTH}) {
        SetDvar(vehHelicopterYawAltitudeControls, static_cast<float>(scheme));
        // A fresh plane for each scheme keeps one scheme's turn out of the next one's sum.
        game_entity_t *plane = Vehicle(-100.0f, -60.0f, 64.0f);
        Driver(plane);
        Fly(plane, cmd, 2);
        const vec3_t &angles = plane->vehicle->phys.angles;
        // Absolute values keep turns of opposite sign from cancelling out.
        const float turned = std::fabs(angles[0]) + std::fabs(angles[1]) + std::fabs(angles[2]);
        if (scheme == HELI_CONTROLS_STICK_BOTH)
            EXPECT_GT(turned, 0.1f);
        else
            EXPECT_EQ(0.0f, turned) << scheme;
        // The plane is freed in this loop, so its entry is dropped from m_spawned and its driver's
        // seat emptied first.
        m_spawned.pop_back();
        VEH_SetSeatOccupantEntNum(plane->vehicle, VEH_POS_DRIVER, ENTITYNUM_NONE);
        G_FreeEntity(plane);
    }
}

TEST_F(PlaneFlightTest, TheRollDeadZoneGivesNothingInsideAndRescalesOutside)
{
    // 0.575 lies halfway between the zone's edge and full stick: (0.575 - 0.15) / (1 - 0.15) =
    // 0.5. The sign is kept.
    const struct {
        float in, out;
    } cases[] = {{0.0f, 0.0f}, {0.1f, 0.0f}, {-0.15f, 0.0f}, {0.575f, 0.5f}, {-0.575f, -0.5f}, {1.0f, 1.0f}};
    for (const auto &c : cases)
        EXPECT_NEAR(c.out, PLANE_ApplyRollDeadZone(c.in), 1e-6f) << c.in;
}

TEST_F(PlaneFlightTest, FlyingIntoAWallSendsVehCollisionAndThePlaneKeepsGoing)
{
    game_entity_t *plane = Vehicle(40.0f, -60.0f, 64.0f);
    // At 1500 a frame covers 75 units: x goes from 40 to 115 without contact, then to 190, and the
    // wall is met on that second step.
    plane->vehicle->phys.bodyVel[0] = 1500.0f;
    Fly(plane, {}, 1);
    EXPECT_EQ(0, Count("veh_collision"));
    Fly(plane, {}, 1);
    ASSERT_EQ(1, Count("veh_collision"));
    const FlightNotify &hit = g_flightNotifies.back();
    ASSERT_EQ(2u, hit.vectors.size());
    EXPECT_FLOAT_EQ(1500.0f, hit.vectors[0][0]);
    EXPECT_FLOAT_EQ(-1.0f, hit.vectors[1][0]) << "the wall's normal";
    EXPECT_FLOAT_EQ(40.0f + 2.0f * 75.0f, plane->vehicle->phys.origin[0]) << "not stopped";
}

} // namespace
