// The player helicopter's flight model: conditioned sticks, the altitude and yaw schemes, the
// height-lock offset and its limit notifies, collisions and landings, zero limits, and a forward
// stick that moves and tilts it.
#include <gtest/gtest.h>

#include <cmath>

#include "bgame/bg_user_cmd.h"
#include "game/g_heli_flight.h"
#include "g_vehicle_flight_test_support.h"
#include "qcommon/dvar_table.h"

namespace {

// Flies a helicopter through single frames of its flight model and checks the speeds, angles and
// notifies that come out. A test changes the shared vehicle definition and the dvars first, then
// places a vehicle, seats a driver if it needs one, and calls Fly, which hands the command to the
// driver before each frame's control step. Results are read from the vehicle's physics state or
// from the list of notifies, which keeps growing within a test. The stick and bumper conversions
// are also called directly, with no vehicle at all.
constexpr uint32_t kBumperUp = 0x8000000;
constexpr uint32_t kBumperDown = 0x4000000;

class HeliFlightTest : public VehicleFlightTest {
protected:
    // The base set-up has to come first; the helicopter's limits are then written over the
    // definition. Tests lower single limits afterwards, before they place a vehicle.
    void SetUp() override
    {
        VehicleFlightTest::SetUp();
        m_def.type = VEH_TYPE_HELICOPTER;
        m_def.maxSpeed = 1000.0f;
        m_def.accel = 500.0f;
        m_def.maxSpeedVertical = 300.0f;
        m_def.accelVertical = 200.0f;
        m_def.rotRate = 90.0f;
        m_def.rotAccel = 180.0f;
        m_def.maxBodyPitch = 20.0f;
        m_def.maxBodyRoll = 20.0f;
        m_def.tiltSpeedPitch = 5.0f;
        m_def.tiltSpeedRoll = 5.0f;
        m_def.tiltFromAccelerationPitch = 1.0f;
        m_def.tiltFromVelocityPitch = 1.0f;
        m_def.vehHelicopterTiltMomentum = 0.5f;
        m_def.vehHelicopterDecelerationFwd = 1.0f;
        m_def.vehHelicopterDecelerationSide = 1.0f;
        m_def.vehHelicopterDecelerationUp = 1.0f;
        // Off by default so that yaw comes from the command. The two tests about the driver's view
        // switch it on themselves.
        SetDvar(vehHelicopterAlwaysFaceCamera, 0.0f);
    }
    // Runs frames of the flight model with the driver's command.
    void Fly(game_entity_t *heli, const user_cmd_t &cmd, int frames)
    {
        // Looked up once for the whole run. Without a driver the command is simply not delivered,
        // which is how the wall, landing and jitter tests let the vehicle move on its own.
        game_entity_t *driver = VEH_GetSeatOccupant(heli, VEH_POS_DRIVER);
        for (int i = 0; i < frames; ++i) {
            if (driver)
                driver->client->sess.cmd = cmd;
            // Each pass begins a new frame before the control step, so the number of passes is the
            // number of frames flown.
            BeginFrame(heli);
            HELI_UpdatePlayerControl(heli);
        }
    }
};

TEST_F(HeliFlightTest, AFullDiagonalIsNoLongerThanAStraightPush)
{
    // Two full axes taken separately would give a length of about 1.41 (the root of 1 + 1); the
    // conditioned pair must come back to 1, and centred sticks must stay at exactly no push.
    const struct {
        int forward, side;
        float length;
    } cases[] = {{127, 127, 1.0f}, {-127, 127, 1.0f}, {127, -127, 1.0f}, {127, 0, 1.0f}, {0, -127, 1.0f}, {0, 0, 0.0f}};
    for (const auto &c : cases) {
        const heli_axes_t a = HELI_ConditionSticks(c.forward, c.side, 0, 0);
        EXPECT_NEAR(std::hypot(a.forward, a.side), c.length, 1e-5f) << c.forward << " " << c.side;
    }
    // A slight strafe while flying forward is inside the strafe dead zone.
    EXPECT_EQ(0.0f, HELI_ConditionSticks(127, 30, 0, 0).side);
}

TEST_F(HeliFlightTest, TheSchemeChoosesWhetherBumpersOrTheStickDriveAltitudeAndYaw)
{
    user_cmd_t cmd = {};
    cmd.pitchmove = 50;
    cmd.yawmove = 100;
    cmd.buttons[1] = kBumperUp;
    // With only the up bumper held, the axis the bumper drives reads a full 127, while the other
    // keeps its stick byte: 50 from pitchmove for altitude, 100 from yawmove for yaw.
    const struct {
        int scheme, up, yaw;
    } cases[] = {{HELI_CONTROLS_STICK_BOTH, 50, 100}, {HELI_CONTROLS_BUMPERS_YAW, 50, 127},
                 {HELI_CONTROLS_BUMPERS_ALTITUDE, 127, 100}};
    for (const auto &c : cases) {
        int up = 0, yaw = 0;
        HELI_UpAndYawBytes(&cmd, c.scheme, &up, &yaw);
        EXPECT_EQ(c.up, up) << c.scheme;
        EXPECT_EQ(c.yaw, yaw) << c.scheme;
    }
    // Opposite bumpers have to give 0, not let one of them win. Only the altitude result is
    // checked here.
    cmd.buttons[1] = kBumperUp | kBumperDown;
    int up = 0, yaw = 0;
    HELI_UpAndYawBytes(&cmd, HELI_CONTROLS_BUMPERS_ALTITUDE, &up, &yaw);
    EXPECT_EQ(0, up) << "both bumpers cancel";
}

TEST_F(HeliFlightTest, WithTheDefaultSchemeTheBumperClimbsAndTheStickYaws)
{
    // The scheme is left as registered, so this fails first if the default changes, before the
    // climb and turn checks below become misleading.
    EXPECT_EQ(HELI_CONTROLS_BUMPERS_ALTITUDE, Dvar_GetInt(vehHelicopterYawAltitudeControls));
    game_entity_t *heli = Vehicle(-60.0f, -60.0f, 40.0f);
    Driver(heli);
    user_cmd_t cmd = {};
    cmd.buttons[1] = kBumperUp;
    cmd.yawmove = 127;
    Fly(heli, cmd, 5);
    const vehicle_physic_t &phys = heli->vehicle->phys;
    EXPECT_GT(phys.vel[2], 0.0f) << "climbing";
    EXPECT_GT(phys.origin[2], 40.0f);
    EXPECT_GT(phys.rotVel[1], 0.0f) << "turning";
    EXPECT_GT(phys.angles[1], 0.0f);
}

TEST_F(HeliFlightTest, TheHeightLockOffsetMovesFiftyAFrameAndNotifiesEachLimitOnce)
{
    // Limits that are no multiple of 50 make the clamp visible: the third step up would reach 150
    // and stops at 120, and the fourth step down would reach -80 and stops at -60.
    SetDvar(vehHelicopterMaxHeightLockOffset, 120.0f);
    SetDvar(vehHelicopterMinHeightLockOffset, -60.0f);
    game_entity_t *heli = Vehicle(-60.0f, -60.0f, 40.0f);
    // The offset is tested with the height lock on; this is the same vehicle-state bit that the
    // script method "setheliheightlock" switches.
    heli->s.un2.vehicleState.flags |= 0x2;
    Driver(heli);
    user_cmd_t cmd = {};
    cmd.buttons[1] = kBumperUp;
    const float up[] = {50.0f, 100.0f, 120.0f, 120.0f};
    for (float expected : up) {
        Fly(heli, cmd, 1);
        EXPECT_FLOAT_EQ(expected, heli->vehicle->heliHeightLockOffset);
    }
    // The last two frames both end at 120, but only arriving there notifies; holding the bumper
    // against the limit stays silent.
    EXPECT_EQ(1, Count("veh_heightmesh_max"));
    cmd.buttons[1] = kBumperDown;
    const float down[] = {70.0f, 20.0f, -30.0f, -60.0f, -60.0f};
    for (float expected : down) {
        Fly(heli, cmd, 1);
        EXPECT_FLOAT_EQ(expected, heli->vehicle->heliHeightLockOffset);
    }
    EXPECT_EQ(1, Count("veh_heightmesh_min"));
    // Counted again after the descent: leaving the upper limit must not send its notify a second
    // time.
    EXPECT_EQ(1, Count("veh_heightmesh_max"));
}

TEST_F(HeliFlightTest, AWallSendsVehCollisionAndALandingHalvesTheVelocity)
{
    game_entity_t *heli = Vehicle(100.0f, -60.0f, 40.0f);
    // At 400 units a second a frame of 0.05 s covers up to 20 units, enough to reach the wall from
    // x = 100.
    Vec3Set(heli->vehicle->phys.vel, 400.0f, 0.0f, 0.0f);
    Fly(heli, {}, 1);
    ASSERT_EQ(1, Count("veh_collision"));
    // A reference into the notify list, so everything needed from it is read before the second
    // flight adds another entry.
    const FlightNotify &wall = g_flightNotifies.back();
    // Guards the indexing below: the first vector is the velocity, the second the direction of the
    // surface that was hit.
    ASSERT_EQ(2u, wall.vectors.size());
    EXPECT_GT(wall.vectors[0][0], 300.0f) << "the velocity before the move";
    EXPECT_NEAR(-1.0f, wall.vectors[1][0], 1e-3f) << "back from the wall";
    EXPECT_LE(heli->vehicle->phys.origin[0], 120.0f);

    game_entity_t *lander = Vehicle(-60.0f, -60.0f, 10.0f);
    Vec3Set(lander->vehicle->phys.vel, 100.0f, 0.0f, -400.0f);
    Fly(lander, {}, 1);
    // Two, because the wall's notify from the first vehicle is still in the list.
    ASSERT_EQ(2, Count("veh_collision"));
    EXPECT_GT(g_flightNotifies.back().vectors[1][2], 0.95f) << "a floor";
    // Half of 97.5 is 48.75, inside the range of 40 to 55; without the halving the value would be
    // far above it.
    const float x = lander->vehicle->phys.vel[0];
    EXPECT_GT(x, 40.0f);
    EXPECT_LT(x, 55.0f) << "about half of the 97.5 left after braking";
}

TEST_F(HeliFlightTest, ZeroLimitsGiveNoMotionOnTheirAxes)
{
    // Every input below is pushed fully, so a zero can come only from the limits and not from a
    // missing command.
    m_def.maxSpeed = 0.0f;
    m_def.maxSpeedVertical = 0.0f;
    m_def.rotRate = 0.0f;
    m_def.turretHorizSpanLeft = 0.0f;
    SetDvar(vehHelicopterAlwaysFaceCamera, 1.0f);
    game_entity_t *heli = Vehicle(-60.0f, -60.0f, 40.0f);
    game_entity_t *driver = Driver(heli);
    driver->client->ps.viewangles[1] = 90.0f;
    user_cmd_t cmd = {};
    cmd.forwardmove = 127;
    cmd.rightmove = 127;
    cmd.yawmove = 127;
    cmd.buttons[1] = kBumperUp;
    Fly(heli, cmd, 5);
    const vehicle_physic_t &phys = heli->vehicle->phys;
    for (int i = 0; i < 3; ++i) {
        // A division by one of the zero limits could leave a NaN here. Pitch and roll are checked
        // only for that, while yaw must stay exactly 0 although the driver looks 90 degrees away.
        EXPECT_FALSE(std::isnan(phys.angles[i]));
        EXPECT_EQ(0.0f, phys.vel[i]);
    }
    EXPECT_EQ(0.0f, phys.angles[1]);
    EXPECT_FLOAT_EQ(40.0f, phys.origin[2]);
}

TEST_F(HeliFlightTest, ARunningJoltCapsEveryAxisWhileTheGoalSpeedAndTheCapLimitOnlyTheHorizontal)
{
    struct Case {
        const char *name;
        // A plain function pointer is enough, since the lambdas in the table capture nothing.
        void (*set)(scr_vehicle_t *veh);
        bool forwardCapped, upCapped;
    };
    // The two jolt rows differ only in their third value, 1 against 0, which decides whether the
    // jolt still runs. The finished one must limit nothing, even though its other numbers are
    // still set.
    const Case cases[] = {
        {"none", [](scr_vehicle_t *) {}, false, false},
        {"jolt", [](scr_vehicle_t *v) { v->jolt = {0.0f, 0.0f, 1.0f, 0.0f, 30.0f, 600.0f}; }, true, true},
        {"jolt over", [](scr_vehicle_t *v) { v->jolt = {0.0f, 0.0f, 0.0f, 0.0f, 30.0f, 600.0f}; }, false, false},
        {"goal speed",
         [](scr_vehicle_t *v) {
             v->speedMode = 1;
             v->manualSpeed = 30.0f;
             v->manualAccel = 600.0f;
         },
         true, false},
        {"speed cap", [](scr_vehicle_t *v) { v->maxSpeedOverride = 30.0f; }, true, false},
    };
    user_cmd_t cmd = {};
    cmd.forwardmove = 127;
    cmd.buttons[1] = kBumperUp;
    for (const Case &c : cases) {
        // A new vehicle for each row, so that no limit or speed carries over from the row before.
        game_entity_t *heli = Vehicle(-100.0f, -60.0f, 0.0f);
        Driver(heli);
        c.set(heli->vehicle);
        // Six frames are 0.3 s. Accelerations of 500 and 200 leave room for about 150 forward and
        // 60 up in that time, so an axis without a cap gets clearly past 30.
        Fly(heli, cmd, 6);
        const vec3_t &v = heli->vehicle->phys.bodyVel;
        // Comparing the two truth values tests both directions: a capped axis must stay at 30, and
        // a free one must exceed it.
        EXPECT_EQ(c.forwardCapped, v[0] <= 30.001f) << c.name << " " << v[0];
        EXPECT_EQ(c.upCapped, v[2] <= 30.001f) << c.name << " " << v[2];
        // A helicopter that barely moved would also count as capped; this lower bound rules that
        // out.
        EXPECT_GT(v[0], 25.0f) << c.name;
        EXPECT_GT(v[2], 25.0f) << c.name;
    }
}

TEST_F(HeliFlightTest, ADriverWhoseInputIsBlockedStillTurnsItTowardHisView)
{
    SetDvar(vehHelicopterAlwaysFaceCamera, 1.0f);
    // Either flag alone must block the input, so each row sets one and leaves the other word at 0.
    const struct {
        const char *name;
        int pmFlags, otherFlags;
    } cases[] = {{"pm_flags", 0x800, 0}, {"otherFlags", 0, 0x400}};
    user_cmd_t cmd = {};
    cmd.forwardmove = 127;
    for (const auto &c : cases) {
        game_entity_t *heli = Vehicle(-60.0f, -60.0f, 40.0f);
        game_entity_t *driver = Driver(heli);
        player_state_t &ps = driver->client->ps;
        ps.viewangles[1] = 90.0f;
        ps.pm_flags = c.pmFlags;
        ps.otherFlags = c.otherFlags;
        Fly(heli, cmd, 5);
        const vehicle_physic_t &phys = heli->vehicle->phys;
        EXPECT_GT(phys.rotVel[1], 0.0f) << c.name;
        EXPECT_GT(phys.angles[1], 1.0f) << c.name << ": toward the view";
        // The forward stick is held fully the whole time, so a speed near 0 shows that the command
        // was ignored, while the turn above shows that the view was not.
        EXPECT_NEAR(0.0f, phys.bodyVel[0], 1e-3f) << c.name << ": the stick is not read";
        // Cleared so that neither flag outlives its row in the player state.
        ps.pm_flags = 0;
        ps.otherFlags = 0;
    }
}

TEST_F(HeliFlightTest, TheHoverJitterIsSmoothedAtItsRatePerSecond)
{
    // One frame of 0.05 s from rest: the smoothed offset covers rate x 0.05 of the way to the
    // offset, all of it once that share reaches 1.
    const struct {
        float rate, share;
    } cases[] = {{0.3f, 0.015f}, {10.0f, 0.5f}, {100.0f, 1.0f}};
    for (const auto &c : cases) {
        SetDvar(vehHelicopterJitterJerkyness, c.rate);
        game_entity_t *heli = Vehicle(-60.0f, -60.0f, 40.0f);
        // The middle axis gets amplitude 0 as a control: it must stay still while the two others
        // move.
        heli->vehicle->jitter = {50, 50, 0, {10.0f, 0.0f, 10.0f}};
        Fly(heli, {}, 1);
        const vehicle_flight_t &f = heli->vehicle->flight;
        for (int i : {0, 2}) {
            // The share is measured as a ratio, so the test need not know the offset itself, but
            // an offset of 0 would make the division meaningless.
            ASSERT_NE(0.0f, f.jitterOffset[i]) << c.rate;
            // At rate 100 the product is 100 x 0.05 = 5, which has to be held at 1; otherwise the
            // smoothed value would overshoot its target.
            EXPECT_NEAR(c.share, f.jitterSmoothed[i] / f.jitterOffset[i], 1e-4f) << c.rate << " axis " << i;
        }
        EXPECT_EQ(0.0f, f.jitterSmoothed[1]) << "no amplitude";
    }
}

TEST_F(HeliFlightTest, AFullForwardStickMovesAndTiltsItOverTenFrames)
{
    game_entity_t *heli = Vehicle(-100.0f, -60.0f, 60.0f);
    Driver(heli);
    user_cmd_t cmd = {};
    cmd.forwardmove = 127;
    Fly(heli, cmd, 10);
    const vehicle_physic_t &phys = heli->vehicle->phys;
    // Ten frames are half a second, and the start is at x = -100, so it must have covered more
    // than 10 units.
    EXPECT_GT(phys.origin[0], -90.0f) << "forward";
    // Forward is along x here, so a pure forward stick must not make it drift sideways.
    EXPECT_NEAR(-60.0f, phys.origin[1], 0.01f);
    EXPECT_GT(phys.angles[0], 1.0f) << "nose down";
    EXPECT_GT(heli->vehicle->speed, 0.0f);
}

} // namespace
