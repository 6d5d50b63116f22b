// User commands from held buttons, the mouse and the view: the 90 degree pitch limit, the mouse
// filter's half step, strafing while sprinting, the map cursor's rotate mode and the 16-bit
// angle units.
#include "client/cl_usercmd.h"

#include <gtest/gtest.h>

#include <memory>

#include "cgame/cg_local.h"
#include "cgame/cg_weapon_minigun.h"
#include "bgame/bg_entity_state.h"
#include "client/cl_input.h"
#include "client/cl_keyevents.h"
#include "client/cl_keys.h"
#include "additions/cl_axis_bindings.h"
#include "client/cl_gamepad.h"
#include "game/g_gamerprofile.h"
#include "qcommon/com_localclients.h"
#include "support/gamerprofile_ddl.h"
#include "ui/ui_active.h"
#include "ui/ui_menus.h"
#include "client/cl_scrplace.h"
#include "devgui/devgui.h"
#include "client/client.h"
#include "aim_assist/aim_assist.h"
#include "demo/demo.h"
#include "demo/demo_playback.h"
#include "qcommon/dvar_table.h"
#include "client/cl_dvars.h"
#include "client/cl_input_test_support.h"
#include "support/client_harness.h"
#include "support/engine_env.h"
#include "support/engine_test_env.h"
#include "platform/user32/user32.h"
#include "win32/win_input.h"

namespace {

class UserCmdTest : public ClientInputFixture {
protected:
    void TearDown() override
    {
        EngineEnv_SetBool("m_filter", false);
        EngineEnv_SetBool("cl_showMouseRate", false);
        EngineEnv_SetFloat("cl_mouseAccel", 0.0f);
        EngineEnv_SetFloat("cg_mapLocationSelectionCursorSpeed", 0.0f);
        EngineEnv_SetFloat("cg_mapLocationSelectionRotationSpeed", 0.0f);
        ClientInputFixture::TearDown();
    }

    // Held for the whole of the current frame.
    static void Hold(int slot)
    {
        IN_ButtonDown(IN_GetKeyButton(0, slot), 30 + slot, com_clientFrameTime - frame_msec, 1.0f);
    }
    static void NextFrame() { com_clientFrameTime += frame_msec; }
    // A new input device is taken once it has been reported for a while: the pending switch is
    // cleared (the current device reported), then the device is reported, and again a second
    // later on the test clock. Whatever switch an earlier test left pending changes nothing.
    static void UseInputDevice(int device)
    {
        EngineTestClock clock(1000);
        Com_LocalClient_SetLastInputDevice(0, Com_LocalClient_GetLastInputDevice(0));
        Com_LocalClient_SetLastInputDevice(0, device);
        clock.Advance(1000);
        Com_LocalClient_SetLastInputDevice(0, device);
    }
    // A command made with the lase button (hold breath) held: whether the airburst step ran,
    // which it remembers as the lase button seen down.
    static bool AirburstStepRan()
    {
        CG_ResetAirburst(0);
        Hold(KB_HOLDBREATH);
        const user_cmd_t cmd = CL_CreateCmd(0);
        EXPECT_NE(0u, cmd.buttons[0] & CG_BUTTON_LASE);
        const bool ran = CG_GetAirburstState(0)->laseButtonWasDown;
        IN_ButtonUp(IN_GetKeyButton(0, KB_HOLDBREATH), 30 + KB_HOLDBREATH, com_clientFrameTime);
        NextFrame();
        return ran;
    }
};

// A client game of its own with the aim assist not started (it stays set up from whatever set it
// up last in this process); the player state is given back after.
class AirburstWithoutAimAssist {
public:
    explicit AirburstWithoutAimAssist(player_state_t &ps)
        : m_cgame(std::make_unique<CgameGlobals>()), m_savedCgame(cgArray),
          m_aimAssist(AimAssist_GetGlobals(0)), m_aimAssistWasUp(m_aimAssist->initialized), m_ps(ps), m_savedPs(ps)
    {
        cgArray = m_cgame.get();
        m_aimAssist->initialized = false;
    }
    ~AirburstWithoutAimAssist()
    {
        m_ps = m_savedPs;
        CG_ResetAirburst(0);
        m_aimAssist->initialized = m_aimAssistWasUp;
        cgArray = m_savedCgame;
    }
    AirburstWithoutAimAssist(const AirburstWithoutAimAssist &) = delete;
    AirburstWithoutAimAssist &operator=(const AirburstWithoutAimAssist &) = delete;

private:
    std::unique_ptr<CgameGlobals> m_cgame;
    CgameGlobals *m_savedCgame;
    AimAssistGlobals *m_aimAssist;
    bool m_aimAssistWasUp;
    player_state_t &m_ps;
    player_state_t m_savedPs;
};

TEST_F(UserCmdTest, APitchJumpWithinOneCommandIsLimitedToNinetyDegrees)
{
    const struct {
        int slot;
        float pitch;
    } cases[] = {{KB_LOOKDOWN, 90.0f}, {KB_LOOKUP, 270.0f}};
    for (const auto &c : cases) {
        IN_ClearKeyButtons(0);
        Cl()->viewangles[0] = 0.0f;
        Cl()->pitchSpeedLimit = 6000.0f; // 120 degrees in a 20 ms frame
        Hold(c.slot);
        const user_cmd_t cmd = CL_CreateCmd(0);
        EXPECT_FLOAT_EQ(c.pitch, Cl()->viewangles[0]) << c.slot;
        EXPECT_EQ(CL_AngleToShort(c.pitch), cmd.angles[0]);
    }
    // Within the limit the keys turn the whole way.
    IN_ClearKeyButtons(0);
    Cl()->viewangles[0] = 0.0f;
    Cl()->pitchSpeedLimit = 2500.0f;
    Hold(KB_LOOKDOWN);
    CL_CreateCmd(0);
    EXPECT_FLOAT_EQ(50.0f, Cl()->viewangles[0]);
}

TEST_F(UserCmdTest, TheTheatersCamerasKeepTheirPitchRanges)
{
    auto playback = std::make_unique<DemoPlayback>();
    demo.playback = playback.get();
    demo.playbackInited = 1;
    Demo_SetState(DEMO_STATE_PLAYING);
    const struct {
        int mode;
        bool locked;
        float pitch;
        float kept;
    } cases[] = {
        {DEMO_CAMERA_MODE_THIRDPERSON, false, 120.0f, 90.0f},
        {DEMO_CAMERA_MODE_THIRDPERSON, false, -100.0f, -90.0f},
        {DEMO_CAMERA_MODE_FREECAM, false, 300.0f, -60.0f}, // past 180 counts from below
        {DEMO_CAMERA_MODE_FREECAM, false, 100.0f, 88.0f},
        {DEMO_CAMERA_MODE_FREECAM, true, 100.0f, 60.0f}, // locked on what is not a helicopter: [0, 60]
        {DEMO_CAMERA_MODE_FIRSTPERSON, false, 100.0f, 100.0f},
    };
    for (const auto &c : cases) {
        IN_ClearKeyButtons(0);
        playback->cameraMode = c.mode;
        playback->freeCameraLocked = c.locked;
        playback->freeCameraLockedEntity = c.locked ? 5 : -1;
        Cl()->viewangles[0] = c.pitch;
        CL_CreateCmd(0);
        EXPECT_FLOAT_EQ(c.kept, Cl()->viewangles[0]) << c.mode << " " << c.pitch;
    }
    Demo_SetState(DEMO_STATE_IDLE);
    demo.playbackInited = 0;
    demo.playback = nullptr;
}

TEST_F(UserCmdTest, TheMouseFilterMovesHalfTheFirstFrameAfterOneSample)
{
    // The printed rate is the motion per millisecond the frame took after filtering.
    EngineEnv_SetFloat("cl_mouseAccel", 1.0f);
    EngineEnv_SetBool("cl_showMouseRate", true);
    for (bool filter : {false, true}) {
        EngineEnv_SetBool("m_filter", filter);
        IN_ClearMouseState();
        frame_msec = 10;
        ASSERT_EQ(1, IN_MouseEvent(0, 0, 0, 100, 0));
        EnginePrintCapture first;
        const float yaw = Cl()->viewangles[1];
        CL_CreateCmd(0);
        EXPECT_TRUE(first.Saw(filter ? "5.000000 : " : "10.000000 : ")) << first.Text();
        EXPECT_NE(yaw, Cl()->viewangles[1]);
        EnginePrintCapture second;
        CL_CreateCmd(0);
        // The filter spreads the sample over two frames.
        EXPECT_EQ(filter, second.Saw("5.000000 : ")) << second.Text();
    }
}

TEST_F(UserCmdTest, StrafeKeysAddNoSideMovementWhileSprinting)
{
    Hold(KB_STRAFE);
    Hold(KB_RIGHT);
    const float yaw = Cl()->viewangles[1];
    const user_cmd_t strafing = CL_CreateCmd(0);
    EXPECT_EQ(127, strafing.rightmove);
    EXPECT_EQ(0u, strafing.buttons[0] & BUTTON_SPRINT);
    EXPECT_EQ(yaw, Cl()->viewangles[1]); // strafe: the turn key does not turn
    NextFrame();
    Hold(KB_SPRINT);
    const user_cmd_t sprinting = CL_CreateCmd(0);
    EXPECT_NE(0u, sprinting.buttons[0] & BUTTON_SPRINT);
    EXPECT_EQ(0, sprinting.rightmove);
}

// A frozen or view-held player turns no view with the mouse, except a film's camera, which the
// player's state does not hold.
TEST_F(UserCmdTest, FrozenOrHeldPlayersTurnNoViewExceptDuringAFilm)
{
    auto playback = std::make_unique<DemoPlayback>();
    playback->cameraMode = DEMO_CAMERA_MODE_FIRSTPERSON;
    demo.playback = playback.get();
    demo.playbackInited = 1;
    EngineEnv_SetFloat("cl_mouseAccel", 1.0f);
    for (const bool film : {false, true}) {
        for (const bool freeze : {false, true}) {
            SCOPED_TRACE(testing::Message() << film << " " << freeze);
            Demo_SetState(film ? DEMO_STATE_PLAYING : DEMO_STATE_IDLE);
            Cl()->snap.ps.otherFlags = freeze ? 0x400 : 0;   // frozen in place
            Cl()->snap.ps.eFlags2 = freeze ? 0 : 0x40000;    // view held
            Cl()->viewangles[1] = 0.0f;
            IN_MouseEvent(0, 0, 0, 40, 0);
            CL_CreateCmd(0);
            NextFrame();
            EXPECT_EQ(film, Cl()->viewangles[1] != 0.0f);
        }
    }
    Demo_SetState(DEMO_STATE_IDLE);
    demo.playbackInited = 0;
    demo.playback = nullptr;
    Cl()->snap.ps.otherFlags = 0;
    Cl()->snap.ps.eFlags2 = 0;
}

// The pointer moves the menus' cursor; with the menus or the chat line up the motion is theirs,
// and while the developer menu is open the pointer is its.
TEST_F(UserCmdTest, ThePointerGoesToTheDeveloperMenuTheMenusOrTheLook)
{
    UiContext *dc = UI_GetContext(0);
    const float savedX = dc->cursorX;
    const float savedY = dc->cursorY;
    const uint32_t savedCatchers = CL_GetLocalClientState(0)->keyCatchers;
    const ScreenPlacement *view = ScrPlace_GetView(0);
    const float scale = ScrPlace_GetScaleFactor();
    const int realX = static_cast<int>(100.0f * scale * view->virtualToRealScale[0]);

    CL_GetLocalClientState(0)->keyCatchers = 8;
    EXPECT_EQ(0, IN_MouseEvent(0, realX, 0, 30, 0));
    EXPECT_NEAR(100.0f, dc->cursorX, 0.01f);
    CL_GetLocalClientState(0)->keyCatchers = 0;
    EXPECT_EQ(1, IN_MouseEvent(0, 0, 0, 30, 0));
    EXPECT_NEAR(0.0f, dc->cursorX, 0.01f);

    devguiGlob.isActive = true;
    EXPECT_EQ(0, IN_MouseEvent(0, 77, 33, 30, 0));
    EXPECT_EQ(77.0f, devguiGlob.mousePos[0]);
    EXPECT_EQ(33.0f, devguiGlob.mousePos[1]);
    EXPECT_NEAR(0.0f, dc->cursorX, 0.01f) << "the menus' cursor stays";
    devguiGlob.isActive = false;
    devguiGlob.mousePos[0] = devguiGlob.mousePos[1] = 0.0f;

    IN_ClearMouseState();
    CL_GetLocalClientState(0)->keyCatchers = savedCatchers;
    dc->cursorX = savedX;
    dc->cursorY = savedY;
}

// The stick's pitch is inverted unless the player's profile asks for it as it is.
TEST_F(UserCmdTest, TheStickPitchIsInvertedUnlessTheProfileSaysOtherwise)
{
    GamerProfileDdlTest_Install();
    GamerProfile_MapStart();
    const int invert = GamerProfile_FindSetting("input_invertpitch");
    ASSERT_GE(invert, 0);
    CL_UnbindAllAxes(0);
    ASSERT_TRUE(CL_BindAxis(0, 1, GPAD_VA_PITCH, GPAD_MAP_LINEAR)); // A_RSTICK_Y
    const int savedDevice = Com_LocalClient_GetLastInputDevice(0);
    UseInputDevice(INPUT_DEVICE_GAMEPAD);
    ASSERT_EQ(INPUT_DEVICE_GAMEPAD, Com_LocalClient_GetLastInputDevice(0));
    cl_gamepadAxes[0].axisValues[1] = 65535 / 2;
    ASSERT_GE(Com_LocalClient_GetControllerIndex(0), 0);
    const user_cmd_t inverted = CL_CreateCmd(0);
    GamerProfile_SetInt(invert, Com_LocalClient_GetControllerIndex(0), 1);
    NextFrame();
    const user_cmd_t asIs = CL_CreateCmd(0);
    EXPECT_LT(inverted.pitchmove, 0);
    EXPECT_GT(asIs.pitchmove, 0);
    EXPECT_EQ(-inverted.pitchmove, asIs.pitchmove);
    cl_gamepadAxes[0].axisValues[1] = 0;
    CL_ResetAxisBindings(0);
    UseInputDevice(savedDevice);
    GamerProfile_Shutdown();
}

// While a key catcher is up, commands say so, unless the scoreboard is the active menu.
TEST_F(UserCmdTest, AKeyCatcherMarksTheCommandUnlessTheScoreboardIsUp)
{
    UiContext *dc = UI_GetContext(0);
    const auto savedMenu = dc->activeMenu;
    const struct {
        uint32_t catchers;
        int menu;
        bool marked;
    } cases[] = {{0, UIMENU_NONE, false}, {8, UIMENU_NONE, true}, {8, UIMENU_SCOREBOARD, false}, {1, UIMENU_INGAME, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.menu);
        CL_GetLocalClientState(0)->keyCatchers = c.catchers;
        dc->activeMenu = static_cast<decltype(dc->activeMenu)>(c.menu);
        const user_cmd_t cmd = CL_CreateCmd(0);
        EXPECT_EQ(c.marked, (cmd.buttons[0] & 0x4u) != 0);
    }
    CL_GetLocalClientState(0)->keyCatchers = 0;
    dc->activeMenu = savedMenu;
}

TEST_F(UserCmdTest, LocationSelectionInRotateModeTurnsTheDirectionAndLeavesTheCursor)
{
    // The client game registers the map cursor's speeds.
    EngineEnv_SetFloat("cg_mapLocationSelectionCursorSpeed", 0.6f);
    EngineEnv_SetFloat("cg_mapLocationSelectionRotationSpeed", 3.0f);
    // The client game's player selects a location with selector 2 (a direction too).
    auto cgame = std::make_unique<CgameGlobals>();
    CgameGlobals *savedCgame = cgArray;
    cgArray = cgame.get();
    cgame->predictedPlayerState.locationSelectionInfo = 2;
    cgame->frametime = frame_msec;
    CL_GetLocalClientState(0)->keyCatchers |= 0x4;
    Cl()->locationCursor[0] = 0.25f;
    Cl()->locationCursor[1] = 0.75f;
    for (int mode : {2, 0}) {
        Key_GetKeyboardState(0)->modeKeyState = mode;
        const float yaw = Cl()->locationDirectionYaw;
        const float x = Cl()->locationCursor[0];
        IN_MouseEvent(0, 0, 0, 50, 0);
        const user_cmd_t cmd = CL_CreateCmd(0);
        EXPECT_NE(0u, cmd.buttons[0] & 0x4u) << mode;
        if (mode == 2) {
            EXPECT_NE(yaw, Cl()->locationDirectionYaw);
            EXPECT_EQ(0.25f, Cl()->locationCursor[0]);
            EXPECT_EQ(0.75f, Cl()->locationCursor[1]);
        } else {
            EXPECT_EQ(yaw, Cl()->locationDirectionYaw);
            EXPECT_GT(Cl()->locationCursor[0], x);
        }
    }
    // Once the client game stops selecting, the catcher goes and the frame runs as usual.
    cgame->predictedPlayerState.locationSelectionInfo = 0;
    CL_CreateCmd(0);
    EXPECT_EQ(0u, CL_GetLocalClientState(0)->keyCatchers & 0x4u);
    cgArray = savedCgame;
}

// The keys' decisions on the map reach the command: a fire key confirms the location (position
// 16, with the cursor's place), a cancel key cancels it (position 17).
TEST_F(UserCmdTest, AFireKeyOnTheMapConfirmsTheLocationAndACancelKeyCancelsIt)
{
    auto cgame = std::make_unique<CgameGlobals>();
    CgameGlobals *savedCgame = cgArray;
    cgArray = cgame.get();
    cgame->predictedPlayerState.locationSelectionInfo = 1;
    CL_GetLocalClientState(0)->keyCatchers |= 0x4;
    Cl()->locationCursor[0] = 1.0f;
    Cl()->locationCursor[1] = 0.0f;
    KeyboardState *keys = Key_GetKeyboardState(0);
    const int fire = 'f';
    const int cancel = 'c';
    keys->keys[fire].binding[0] = BIND_ATTACK_DOWN;
    keys->keys[cancel].binding[0] = 17; // "+actionslot 1"
    CL_KeyEvent(0, fire, 1, 1000);
    EXPECT_EQ(1, keys->modeKeyState);
    const user_cmd_t confirmed = CL_CreateCmd(0);
    EXPECT_TRUE(CL_HasButtonBit(&confirmed, 16));
    EXPECT_EQ(127, confirmed.selectedLocation[0]);
    EXPECT_EQ(-128, confirmed.selectedLocation[1]);
    CL_KeyEvent(0, fire, 0, 1010);
    NextFrame();
    CL_KeyEvent(0, cancel, 1, 1020);
    const user_cmd_t cancelled = CL_CreateCmd(0);
    EXPECT_TRUE(CL_HasButtonBit(&cancelled, 17));
    CL_KeyEvent(0, cancel, 0, 1030);
    keys->keys[fire].binding[0] = 0;
    keys->keys[cancel].binding[0] = 0;
    CL_GetLocalClientState(0)->keyCatchers &= ~0x4u;
    cgArray = savedCgame;
}

// The cursor moves over the local client's view: its vertical speed follows the view's aspect,
// and the left stick moves it as the mouse does.
TEST_F(UserCmdTest, TheMapCursorFollowsTheViewsAspectAndTheLeftStick)
{
    EngineEnv_SetFloat("cg_mapLocationSelectionCursorSpeed", 1.0f);
    auto cgame = std::make_unique<CgameGlobals>();
    CgameGlobals *savedCgame = cgArray;
    cgArray = cgame.get();
    cgame->predictedPlayerState.locationSelectionInfo = 1;
    cgame->frametime = frame_msec;
    CL_GetLocalClientState(0)->keyCatchers |= 0x4;
    ScreenPlacement *view = ScrPlace_GetViewForSetup(0);
    const ScreenPlacement savedView = *view;
    float moved[2] = {};
    const float widths[2] = {640.0f, 1280.0f};
    for (int i = 0; i < 2; ++i) {
        view->viewportSize[0] = widths[i];
        view->viewportSize[1] = 480.0f;
        Cl()->locationCursor[0] = Cl()->locationCursor[1] = 0.5f;
        IN_MouseEvent(0, 0, 0, 0, 10);
        CL_CreateCmd(0);
        moved[i] = Cl()->locationCursor[1] - 0.5f;
        NextFrame();
    }
    EXPECT_GT(moved[0], 0.0f);
    EXPECT_NEAR(moved[1], 2.0f * moved[0], 1e-6f) << "twice as wide, twice as fast down";

    CL_UnbindAllAxes(0);
    ASSERT_TRUE(CL_BindAxis(0, 0, GPAD_VA_SIDE, GPAD_MAP_LINEAR)); // A_LSTICK_X
    cl_gamepadAxes[0].axisValues[0] = 65535 / 2;
    Cl()->locationCursor[0] = Cl()->locationCursor[1] = 0.5f;
    CL_CreateCmd(0);
    EXPECT_GT(Cl()->locationCursor[0], 0.5f) << "the stick pushed right";
    cl_gamepadAxes[0].axisValues[0] = 0;
    CL_ResetAxisBindings(0);

    // The cursor keeps the client game's time, not the client's frame: a client-game frame twice
    // as long moves it twice as far, one of no length not at all.
    view->viewportSize[0] = 640.0f;
    for (const int cgameFrame : {2 * frame_msec, 0}) {
        SCOPED_TRACE(cgameFrame);
        cgame->frametime = cgameFrame;
        Cl()->locationCursor[0] = Cl()->locationCursor[1] = 0.5f;
        IN_MouseEvent(0, 0, 0, 0, 10);
        CL_CreateCmd(0);
        EXPECT_NEAR(Cl()->locationCursor[1] - 0.5f, moved[0] * static_cast<float>(cgameFrame) / frame_msec, 1e-6f);
        NextFrame();
    }
    *view = savedView;
    CL_GetLocalClientState(0)->keyCatchers &= ~0x4u;
    cgArray = savedCgame;
}

// A spectator's toggle: with free look it leaves a third-person view (saved in the profile) or
// asks for position 2; a spectator who follows no one switches third person on and asks for 13;
// one who follows another flips the saved choice against the current view, and the view follows
// the profile. In a third-person view the pitch of a cycling spectator stays within -90..90.
TEST_F(UserCmdTest, ASpectatorsToggleSwitchesThirdPersonThroughTheProfile)
{
    GamerProfileDdlTest_Install();
    GamerProfile_MapStart();
    // Positions count from the top bit of the first word.
    const auto Position = [](int position) { return 0x80000000u >> position; };
    auto cgame = std::make_unique<CgameGlobals>();
    CgameGlobals *savedCgame = cgArray;
    cgArray = cgame.get();
    const int controller = Com_LocalClient_GetControllerIndex(0);
    ASSERT_GE(controller, 0);
    struct Case {
        int otherFlags;
        bool toggle;
        int view;
        bool savedBefore;
        uint32_t bits;
        bool thirdPersonAfter;
        bool savedAfter;
    } cases[] = {
        {0x10, true, 1, true, Position(0), false, false},
        {0x10, true, 0, true, Position(2), true, true},
        {0x10, false, 1, true, 0, true, true},
        {0x0, true, 0, false, Position(13), true, true},
        {0x2, true, 1, true, Position(0), false, false},
        {0x2, true, 0, false, Position(0), true, true},
        {0x2, false, 0, true, 0, true, true},
        {0x2, false, 1, false, 0, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.otherFlags << " toggle " << c.toggle << " view " << c.view);
        cgame->predictedPlayerState.pm_type = 5;
        cgame->predictedPlayerState.otherFlags = c.otherFlags;
        cgame->renderingThirdPerson = c.view;
        cgame->thirdPersonByScript = 1;
        GamerProfile_SetBool(PROFILE_CG_SPECTATE_THIRD_PERSON, controller, c.savedBefore);
        Button(KB_TOGGLE_PREV)->wasPressed = c.toggle;
        const user_cmd_t cmd = CL_CreateCmd(0);
        const uint32_t kinds = Position(0) | Position(1) | Position(2) | Position(13);
        EXPECT_EQ(c.bits, cmd.buttons[0] & kinds);
        EXPECT_EQ(c.thirdPersonAfter, cgame->thirdPersonByScript != 0);
        EXPECT_EQ(c.savedAfter, GamerProfile_GetBool(PROFILE_CG_SPECTATE_THIRD_PERSON, controller));
        NextFrame();
    }
    for (const int view : {1, 0}) {
        SCOPED_TRACE(view);
        cgame->predictedPlayerState.otherFlags = 0x8;
        cgame->renderingThirdPerson = view;
        Cl()->viewangles[0] = 95.0f;
        CL_CreateCmd(0);
        EXPECT_FLOAT_EQ(view == 1 ? 90.0f : 95.0f, Cl()->viewangles[0]);
        NextFrame();
    }
    Cl()->viewangles[0] = 0.0f;
    cgArray = savedCgame;
    GamerProfile_Shutdown();
}

// The airburst step runs after the aim-assist step whether or not aim assist applies (here it
// does not: the aim assist never started); only a guided missile's camera stops the frame before
// it. The step reads the held lase button (hold breath), which it remembers.
TEST_F(UserCmdTest, TheAirburstStepRunsWithoutAimAssistButNotUnderAMissilesCamera)
{
    const AirburstWithoutAimAssist scene(Cl()->snap.ps);
    ASSERT_FALSE(CG_AimAssistAllowed(0));
    for (const bool missileCamera : {false, true}) {
        SCOPED_TRACE(missileCamera);
        Cl()->snap.ps.eFlags2 = missileCamera ? EF2_GUIDED_MISSILE_CAMERA : 0;
        EXPECT_EQ(!missileCamera, AirburstStepRan());
    }
}

// The mouse's frame stops before its aim-assist step when the view is locked or a guided missile's
// camera holds it; a frozen player skips the camera's hold. The airburst step goes with it.
TEST_F(UserCmdTest, TheAirburstStepFollowsWhereTheMouseStopsTheFrame)
{
    const AirburstWithoutAimAssist scene(Cl()->snap.ps);
    const struct {
        const char *name;
        int pmFlags;
        int weaponState;
        int otherFlags;
        int eFlags2;
        bool runs;
    } cases[] = {
        {"free", 0, 0, 0, 0, true},
        {"view locked", 0x800, 0, 0, 0, false},
        {"weapon state locks the view", 0, 44, 0, 0, false},
        {"missile camera", 0, 0, 0, EF2_GUIDED_MISSILE_CAMERA, false},
        {"frozen under a missile camera", 0, 0, 0x400, EF2_GUIDED_MISSILE_CAMERA, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        player_state_t &ps = Cl()->snap.ps;
        ps.pm_flags = c.pmFlags;
        ps.weaponstate = c.weaponState;
        ps.otherFlags = c.otherFlags;
        ps.eFlags2 = c.eFlags2;
        EXPECT_EQ(c.runs, AirburstStepRan());
    }
}

// Each command carries the device the player used last, 0 for the gamepad: what the server's game
// reads to tell a gamepad player from one on keyboard and mouse.
TEST_F(UserCmdTest, ACommandCarriesTheDeviceThePlayerUsedLast)
{
    const int saved = Com_LocalClient_GetLastInputDevice(0);
    for (const int device : {INPUT_DEVICE_GAMEPAD, INPUT_DEVICE_MOUSE, INPUT_DEVICE_KEYBOARD}) {
        SCOPED_TRACE(device);
        UseInputDevice(device);
        ASSERT_EQ(device, Com_LocalClient_GetLastInputDevice(0));
        EXPECT_EQ(device, CL_CreateCmd(0).localClientIndex);
    }
    UseInputDevice(saved);
}

TEST_F(UserCmdTest, AnglesAreSixteenBitUnitsTruncatedThenMasked)
{
    const struct {
        float degrees;
        int32_t units;
    } cases[] = {
        {0.0f, 0}, {1.0f, 182}, {90.0f, 16384}, {-1.0f, 65354}, {-90.0f, 49152}, {180.0f, 32768}, {359.0f, 65353},
    };
    for (const auto &c : cases) {
        Cl()->viewangles[1] = c.degrees;
        EXPECT_EQ(c.units, CL_CreateCmd(0).angles[1]) << c.degrees;
    }
    // The client game's offset is added before the conversion.
    Cl()->viewangles[1] = 80.0f;
    Cl()->userCmdAngleOffset[1] = 10.0f;
    EXPECT_EQ(16384, CL_CreateCmd(0).angles[1]);
    Cl()->userCmdAngleOffset[1] = 0.0f;
}

TEST_F(UserCmdTest, NewCommandsFillTheRingFromPrimedOn)
{
    m_harness.ActivateLocalClient(0, CA_LOADING);
    CL_CreateNewCommands(0);
    EXPECT_EQ(0, Cl()->cmdNumber);
    m_harness.ActivateLocalClient(0, CA_PRIMED);
    Cl()->serverTime = 5000;
    Cl()->extraButtons[1] = 0x10;
    Hold(KB_FORWARD);
    CL_CreateNewCommands(0);
    const user_cmd_t &first = Cl()->cmds[1];
    EXPECT_EQ(5000, first.serverTime);
    EXPECT_EQ(127, first.forwardmove);
    EXPECT_NE(0u, first.buttons[1] & 0x10u);
    for (int i = 0; i < 129; ++i) {
        NextFrame();
        CL_CreateNewCommands(0);
    }
    EXPECT_EQ(130, Cl()->cmdNumber);
    // Only the next command carries the client game's extra bits; the ring wraps at 128.
    const user_cmd_t &last = Cl()->cmds[130 & (CLIENT_CMD_BACKUP - 1)];
    EXPECT_EQ(&Cl()->cmds[2], &last);
    EXPECT_EQ(127, last.forwardmove);
    EXPECT_EQ(0u, last.buttons[1] & 0x10u);
}

// The input frame of an active connection runs the platform's mouse frame: a mouse left active
// while the application is inactive is let go and the system cursor shown again.
TEST_F(UserCmdTest, TheInputFrameRunsThePlatformMouseFrame)
{
    const WinMouseVars saved = g_wmv;
    ShowCursor(true);
    const int displayCount = ShowCursor(false);
    g_wmv = WinMouseVars{};
    g_wmv.mouseInitialized = true;
    g_wmv.mouseActive = true;
    m_harness.ActivateLocalClient(0, CA_PRIMED);
    IN_Frame(0);
    EXPECT_TRUE(g_wmv.mouseActive) << "no input frame before the connection is active";
    m_harness.ActivateLocalClient(0, CA_ACTIVE);
    IN_Frame(0);
    EXPECT_FALSE(g_wmv.mouseActive);
    EXPECT_TRUE(g_wmv.cursorShown);
    g_wmv = saved;
    for (int count = ShowCursor(false); count != displayCount;)
        count = ShowCursor(count < displayCount);
}

} // namespace
