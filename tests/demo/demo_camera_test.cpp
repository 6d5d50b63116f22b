// The theater cameras over a playing film: the camera cycle, dolly markers placed in edit mode
// (refusals, keyframes to jump back to, the path, speeds and the sampled track) and the free
// camera's lock on an entity of the snapshot.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bgame/bg_user_cmd.h"
#include "cgame/cg_local.h"
#include "cgame/cg_camera.h"
#include "cgame/cg_main.h"
#include "cgame/cg_fov.h"
#include "EffectsCore/fx_draw.h"
#include "client/cl_console.h"
#include "client/cl_draw.h"
#include "demo/demo.h"
#include "demo/demo_camera.h"
#include "demo/demo_clip.h"
#include "demo/demo_dvars.h"
#include "demo/demo_playback.h"
#include "demo/demo_client.h"
#include "qcommon/cm_tracequery.h"
#include "qcommon/dvar.h"
#include "qcommon/dvar_table.h"
#include "qcommon/msg.h"
#include "universal/com_vector.h"
#include "support/bsp_writer.h"
#include "support/console_test_support.h"
#include "vehicle/vehicle_path.h"
#include "support/demo_playback_fixture.h"
#include "support/demo_theater_menus.h"
#include "ui/ui_menus.h"
#include "ui/ui_active.h"
#include "cgame_mp/cg_scoreboard_mp.h"
#include "client/cl_usercmd.h"
#include "support/ui_draw_recorder.h"

namespace {

class DemoCameraTest : public DemoPlaybackFixture {
protected:
    void SetUp() override
    {
        DemoPlaybackFixture::SetUp();
        CL_LocalClient_SetFlags(0, LCF_CGAME_INITIALIZED);
        DemoTestEnv_SetBool(demo_enableDollyCam, true);
    }
    // A film whose snapshots hold a helicopter (entity 40) near the origin until the last one, or
    // the entity given for each snapshot.
    void StartFilm(int snapshots = 3, std::function<entity_state_t(int)> entityAt = nullptr)
    {
        DemoFilmBuilder film;
        ASSERT_TRUE(Start(Film(film, snapshots, [&](int i) {
            DemoFilmSnapshot s;
            s.serverTime = 1000 + 1000 * i;
            s.deltaByte = i == 0 ? 0 : 1;
            s.playerStates[0] = player_state_t{};
            if (entityAt)
                s.entities = {{entityAt(i), 1u}};
            else if (i + 1 < snapshots)
                s.entities = {{DemoFilm_Entity(40, 12, 50.0f), 1u}};
            film.Snapshot(s);
        }))) << m_prints;
        ASSERT_TRUE(Read()) << com_errorMessage;
    }
    // The room map with one helicopter height-lock patch, the level's and the film's: the room's
    // crate, whose top is at 32.
    static void LoadRoomWithCratePatch(BspLoadScope &scope)
    {
        scope.LoadMap(BspMapBuilder::Room().Write());
        heli_height_lock_patches[0] = heli_height_lock_patch_t{1, {0, 0, 0}, 0, 1};
        num_heli_height_lock_patches = 1;
        demo.footer.heliPatches[0] = heli_height_lock_patches[0];
        demo.footer.heliPatchCount = 1;
    }
    void EnterEditMode()
    {
        Demo_SetCameraMode(0, DEMO_CAMERA_MODE_FREECAM);
        Demo_SwitchFreeCameraMode(0, 1);
        ASSERT_TRUE(Demo_IsDollyCamEnabled());
    }
    // A marker at that client-game time with the camera at x.
    std::string AddMarkerAt(int time, float x)
    {
        Cl().serverTime = time;
        const float origin[3] = {x, 0.0f, 0.0f};
        const float angles[3] = {0.0f, 0.0f, 0.0f};
        Demo_SetFreeCameraPose(origin, angles);
        EnginePrintCapture prints;
        Demo_AddDollyCamMarker();
        return prints.Text();
    }
};

TEST_F(DemoCameraTest, TheCameraButtonCyclesFirstThirdAndFreeCamera)
{
    StartFilm();
    EXPECT_EQ(DEMO_CAMERA_MODE_FIRSTPERSON, Demo_GetCameraMode());
    Demo_SwitchCamera(0);
    EXPECT_TRUE(Demo_IsThirdPersonCamera());
    Demo_SwitchCamera(0);
    EXPECT_TRUE(Demo_IsFreeCamera());
    EXPECT_TRUE(Demo_IsFreeRoamCamera());
    Demo_SwitchCamera(0);
    EXPECT_EQ(DEMO_CAMERA_MODE_FIRSTPERSON, Demo_GetCameraMode());
}

TEST_F(DemoCameraTest, MarkersAreRefusedInTheSameSlotAndBeyondFifty)
{
    StartFilm();
    EnterEditMode();
    EXPECT_EQ("", AddMarkerAt(1000, 0.0f));
    AddMarkerAt(1050, 5.0f);
    EXPECT_STREQ(Dvar_GetString(demo_errormessage), "MENU_DEMO_DOLLYCAM_SAME_TIME");
    EXPECT_STREQ(Dvar_GetString(demo_errortitle), "MENU_ERROR");
    Dvar_SetString(demo_errormessage, "");
    for (int i = 1; i < DEMO_MAX_DOLLY_MARKERS; ++i)
        AddMarkerAt(1000 + 100 * i, static_cast<float>(i));
    EXPECT_EQ(DEMO_MAX_DOLLY_MARKERS, Demo_GetDollyCamMarkerCount());
    AddMarkerAt(9000, 0.0f);
    EXPECT_STREQ(Dvar_GetString(demo_errormessage), "MENU_DEMO_DOLLYCAM_MAX_POINTS");
    EXPECT_EQ(DEMO_MAX_DOLLY_MARKERS, Demo_GetDollyCamMarkerCount());
    Demo_RemoveDollyCamMarker(-1);
    EXPECT_EQ(0, Demo_GetDollyCamMarkerCount());
}

TEST_F(DemoCameraTest, TheDollyCameraFeedsTheExtraCameraAndTheTheaterCamerasKeepTheFov)
{
    StartFilm();
    auto cg = std::make_unique<CgameGlobals>();
    CgameGlobals *const saved = cgArray;
    cgArray = cg.get();
    EXPECT_EQ(CG_GetExtraCamType(0), CG_CAMERA_NORMAL);
    EnterEditMode();
    EXPECT_EQ(CG_GetExtraCamType(0), CG_CAMERA_EXTRA_DOLLY);
    demo.playback->hideGameHud = 1;
    EXPECT_EQ(CG_GetExtraCamType(0), CG_CAMERA_NORMAL);
    demo.playback->hideGameHud = 0;
    // Both theater cameras keep the player's own field of view.
    EXPECT_TRUE(CG_FovIsFixed(0));
    demo.playback->cameraMode = DEMO_CAMERA_MODE_THIRDPERSON;
    EXPECT_TRUE(CG_FovIsFixed(0));
    cgArray = saved;
}

TEST_F(DemoCameraTest, ThePathSpeedsAndTrackFollowTheMarkers)
{
    StartFilm();
    EnterEditMode();
    AddMarkerAt(1000, 8.0f);
    EXPECT_EQ(0, Demo_BuildDollyCamTrack()) << "one marker draws no track";
    float origin[3];
    float angles[3];
    Demo_EvaluateDollyCamPath(5000, origin, angles);
    EXPECT_EQ(8.0f, origin[0]) << "with one marker the path is that marker";
    EXPECT_EQ(-1.0f, Demo_GetDollyCamSpeed(0, 0)) << "the last marker's speed is never applied";

    // Ten minutes between two markers: the samples stop at the 500 points the track holds.
    AddMarkerAt(601000, 100.0f);
    EXPECT_EQ(DEMO_MAX_DOLLY_TRACK_POINTS, Demo_BuildDollyCamTrack());
    Demo_EvaluateDollyCamPath(601000, origin, angles);
    EXPECT_EQ(100.0f, origin[0]);
    struct {
        int mode;
        float value;
        float expected;
    } speeds[] = {{0, 2.0f, -1.0f}, {2, 2.0f, 2.0f}, {1, 3.0f, 2.0f}};
    Cl().serverTime = 301000;
    for (const auto &c : speeds) {
        DemoTestEnv_SetInt(demo_dollycamMarkerTimeScaleMode, c.mode);
        DemoTestEnv_SetFloat(demo_dollycamMarkerTimeScaleValue, c.value);
        Demo_SetDollyCamMarkerSpeed(0);
        DemoTestEnv_SetFloat(demo_dollycamMarkerTimeScaleValue, 1.0f);
        Demo_SetDollyCamMarkerSpeed(1);
        EXPECT_EQ(c.expected, Demo_GetDollyCamSpeed(0, 0)) << c.mode;
    }
    Demo_RefreshDollyCamMarkerEffects(0);
    EXPECT_EQ(DEMO_DOLLY_GLOW_GREEN, demo.playback->dollyCamMarkers[0].glowKind);
    EXPECT_EQ(DEMO_DOLLY_GLOW_RED, demo.playback->dollyCamMarkers[1].glowKind);
}

TEST_F(DemoCameraTest, SelectingAMarkerJumpsBackToItsSnapshotAndPlacesTheCamera)
{
    StartFilm(4);
    EnterEditMode();
    AddMarkerAt(1000, 8.0f);
    ASSERT_TRUE(Read());
    ASSERT_TRUE(Read());
    EXPECT_EQ(3000, Cl().snap.serverTime);
    AddMarkerAt(3000, 30.0f);
    Demo_SelectDollyCamMarker(1, 0);
    EXPECT_EQ(0, Demo_GetHighlightedDollyCamMarker());
    EXPECT_EQ(1000, Cl().snap.serverTime);
    EXPECT_EQ(8.0f, demo.playback->freeCamOrigin[0]);
    EXPECT_TRUE(Demo_IsPaused());
    ASSERT_TRUE(Read());
    EXPECT_EQ(2000, Cl().snap.serverTime);
}

TEST_F(DemoCameraTest, TheFreeCameraAcceleratesAlongTheStickAndFrictionStopsIt)
{
    StartFilm();
    Demo_SetCameraMode(0, DEMO_CAMERA_MODE_FREECAM);
    const float origin[3] = {0.0f, 0.0f, 0.0f};
    Demo_SetFreeCameraPose(origin, origin);
    user_cmd_t cmd = {};
    cmd.forwardmove = 127;
    Demo_MoveFreeCamera(0, &cmd);
    // From rest: a step of max(570, stopspeed) * 0.150003 along the view, then one frame of it.
    const float step = 570.0f * 0.15000299f;
    EXPECT_FLOAT_EQ(step, demo.playback->freeCamVelocity[0]);
    EXPECT_FLOAT_EQ(step * 0.01667f, demo.playback->freeCamOrigin[0]);
    EXPECT_EQ(0.0f, demo.playback->freeCamOrigin[1]);
    cmd.forwardmove = 0;
    for (int i = 0; i < 60; ++i)
        Demo_MoveFreeCamera(0, &cmd);
    EXPECT_EQ(0.0f, demo.playback->freeCamVelocity[0]) << "friction stops the camera";
}

// A level with helicopter height-lock patches keeps the free camera over them.
TEST_F(DemoCameraTest, TheFreeCameraStaysOverTheHelicopterPatches)
{
    StartFilm();
    BspLoadScope scope;
    LoadRoomWithCratePatch(scope);
    Demo_SetCameraMode(0, DEMO_CAMERA_MODE_FREECAM);
    const float origin[3] = {0.0f, 0.0f, 50.0f};
    const float angles[3] = {0.0f, 0.0f, 0.0f};
    Demo_SetFreeCameraPose(origin, angles);
    user_cmd_t cmd = {};
    cmd.forwardmove = 127;
    for (int i = 0; i < 30; ++i)
        Demo_MoveFreeCamera(0, &cmd);
    const vec3_t at = {demo.playback->freeCamOrigin[0], demo.playback->freeCamOrigin[1], 50.0f};
    float height = 0.0f;
    EXPECT_TRUE(CM_TraceBrushModelsVertical(at, 100, &height, 0)) << demo.playback->freeCamOrigin[0];
    EXPECT_GT(demo.playback->freeCamOrigin[0], 0.0f) << "it moved while over the patch";
    num_heli_height_lock_patches = 0;
    heli_height_lock_patches[0] = {};
}

// The theater camera keeps over the film's own helicopter patches, not the level's list, which it
// leaves alone; a patch whose model the loaded map lacks is passed over.
TEST_F(DemoCameraTest, TheFreeCameraKeepsOverTheFilmsPatchesOfModelsTheMapHas)
{
    StartFilm();
    BspLoadScope scope;
    scope.LoadMap(BspMapBuilder::Room().Write());
    num_heli_height_lock_patches = 0;
    Demo_SetCameraMode(0, DEMO_CAMERA_MODE_FREECAM);
    const struct {
        int model;
        bool kept; // the camera stays over the crate's patch
    } cases[] = {{1, true}, {99, false}, {0, false}, {-5, false}};
    for (const auto &c : cases) {
        demo.footer.heliPatches[0] = heli_height_lock_patch_t{c.model, {0, 0, 0}, 0, 1};
        demo.footer.heliPatchCount = 1;
        const float origin[3] = {0.0f, 0.0f, 50.0f};
        const float angles[3] = {0.0f, 0.0f, 0.0f};
        Demo_SetFreeCameraPose(origin, angles);
        std::memset(demo.playback->freeCamVelocity, 0, sizeof(demo.playback->freeCamVelocity));
        user_cmd_t cmd = {};
        cmd.forwardmove = 127;
        for (int i = 0; i < 60; ++i)
            Demo_MoveFreeCamera(0, &cmd);
        const vec3_t at = {demo.playback->freeCamOrigin[0], demo.playback->freeCamOrigin[1], 50.0f};
        float height = 0.0f;
        heli_height_lock_patches[0] = heli_height_lock_patch_t{1, {0, 0, 0}, 0, 1};
        num_heli_height_lock_patches = 1;
        EXPECT_EQ(c.kept, CM_TraceBrushModelsVertical(at, 100, &height, 0)) << c.model;
        num_heli_height_lock_patches = 0;
    }
    EXPECT_EQ(0, num_heli_height_lock_patches);
    demo.footer.heliPatchCount = 0;
    heli_height_lock_patches[0] = {};
}

// In a zombies film the brush model under the camera is its ceiling; elsewhere, and in other films,
// the camera keeps its height.
TEST_F(DemoCameraTest, AZombiesFilmsFreeCameraGoesNoHigherThanTheBrushModelBelowIt)
{
    StartFilm();
    BspLoadScope scope;
    LoadRoomWithCratePatch(scope);
    const bool clip = Dvar_GetBool(bg_freeCamClipToHeliPatch);
    Dvar_SetBool(bg_freeCamClipToHeliPatch, false); // the cap is the zombies film's own
    Demo_SetCameraMode(0, DEMO_CAMERA_MODE_FREECAM);
    const struct {
        bool zombies;
        float x, z;
        float expectedZ;
    } cases[] = {{true, 0.0f, 50.0f, 32.0f}, {true, 0.0f, 20.0f, 20.0f}, {false, 0.0f, 50.0f, 50.0f}, {true, -100.0f, 50.0f, 50.0f}};
    for (const auto &c : cases) {
        demo.header.isZombies = c.zombies ? 1 : 0;
        const float origin[3] = {c.x, 0.0f, c.z};
        const float angles[3] = {0.0f, 0.0f, 0.0f};
        Demo_SetFreeCameraPose(origin, angles);
        const user_cmd_t cmd = {};
        Demo_MoveFreeCamera(0, &cmd);
        // The trace stops a clip epsilon short of the surface.
        EXPECT_NEAR(c.expectedZ, demo.playback->freeCamOrigin[2], 0.25f) << c.zombies << " " << c.x << " " << c.z;
    }
    demo.header.isZombies = 0;
    Dvar_SetBool(bg_freeCamClipToHeliPatch, clip);
    num_heli_height_lock_patches = 0;
    heli_height_lock_patches[0] = {};
}

TEST_F(DemoCameraTest, ALockedEntityThatLeavesTheSnapshotReleasesTheLockNextFrame)
{
    StartFilm();
    Demo_SetCameraMode(0, DEMO_CAMERA_MODE_FREECAM);
    const float origin[3] = {0.0f, 0.0f, 0.0f};
    const float angles[3] = {0.0f, 0.0f, 0.0f};
    Demo_SetFreeCameraPose(origin, angles);
    Demo_UpdateLockCandidate(0);
    ASSERT_EQ(40, Demo_GetLockCandidate());
    Demo_ToggleFreeCameraLock(0);
    user_cmd_t cmd = {};
    cmd.forwardmove = 127;
    DemoTestEnv_SetFloat(demo_freeCameraLockOnOrbitRadius, 199.5f);
    Demo_MoveFreeCamera(0, &cmd);
    Demo_MoveFreeCamera(0, &cmd);
    EXPECT_TRUE(Demo_IsFreeCameraLockedOnEntity());
    EXPECT_EQ(200.0f, Dvar_GetFloat(demo_freeCameraLockOnOrbitRadius)) << "the orbit stays within [-800, 200]";
    EXPECT_EQ(250.0f, demo.playback->freeCamOrigin[0]);

    ASSERT_TRUE(Read());
    ASSERT_TRUE(Read());
    EXPECT_TRUE(SnapshotEntities().empty());
    Demo_MoveFreeCamera(0, &cmd);
    EXPECT_FALSE(Demo_IsFreeCameraLockedOnEntity());
    // Without its entity the camera roams from where the lock left it and records no offset.
    EXPECT_EQ(ENTITYNUM_NONE, demo.playback->clipOffsetEntity);
    EXPECT_GT(demo.playback->freeCamOrigin[0], 250.0f) << "the forward move carries the camera on";
    const float roamed = demo.playback->freeCamOrigin[0];
    Demo_MoveFreeCamera(0, &cmd);
    EXPECT_GT(demo.playback->freeCamOrigin[0], roamed);
}

// The viewer's commands move the free camera only while no theater menu or pop-up takes them.
TEST_F(DemoCameraTest, AnOpenMenuOrPopupKeepsTheFreeCameraStill)
{
    StartFilm();
    Demo_SetCameraMode(0, DEMO_CAMERA_MODE_FREECAM);
    const float origin[3] = {0.0f, 0.0f, 0.0f};
    DemoTheaterMenus menus;
    UiContext *dc = UI_GetContext(0);
    const uint32_t active = dc->activeMenu;
    const struct {
        const char *what;
        std::function<void()> set;
        std::function<void()> clear;
    } cases[] = {
        {"save menu", [] { UI_OpenMenu(0, "demo_save_clip"); }, [] { UI_CloseMenu(0, "demo_save_clip"); }},
        {"pop-up", [&] { dc->activeMenu = SCOREBOARD_MENU; }, [&] { dc->activeMenu = active; }},
    };
    user_cmd_t cmd = {};
    cmd.forwardmove = 127;
    for (const auto &c : cases) {
        Demo_SetFreeCameraPose(origin, origin);
        std::memset(demo.playback->freeCamVelocity, 0, sizeof(demo.playback->freeCamVelocity));
        c.set();
        Demo_MoveFreeCamera(0, &cmd);
        EXPECT_EQ(0.0f, demo.playback->freeCamOrigin[0]) << c.what;
        c.clear();
        Demo_MoveFreeCamera(0, &cmd);
        EXPECT_GT(demo.playback->freeCamOrigin[0], 0.0f) << c.what;
    }
}

TEST_F(DemoCameraTest, AClipCameraRunsFromItsLastSampleToTheNewOneByTheFrameFraction)
{
    const struct {
        float cur, prev, delta;
    } deltas[] = {{10, 350, 20}, {350, 10, -20}, {180, 0, -180}, {-180, 0, -180}, {725, 0, 5}};
    for (const auto &d : deltas)
        EXPECT_FLOAT_EQ(Demo_AngleDelta(d.cur, d.prev), d.delta) << d.cur << " " << d.prev;

    StartFilm();
    auto cg = std::make_unique<CgameGlobals>();
    cg->frameInterpolation = 0.25f;
    CgameGlobals *const saved = cgArray;
    cgArray = cg.get();
    DemoPlayback &p = *demo.playback;
    const float prevOrigin[3] = {0, 0, 0}, curOrigin[3] = {100, 0, 0};
    const float prevAngles[3] = {0, 170, 0}, curAngles[3] = {0, -170, 0};
    std::memcpy(p.clipCameraPrevOrigin, prevOrigin, sizeof(prevOrigin));
    std::memcpy(p.clipCameraOrigin, curOrigin, sizeof(curOrigin));
    std::memcpy(p.clipCameraPrevAngles, prevAngles, sizeof(prevAngles));
    std::memcpy(p.clipCameraAngles, curAngles, sizeof(curAngles));
    p.clipOffsetEntity = ENTITYNUM_NONE;
    p.cameraMode = DEMO_CAMERA_MODE_FREECAM;
    p.freeCamOrigin[0] = -1.0f;

    Demo_LerpClipCamera(0);
    EXPECT_EQ(p.freeCamOrigin[0], -1.0f) << "a film's camera is the viewer's own";
    demo.header.isClip = 1;
    Demo_LerpClipCamera(0);
    EXPECT_FLOAT_EQ(p.freeCamOrigin[0], 25.0f);
    EXPECT_FLOAT_EQ(p.freeCamAngles[1], 175.0f) << "the short way round";
    p.cameraMode = DEMO_CAMERA_MODE_THIRDPERSON;
    Demo_LerpClipCamera(0);
    EXPECT_FLOAT_EQ(Cl().viewangles[1], 175.0f);
    demo.header.isClip = 0;
    cgArray = saved;
}


// The free camera starts where the client game's view was and its view becomes the client
// game's, with the camera flags of the client game following the mode.
TEST_F(DemoCameraTest, TheFreeCameraStartsAtTheClientGamesViewAndBecomesIt)
{
    StartFilm();
    auto cg = std::make_unique<CgameGlobals>();
    auto cgs = std::make_unique<CgameStatic>();
    CgameGlobals *const saved = cgArray;
    CgameStatic *const savedStatics = cgsArray;
    cgArray = cg.get();
    cgsArray = cgs.get();
    const vec3_t viewOrigin = {100.0f, 200.0f, 50.0f};
    const vec3_t viewAngles = {10.0f, 90.0f, 5.0f};
    Vec3Copy(viewOrigin, cg->refdef.vieworg);
    Vec3Copy(viewAngles, cg->refdefViewAngles);
    AnglesToAxis(viewAngles, cg->refdef.viewaxis);
    cg->refdef.fov_x = 70.0f;
    Demo_CameraFrame(0);
    EXPECT_EQ(0, cg->demoCameraActive);

    Demo_SetCameraMode(0, DEMO_CAMERA_MODE_FREECAM);
    DemoPlayback &p = *demo.playback;
    for (int k = 0; k < 3; ++k)
        EXPECT_FLOAT_EQ(viewOrigin[k], p.freeCamOrigin[k]) << k;
    EXPECT_NEAR(10.0f, p.freeCamAngles[0], 1e-3f);
    EXPECT_NEAR(90.0f, p.freeCamAngles[1], 1e-3f);
    EXPECT_EQ(0.0f, p.freeCamAngles[2]) << "no roll";
    EXPECT_NEAR(90.0f, Cl().viewangles[1], 1e-3f) << "the next command turns it from there";
    EXPECT_EQ(DEMO_VIEW_FREE_CAMERA, cg->demoCameraActive);

    // The switch's view reset takes the client game's view as it is, field of view too.
    Demo_ApplyFreeCameraView(0);
    EXPECT_EQ(70.0f, p.fov);
    EXPECT_FALSE(Demo_GetClientGameView(0)->updateRequested);

    // Moved, the camera is the client game's view, without roll.
    const vec3_t moved = {-40.0f, 10.0f, 300.0f};
    const vec3_t turned = {-20.0f, 45.0f, 30.0f};
    Demo_SetFreeCameraPose(moved, turned);
    cg->refdef.fov_x = 0.0f;
    Demo_ApplyFreeCameraView(0);
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(moved[k], cg->refdef.vieworg[k]) << k;
    EXPECT_EQ(-20.0f, cg->refdefViewAngles[0]);
    EXPECT_EQ(45.0f, cg->refdefViewAngles[1]);
    EXPECT_EQ(0.0f, cg->refdefViewAngles[2]);
    vec3_t axis[3];
    const vec3_t level = {-20.0f, 45.0f, 0.0f};
    AnglesToAxis(level, axis);
    EXPECT_FLOAT_EQ(axis[0][0], cg->refdef.viewaxis[0][0]);
    EXPECT_FLOAT_EQ(axis[2][2], cg->refdef.viewaxis[2][2]);
    EXPECT_FLOAT_EQ(70.0f, cg->refdef.fov_x);

    Demo_SetCameraMode(0, DEMO_CAMERA_MODE_THIRDPERSON);
    EXPECT_EQ(DEMO_VIEW_THIRD_PERSON, cg->demoCameraActive);
    Demo_Stop(0);
    EXPECT_EQ(0, cg->demoCameraActive) << "the film's end clears the flags";
    cgArray = saved;
    cgsArray = savedStatics;
}

// Locked on a helicopter the camera orbits it as the helicopter turns, keeps its pitch within
// [-60, 60] and records its pose relative to the helicopter; a missile's orbit stays in the world.
TEST_F(DemoCameraTest, ALockedCameraTurnsWithItsEntityAndRecordsItsOffset)
{
    for (const int eType : {12, 4}) {
        StartFilm(2, [eType](int i) {
            entity_state_t e = DemoFilm_Entity(40, eType, 50.0f);
            e.lerp.apos.trBase[1] = i == 0 ? 0.0f : 90.0f;
            return e;
        });
        Demo_SetCameraMode(0, DEMO_CAMERA_MODE_FREECAM);
        const float origin[3] = {0.0f, 0.0f, 0.0f};
        Demo_SetFreeCameraPose(origin, origin);
        Demo_UpdateLockCandidate(0);
        ASSERT_EQ(40, Demo_GetLockCandidate()) << eType;
        Demo_ToggleFreeCameraLock(0);
        ASSERT_TRUE(Read());
        DemoTestEnv_SetFloat(demo_freeCameraLockOnOrbitRadius, 200.0f);
        const user_cmd_t cmd = {};
        Demo_MoveFreeCamera(0, &cmd);
        const DemoPlayback &p = *demo.playback;
        const float expectedY = eType == 12 ? 200.0f : 0.0f;
        const float expectedX = eType == 12 ? 50.0f : 250.0f;
        EXPECT_NEAR(expectedX, p.freeCamOrigin[0], 1e-3f) << eType;
        EXPECT_NEAR(expectedY, p.freeCamOrigin[1], 1e-3f) << eType;
        EXPECT_NEAR(expectedX - 50.0f, p.freeCamTransformOffset[0], 1e-3f) << eType;
        EXPECT_NEAR(expectedY, p.freeCamTransformOffset[1], 1e-3f) << eType;
        EXPECT_EQ(40, p.clipOffsetEntity);
        // A clip records that pose relative to the entity as its camera transform.
        uint8_t data[4096];
        msg_t msg;
        MSG_Init(&msg, data, sizeof(data));
        demo.playback->forceClipCommands = 1;
        Demo_WriteClipCommands(0, &msg, true);
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(p.freeCamTransformOffset[k], p.clipTransformOffset[k]) << eType;
            EXPECT_EQ(p.freeCamTransformAngles[k], p.clipTransformAngles[k]) << eType;
        }

        const struct {
            float pitch, clamped;
        } pitches[] = {{300.0f, eType == 12 ? -60.0f : 0.0f}, {70.0f, 60.0f}, {30.0f, 30.0f}};
        for (const auto &c : pitches) {
            Cl().viewangles[0] = c.pitch;
            Demo_ClampLockedCameraPitch(0);
            EXPECT_EQ(c.clamped, Cl().viewangles[0]) << eType << " " << c.pitch;
        }
        Demo_Stop(0);
        DemoTestEnv_Reset();
        m_client.AllocateLocalClients();
        CL_LocalClient_SetFlags(0, LCF_CGAME_INITIALIZED);
    }
}


// In edit mode the client game's frame draws the track through the markers as one beam and moves
// the preview camera, which the extra camera shows; its 2-D pass numbers and times the markers near
// the camera, the highlighted one in yellow. Outside edit mode nothing of it is drawn.
TEST_F(DemoCameraTest, TheEditModeFrameDrawsTheTrackThePreviewCameraAndTheMarkerTexts)
{
    StartFilm();
    EnterEditMode();
    ASSERT_EQ("", AddMarkerAt(1000, 0.0f));
    ASSERT_EQ("", AddMarkerAt(2000, 100.0f));
    ASSERT_EQ("", AddMarkerAt(63000, 200.0f));
    auto cg = std::make_unique<CgameGlobals>();
    CgameGlobals *const saved = cgArray;
    cgArray = cg.get();
    Cl().serverTime = 1500;
    const float camera[3] = {-300.0f, 0.0f, 0.0f};
    const float ahead[3] = {0.0f, 0.0f, 0.0f};
    Demo_SetFreeCameraPose(camera, ahead);

    FX_Beam_Begin();
    Demo_DollyCamFrame(0, 0);
    const FxBeamInfo *beams = FX_Beam_GetInfo();
    ASSERT_EQ(1, beams->beamCount);
    const FxBeam &track = beams->beams[0];
    const DemoPlayback &p = *demo.playback;
    EXPECT_EQ(4, track.type);
    EXPECT_EQ(p.dollyCamTrackPointCount - 1, track.segmentCount);
    EXPECT_EQ(p.dollyCamTrack, track.param0.points);
    EXPECT_EQ(0.75f, track.width);
    const uint8_t colour[4] = {250, 148, 28, 127};
    EXPECT_EQ(0, std::memcmp(colour, track.colors[0], 4));
    EXPECT_EQ(0, std::memcmp(colour, track.colors[1], 4));
    EXPECT_EQ(0.0f, track.begin[0]);
    EXPECT_EQ(200.0f, track.end[0]);
    float origin[3];
    float angles[3];
    Demo_EvaluateDollyCamPath(1500, origin, angles);
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(origin[k], cg->extraCamOrigin[k]) << "the extra camera shows the preview camera";

    cg->refdef.width = 640;
    cg->refdef.height = 480;
    cg->refdef.tanHalfFovX = 1.0f;
    cg->refdef.tanHalfFovY = 0.75f;
    Vec3Copy(camera, cg->refdef.vieworg);
    AnglesToAxis(ahead, cg->refdef.viewaxis);
    FixedFont font;
    Con_SetConsoleFont(&font.font);
    UiDrawRecorder recorder;
    const auto texts = [&recorder] {
        std::vector<RecordedDraw> out;
        for (const RecordedDraw &draw : recorder.Draws())
            if (draw.kind == CL_DRAW_TEXT)
                out.push_back(draw);
        return out;
    };
    demo.playback->highlightedDollyCamMarker = 1;
    Demo_DollyCamFrame(0, 1);
    // The third marker is 500 units away, beyond the default reach of 400.
    const std::vector<RecordedDraw> marked = texts();
    ASSERT_EQ(4u, marked.size());
    EXPECT_EQ("1", marked[0].text);
    EXPECT_EQ("00:01", marked[1].text);
    EXPECT_EQ("2", marked[2].text);
    EXPECT_EQ("00:02", marked[3].text);
    EXPECT_EQ(1.0f, marked[0].colour[2]) << "white";
    EXPECT_EQ(0.0f, marked[2].colour[2]) << "the highlighted marker is yellow";

    // Outside edit mode nothing is drawn.
    Demo_SwitchFreeCameraMode(0, 0);
    recorder.Clear();
    FX_Beam_Begin();
    Demo_DollyCamFrame(0, 0);
    Demo_DollyCamFrame(0, 1);
    EXPECT_EQ(0, FX_Beam_GetInfo()->beamCount);
    EXPECT_TRUE(texts().empty());
    Con_SetConsoleFont(nullptr);
    cgArray = saved;
}

// Choosing the highlighted marker again (what the stick button sends in edit mode) asks for its
// options; the next demo frame opens them. Choosing another marker only jumps to it.
TEST_F(DemoCameraTest, ChoosingTheHighlightedMarkerOpensItsOptionsOnTheNextFrame)
{
    StartFilm(4);
    DemoTheaterMenus menus;
    EnterEditMode();
    AddMarkerAt(1000, 8.0f);
    AddMarkerAt(2000, 30.0f);
    DemoTestEnv_RunCommand("demo_switchdollycammarker 1");
    EXPECT_EQ(0, Demo_GetHighlightedDollyCamMarker());
    Demo_Frame(16, 16);
    EXPECT_FALSE(DemoTheaterMenus::IsOpen("demo_dollycam_marker_options"));
    DemoTestEnv_RunCommand("demo_switchdollycammarker -1");
    EXPECT_EQ(0, Demo_GetHighlightedDollyCamMarker());
    EXPECT_FALSE(DemoTheaterMenus::IsOpen("demo_dollycam_marker_options")) << "the frame opens it";
    Demo_Frame(16, 16);
    EXPECT_TRUE(DemoTheaterMenus::IsOpen("demo_dollycam_marker_options"));
    EXPECT_FALSE(demo.playback->dollyMarkerOptionsRequested);
}

// A refusal as the console shows it: an error line.
std::string Refusal(const char *text)
{
    return std::string("^1Error: ") + text;
}

// A marker command the camera's state refuses prints why and changes nothing: the markers, the
// highlight, the speed dvars, the pause and the film's time stay as they were.
TEST_F(DemoCameraTest, RefusedMarkerCommandsPrintAndChangeNothing)
{
    StartFilm(4);
    EnterEditMode();
    AddMarkerAt(1000, 8.0f);
    AddMarkerAt(2000, 30.0f);
    ASSERT_TRUE(Read());
    DemoPlayback &p = *demo.playback;
    p.highlightedDollyCamMarker = 1;
    p.dollyCamMarkers[0].speedMode = 2;
    const auto unchanged = [&](const std::string &line) {
        EXPECT_EQ(2, Demo_GetDollyCamMarkerCount()) << line;
        EXPECT_EQ(1, p.highlightedDollyCamMarker) << line;
        EXPECT_EQ(0, Dvar_GetInt(demo_dollycamMarkerTimeScaleMode)) << line;
        EXPECT_FALSE(Dvar_GetBool(demo_pause)) << line;
        EXPECT_EQ(2000, Cl().snap.serverTime) << line;
        EXPECT_FALSE(p.repositioningDollyCamMarker) << line;
    };
    const struct {
        const char *line;
        const char *printed;
    } outsideEditMode[] = {
        {"demo_switchdollycammarker 1 1", "Cannot remove markers in a non edit mode.\n"},
        {"demo_switchdollycammarker -1", "Cannot remove markers in a non edit mode.\n"},
        {"demo_removedollycammarker -1", "Cannot remove markers in a non edit mode.\n"},
        {"demo_adddollycammarker", "Cannot add markers in a non edit mode.\n"},
        {"demo_repositiondollycammarker 1", "Cannot reposition markers in a non edit mode.\n"},
        {"demo_updatedollycammarkerparameters 0", "Cannot update marker parameters in a non edit mode.\n"},
    };
    Demo_SwitchFreeCameraMode(0, 0);
    ASSERT_TRUE(Demo_IsFreeRoamCamera());
    for (const auto &c : outsideEditMode) {
        EXPECT_EQ(Refusal(c.printed), DemoTestEnv_RunCommand(c.line)) << c.line;
        unchanged(c.line);
    }

    Demo_SwitchFreeCameraMode(0, 1);
    ASSERT_TRUE(Demo_IsDollyCamEnabled());
    p.highlightedDollyCamMarker = 1;
    p.clipState = DEMO_CLIP_STATE_PREVIEWING;
    const struct {
        const char *line;
        const char *printed;
    } previewing[] = {
        {"demo_switchdollycammarker 1 1", "We cannot add markers when we are previewing.\n"},
        {"demo_removedollycammarker -1", "We cannot add markers when we are previewing.\n"},
        {"demo_repositiondollycammarker 1", "We cannot reposition markers when we are previewing.\n"},
        {"demo_updatedollycammarkerparameters 0", "We cannot update marker parameters when we are previewing.\n"},
    };
    for (const auto &c : previewing) {
        EXPECT_EQ(Refusal(c.printed), DemoTestEnv_RunCommand(c.line)) << c.line;
        unchanged(c.line);
    }
    p.clipState = DEMO_CLIP_STATE_IDLE;

    DemoTestEnv_SetBool(demo_enableDollyCam, false);
    EXPECT_EQ(Refusal("Cant jump to dolly cam keyframe since its not enabled.\n"),
              DemoTestEnv_RunCommand("demo_switchdollycammarker 1 1"));
    unchanged("not enabled");
    DemoTestEnv_SetBool(demo_enableDollyCam, true);
    // Cycling needs two markers; without the dolly keyframe buffer no marker is added.
    Demo_RemoveDollyCamMarker(0);
    p.highlightedDollyCamMarker = 0;
    EXPECT_EQ(Refusal("Theres less than 2 markers to cycle through.\n"),
              DemoTestEnv_RunCommand("demo_switchdollycammarker 0 1"));
    EXPECT_EQ(2000, Cl().snap.serverTime);
    uint8_t *const buffer = p.dollyCamKeyframeBuffer;
    p.dollyCamKeyframeBuffer = nullptr;
    EXPECT_EQ(Refusal("Cant add dollycam markers since dollyCamKeyframeBuf is not allocated.\n"),
              DemoTestEnv_RunCommand("demo_adddollycammarker"));
    p.dollyCamKeyframeBuffer = buffer;
    EXPECT_EQ(1, Demo_GetDollyCamMarkerCount());
}

// A jump to a marker, and a cancelled reposition, leave the client looking where the marker looks:
// the next command then keeps the camera on it.
TEST_F(DemoCameraTest, JumpingToAMarkerTurnsTheClientsViewToItsLookAt)
{
    StartFilm(4);
    EnterEditMode();
    Cl().serverTime = 1000;
    const float origin[3] = {8.0f, 0.0f, 0.0f};
    const float sideways[3] = {0.0f, 90.0f, 0.0f};
    Demo_SetFreeCameraPose(origin, sideways);
    Demo_AddDollyCamMarker();
    ASSERT_EQ(1, Demo_GetDollyCamMarkerCount());
    const float ahead[3] = {0.0f, 0.0f, 0.0f};
    const float elsewhere[3] = {-50.0f, 0.0f, 0.0f};
    DemoPlayback &p = *demo.playback;

    Demo_SetFreeCameraPose(elsewhere, ahead);
    Vec3Copy(ahead, Cl().viewangles);
    Demo_JumpToDollyCamMarker(0, 0);
    EXPECT_NEAR(90.0f, Cl().viewangles[1], 1e-3f);
    user_cmd_t cmd = {};
    cmd.angles[1] = CL_AngleToShort(Cl().viewangles[1]);
    Demo_MoveFreeCamera(0, &cmd);
    EXPECT_NEAR(90.0f, p.freeCamAngles[1], 0.01f) << "the command keeps the marker's direction";

    p.highlightedDollyCamMarker = 0;
    Demo_StartRepositioningDollyCamMarker(0);
    Demo_SetFreeCameraPose(elsewhere, ahead);
    Vec3Copy(ahead, Cl().viewangles);
    Demo_ApplyDollyCamMarkerPosition(0, true);
    EXPECT_EQ(8.0f, p.freeCamOrigin[0]);
    EXPECT_NEAR(90.0f, Cl().viewangles[1], 1e-3f) << "a cancel turns the client back to the marker";
}

// A clip's camera follows the clip's samples: the viewer's command neither moves nor turns it,
// in a clip file or a clip preview.
TEST_F(DemoCameraTest, AClipsFreeCameraIgnoresTheViewersCommands)
{
    StartFilm();
    Demo_SetCameraMode(0, DEMO_CAMERA_MODE_FREECAM);
    const float origin[3] = {1.0f, 2.0f, 3.0f};
    const float angles[3] = {0.0f, 45.0f, 0.0f};
    user_cmd_t cmd = {};
    cmd.forwardmove = 127;
    cmd.angles[1] = CL_AngleToShort(-90.0f);
    DemoPlayback &p = *demo.playback;
    const struct {
        const char *what;
        uint8_t isClip;
        int clipState;
        bool moves;
    } cases[] = {{"clip file", 1, DEMO_CLIP_STATE_IDLE, false},
                 {"clip preview", 0, DEMO_CLIP_STATE_PREVIEWING, false},
                 {"film", 0, DEMO_CLIP_STATE_IDLE, true}};
    for (const auto &c : cases) {
        Demo_SetFreeCameraPose(origin, angles);
        demo.header.isClip = c.isClip;
        p.clipState = c.clipState;
        Demo_MoveFreeCamera(0, &cmd);
        EXPECT_EQ(c.moves, p.freeCamOrigin[0] != 1.0f) << c.what;
        EXPECT_EQ(c.moves, p.freeCamAngles[1] != 45.0f) << c.what;
    }
    demo.header.isClip = 0;
}

// The roaming camera locks onto an actor only while the client game holds its actor state, and
// searches only while the viewer's input is free and no clip records, plays or previews.
TEST_F(DemoCameraTest, TheLockSearchTakesActorsInUseAndWaitsForFreeInput)
{
    StartFilm(2, [](int) { return DemoFilm_Entity(40, 16, 50.0f); });
    auto cg = std::make_unique<CgameGlobals>();
    CgameGlobals *const saved = cgArray;
    cgArray = cg.get();
    Demo_SetCameraMode(0, DEMO_CAMERA_MODE_FREECAM);
    const float origin[3] = {0.0f, 0.0f, 0.0f};
    Demo_SetFreeCameraPose(origin, origin);
    Demo_UpdateLockCandidate(0);
    EXPECT_EQ(-1, Demo_GetLockCandidate()) << "an actor without its actor state";
    cg->actorinfo[0].infoValid = 1;
    Demo_UpdateLockCandidate(0);
    EXPECT_EQ(40, Demo_GetLockCandidate());

    DemoPlayback &p = *demo.playback;
    DemoTheaterMenus menus;
    const struct {
        const char *what;
        std::function<void()> set;
        std::function<void()> clear;
    } cases[] = {
        {"recording", [&] { p.clipState = DEMO_CLIP_STATE_RECORDING; }, [&] { p.clipState = DEMO_CLIP_STATE_IDLE; }},
        {"previewing", [&] { p.clipState = DEMO_CLIP_STATE_PREVIEWING; }, [&] { p.clipState = DEMO_CLIP_STATE_IDLE; }},
        {"clip file", [] { demo.header.isClip = 1; }, [] { demo.header.isClip = 0; }},
        {"save menu", [] { UI_OpenMenu(0, "demo_save_clip"); }, [] { UI_CloseMenu(0, "demo_save_clip"); }},
    };
    for (const auto &c : cases) {
        c.set();
        Demo_UpdateLockCandidate(0);
        EXPECT_EQ(-1, Demo_GetLockCandidate()) << c.what;
        EXPECT_FALSE(Demo_IsLockCandidateValid()) << c.what;
        c.clear();
        Demo_UpdateLockCandidate(0);
        EXPECT_EQ(40, Demo_GetLockCandidate()) << c.what;
    }
    cgArray = saved;
}

// Edit mode keeps the client game's view as it was when the editing began; leaving edit mode, by
// either button, gives that view back to the camera, its field of view too.
TEST_F(DemoCameraTest, LeavingEditModeGivesBackTheViewItBeganWith)
{
    StartFilm();
    auto cg = std::make_unique<CgameGlobals>();
    CgameGlobals *const saved = cgArray;
    cgArray = cg.get();
    const vec3_t viewOrigin = {100.0f, 200.0f, 50.0f};
    const vec3_t viewAngles = {10.0f, 90.0f, 0.0f};
    DemoPlayback &p = *demo.playback;
    for (const int direction : {0, 1}) {
        Vec3Copy(viewOrigin, cg->refdef.vieworg);
        AnglesToAxis(viewAngles, cg->refdef.viewaxis);
        cg->refdef.fov_x = 70.0f;
        Demo_CameraFrame(0);
        Demo_SetCameraMode(0, DEMO_CAMERA_MODE_FREECAM);
        p.freeCameraMode = DEMO_FREE_CAMERA_ROAM;
        Demo_SwitchFreeCameraMode(0, 1);
        ASSERT_TRUE(Demo_IsDollyCamEnabled()) << direction;
        // The preview camera and the viewer move on while the markers are edited.
        const float moved[3] = {-5.0f, -6.0f, -7.0f};
        const float turned[3] = {0.0f, -30.0f, 0.0f};
        Demo_SetFreeCameraPose(moved, turned);
        p.fov = 90.0f;
        Demo_SwitchFreeCameraMode(0, direction);
        EXPECT_FALSE(Demo_IsDollyCamEnabled()) << direction;
        for (int k = 0; k < 3; ++k)
            EXPECT_FLOAT_EQ(viewOrigin[k], p.freeCamOrigin[k]) << direction << " " << k;
        EXPECT_NEAR(10.0f, p.freeCamAngles[0], 1e-3f) << direction;
        EXPECT_NEAR(90.0f, p.freeCamAngles[1], 1e-3f) << direction;
        EXPECT_NEAR(90.0f, Cl().viewangles[1], 1e-3f) << direction;
        EXPECT_EQ(70.0f, p.fov) << direction;
        Demo_SetCameraMode(0, DEMO_CAMERA_MODE_FIRSTPERSON);
    }
    cgArray = saved;
}

// In edit mode a cleared highlight shows every marker afresh, even when all have their effects and
// the per-frame refresh is off.
TEST_F(DemoCameraTest, AClearedHighlightShowsTheMarkersAfresh)
{
    StartFilm();
    EnterEditMode();
    AddMarkerAt(1000, 1000.0f);
    AddMarkerAt(2000, 2000.0f);
    DemoTestEnv_SetBool(demo_refreshDollyCamFxEveryFrame, false);
    DemoPlayback &p = *demo.playback;
    const float camera[3] = {0.0f, 0.0f, 0.0f};
    Demo_SetFreeCameraPose(camera, camera);
    const auto stale = [&p] {
        for (int i = 0; i < 2; ++i) {
            p.dollyCamMarkers[i].headEffect = 1;
            p.dollyCamMarkers[i].glowKind = 0;
        }
    };
    stale();
    p.highlightedDollyCamMarker = 0;
    Demo_DollyCamFrame(0, 0);
    EXPECT_EQ(-1, p.highlightedDollyCamMarker) << "no marker is near the camera";
    stale();
    Demo_DollyCamFrame(0, 0);
    EXPECT_EQ(DEMO_DOLLY_GLOW_GREEN, p.dollyCamMarkers[0].glowKind);
    EXPECT_EQ(DEMO_DOLLY_GLOW_RED, p.dollyCamMarkers[1].glowKind);
}

} // namespace
