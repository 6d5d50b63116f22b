// The weapon view state: the sway's turn-rate clamp, the damage kick's rise and fall, the gun-kick
// spring, the smoothed targets (with definitions whose rates or speeds are out of range), the
// aimed gun and the turret camera's stance offset.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "bgame/bg_dvars.h"
#include "bgame/bg_pmove.h"
#include "bgame/bg_test_support.h"
#include "bgame/bg_weapon_view.h"
#include "bgame/bg_weapons.h"
#include "bgame/bg_weapons_def.h"
#include "qcommon/dvar.h"
#include "support/weapon_scenario.h"

namespace {

// The view functions are called directly on a state built by hand. No commands run in between, so
// what a call reads is what the test has set.
class WeaponViewTest : public WeaponScenarioTest {
protected:
    Weapon HoldWeapon(const WeaponFields &fields)
    {
        const Weapon weapon = S().Register("w_view", fields);
        S().Hold(weapon, 30, 0);
        return weapon;
    }

    // The zeroed state starts the sway, kick and targets from rest. It points at the scenario's
    // player state, so a later change to Ps() is seen by the next call. The frame time is in
    // seconds.
    weaponViewState_t View(float frametime)
    {
        weaponViewState_t ws;
        std::memset(&ws, 0, sizeof(ws));
        ws.ps = &Ps();
        ws.frametime = frametime;
        ws.idleStanceFactor = 1.0f;
        ws.time = 1000;
        return ws;
    }

    // The members are filled by position, and the damage time comes before the current time there,
    // the reverse of this method's own parameters. 4 is the pitch kick, 2 the roll kick and 0.05
    // the frame time in seconds.
    viewOffsetInput_t Input(int time, int damageTime)
    {
        return viewOffsetInput_t{&Ps(), damageTime, time, 4.0f, 2.0f, 0.0f, 0.05f, &idleFactor};
    }

    // The view code reads and writes this factor through a pointer, so its value carries over from
    // one call to the next within a test.
    float idleFactor = 1.0f;
};

} // namespace

TEST_F(WeaponViewTest, SwayClampsTheTurnRateToTheMaxAngle)
{
    // A lerp speed of 100 over 1/60 s is more than one full step, so the sway reaches its target
    // in a single command and the clamp alone decides the result.
    HoldWeapon({{"swayMaxAngle", "2"}, {"swayLerpSpeed", "100"}, {"swayYawScale", "1"}, {"swayPitchScale", "1"},
                {"swayHorizScale", "1"}});
    struct Case {
        float degreesPerSecond;
        float yaw;
    };
    for (const Case c : {Case{180.0f, 2.0f}, Case{90.0f, 1.5f}, Case{-180.0f, -2.0f}}) {
        weaponViewState_t ws = View(1.0f / 60.0f);
        // The last view angles are 0 in a new state, so this is the turn of one command. 180
        // degrees a second gives 3, cut to 2; 90 gives 1.5, which is under the maximum.
        Ps().viewangles[1] = c.degreesPerSecond / 60.0f;
        BG_UpdateWeaponSway(&ws);
        EXPECT_NEAR(c.yaw, ws.swayAngles[1], 1e-4f) << c.degreesPerSecond;
        EXPECT_NEAR(c.yaw, ws.swayOffset[1], 1e-4f) << c.degreesPerSecond;
        EXPECT_EQ(Ps().viewangles[1], ws.lastViewAngles[1]);
    }
    // The view yaw is still -3 from the last case. A lastViewAngles of 0 therefore shows that the
    // call stored nothing; a turn rate over a zero frame time would divide by zero.
    weaponViewState_t still = View(0.0f);
    BG_UpdateWeaponSway(&still);
    EXPECT_EQ(0.0f, still.lastViewAngles[1]) << "a command of no length leaves the sway";
}

TEST_F(WeaponViewTest, DamageKickPeaksAtOneHundredMillisecondsAndIsGoneByFiveHundred)
{
    HoldWeapon({});
    // The lambda returns a value, so it can use EXPECT but not ASSERT, which needs a void
    // function. Roll is half of pitch because the input's kicks are 2 and 4.
    auto pitchAt = [&](int elapsed) {
        const viewOffsetInput_t input = Input(10000 + elapsed, 10000);
        vec3_t angles;
        BG_CalcViewAngleOffset(&input, angles, true);
        EXPECT_FLOAT_EQ(angles[0] * 0.5f, angles[2]) << "roll follows its own amount";
        return angles[0];
    };
    EXPECT_EQ(0.0f, pitchAt(0));
    // Halfway through the 100 ms rise the kick already stands at three quarters, 3 of 4, so the
    // rise is steep at first and flattens towards its peak.
    EXPECT_FLOAT_EQ(4.0f * 0.75f, pitchAt(50));
    EXPECT_FLOAT_EQ(4.0f, pitchAt(100));
    EXPECT_LT(pitchAt(300), 4.0f);
    EXPECT_GT(pitchAt(300), pitchAt(450));
    // The fall is still above zero at 499 ms and exactly zero at 500, so the end belongs to the
    // time without a kick.
    EXPECT_GT(pitchAt(499), 0.0f);
    EXPECT_EQ(0.0f, pitchAt(500));
    EXPECT_EQ(0.0f, pitchAt(900));
    // A kick delayed past the current time (the client's ping) has not started: the rise curve
    // run backwards would throw the view far the other way.
    EXPECT_EQ(0.0f, pitchAt(-1000));

    Ps().fWeaponPosFrac = 1.0f;
    EXPECT_FLOAT_EQ(2.0f, pitchAt(100)) << "half the kick fully aimed";
}

TEST_F(WeaponViewTest, GunKickSpringIsCutToItsSpeedMaximumAndSettles)
{
    HoldWeapon({{"aimDownSight", "1"},
                {"hipGunKickAccel", "800"},
                {"hipGunKickSpeedMax", "100"},
                {"hipGunKickSpeedDecay", "10"},
                {"hipGunKickStaticDecay", "20"},
                {"gunMaxPitch", "30"},
                {"gunMaxYaw", "3"}});
    weaponViewState_t ws = View(0.005f);
    // Both velocities start at ten times hipGunKickSpeedMax.
    ws.gunKickVelocities[0] = 1000.0f;
    ws.gunKickVelocities[1] = 1000.0f;
    BG_UpdateGunKick(&ws);
    EXPECT_EQ(100.0f, ws.gunKickVelocities[0]) << "cut within the first sub-step";
    // 1000 * 0.005 = 5: the angle moves before the velocity is cut. With the cut velocity of 100
    // it would have moved only 0.5. Yaw moves by the same 5 and is held at 3.
    EXPECT_FLOAT_EQ(5.0f, ws.gunKickAngles[0]) << "moved by the velocity it had";
    EXPECT_EQ(3.0f, ws.gunKickAngles[1]) << "held at gunMaxYaw";
    EXPECT_LT(ws.gunKickVelocities[1], 0.0f) << "no longer pushing outward at the limit";

    // Small angles that still move outward, one on each side of zero. The spring must come to rest
    // at exactly 0 and not go on swinging around it.
    ws.gunKickAngles[0] = 0.2f;
    ws.gunKickVelocities[0] = 0.5f;
    ws.gunKickAngles[1] = -0.1f;
    ws.gunKickVelocities[1] = -0.9f;
    ws.frametime = 0.05f;
    BG_UpdateGunKick(&ws);
    EXPECT_EQ(0.0f, ws.gunKickAngles[0]);
    EXPECT_EQ(0.0f, ws.gunKickVelocities[0]);
    EXPECT_EQ(0.0f, ws.gunKickAngles[1]);
    EXPECT_EQ(0.0f, ws.gunKickVelocities[1]);
}

TEST_F(WeaponViewTest, TargetsSmoothTowardTheStanceOffsetsWithRatesHeldInRange)
{
    struct Case {
        const char *rate;
        float expected; // the crouched forward offset 4 after one command of 0.1 s
    };
    int index = 0;
    // The step is rate * 0.1 s, held between 0 and 1. Rate 5 covers half of the offset, 2 of 4;
    // rate 100 would be 10 steps and is held to one; -3 is held to none and cannot move away from
    // the target.
    for (const Case c : {Case{"5", 2.0f}, Case{"100", 4.0f}, Case{"-3", 0.0f}}) {
        const Weapon weapon = S().Register("w_view_rate" + std::to_string(index++), {{"duckedOfsF", "4"},
                                                                                    {"posMoveRate", c.rate},
                                                                                    {"posRotRate", c.rate},
                                                                                    {"duckedMoveMinSpeed", "-10"}});
        Ps().weapon = weapon;
        Ps().eFlags |= EF_CROUCHING;
        weaponViewState_t ws = View(0.1f);
        BG_CalcWeaponTargets(&ws);
        EXPECT_FLOAT_EQ(c.expected, ws.targetOrigin[0]) << c.rate;
        // The negative duckedMoveMinSpeed must not lead to an infinite or undefined offset on any
        // axis.
        for (int i = 0; i < 3; ++i)
            EXPECT_TRUE(std::isfinite(ws.targetOrigin[i]) && std::isfinite(ws.targetAngles[i])) << c.rate;
    }
}

TEST_F(WeaponViewTest, FullyAimedGunDropsTheTargetsAndFollowsTheSway)
{
    HoldWeapon({{"aimDownSight", "1"}});
    weaponViewState_t ws = View(0.05f);
    ws.targetAngles[0] = 3.0f;
    ws.targetOrigin[0] = 2.0f;
    ws.swayAngles[1] = 1.5f;
    ws.swayOffset[2] = 0.5f;
    vec3_t angles;
    vec3_t origin;
    BG_CalcWeaponAngles(angles, &ws);
    EXPECT_FLOAT_EQ(3.0f, angles[0]) << "targets at the hip";
    // At a fraction of 1 the target angle of 3 and the target offset of 2 drop out. What remains
    // is the sway, its yaw of 1.5 applied with the sign turned.
    Ps().fWeaponPosFrac = 1.0f;
    BG_CalcWeaponAngles(angles, &ws);
    EXPECT_EQ(0.0f, angles[0]);
    EXPECT_FLOAT_EQ(-1.5f, angles[1]);
    BG_UpdateWeaponView(&ws, origin, nullptr);
    EXPECT_NEAR(0.0f, origin[0], 1e-5f);
    EXPECT_FLOAT_EQ(0.5f, origin[2]) << "the sway's height stays";
}

TEST_F(WeaponViewTest, StanceOffsetRunsFromTheProneToTheDuckedOffsets)
{
    const Weapon weapon = HoldWeapon({{"proneOfsF", "10"}, {"proneOfsU", "2"}, {"duckedOfsF", "20"}, {"duckedOfsU", "6"}});
    const WeaponDef *def = BG_GetWeaponDef(weapon);
    vec3_t offset;
    BG_CalcWeaponStanceOffset(0.0f, def, offset);
    EXPECT_FLOAT_EQ(10.0f, offset[0]);
    EXPECT_FLOAT_EQ(2.0f, offset[2]);
    BG_CalcWeaponStanceOffset(1.0f, def, offset);
    EXPECT_FLOAT_EQ(20.0f, offset[0]);
    EXPECT_FLOAT_EQ(6.0f, offset[2]);
    // Forward runs evenly, 10 to 20 giving 15 at the half. Height follows the fifth root: 0.5 to
    // the power 0.2 is about 0.87, so it already stands near 5.5 of 6.
    BG_CalcWeaponStanceOffset(0.5f, def, offset);
    EXPECT_NEAR(15.0f, offset[0], 1e-4f);
    EXPECT_NEAR(2.0f + 4.0f * std::pow(0.5f, 0.2f), offset[2], 1e-4f) << "rising height leads";

    Dvar_SetVec3FromSource(vehCameraTurretOffset, 1.0f, 1.0f, 1.0f, DVAR_SOURCE_INTERNAL);
    BG_CalcWeaponStanceOffset(0.0f, def, offset);
    EXPECT_FLOAT_EQ(1.0f, offset[0]) << "a set turret offset replaces the prone one";
    // The dvar outlives the test, so it goes back to zero, the value at which the prone offset
    // counts.
    Dvar_SetVec3FromSource(vehCameraTurretOffset, 0.0f, 0.0f, 0.0f, DVAR_SOURCE_INTERNAL);
}

TEST_F(WeaponViewTest, AScopeSwaysWithTheIdleClockAndTheCrouchFactorEasesIn)
{
    HoldWeapon({{"aimDownSight", "1"},
                {"adsOverlayReticle", "crosshair"},
                {"adsIdleAmount", "100"},
                {"idleCrouchFactor", "0.5"}});
    Ps().fWeaponPosFrac = 1.0f;
    Ps().holdBreathScale = 1.0f;
    Ps().quickScopeScale = 1.0f;
    Ps().weaponIdleTime = 1000;
    // A damage time of 0 lies 1000 ms back, past the 500 ms the damage kick lasts, so only the
    // idle sway is left in the angles.
    viewOffsetInput_t input = Input(1000, 0);
    vec3_t angles;
    BG_CalcViewAngleOffset(&input, angles, false);
    // An idle amount of 100 gives an amplitude of 1. At an idle time of 1000 yaw stands at 0.7
    // radians and pitch at 1.0, so the two axes drift apart.
    EXPECT_FLOAT_EQ(std::sin(0.7f), angles[1]);
    EXPECT_FLOAT_EQ(std::sin(1.0f), angles[0]);
    BG_CalcViewAngleOffset(&input, angles, true);
    EXPECT_EQ(0.0f, angles[0]) << "suppressed";
    EXPECT_EQ(0.0f, angles[1]);

    Ps().eFlags |= EF_CROUCHING;
    BG_CalcViewAngleOffset(&input, angles, false);
    // 1 - 0.05 * 0.5 = 0.975: one command moves the factor only a little on its way to 0.5, so
    // crouching does not make the view jump.
    EXPECT_FLOAT_EQ(0.975f, idleFactor) << "half the frame time toward idleCrouchFactor";
    EXPECT_FLOAT_EQ(0.975f * std::sin(1.0f), angles[0]);

    Ps().fWeaponPosFrac = 0.0f;
    BG_CalcViewAngleOffset(&input, angles, false);
    EXPECT_EQ(0.0f, angles[0]) << "only while aiming";
}

TEST_F(WeaponViewTest, TheRidingPoseNeedsWeaponsAllowedOnVehicles)
{
    struct Case {
        bool disabled;
        int vehiclePos;
        float expected; // the riding forward offset 6 after one command with the full rate
    } cases[] = {{false, 0, 6.0f}, {false, 5, 6.0f}, {true, 0, 0.0f}, {true, 5, 0.0f}};
    Ps().weapon = HoldWeapon({{"rideOfsF", "6"}, {"posMoveRate", "100"}, {"posRotRate", "100"}});
    Ps().eFlags |= EF_VEHICLE;
    for (const Case &c : cases) {
        SetBool(player_disableWeaponsOnVehicle, c.disabled);
        Ps().vehiclePos = c.vehiclePos;
        weaponViewState_t ws = View(0.1f);
        BG_CalcWeaponTargets(&ws);
        EXPECT_FLOAT_EQ(c.expected, ws.targetOrigin[0]) << c.disabled << " seat " << c.vehiclePos;
    }
}
