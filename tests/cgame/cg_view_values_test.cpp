// The view of a frame on the local-client harness: weapon kick, landing dip, cube-map views, the
// camera type and its blends, the field of view and camera shakes.
#include <gtest/gtest.h>

#include "bgame/bg_weapons.h"

#include <cmath>
#include <limits>
#include <string>

#include "bgame/bg_pmove.h"
#include "cgame/cg_camera.h"
#include "cgame/cg_camera_shake.h"
#include "cgame/cg_dvars.h"
#include "cgame/cg_fov.h"
#include "cgame/cg_main.h"
#include "cgame/cg_view_values.h"
#include "client/cl_cgame.h"
#include "client/client.h"
#include "qcommon/dvar.h"
#include "support/cg_harness.h"
#include "support/engine_env.h"
#include "qcommon/com_sessionmode.h"
#include "demo/demo.h"
#include "universal/com_vector.h"
#include "support/print_mark.h"
#include "bgame/bg_movers.h"
#include "cgame/cg_visionsets.h"
#include "cgame_mp/cg_screen_effects_mp.h"
#include "gfx_d3d/r_dvars.h"
#include "gfx_d3d/r_init.h"
#include "ui/ui_menus.h"

namespace {

// Gives each test a started local client 0 at time 10000 with two snapshots and a player who rides
// and is locked to nothing. The tests set fields by hand and call one step of the view code.
class CgViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The client registers the client game's dvars at process start-up.
        if (!Dvar_FindByName("cg_fovScale"))
            CG_RegisterDvars();
        // Has to run before the two pointers below are fetched, since they refer to the records it
        // sets up.
        harness.Init(0);
        cgameGlob = CG_GetLocalClientGlobals(0);
        cgs = CG_GetLocalClientStatics(0);
        ASSERT_TRUE(cgameGlob && cgs);
        // The view code reads the current and the next snapshot through these pointers, so they
        // are aimed at the client's own storage.
        cgameGlob->snap = &cgameGlob->activeSnapshots[0];
        cgameGlob->nextSnap = &cgameGlob->activeSnapshots[1];
        // Far enough from zero that a test can place an event some hundred milliseconds in the
        // past and still have a positive time; a damage time of 0 means no kick.
        cgameGlob->time = 10000;
        // 1023 means no entity. Left at zero, both fields would name entity 0 and the player would
        // count as attached to it.
        ps().vehicleState.entity = 1023;
        ps().viewlocked_entNum = 1023;
    }
    void TearDown() override
    {
        // Dvars outlive the harness, so the ones the tests change go back to their defaults here.
        // The lookup guards against a SetUp that stopped early.
        for (const char *name : {"cg_fovScale", "cg_adsZoomToggleStyle", "cg_useWeaponBasedVariableZoom"})
            if (const dvar_t *dvar = Dvar_FindByName(name))
                Dvar_Reset(dvar, DVAR_SOURCE_INTERNAL);
        // The snapshots belong to the client's records, so the pointers are dropped before the
        // harness shuts down.
        if (cgameGlob)
            cgameGlob->snap = cgameGlob->nextSnap = nullptr;
        harness.Shutdown();
    }
    // The predicted state is the one the view is built from, so tests change it and not the
    // snapshot's.
    player_state_t &ps() { return cgameGlob->predictedPlayerState; }
    static void SetDvar(const char *name, const char *value)
    {
        Dvar_SetFromStringByNameFromSource(name, value, DVAR_SOURCE_INTERNAL, 0);
    }

    CgHarness harness;
    CgameGlobals *cgameGlob = nullptr;
    CgameStatic *cgs = nullptr;
};

TEST_F(CgViewTest, KickBeyondTenDegreesIsHeldThereAndStopped)
{
    // Five milliseconds is a single step of the kick, so each value below is the result of one
    // clamp.
    cgameGlob->frametime = 5;
    cgameGlob->kickAngles[0] = 12.0f;
    cgameGlob->kickAVel[0] = 5.0f;
    // A kick that would cross zero in this step stops at zero.
    cgameGlob->kickAngles[1] = -0.001f;
    cgameGlob->kickAVel[1] = 100.0f;
    CG_UpdateKickAngles(cgameGlob);
    EXPECT_EQ(cgameGlob->kickAngles[0], 10.0f);
    EXPECT_EQ(cgameGlob->kickAVel[0], 0.0f);
    EXPECT_EQ(cgameGlob->kickAngles[1], 0.0f);
    EXPECT_EQ(cgameGlob->kickAVel[1], 0.0f);
}

// The kick is worked out in steps of at most 5 ms, so that its course depends less on the frame
// rate.
TEST_F(CgViewTest, AFrameOfTwelveMillisecondsKicksInStepsOfFiveFiveAndTwo)
{
    // Starts from the same kick each time and returns the final angle and velocity, so two ways of
    // cutting up the same time can be compared.
    auto run = [&](std::initializer_list<int> frames) {
        cgameGlob->kickAngles[0] = 4.0f;
        cgameGlob->kickAVel[0] = 300.0f;
        for (int frame : frames) {
            cgameGlob->frametime = frame;
            CG_UpdateKickAngles(cgameGlob);
        }
        return std::make_pair(cgameGlob->kickAngles[0], cgameGlob->kickAVel[0]);
    };
    const auto whole = run({12});
    // Exact equality is right here, because both runs perform the same sequence of steps.
    EXPECT_EQ(whole, run({5, 5, 2}));
    // Two frames of 6 ms also add up to 12, but they are cut into 5, 1, 5 and 1, which ends in a
    // slightly different place.
    EXPECT_NE(whole, run({6, 6}));
}

// The dip deepens over 150 ms and then fades over 300. At 75 ms half of the 10 units is gone from
// the eye height, giving 55, and at 300 ms the dip is half way back and gives 55 again.
TEST_F(CgViewTest, TheLandingDipFallsBackOverThreeHundredMilliseconds)
{
    struct Case {
        int sinceLanding;
        float z;
    };
    // Eye height 60, a dip of -10: full at 150 ms, half at 300, gone at 450.
    const Case cases[] = {{75, 55.0f}, {150, 50.0f}, {300, 55.0f}, {450, 60.0f}};
    ps().viewHeightCurrent = 60.0f;
    cgameGlob->landChange = -10.0f;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.sinceLanding);
        cgameGlob->landTime = cgameGlob->time - c.sinceLanding;
        // The function adds to the view origin, so without this the cases would pile up. From
        // zero, the result is the eye height plus the dip.
        cgameGlob->refdef.vieworg[0] = cgameGlob->refdef.vieworg[1] = cgameGlob->refdef.vieworg[2] = 0.0f;
        CG_OffsetFirstPersonView(cgameGlob);
        EXPECT_FLOAT_EQ(cgameGlob->refdef.vieworg[2], c.z);
    }
}

// The shared game's aim offset of the damage kick tilts the first-person view: eased in over
// 100 ms, out over the next 400.
TEST_F(CgViewTest, TheDamageKickTiltsTheFirstPersonView)
{
    struct Case {
        int sinceKick; // -1: no kick
        float fraction; // of the full kick
    };
    // The easing is not linear. Half way in, at 50 ms, the kick already has 1 - 0.5 * 0.5 = 0.75
    // of its strength, and half way out, at 300 ms, only 0.5 * 0.5 = 0.25 is left.
    const Case cases[] = {{50, 0.75f}, {100, 1.0f}, {300, 0.25f}, {500, 0.0f}, {-1, 0.0f}};
    cgameGlob->v_dmg_pitch = -8.0f;
    cgameGlob->v_dmg_roll = 4.0f;
    cgameGlob->frametime = 16;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.sinceKick);
        cgameGlob->damageTime = c.sinceKick < 0 ? 0 : cgameGlob->time - c.sinceKick;
        // Reset for every case, as the kick is added to the angles. At 50 ms the pitch is 10 - 8 *
        // 0.75 = 4 and the roll 4 * 0.75 = 3, while the yaw does not move.
        Vec3Set(cgameGlob->refdefViewAngles, 10.0f, 20.0f, 0.0f);
        CG_OffsetFirstPersonView(cgameGlob);
        EXPECT_FLOAT_EQ(cgameGlob->refdefViewAngles[0], 10.0f - 8.0f * c.fraction);
        EXPECT_FLOAT_EQ(cgameGlob->refdefViewAngles[1], 20.0f);
        EXPECT_FLOAT_EQ(cgameGlob->refdefViewAngles[2], 4.0f * c.fraction);
    }
    cgameGlob->damageTime = 0;
}

// The image gets one extra pixel on each side, 258 for a size of 256. The half-angle tangent grows
// by the same 258 / 256, so the inner 256 pixels still cover exactly 90 degrees.
TEST_F(CgViewTest, ACubeMapShotLooksAlongItsFaceWithABorder)
{
    cgameGlob->cubemapShot = 3;
    cgameGlob->cubemapSize = 256;
    ps().origin[2] = 5.0f;
    ps().viewHeightCurrent = 60.0f;
    CG_CalcViewValues(0);
    const cg_refdef_t &refdef = cgameGlob->refdef;
    EXPECT_EQ(refdef.width, 258);
    EXPECT_EQ(refdef.height, 258);
    EXPECT_FLOAT_EQ(refdef.tanHalfFovX, 258.0f / 256.0f);
    EXPECT_FLOAT_EQ(refdef.tanHalfFovY, 258.0f / 256.0f);
    // Shot 3 looks along positive y, whatever the player's own view angles are.
    EXPECT_EQ(refdef.viewaxis[0][0], 0.0f);
    EXPECT_EQ(refdef.viewaxis[0][1], 1.0f);
    EXPECT_EQ(refdef.viewaxis[0][2], 0.0f);
    // The origin's height of 5 plus the eye height of 60.
    EXPECT_EQ(refdef.vieworg[2], 65.0f);
}

TEST_F(CgViewTest, TheViewportIsTheWholeScreenWithItsAspect)
{
    cls.vidConfig = {1920, 1080, 16.0f / 9.0f, 1.0f};
    CG_CalcViewportForAllClients();
    // Changed after the viewport was worked out. The expectations below still see 1920 by 1080, so
    // the size is taken at that call and not read again by the frame.
    cls.vidConfig = {640, 480, 4.0f / 3.0f, 1.0f};
    EXPECT_TRUE(CG_ViewportsSet());
    EXPECT_EQ(cgs->viewX, 0);
    EXPECT_EQ(cgs->viewY, 0);
    EXPECT_EQ(cgs->viewWidth, 1920);
    EXPECT_EQ(cgs->viewHeight, 1080);
    EXPECT_FLOAT_EQ(cgs->viewAspect, 16.0f / 9.0f);
    EXPECT_EQ(cgs->viewRect[2], 1.0f);
    EXPECT_TRUE(CG_IsViewportLarge(0));
    // The frame copies it into the refdef.
    CG_CalcViewValues(0);
    EXPECT_EQ(cgameGlob->refdef.width, 1920);
    EXPECT_EQ(cgameGlob->refdef.height, 1080);
}

// The camera type is compared with the one from the previous update, so every change needs two
// calls: one to enter the turret and one to leave it.
TEST_F(CgViewTest, LeavingATurretBlendsUnlessItWasEnteredWithoutOne)
{
    for (const bool noTween : {false, true}) {
        SCOPED_TRACE(noTween);
        // Clears the remembered camera type and any running blend, so both rounds start alike.
        cgameGlob->cameraData = cg_camera_data_t{};
        ps().eFlags = EF_TURRET_DUCK;
        // This flag marks the turret as entered without a blend; leaving it must then be without
        // one too, so the duration stays 0 instead of 0.4 seconds.
        ps().eFlags2 = noTween ? 0x10000000 : 0;
        ps().viewlocked_entNum = 30;
        EXPECT_EQ(CG_UpdateCameraType(0), CG_CAMERA_TURRET);
        ps().eFlags = 0;
        ps().viewlocked_entNum = 1023;
        EXPECT_EQ(CG_UpdateCameraType(0), CG_CAMERA_NORMAL);
        EXPECT_FLOAT_EQ(cgameGlob->cameraData.tweenDuration, noTween ? 0.0f : 0.4f);
    }
}

TEST_F(CgViewTest, ABlendThatStartsOnTheRiddenVehicleMovesWithIt)
{
    // The vehicle the view is locked to moved 5 units along x since the last view.
    centity_t *vehicle = CG_GetEntity(0, 50);
    // The entity counts as present only with this flag; without it the vehicle's movement would
    // not be looked up.
    vehicle->flags |= CENT_FLAG_NEXT_VALID;
    PosHistory *history = BG_CreateClientPositionHistory(0, vehicle);
    ASSERT_NE(history, nullptr);
    const vec3_t at150 = {0.0f, 0.0f, 0.0f}, at200 = {5.0f, 0.0f, 0.0f}, level = {0.0f, 0.0f, 0.0f};
    // Two entries, at 150 and 200 ms, bracket the time since the last view, and the difference
    // between them is the 5 units the blend's start has to move.
    PosHistory_Init(history, at150, level, 150);
    PosHistory_Add(history, at200, level, 200);
    cg_camera_data_t &camera = cgameGlob->cameraData;
    camera = cg_camera_data_t{};
    // The blend began at 150 and lasts a second, so at time 200 it is still running.
    camera.tweenStartTime = 150;
    camera.tweenDuration = 1.0f;
    camera.lastViewTime = 150;
    Vec3Set(camera.tweenStartPos, 100.0f, 0.0f, 0.0f);
    cgameGlob->time = 200;
    Vec3Set(cgameGlob->refdef.vieworg, 100.0f, 0.0f, 0.0f);
    Vec3Clear(cgameGlob->refdefViewAngles);
    for (const int locked : {int(ENTITYNUM_NONE), 50}) {
        SCOPED_TRACE(locked);
        ps().viewlocked_entNum = locked;
        // The call changes both the start position and the time of the last view, so each round
        // sets them again. Locked to entity 50 the start moves from 100 to 105; locked to nothing
        // it stays.
        Vec3Set(camera.tweenStartPos, 100.0f, 0.0f, 0.0f);
        camera.lastViewTime = 150;
        CG_ApplyCameraTween(0);
        EXPECT_FLOAT_EQ(camera.tweenStartPos[0], locked == 50 ? 105.0f : 100.0f);
    }
    vehicle->flags &= ~CENT_FLAG_NEXT_VALID;
    BG_ClearClientPositionHistories(0);
}

TEST_F(CgViewTest, TheAdsDepthScaleStaysOneUntilHalfWayAndIsAQuarterFullyAimed)
{
    struct Case {
        float frac;
        float scale;
    };
    // The scale does not follow the aim from the start: at half way it is still 1, and it reaches
    // a quarter when the weapon is fully up.
    const Case cases[] = {{0.0f, 1.0f}, {0.5f, 1.0f}, {1.0f, 0.25f}};
    for (const Case &c : cases) {
        ps().fWeaponPosFrac = c.frac;
        CG_CalcViewValues(0);
        EXPECT_FLOAT_EQ(cgameGlob->refdef.adsDepthScale, c.scale) << c.frac;
    }
}

TEST_F(CgViewTest, TheBlurRadiusJoinsTheMenusAndTheHudBlurs)
{
    UiContext *dc = UI_GetContext(0);
    const float savedMenuBlur = dc->blurRadiusOut;
    dc->blurRadiusOut = -3.0f;
    CG_SetScreenBlur(0, 0, 4.0f, 0, 1);
    // Brings the HUD's blur up to date first, since the view only reads its current value.
    CG_UpdateScreenBlur(0);
    CG_CalcViewValues(0);
    // The two radii join as the root of their squares: 9 + 16 = 25 gives 5. The negative sign of
    // the menu's blur therefore plays no part.
    EXPECT_FLOAT_EQ(cgameGlob->refdef.blurRadius, 5.0f);
    CG_ClearScreenBlur(0);
    dc->blurRadiusOut = savedMenuBlur;
}

TEST_F(CgViewTest, SkinnedModelsLoseDetailWhileTheSkinnedCacheRunsFull)
{
    // The renderer's dvar; the client game only reads it.
    if (!Dvar_FindByName("r_skinnedCacheOverflowLodMaxScale"))
        R_RegisterDvars();
    // The renderer's fill level is global, so it is saved here and put back at the end.
    const float savedUsed = rg.skinnedVertexCacheUsed[0];
    struct Case {
        float used;
        bool adaptive;
        float scale;
    };
    // Between a tenth and nine tenths full the last scale stays.
    const Case cases[] = {{0.95f, true, 4.0f}, {0.5f, true, 4.0f}, {0.05f, true, 1.0f}, {0.95f, false, 1.0f}};
    for (const Case &c : cases) {
        rg.skinnedVertexCacheUsed[0] = c.used;
        SetDvar("cg_EnableAdaptiveSkinLodScale", c.adaptive ? "1" : "0");
        CG_CalcViewValues(0);
        EXPECT_FLOAT_EQ(cgameGlob->refdef.skinnedLodScale, c.scale) << c.used << " " << c.adaptive;
    }
    SetDvar("cg_EnableAdaptiveSkinLodScale", "1");
    rg.skinnedVertexCacheUsed[0] = savedUsed;
}

// Both calls write the same field, so the main view's mode has to be checked before the extra
// camera replaces it.
TEST_F(CgViewTest, TheMainViewAndTheExtraCameraEachTakeTheirOwnVisionSet)
{
    CG_CalcViewValues(0);
    EXPECT_EQ(cgameGlob->visionSets.scene.mode, VISIONSETMODE_NAKED);
    CG_CalcExtraCamViewValues(0);
    EXPECT_EQ(cgameGlob->visionSets.scene.mode, VISIONSETMODE_EXTRACAM);
}

TEST_F(CgViewTest, ALinkedPlayerLooksRelativeToWhatHeRides)
{
    ps().pm_type = PM_NORMAL_LINKED;
    ps().viewangles[1] = 10.0f;
    // The player's own yaw of 10 is added to the link's 90, giving 100. The link angles stay set
    // for the second half, where only the movement type stops them from counting.
    ps().linkAngles[1] = 90.0f;
    CG_CalcViewValues(0);
    // Normalized first, since the same direction may come out as a value 360 degrees apart.
    EXPECT_NEAR(AngleNormalize360(cgameGlob->refdefViewAngles[1]), 100.0f, 1e-3f);
    // Without the link the angles are the player's own.
    ps().pm_type = PM_NORMAL;
    CG_CalcViewValues(0);
    EXPECT_NEAR(AngleNormalize360(cgameGlob->refdefViewAngles[1]), 10.0f, 1e-3f);
}

TEST_F(CgViewTest, VehicleCamerasStartNoBlendButAGunnerSeatChangeBlendsForHalfASecond)
{
    // Settles the camera as normal first, so that entering the vehicle is seen as a change.
    EXPECT_EQ(CG_UpdateCameraType(0), CG_CAMERA_NORMAL);
    ps().eFlags |= EF_VEHICLE;
    ps().viewlocked_entNum = 40;
    ps().vehiclePos = 0;
    EXPECT_EQ(CG_UpdateCameraType(0), CG_CAMERA_VEHICLE_DRIVER);
    EXPECT_EQ(cgameGlob->cameraData.tweenDuration, 0.0f);
    EXPECT_EQ(cgameGlob->cameraData.vehicleCameraReset, 1);

    // From the driver's seat to a gunner's the type changes, yet no blend starts. Only a move
    // between two gunner seats does that.
    ps().vehiclePos = 1;
    EXPECT_EQ(CG_UpdateCameraType(0), CG_CAMERA_VEHICLE_GUNNER);
    EXPECT_EQ(cgameGlob->cameraData.tweenDuration, 0.0f);
    // The type is the gunner's before and after, so the change can only be noticed by the seat
    // number.
    ps().vehiclePos = 2;
    EXPECT_EQ(CG_UpdateCameraType(0), CG_CAMERA_VEHICLE_GUNNER);
    EXPECT_FLOAT_EQ(cgameGlob->cameraData.tweenDuration, 0.5f);
    EXPECT_EQ(cgameGlob->cameraData.tweenStartTime, cgameGlob->time);
}

// A gunner changing seats leaves the seat's camera: the roll goes and the client takes the view
// angles less the delta angles; a spectator following him leaves them alone.
TEST_F(CgViewTest, AGunnerChangingSeatsLevelsTheRollAndHandsTheAnglesToTheClient)
{
    ClientActive *cl = CL_GetLocalClientGlobals(0);
    ASSERT_TRUE(cl);
    for (const bool following : {false, true}) {
        // This bit marks the player as one being followed by a spectator, whose own client angles
        // must not be overwritten.
        ps().otherFlags = following ? 2 : 0;
        ps().eFlags |= EF_VEHICLE;
        ps().viewlocked_entNum = 40;
        ps().vehiclePos = 1;
        // The first update records seat 1; without it the later move to seat 2 would not count as
        // a change of seats.
        EXPECT_EQ(CG_UpdateCameraType(0), CG_CAMERA_VEHICLE_GUNNER);
        Vec3Set(ps().viewangles, 10.0f, 30.0f, 15.0f);
        Vec3Set(ps().delta_angles, 0.0f, 5.0f, 0.0f);
        Vec3Set(cl->viewangles, 0.0f, 0.0f, 0.0f);
        ps().vehiclePos = 2;
        EXPECT_EQ(CG_UpdateCameraType(0), CG_CAMERA_VEHICLE_GUNNER);
        EXPECT_EQ(ps().viewangles[2], following ? 15.0f : 0.0f) << following;
        // The yaw of 30 less the delta of 5 gives 25, so that adding the delta again later leads
        // back to the same view.
        EXPECT_EQ(cl->viewangles[1], following ? 0.0f : 25.0f) << following;
        // Leaves the vehicle, so the second round enters the gunner's seat afresh instead of
        // starting from seat 2.
        ps().vehiclePos = 0;
        ps().eFlags &= ~EF_VEHICLE;
        CG_UpdateCameraType(0);
    }
    ps().otherFlags = 0;
}

// The vehicle camera starts again for another kind of vehicle, not for another vehicle of the
// same kind.
TEST_F(CgViewTest, TheVehicleCameraStartsAgainForAnotherVehicleDefinition)
{
    // Two vehicles of one definition, so that a change of entity can be told from a change of
    // definition.
    for (int entnum : {40, 41}) {
        centity_t *vehicle = CG_GetEntity(0, entnum);
        vehicle->flags |= CENT_FLAG_NEXT_VALID;
        vehicle->nextState.un2.vehicleState.vehicleDefIndex = 3;
    }
    ps().eFlags |= EF_VEHICLE;
    ps().vehiclePos = 1;
    ps().viewlocked_entNum = 40;
    EXPECT_EQ(CG_UpdateCameraType(0), CG_CAMERA_VEHICLE_GUNNER);
    EXPECT_EQ(cgameGlob->cameraData.cameraVehicleDefIndex, 3);
    // Lowered by hand, so the next update shows whether it raises the reset again.
    cgameGlob->cameraData.vehicleCameraReset = 0;
    ps().viewlocked_entNum = 41;
    CG_UpdateCameraType(0);
    EXPECT_EQ(cgameGlob->cameraData.vehicleCameraReset, 0) << "the same definition";
    // Now the entity stays the same and only its definition changes, which proves that the
    // definition index is what is compared.
    CG_GetEntity(0, 41)->nextState.un2.vehicleState.vehicleDefIndex = 4;
    CG_UpdateCameraType(0);
    EXPECT_EQ(cgameGlob->cameraData.vehicleCameraReset, 1) << "another definition on the same entity";
    EXPECT_EQ(cgameGlob->cameraData.cameraVehicleDefIndex, 4);
}

TEST_F(CgViewTest, AShorterBlendThanWhatIsLeftIsIgnored)
{
    cg_camera_data_t &camera = cgameGlob->cameraData;
    camera.tweenDuration = 0.5f;
    // 150 ms of a 500 ms blend are over, so 0.35 seconds are left. A request for 0.3 is shorter
    // and changes nothing, while one for 0.5 starts over from the last view.
    camera.tweenStartTime = cgameGlob->time - 150;
    // Below the lower limit, so the new blend's starting value must be raised to 4.
    camera.lastFov = 2.0f;
    camera.lastViewOrg[0] = 7.0f;
    CG_StartCameraTween(0, 0.3f);
    EXPECT_EQ(camera.tweenDuration, 0.5f);
    EXPECT_EQ(camera.tweenStartTime, cgameGlob->time - 150);
    CG_StartCameraTween(0, 0.5f);
    EXPECT_EQ(camera.tweenStartTime, cgameGlob->time);
    EXPECT_EQ(camera.tweenStartPos[0], 7.0f);
    // The fov blend starts from at least 4 degrees.
    EXPECT_EQ(camera.tweenStartFov, 4.0f);
}

// In last stand the view drifts each frame; a paused client drops the drift. The pause is a
// number, and reading it must not trip the dvar system's type check.
TEST_F(CgViewTest, TheLastStandSwayStopsWhileTheClientIsPaused)
{
    if (!Dvar_FindByName("cl_paused"))
        Dvar_RegisterInt("cl_paused", 0, 0, 2, DVAR_NOFLAG, "Pause the client");
    // Collects engine asserts for the length of the test, so reading the pause dvar as the wrong
    // type would show up in the count.
    const EngineAssertCapture asserts;
    ps().pm_type = PM_LASTSTAND;
    cgameGlob->frametime = 16;
    for (const int paused : {1, 0}) {
        SCOPED_TRACE(paused);
        SetDvar("cl_paused", paused ? "1" : "0");
        // Set again in each round, since the paused one wipes the sway. In the running round the
        // values become 1 + 0.5 = 1.5 and 2 - 0.25 = 1.75.
        Vec3Set(cgameGlob->swayAngles, 1.0f, 2.0f, 0.0f);
        Vec3Set(cgameGlob->swayVelocity, 0.5f, -0.25f, 0.0f);
        Vec3Clear(ps().viewangles);
        CG_UpdateLastStandSway(cgameGlob);
        // Running, the sway moves on by its velocity and turns the view; paused, it is gone.
        EXPECT_FLOAT_EQ(cgameGlob->swayAngles[0], paused ? 0.0f : 1.5f);
        EXPECT_FLOAT_EQ(ps().viewangles[1], paused ? 0.0f : 1.75f);
    }
    EXPECT_EQ(asserts.Count(), 0) << asserts.Text();
    SetDvar("cl_paused", "0");
    ps().pm_type = PM_NORMAL;
    Vec3Clear(cgameGlob->swayAngles);
    Vec3Clear(cgameGlob->swayVelocity);
}

TEST_F(CgViewTest, TheFovIsScaledThenFloored)
{
    SetDvar("cg_fovScale", "0.2");
    EXPECT_FLOAT_EQ(CG_CalcFov(0, false), 13.0f);
}

TEST_F(CgViewTest, AWideViewKeepsTheVerticalAngleOfAFourByThreeView)
{
    // The 65 degrees apply to a four-by-three view, whose vertical tangent is three quarters of
    // the horizontal one: 0.75 * 0.637 = 0.478. The wider screen keeps that and widens the
    // horizontal tangent to 0.478 * 16 / 9 = 0.849.
    cgs->viewAspect = 16.0f / 9.0f;
    float fov = 65.0f, tanHalf, tanHalfX, tanHalfY;
    CG_CalcFovTangents(0, false, &fov, &tanHalf, &tanHalfX, &tanHalfY);
    const float expectedY = 0.75f * std::tan(32.5f * 0.017453292f);
    EXPECT_FLOAT_EQ(tanHalfY, expectedY);
    EXPECT_FLOAT_EQ(tanHalfX, expectedY * 16.0f / 9.0f);
}

TEST_F(CgViewTest, TheOscillatingZoomStyleStepsThroughFourLevels)
{
    SetDvar("cg_adsZoomToggleStyle", "0");
    SetDvar("cg_useWeaponBasedVariableZoom", "0");
    const float zoom[3] = {20.0f, 30.0f, 40.0f}; // adsZoomFov1..3
    // The selection swings down and back up instead of jumping: levels 3, 2, 1, 2, and the fifth
    // selection is at 3 again.
    const float expected[] = {40.0f, 30.0f, 20.0f, 30.0f, 40.0f};
    for (int select = 0; select < 5; ++select) {
        ps().adsZoomSelect = select;
        const int level = CG_GetAdsZoomLevel(&ps(), Weapon{1}, false);
        EXPECT_EQ(CG_GetAdsZoomLevelFov(zoom, level), expected[select]) << select;
    }
    // With the last argument true the level is 0 although the selection is still at 4.
    EXPECT_EQ(CG_GetAdsZoomLevel(&ps(), Weapon{1}, true), 0);
}

TEST_F(CgViewTest, TheWeaponBasedZoomLevelIsTheHeldWeaponsZoomStep)
{
    SetDvar("cg_useWeaponBasedVariableZoom", "1");
    const Weapon held = BG_MakeWeapon(1);
    // Put in the third slot, so the step must be found by looking for the weapon and not by a
    // fixed place. The selection of 1 differs from the step of 2, which shows which of the two was
    // used.
    ps().heldWeapons[2].weapon = held;
    ps().heldWeapons[2].zoomStep = 2;
    ps().adsZoomSelect = 1;
    EXPECT_EQ(CG_GetAdsZoomLevel(&ps(), held, false), 2);
    EXPECT_EQ(CG_GetAdsZoomLevel(&ps(), BG_MakeWeapon(2), false), 0) << "not held";
    EXPECT_EQ(CG_GetAdsZoomLevel(&ps(), held, true), 0) << "base zoom only";
    ps().heldWeapons[2] = {};
}

// There is room for four shakes. A new one has to be stronger than the weakest to take its place;
// an equal one is not enough.
TEST_F(CgViewTest, ANewShakeNoStrongerThanTheWeakestOfFourIsDropped)
{
    const vec3_t origin = {0, 0, 0};
    // The shakes fill the slots in this order, so the weakest, 0.2, sits in slot 1. All have the
    // same length and start time, which leaves the scale as the only difference.
    const float scales[] = {0.4f, 0.2f, 0.6f, 0.8f};
    for (float scale : scales)
        CG_ShakeCamera(0, scale, 1000, origin, 0.0f);
    CG_ShakeCamera(0, 0.2f, 1000, origin, 0.0f);
    const CameraShakeSet *set = CG_GetCameraShakeSet(0);
    for (int i = 0; i < CG_MAX_CAMERA_SHAKES; ++i)
        EXPECT_EQ(set->shakes[i].scale, scales[i]);
    // A stronger one replaces the weakest.
    CG_ShakeCamera(0, 0.3f, 1000, origin, 0.0f);
    EXPECT_EQ(set->shakes[1].scale, 0.3f);
}

TEST_F(CgViewTest, AViewExactlyAtTheRadiusIsNotShaken)
{
    // The shake stands 100 units from the view and has a radius of 100, so its strength has fallen
    // to exactly zero at the viewer.
    const vec3_t origin = {100, 0, 0};
    CG_ShakeCamera(0, 1.0f, 1000, origin, 100.0f);
    // Moves the clock so that the shake is under way and its zero size cannot come from being at
    // its very start.
    cgameGlob->time += 10;
    // A copy, so that updating it here leaves the set untouched for the CG_ApplyCameraShake call
    // below.
    CameraShake shake = CG_GetCameraShakeSet(0)->shakes[0];
    // True means that the shake goes on: being out of reach gives it no size but does not end it,
    // as the view may still come closer.
    EXPECT_TRUE(CG_UpdateCameraShake(&shake, cgameGlob));
    EXPECT_EQ(shake.size, 0.0f);
    CG_ApplyCameraShake(0);
    EXPECT_EQ(cgameGlob->refdefViewAngles[0], 0.0f);
    EXPECT_EQ(cgameGlob->refdefViewAngles[1], 0.0f);
    EXPECT_EQ(cgameGlob->refdefViewAngles[2], 0.0f);
    // Inside the radius the view shakes.
    cgameGlob->refdef.vieworg[0] = 50.0f;
    CG_ApplyCameraShake(0);
    EXPECT_NE(cgameGlob->refdefViewAngles[2], 0.0f);
}

TEST_F(CgViewTest, ShakesWithoutStrengthLengthOrANumberArePrintedAndIgnored)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const vec3_t origin = {0, 0, 0};
    struct Case {
        float scale;
        int duration;
        float radius;
    };
    // Each row has one bad value among good ones. A NaN fails every ordered comparison, so a plain
    // test for zero or less would let it through.
    const Case cases[] = {{0.0f, 100, 0.0f}, {-1.0f, 100, 0.0f}, {1.0f, 0, 0.0f},
                          {1.0f, -5, 0.0f},  {nan, 100, 0.0f},   {1.0f, 100, nan}};
    for (const Case &c : cases) {
        // Marked anew for each case, so the message found belongs to this call and not to an
        // earlier one.
        PrintMark_Set();
        CG_ShakeCamera(0, c.scale, c.duration, origin, c.radius);
        EXPECT_NE(PrintMark_TextSince().find("CG_ShakeCamera: ignored"), std::string::npos);
    }
    // The message alone does not prove the shake was dropped, so all slots must also still be
    // empty.
    for (const CameraShake &shake : CG_GetCameraShakeSet(0)->shakes)
        EXPECT_EQ(shake.length, 0.0f);
}

} // namespace

namespace {

// A zombies film's spectator outside the free camera sees from where the recorded spectator
// stood, with his angles; outside the zombies mode the spectator's view is built as usual.
TEST_F(CgViewTest, AZombiesFilmsSpectatorTakesTheRecordedView)
{
    // Both the demo state and the session mode are global to the process. They are put back right
    // after the one call that needs them, before any expectation is checked.
    const int savedState = demo.state;
    struct Case {
        bool zombies;
        bool fixed;
    };
    for (const Case &c : {Case{true, true}, Case{false, false}}) {
        Com_SessionMode_SetMode(SESSIONMODE_ZOMBIES, c.zombies);
        demo.state = DEMO_STATE_PLAYING;
        ps().pm_type = PM_SPECTATOR;
        Vec3Set(ps().origin, 100.0f, 200.0f, 50.0f);
        Vec3Set(ps().viewangles, 10.0f, 90.0f, 0.0f);
        ps().viewHeightCurrent = 60.0f;
        CG_CalcViewValues(0);
        demo.state = savedState;
        Com_SessionMode_SetMode(SESSIONMODE_ZOMBIES, false);
        // The recorded view takes the origin as it is, so the height stays 50. The usual view adds
        // the eye height of 60 on top and so cannot end at 50.
        EXPECT_EQ(cgameGlob->refdef.vieworg[2] == 50.0f, c.fixed) << c.zombies;
        if (c.fixed) {
            EXPECT_EQ(cgameGlob->refdef.vieworg[0], 100.0f);
            EXPECT_EQ(cgameGlob->refdefViewAngles[1], 90.0f);
        }
    }
    ps().pm_type = 0;
}

} // namespace
