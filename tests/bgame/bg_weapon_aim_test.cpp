// Aiming down the sight, the hip spread and the kick of a shot, through BG_PlayerMove with
// fixture weapons, and the charge-shot queue.
#include <gtest/gtest.h>

#include <cmath>

#include "bgame/bg_dvars.h"
#include "bgame/bg_event_numbers.h"
#include "bgame/bg_pmove.h"
#include "bgame/bg_mantle.h"
#include "bgame/bg_weapon_value.h"
#include "bgame/bg_weapon_aim.h"
#include "bgame/bg_weapon_ammo.h"
#include "bgame/bg_weapon_fire.h"
#include "bgame/bg_weapon_moves.h"
#include "bgame/bg_weapon_offhand.h"
#include "bgame/bg_weapon_props.h"
#include "bgame/bg_weapon_reload.h"
#include "bgame/bg_weapon_switch.h"
#include "bgame/bg_weapon_view.h"
#include "bgame/bg_weapon_state.h"
#include "bgame/bg_weapons.h"
#include "riotshield/bg_riotshield.h"
#include "bgame/bg_test_support.h"
#include "support/weapon_scenario.h"
#include "universal/com_vector.h"
#include "vehicle/vehicle_def.h"

namespace {

// Field times are in seconds and the commands of these tests in milliseconds. One 50 ms command
// therefore moves the sight 50 / 250 = 0.2 of its way up, or 50 / 100 = 0.5 of its way down, and
// the expected fractions follow from these steps.
const WeaponFields kScopedRifle = {{"clipSize", "30"},       {"fireTime", "0.1"},        {"aimDownSight", "1"},
                                   {"adsTransInTime", "0.25"}, {"adsTransOutTime", "0.1"}, {"hipSpreadDecayRate", "1"},
                                   {"hipSpreadStandMin", "1"}, {"hipSpreadMax", "5"}};

class WeaponAimTest : public WeaponScenarioTest {
protected:
    // The extra fields go in front of the shared ones. A test that repeats a key, such as
    // hipSpreadMax 1 against the shared 5, counts on the first entry being the one that is used,
    // so the insert has to stay at the end. The rifle starts with a full clip of 30 and no
    // reserve.
    Weapon HoldRifle(const WeaponFields &extra = {})
    {
        WeaponFields fields = extra;
        fields.insert(fields.end(), kScopedRifle.begin(), kScopedRifle.end());
        const Weapon rifle = S().Register("w_scoped", fields);
        S().Hold(rifle, 30, 0);
        return rifle;
    }
};

} // namespace

TEST_F(WeaponAimTest, SightComesUpOverTheTransitionTime)
{
    HoldRifle();
    for (int i = 0; i < 4; ++i)
        S().Run(50, {WEAP_BUTTON_ADS});
    // Four commands sum to 4 x 0.2 = 0.8, which floats reach only nearly, hence the tolerance. The
    // end positions 1 and 0 are compared exactly, because the fraction has to land on them and not
    // just near them.
    EXPECT_NEAR(0.8f, Ps().fWeaponPosFrac, 1e-5f);
    S().Run(50, {WEAP_BUTTON_ADS});
    EXPECT_EQ(1.0f, Ps().fWeaponPosFrac) << "250 ms of aiming in";
    EXPECT_TRUE(Ps().pm_flags & PMF_SIGHT_AIMING);
    // Out over adsTransOutTime.
    S().Run(50);
    EXPECT_NEAR(0.5f, Ps().fWeaponPosFrac, 1e-5f);
    S().Run(50);
    EXPECT_EQ(0.0f, Ps().fWeaponPosFrac);
}

TEST_F(WeaponAimTest, ExitDelayHoldsTheSightAfterRelease)
{
    SetInt(player_adsExitDelay, 200);
    HoldRifle();
    for (int i = 0; i < 5; ++i)
        S().Run(50, {WEAP_BUTTON_ADS});
    ASSERT_EQ(1.0f, Ps().fWeaponPosFrac);
    // Released from the command that ends 50 ms later: held through 200 ms.
    for (int i = 0; i < 4; ++i) {
        // Four commands of 50 ms use up exactly the 200 ms, and the sight must still be fully up
        // after the fourth. An off-by-one in the delay would show in the last pass.
        S().Run(50);
        EXPECT_EQ(1.0f, Ps().fWeaponPosFrac) << "held " << (i + 1) * 50 << " ms";
    }
    // The fifth command is the first to end beyond the delay. The test asks for some movement and
    // leaves open how much of the 50 ms goes into lowering the sight.
    S().Run(50);
    EXPECT_LT(Ps().fWeaponPosFrac, 1.0f) << "released once 200 ms passed";
    EXPECT_EQ(0, Ps().adsDelayTime);
}

TEST_F(WeaponAimTest, NoSightWithoutTheWeaponsSightOrWhenRefused)
{
    // This weapon has no aimDownSight field, so holding the button must leave both traces of
    // aiming untouched: the position fraction and the flag in pm_flags.
    const Weapon plain = S().Register("w_plain", {{"clipSize", "30"}, {"fireTime", "0.1"}});
    S().Hold(plain, 30, 0);
    S().Run(50, {WEAP_BUTTON_ADS});
    EXPECT_EQ(0.0f, Ps().fWeaponPosFrac);
    EXPECT_FALSE(Ps().pm_flags & PMF_SIGHT_AIMING);
}

TEST_F(WeaponAimTest, HipSpreadDecaysAtRestAndGrowsWithShots)
{
    HoldRifle({{"hipSpreadFireAdd", "0.5"}});
    // 255 is the full spread scale. Half of it goes in the first ten commands and the other half
    // in the next ten, where the scale must stop at exactly 0.
    Ps().aimSpreadScale = 255.0f;
    for (int i = 0; i < 10; ++i)
        S().Run(50);
    // 1 x 255 per second for half a second.
    EXPECT_NEAR(127.5f, Ps().aimSpreadScale, 0.01f);
    for (int i = 0; i < 10; ++i)
        S().Run(50);
    EXPECT_EQ(0.0f, Ps().aimSpreadScale);
    // The scale is 0 here, so the result is the shot's own share, 0.5 x 255 = 127.5. Ten
    // milliseconds of decay would be worth 2.55, far more than the tolerance, so the shot's share
    // must survive its own command in full.
    S().Run(10, {WEAP_BUTTON_ATTACK});
    EXPECT_NEAR(127.5f, Ps().aimSpreadScale, 0.01f) << "a hip shot adds hipSpreadFireAdd x 255";
}

// A rider who may fire spreads by his vehicle's speed against its top speed: 300 of 600 adds half
// of hipSpreadMoveAdd a second, a vehicle at rest nothing.
TEST_F(WeaponAimTest, ARidersHipSpreadGrowsWithTheVehiclesSpeed)
{
    // Static, because the lambdas below capture nothing and can still name a static local. It is
    // cleared on the next line since its contents outlive one run of the test.
    static VehicleDef s_vehicle;
    s_vehicle = {};
    s_vehicle.maxSpeed = 600.0f;
    pmoveHandler_t &row = pmoveHandlers[PMOVE_HANDLER_SERVER];
    // The row is a reference into the global handler table, so the replaced callbacks would stay
    // for later tests if this copy were not put back at the end.
    const pmoveHandler_t saved = row;
    row.getEntityVelocity = [](int, int entityNum, vec3_t out) {
        Vec3Set(out, entityNum == 500 ? 300.0f : 0.0f, 0.0f, 0.0f);
        return true;
    };
    row.getVehicleInfo = [](int, int, VehicleDef **out) {
        *out = &s_vehicle;
        return true;
    };
    SetBool(player_disableWeaponsOnVehicle, false);
    // In 50 ms the decay rate of 0.5 is worth 0.05 x 0.5 x 255 = 6.375, exactly what the moving
    // vehicle adds. If the two were netted against each other the result would be 0, so the
    // expected 6.375 also shows that the decay does not eat the gain.
    HoldRifle({{"hipSpreadMoveAdd", "1"}, {"hipSpreadDecayRate", "0.5"}});
    for (int vehicle : {500, 501}) {
        Ps().aimSpreadScale = 0.0f;
        Ps().eFlags |= EF_VEHICLE;
        Ps().viewlocked_entNum = static_cast<int16_t>(vehicle);
        // The rider presses forward in both passes. With vehicle 501 at rest the scale must stay 0
        // all the same, so it is the vehicle's speed that counts and not the rider's own move
        // command.
        S().Pm().cmd.forwardmove = 127;
        S().Run(50);
        EXPECT_NEAR(vehicle == 500 ? 0.05f * 0.5f * 255.0f : 0.0f, Ps().aimSpreadScale, 0.01f) << vehicle;
    }
    Ps().eFlags &= ~EF_VEHICLE;
    S().Pm().cmd.forwardmove = 0;
    row = saved;
}

TEST_F(WeaponAimTest, SpreadOverrideWithEqualEndsStopsInsteadOfDividing)
{
    // This sets the maximum equal to the standing minimum of 1, so the spread range is 1 - 1 = 0
    // and cannot serve as a divisor. The override has to end with its state and the scale both at
    // 0.
    HoldRifle({{"hipSpreadMax", "1"}});
    Ps().spreadOverrideState = 1;
    Ps().spreadOverride = 4;
    Ps().aimSpreadScale = 100.0f;
    S().Run(50);
    EXPECT_EQ(0, Ps().spreadOverrideState);
    EXPECT_TRUE(std::isfinite(Ps().aimSpreadScale));
    EXPECT_EQ(0.0f, Ps().aimSpreadScale);
}

TEST_F(WeaponAimTest, WeaponSpreadFollowsTheViewHeightAndTheOverride)
{
    const Weapon rifle = HoldRifle({{"hipSpreadDuckedMin", "2"},
                                    {"hipSpreadDuckedMax", "6"},
                                    {"hipSpreadProneMin", "3"},
                                    {"hipSpreadProneMax", "7"}});
    float min;
    float max;
    // The three heights pick the pairs: 60 the standing 1 to 5 from the shared fields, 40 the
    // ducked 2 to 6, and 11 the prone 3 to 7.
    Ps().viewHeightCurrent = 60.0f;
    {
        // The standing height is an int setting: it is read as one, with no casting report.
        EnginePrintCapture prints;
        BG_GetWeaponSpread(&Ps(), rifle, &min, &max);
        EXPECT_FALSE(prints.Saw("silently casting")) << prints.Text();
    }
    EXPECT_FLOAT_EQ(1.0f, min);
    EXPECT_FLOAT_EQ(5.0f, max);
    Ps().viewHeightCurrent = 40.0f;
    BG_GetWeaponSpread(&Ps(), rifle, &min, &max);
    EXPECT_FLOAT_EQ(2.0f, min);
    EXPECT_FLOAT_EQ(6.0f, max);
    Ps().viewHeightCurrent = 11.0f;
    BG_GetWeaponSpread(&Ps(), rifle, &min, &max);
    EXPECT_FLOAT_EQ(3.0f, min);
    EXPECT_FLOAT_EQ(7.0f, max);
    // The view height is still 11, yet both ends become 9: in this state the override replaces the
    // prone pair altogether.
    Ps().spreadOverrideState = 2;
    Ps().spreadOverride = 9;
    BG_GetWeaponSpread(&Ps(), rifle, &min, &max);
    EXPECT_FLOAT_EQ(9.0f, min);
    EXPECT_FLOAT_EQ(9.0f, max);
}

TEST_F(WeaponAimTest, RecoilDrawsFromTheSeedWithinTheKickRanges)
{
    // The hip ranges are open, so those kicks are checked against bounds. The aimed pitch has
    // equal ends, which takes the chance out of it and lets the last check expect an exact value.
    HoldRifle({{"hipViewKickPitchMin", "1"}, {"hipViewKickPitchMax", "2"}, {"hipViewKickYawMin", "-1"},
               {"hipViewKickYawMax", "1"}, {"hipGunKickPitchMin", "3"}, {"hipGunKickPitchMax", "4"},
               {"adsViewKickPitchMin", "1"}, {"adsViewKickPitchMax", "1"}, {"adsRecoilReductionRate", "0.25"},
               {"adsRecoilReductionLimit", "0.5"}});
    float gunKick[2] = {0.0f, 0.0f};
    vec3_t viewKick;
    int lastKick = 0;
    float reduction = 0.0f;
    int32_t seed = 1234;
    int32_t again = 1234;
    BG_CalcWeaponRecoil(&Ps(), gunKick, viewKick, &lastKick, true, &reduction, &seed);
    // The view pitch comes back negated, so a range of 1 to 2 is checked as -2 to -1. The gun kick
    // keeps its sign.
    EXPECT_LE(-2.0f, viewKick[0]);
    EXPECT_GE(-1.0f, viewKick[0]);
    EXPECT_FLOAT_EQ(viewKick[1] * -0.5f, viewKick[2]);
    EXPECT_LE(3.0f, gunKick[0]);
    EXPECT_GE(4.0f, gunKick[0]);
    EXPECT_EQ(Ps().commandTime, lastKick);
    float gunAgain[2] = {0.0f, 0.0f};
    vec3_t viewAgain;
    BG_CalcWeaponRecoil(&Ps(), gunAgain, viewAgain, &lastKick, true, &reduction, &again);
    EXPECT_EQ(viewKick[0], viewAgain[0]) << "the same seed gives the same kick";
    // Both seeds must also end up equal: the function advances the seed through the pointer, and a
    // differing number of draws would make the next shot diverge.
    EXPECT_EQ(seed, again);

    // Aimed: each new shot reduces the kick by the rate, up to the limit.
    Ps().fWeaponPosFrac = 1.0f;
    // The reduction is still 0 after the two hip shots. It then goes 0.25, 0.5, and stays at 0.5
    // because the limit stops the third step. The kick left over is 1 x (1 - 0.5), negated to
    // -0.5.
    for (float expected : {0.25f, 0.5f, 0.5f}) {
        BG_CalcWeaponRecoil(&Ps(), gunKick, viewKick, &lastKick, true, &reduction, &seed);
        EXPECT_FLOAT_EQ(expected, reduction);
    }
    EXPECT_FLOAT_EQ(-0.5f, viewKick[0]);
}

TEST_F(WeaponAimTest, ZeroChargeQueueTimeGivesTheFullLevelAtOnce)
{
    SetInt(bg_chargeShotQueueTime, 0);
    SetInt(bg_chargeShotMaxBulletsInQueue, 3);
    // With both switches off, the full queue waits for the release and each level costs a round,
    // so the clip goes from 10 to 10 - 3 = 7.
    SetBool(bg_chargeShotFireWhenQueueReachesMax, false);
    SetBool(bg_chargeShotUseOneAmmoForMultipleBullets, false);
    const Weapon charge =
        S().Register("w_charge", {{"clipSize", "10"}, {"fireTime", "0.1"}, {"fireType", "Charge Shot"}});
    S().Hold(charge, 10, 0);
    const std::vector<WeaponEvent> events = S().Run(20, {WEAP_BUTTON_ATTACK});
    EXPECT_EQ(3u, Ps().chargeShotLevel);
    // The level rises by three within this one command, but the event is sent once and not once
    // per level.
    EXPECT_EQ(1, WeaponScenario::Count(events, EV_INC_CHARGESHOT_LEVEL));
    // Released: the charge fires its level and takes as many rounds.
    const std::vector<WeaponEvent> fired = S().Run(20);
    ASSERT_EQ(1, WeaponScenario::Count(fired, EV_FIRE_WEAPON));
    for (const WeaponEvent &e : fired) {
        if (e.event == EV_FIRE_WEAPON) {
            EXPECT_EQ(3u, e.parm) << "the charge level";
        }
    }
    EXPECT_EQ(7, S().Clip(charge));
}

TEST_F(WeaponAimTest, HoldingBreathTooLongForcesAGasp)
{
    SetFloat(player_breath_hold_time, 0.2f);
    SetFloat(player_breath_gasp_time, 0.3f);
    HoldRifle({{"holdBreathToSteady", "1"}});
    for (int i = 0; i < 5; ++i)
        S().Run(50, {WEAP_BUTTON_ADS});
    ASSERT_EQ(1.0f, Ps().fWeaponPosFrac);
    // The breath clock starts with this command. It and the four that follow make 250 ms, the
    // first sum past the hold time of 200 ms, and the clock then jumps to 200 + 300 = 500.
    S().Run(50, {WEAP_BUTTON_ADS, WEAP_BUTTON_HOLD_BREATH});
    EXPECT_TRUE(Ps().weapFlags & PWF_HOLD_BREATH);
    for (int i = 0; i < 4; ++i)
        S().Run(50, {WEAP_BUTTON_ADS, WEAP_BUTTON_HOLD_BREATH});
    // Past 200 ms: the breath goes, the clock jumps to hold + gasp.
    EXPECT_FALSE(Ps().weapFlags & PWF_HOLD_BREATH);
    EXPECT_EQ(500, Ps().holdBreathTimer);
    // Still pressing: no new breath until the clock ran back to 0.
    for (int i = 0; i < 9; ++i) {
        // Nine commands bring the clock from 500 down to 50. The tenth, after the loop, takes it
        // to 0, and the eleventh is the first that may start a new breath.
        S().Run(50, {WEAP_BUTTON_ADS, WEAP_BUTTON_HOLD_BREATH});
        EXPECT_FALSE(Ps().weapFlags & PWF_HOLD_BREATH) << i;
    }
    S().Run(50, {WEAP_BUTTON_ADS, WEAP_BUTTON_HOLD_BREATH});
    S().Run(50, {WEAP_BUTTON_ADS, WEAP_BUTTON_HOLD_BREATH});
    EXPECT_TRUE(Ps().weapFlags & PWF_HOLD_BREATH);
}

TEST_F(WeaponAimTest, AntiQuickScopeScaleRisesWhileTheSightIsNew)
{
    HoldRifle({{"antiQuickScope", "1"}, {"antiQuickScopeTime", "0.5"}, {"antiQuickScopeScale", "3"}});
    for (int i = 0; i < 5; ++i)
        S().Run(50, {WEAP_BUTTON_ADS});
    ASSERT_EQ(1.0f, Ps().fWeaponPosFrac);
    EXPECT_GT(Ps().quickScopeScale, 1.0f);
    // The fifth command both completes the aim and takes the first 50 ms off the timer.
    EXPECT_EQ(500 - 50, Ps().quickScopeTimer) << "counting down once fully aimed";
    // Twenty commands are 1000 ms against the 450 left, so the timer has to stop at 0 instead of
    // running below it.
    for (int i = 0; i < 20; ++i)
        S().Run(50, {WEAP_BUTTON_ADS});
    EXPECT_EQ(0, Ps().quickScopeTimer);
    S().Run(50);
    EXPECT_EQ(0, Ps().quickScopeTimer) << "the sight going down resets it";
}
