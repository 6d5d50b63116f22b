// Where the first-person weapon sits: the landing dip, the gun offsets with their field-of-view
// compensation, the gun angles the reticle reads and the sights bookkeeping.
#include <gtest/gtest.h>

#include <cmath>

#include "../cgame_mp/hud_fixture.h"
#include "bgame/bg_weapons.h"
#include "bgame/bg_weapons_def.h"
#include "cgame/cg_main.h"
#include "cgame/cg_view.h"
#include "cgame/cg_view_model.h"
#include "cgame/cg_weapon_switch.h"
#include "cgame/cg_weapons.h"
#include "qcommon/dvar.h"
#include "support/cg_harness.h"
#include "support/cg_snapshot_feed.h"
#include "universal/com_vector.h"

namespace {

using CgViewWeaponTest = HudTest;

// The view looks down +x from the origin with the world's axes.
void LookDownX(CgameGlobals &cg)
{
    // With world axes and a zero origin, a placement's x, y and z read directly as forward, left
    // and up offsets.
    const vec3_t forward = {1.0f, 0.0f, 0.0f};
    const vec3_t left = {0.0f, 1.0f, 0.0f};
    const vec3_t up = {0.0f, 0.0f, 1.0f};
    Vec3Copy(forward, cg.viewWeaponAxis[0]);
    Vec3Copy(left, cg.viewWeaponAxis[1]);
    Vec3Copy(up, cg.viewWeaponAxis[2]);
    Vec3Clear(cg.viewWeaponOrigin);
    Vec3Clear(cg.refdefViewAngles);
}

// The origin goes in as an offset local to the view and comes back as the weapon's place in the
// world. The angles passed are zero, so the view and the offsets decide the result.
cg_weapon_placement_t Place(CgameGlobals &cg, const vec3_t local)
{
    cg_weapon_placement_t placement{};
    Vec3Copy(local, placement.origin);
    vec3_t angles = {};
    CG_CalculateViewWeaponPlacement(&placement, &cg, angles);
    return placement;
}

TEST_F(CgViewWeaponTest, ALandingDipsTheWeaponAndBringsItBack)
{
    LookDownX(Cg());
    Cg().predictedPlayerState.fWeaponPosFrac = 0.0f;
    Cg().landChange = -8.0f;
    Cg().landTime = 10000;
    struct Case {
        int since;
        float z;
    };
    // The dip reaches a quarter of landChange, -8 / 4 = -2, after 150 ms and fades over the next
    // 300. At 100 ms it is -2 * 100 / 150 = -1.333, at 300 ms -2 * (1 - 150 / 300) = -1, and from
    // 450 ms on it is gone.
    const Case cases[] = {{0, 0.0f}, {100, -1.3333334f}, {150, -2.0f}, {300, -1.0f}, {450, 0.0f}, {2000, 0.0f}};
    const vec3_t local = {3.0f, 0.0f, 0.0f};
    for (const Case &c : cases) {
        Cg().time = Cg().landTime + c.since;
        const cg_weapon_placement_t placement = Place(Cg(), local);
        EXPECT_NEAR(c.z, placement.origin[2], 1e-5f) << c.since << " ms after landing";
        EXPECT_FLOAT_EQ(3.0f, placement.origin[0]) << "the local offset runs along the view";
        EXPECT_EQ(1.0f, placement.scale);
    }
}

TEST_F(CgViewWeaponTest, TheFieldOfViewCompensationFadesWhileAiming)
{
    CG_RegisterWeaponDvars();
    // The field of view as the client game registers it, so the test leaves it in its range.
    Dvar_RegisterFloat("cg_fov", 65.0f, 1.0f, 160.0f, 0x80, "");
    LookDownX(Cg());
    // A landing long past, so no dip gets into the z values below.
    Cg().landTime = -100000;
    SetDvar("cg_fov_default_nocomp", "65");
    SetDvar("cg_fov_comp_max", "85");
    SetDvar("cg_gun_fovcomp_x", "4");
    SetDvar("cg_gun_fovcomp_z", "-2");
    SetDvar("cg_gun_x", "1");
    struct Case {
        const char *fov;
        float frac;
        float x;
        float z;
    };
    // The share is (fov - 65) / (85 - 65), held between 0 and 1, times 1 - frac. At 75 from the
    // hip it is 0.5, so x = 1 + 4 * 0.5 = 3 and z = -2 * 0.5 = -1. The 1 from cg_gun_x is not
    // compensation and stays at full aim.
    const Case cases[] = {
        {"65", 0.0f, 1.0f, 0.0f},   // no compensation at the default angle
        {"60", 0.0f, 1.0f, 0.0f},   // nor below it
        {"75", 0.0f, 3.0f, -1.0f},  // half way
        {"85", 0.0f, 5.0f, -2.0f},  // full at the maximum
        {"120", 0.0f, 5.0f, -2.0f}, // and above
        {"85", 0.5f, 3.0f, -1.0f},  // half aimed
        {"120", 1.0f, 1.0f, 0.0f},  // none at full aim whatever the angle
    };
    const vec3_t local = {};
    for (const Case &c : cases) {
        SetDvar("cg_fov", c.fov);
        Cg().predictedPlayerState.fWeaponPosFrac = c.frac;
        const cg_weapon_placement_t placement = Place(Cg(), local);
        EXPECT_FLOAT_EQ(c.x, placement.origin[0]) << c.fov << " at " << c.frac;
        EXPECT_FLOAT_EQ(c.z, placement.origin[2]) << c.fov << " at " << c.frac;
    }
    // Default and maximum are now equal, so the share's divisor is 65 - 65 = 0 while the view at
    // 70 lies above both.
    SetDvar("cg_fov_comp_max", "65");
    SetDvar("cg_fov", "70");
    Cg().predictedPlayerState.fWeaponPosFrac = 0.0f;
    const cg_weapon_placement_t placement = Place(Cg(), local);
    EXPECT_TRUE(std::isfinite(placement.origin[0])) << "an empty compensation range divides by nothing";
}

TEST_F(CgViewWeaponTest, WithoutSightsTheGunAnglesAreTheViewsUnnormalised)
{
    LookDownX(Cg());
    Cg().refdefViewAngles[0] = -10.0f;
    // 370 must come out as 370 and not as 10; code that compares the gun's yaw with the view's
    // would otherwise see a full turn between them.
    Cg().refdefViewAngles[1] = 370.0f;
    Cg().predictedPlayerState.fWeaponPosFrac = 0.7f;
    const vec3_t local = {};
    Place(Cg(), local);
    EXPECT_EQ(-10.0f, Cg().gunPitch);
    EXPECT_EQ(370.0f, Cg().gunYaw);

    // The same angles must also come through the path that returns early because there is no
    // weapon to place.
    Cg().predictedPlayerState.weapon = Weapon{0};
    CG_AddViewWeapon(0);
    EXPECT_EQ(-10.0f, Cg().gunPitch) << "no view-model weapon: the view's angles";
    EXPECT_EQ(370.0f, Cg().gunYaw);
}

TEST_F(CgViewWeaponTest, TheViewModelDepthOfFieldReachesTheRefdefEachFrame)
{
    player_state_t &ps = Cg().predictedPlayerState;
    ps.weapon = Weapon{0};
    ps.dofViewmodelStart = 3.0f;
    ps.dofViewmodelEnd = 9.0f;
    CG_AddViewWeapon(0);
    EXPECT_EQ(3.0f, Cg().refdef.dof.viewModelStart) << "no view weapon: the script's range";
    EXPECT_EQ(9.0f, Cg().refdef.dof.viewModelEnd);

    // A dead or spectating view draws no view weapon, and last frame's range does not linger.
    ps.pm_type = 5;
    // The player state still holds 3 and 9, so the zeros show that the range is cleared and not
    // copied for this view.
    CG_AddViewWeapon(0);
    EXPECT_EQ(0.0f, Cg().refdef.dof.viewModelStart);
    EXPECT_EQ(0.0f, Cg().refdef.dof.viewModelEnd);
}

TEST_F(CgViewWeaponTest, ADeadPlayerForgetsThePrimaryToGoBackTo)
{
    cg_weapon_switch_t *state = CG_GetWeaponSwitchState(0);
    ASSERT_NE(nullptr, state);
    state->lastPrimaryWeapon = BG_MakeWeapon(1);
    // 9 and 10 are the two sides of the limit: the remembered weapon is dropped from 10 on.
    Cg().predictedPlayerState.pm_type = 9;
    CG_UpdateViewModel(0, false);
    EXPECT_EQ(1u, BG_GetWeaponIndex(state->lastPrimaryWeapon)) << "alive: kept";
    Cg().predictedPlayerState.pm_type = 10;
    CG_UpdateViewModel(0, false);
    EXPECT_EQ(0u, BG_GetWeaponIndex(state->lastPrimaryWeapon));
}

TEST_F(CgViewWeaponTest, TheAimingInFlagHoldsThroughATransition)
{
    static WeaponDef def{};
    static WeaponVariantDef variant{};
    def.aimDownSight = 1;
    variant.szInternalName = "cgw_sights_mp";
    variant.weapDef = &def;
    // Read before registering, so it is the index the test weapon gets and the one to clear at the
    // end.
    const int first = BG_GetNumWeapons();
    Cg().predictedPlayerState.weapon = BG_MakeWeapon(BG_RegisterWeaponVariantDef(&variant));
    Cg().aimingIn = 0;
    struct Step {
        float frac;
        int aimingIn;
    };
    // The flag changes just at the ends: 0 sets it and 1 clears it. In between it keeps its value,
    // so 0.3 on the way in reads 1 while 0.6 on the way out reads 0.
    const Step steps[] = {{0.0f, 1}, {0.3f, 1}, {0.99f, 1}, {1.0f, 0}, {0.6f, 0}, {0.0f, 1}};
    for (const Step &step : steps) {
        Cg().predictedPlayerState.fWeaponPosFrac = step.frac;
        CG_TrackAdsTransition(&Cg().predictedPlayerState, &Cg());
        EXPECT_EQ(step.aimingIn, Cg().aimingIn) << step.frac;
        EXPECT_EQ(step.frac, Cg().adsFracCopy);
    }
    def.aimDownSight = 0;
    // With sights a fraction of 1 would clear the flag, which the last step left at 1, so a value
    // still at 1 shows that the weapon was skipped.
    Cg().predictedPlayerState.fWeaponPosFrac = 1.0f;
    CG_TrackAdsTransition(&Cg().predictedPlayerState, &Cg());
    EXPECT_EQ(1, Cg().aimingIn) << "a weapon without sights changes nothing";
    bg_weaponVariantDefs[first] = nullptr;
    bg_lastParsedWeaponIndex = first - 1;
}

// The idle sway clock runs only at the hip, at the weapon's idle speed and the breath scale.
TEST_F(CgViewWeaponTest, TheIdleClockRunsAtTheWeaponsIdleSpeed)
{
    static WeaponDef def{};
    static WeaponVariantDef variant{};
    def.hipIdleSpeed = 3.0f;
    def.adsIdleSpeed = 0.5f;
    variant.szInternalName = "cgw_idle_mp";
    variant.weapDef = &def;
    const int first = BG_GetNumWeapons();
    player_state_t &ps = Cg().predictedPlayerState;
    ps.weapon = BG_MakeWeapon(BG_RegisterWeaponVariantDef(&variant));
    ps.holdBreathScale = 0.5f;
    ps.fWeaponPosFrac = 0.0f;
    Cg().weaponIdleClock = 100.0f;
    Cg().frametime = 50;
    weaponViewState_t ws;
    CG_FillWeaponViewState(&ws, &Cg());
    // 100 + 50 * 3 * 0.5 = 175. The sights' speed of 0.5 would have given 112.5.
    EXPECT_FLOAT_EQ(175.0f, Cg().weaponIdleClock) << "50 ms at speed 3 and breath scale 0.5";
    // The player state carries the clock as whole milliseconds for the sway code.
    EXPECT_EQ(175, ps.weaponIdleTime);
    // Any aim at all stops the hip clock; it doesn't take a full one.
    ps.fWeaponPosFrac = 0.3f;
    CG_FillWeaponViewState(&ws, &Cg());
    EXPECT_FLOAT_EQ(175.0f, Cg().weaponIdleClock) << "the sights keep their own clock";
    bg_weaponVariantDefs[first] = nullptr;
    bg_lastParsedWeaponIndex = first - 1;
}

} // namespace

namespace {

// The frame's road: with a weapon in hand the view weapon is placed after the camera each frame;
// without one the gun angles are the view's.
TEST(CgViewWeaponFrame, TheFramePlacesTheWeaponAfterTheCamera)
{
    CgHarness harness;
    static WeaponDef def{};
    static WeaponVariantDef variant{};
    variant.szInternalName = "cgw_frame_mp";
    variant.weapDef = &def;
    const int first = BG_GetNumWeapons();
    const int index = BG_RegisterWeaponVariantDef(&variant);
    harness.Init(0);
    CgSnapshotFeed feed;
    // The weapon is in hand up to 300 and gone from 400 on. The feed runs to 700 so that the last
    // frame drawn has its snapshot too.
    for (int t = 100; t <= 700; t += 100) {
        CgFedSnapshot &snap = feed.Add(t);
        snap.ps.weapon = BG_MakeWeapon(t <= 300 ? index : 0);
        snap.ps.viewangles[1] = 30.0f;
    }
    CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(0);
    for (int t = 100; t <= 300; t += 100) {
        ASSERT_EQ(CG_DrawActiveFrame(0, t, 0, 0, 0, 1), 1) << t;
        const cg_weapon_placement_t *placement = CG_GetViewWeaponPlacement(0);
        EXPECT_EQ(1.0f, placement->scale) << t;
        vec3_t delta;
        Vec3Sub(placement->origin, cgameGlob->refdef.vieworg, delta);
        // A loose bound: it allows for gun offsets and bob, but catches a weapon left at the world
        // origin or at a stale camera.
        EXPECT_LT(Vec3Length(delta), 64.0f) << "the weapon sits at the eye";
        EXPECT_EQ(cgameGlob->refdefViewAngles[1], cgameGlob->gunYaw) << "no sights: the view's yaw";
        EXPECT_TRUE(std::isfinite(placement->quat[0]) && std::isfinite(placement->quat[3]));
    }
    // These frames let the change to no weapon reach the predicted state, which the next check
    // confirms before the angles are tested.
    for (int t = 400; t <= 600; t += 100)
        ASSERT_EQ(CG_DrawActiveFrame(0, t, 0, 0, 0, 1), 1) << t;
    ASSERT_EQ(0, BG_GetWeaponIndex(cgameGlob->predictedPlayerState.weapon));
    // A value the view doesn't have, so the check passes only if the next frame writes the pitch
    // anew.
    cgameGlob->gunPitch = 99.0f;
    ASSERT_EQ(CG_DrawActiveFrame(0, 700, 0, 0, 0, 1), 1);
    EXPECT_EQ(cgameGlob->refdefViewAngles[0], cgameGlob->gunPitch) << "no weapon: the view's pitch";
    harness.Shutdown();
    // The def is static and outlives the test, but its table entry must not be left for later
    // tests to find.
    bg_weaponVariantDefs[index] = nullptr;
    bg_lastParsedWeaponIndex = first - 1;
}

} // namespace
