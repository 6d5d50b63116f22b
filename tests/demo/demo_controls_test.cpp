// The theater's keys: the record button's hold (a long press takes a screenshot, a short one
// starts a clip, a second hold is refused), the speed keys' limits, a clip preview listening only
// to the back button, and the fade's end.
#include <gtest/gtest.h>

#include <string>

#include "client/cl_cgame_mp.h"
#include "client/client.h"
#include "demo/demo.h"
#include "demo/demo_clip.h"
#include "demo/demo_controls.h"
#include "demo/demo_dvars.h"
#include "demo/demo_play.h"
#include "demo/demo_playback.h"
#include "live/live_fileshare.h"
#include "live/live_menu_state.h"
#include "qcommon/cmd.h"
#include "qcommon/dvar.h"
#include "support/demo_playback_fixture.h"
#include "support/gamerprofile_ddl.h"
#include "support/key_catcher_scope.h"
#include "cgame_mp/cg_scoreboard_mp.h"
#include "cgame/cg_event.h"
#include "demo/demo_camera.h"
#include "game/g_gamerprofile.h"
#include "qcommon/common.h"
#include "ui/ui_active.h"
#include "ui/ui_menus.h"

namespace {

class DemoControlsTest : public DemoPlaybackFixture {
protected:
    void SetUp() override
    {
        DemoPlaybackFixture::SetUp();
        m_footer.players = {{0, 0, 0x11, 0, 100000}};
        ASSERT_TRUE(StartStillFilm());
        CL_GetLocalClientState(0)->connectionState = CA_ACTIVE;
        EngineEnv_InstallClock(100000);
        TakeCommands();
    }
    void TearDown() override
    {
        CL_GetLocalClientState(0)->connectionState = 0;
        TakeCommands();
        EngineEnv_RemoveClock();
        DemoPlaybackFixture::TearDown();
    }
    // The command text queued for local client 0, taken out of the buffer.
    std::string TakeCommands()
    {
        CmdText &text = cmd_textArray[0];
        std::string queued(reinterpret_cast<const char *>(text.data), static_cast<size_t>(text.cmdsize));
        text.cmdsize = 0;
        return queued;
    }
    std::string Press(int key, int heldMs)
    {
        EnginePrintCapture prints;
        Demo_HandleKeyEvent(0, key, true);
        EngineEnv_SetNow(EngineEnv_Now() + heldMs);
        if (heldMs >= DEMO_HOLD_TIME)
            Demo_UpdateControls(0);
        else
            Demo_HandleKeyEvent(0, key, false);
        m_prints = prints.Text();
        return TakeCommands();
    }
    DemoPlayback &P() { return *demo.playback; }
};

TEST_F(DemoControlsTest, TheRecordButtonTakesAScreenshotWhenHeldAndStartsAClipWhenTapped)
{
    EXPECT_EQ(Press(DEMO_KEY_BUTTON_X, 250), "demo_screenshot\n");
    EXPECT_TRUE(Dvar_GetBool(demo_pause));
    Dvar_SetBool(demo_pause, false);
    EXPECT_EQ(Press(DEMO_KEY_BUTTON_X, 249), "demo_startcliprecord\n");
    EXPECT_FALSE(P().holdActive);

    Demo_BeginHold(DEMO_KEY_BUTTON_X);
    EnginePrintCapture prints;
    Demo_BeginHold(DEMO_KEY_R);
    EXPECT_EQ(prints.Text(), "Cannot activate hold button when theres already an active hold command.");
    EXPECT_EQ(P().holdButton, DEMO_KEY_BUTTON_X);
}

TEST_F(DemoControlsTest, SpeedKeysStayWithinTheirLimits)
{
    const float max = Dvar_GetFloat(demo_maxTimeScale);
    P().timeScale = max;
    Press(DEMO_KEY_UPARROW, 0);
    EXPECT_FLOAT_EQ(P().timeScale, max);
    P().timeScale = 0.3f;
    Press(DEMO_KEY_DOWNARROW, 0);
    EXPECT_FLOAT_EQ(P().timeScale, 0.2f);
    Press(DEMO_KEY_DOWNARROW, 0);
    EXPECT_FLOAT_EQ(P().timeScale, 0.2f);
}

TEST_F(DemoControlsTest, DuringAClipPreviewOnlyTheBackButtonReacts)
{
    P().clipState = DEMO_CLIP_STATE_PREVIEWING;
    const bool hud = P().hideGameHud;
    for (int key : {DEMO_KEY_BUTTON_A, DEMO_KEY_BUTTON_X, DEMO_KEY_F2, DEMO_KEY_UPARROW, DEMO_KEY_BUTTON_LTRIG})
        EXPECT_EQ(Press(key, 0), "") << key;
    EXPECT_EQ(P().hideGameHud, hud);
    EXPECT_FALSE(Dvar_GetBool(demo_pause));
    EXPECT_FALSE(P().holdActive);
    Press(DEMO_KEY_BUTTON_B, 0);
    EXPECT_TRUE(P().previewStopRequested);
    P().clipState = DEMO_CLIP_STATE_IDLE;
}

TEST_F(DemoControlsTest, ATransitionFadeEndsAfterTwoSecondsAndBlocksTheKeys)
{
    Demo_StartTransitionFade(0, 1);
    EXPECT_TRUE(Demo_IsFadeActive());
    EXPECT_EQ(Press(DEMO_KEY_LEFTARROW, 0), "");
    EngineEnv_SetNow(EngineEnv_Now() + 1999);
    Demo_UpdateFade(0);
    EXPECT_TRUE(Demo_IsFadeActive());
    EngineEnv_SetNow(EngineEnv_Now() + 1);
    Demo_UpdateFade(0);
    EXPECT_FALSE(Demo_IsFadeActive());
    EXPECT_EQ(Press(DEMO_KEY_LEFTARROW, 0), "demo_back\n");
}

TEST_F(DemoControlsTest, TheWaitingFadeLastsUntilTheStreamedDataHasCome)
{
    P().waitingForDownloadData = 1;
    Demo_StartFade(0, DEMO_FADE_WAIT_FOR_DATA);
    EngineEnv_SetNow(EngineEnv_Now() + 60000);
    Demo_UpdateFade(0);
    EXPECT_TRUE(Demo_IsFadeActive()) << "no time limit while waiting";
    EXPECT_TRUE(Demo_IsTimePaused());
    EXPECT_EQ(Press(DEMO_KEY_LEFTARROW, 0), "demo_back\n") << "the waiting fade does not block the keys";
    // The whole film is at hand: the next demo frame stops waiting and the fade ends.
    Demo_Frame(0, 0);
    EXPECT_FALSE(Demo_IsWaitingForDownloadData());
    EXPECT_FALSE(Demo_IsFadeActive());
}

// The menus ask whether a transfer runs (the upload of a clip saved during the film): each demo
// frame brings the mark up to date, and a task of another kind keeps its own.
TEST_F(DemoControlsTest, EachFrameRefreshesTheFileShareTransferMark)
{
    static bool s_writing;
    LiveStorageTestFileShare share{};
    share.isRunning = [](int, bool write) { return write && s_writing; };
    LiveStorage_SetTestFileShare(&share);
    s_writing = true;
    Demo_Frame(16, 16);
    EXPECT_TRUE(Com_TaskIsInProgress("LiveFileShareWriteFile", 0));
    s_writing = false;
    Demo_Frame(16, 16);
    EXPECT_FALSE(Com_TaskIsInProgress("LiveFileShareWriteFile", 0));
    g_liveMenuState.runningTask = "LiveFileShareSearch";
    Demo_Frame(16, 16);
    EXPECT_TRUE(Com_TaskIsInProgress("LiveFileShareSearch", 0));
    g_liveMenuState.runningTask = nullptr;
    LiveStorage_SetTestFileShare(nullptr);
}

TEST_F(DemoControlsTest, APausedFilmHoldsTheClientsTimeAndGoesOnFromItAfterwards)
{
    // The newest snapshot lies ahead, so the clock reads no further message here.
    ClientActive &cl = Cl();
    cl.snap.valid = 1;
    cl.snap.serverTime = 90000;
    cls.realtime = 1000;
    cl.serverTimeDelta = 49000;
    cl.serverTime = 50000;
    const struct {
        const char *what;
        bool paused;
        bool waiting;
        int realtime;
        int shown;
    } frames[] = {
        {"paused", true, false, 1500, 50000},
        {"still paused", true, false, 4000, 50000},
        {"running again", false, false, 4200, 50200},
        {"waiting for streamed data", false, true, 5000, 50200},
        {"data came", false, false, 5100, 50300},
    };
    for (const auto &f : frames) {
        Dvar_SetBool(demo_pause, f.paused);
        P().waitingForDownloadData = f.waiting;
        cls.realtime = f.realtime;
        CL_SetCGameTime(0);
        EXPECT_EQ(cl.serverTime, f.shown) << f.what;
    }
}

// In edit mode the stick button places a marker, or, with one highlighted, picks it again; in free
// roam it places none.
TEST_F(DemoControlsTest, TheStickButtonPlacesAndPicksDollyMarkersInEditMode)
{
    P().cameraMode = DEMO_CAMERA_MODE_FREECAM;
    P().freeCameraMode = DEMO_FREE_CAMERA_EDIT;
    P().highlightedDollyCamMarker = -1;
    EXPECT_EQ(Press(DEMO_KEY_F, 0), "demo_adddollycammarker\n");
    P().dollyCamMarkerCount = 1;
    P().highlightedDollyCamMarker = 0;
    EXPECT_EQ(Press(DEMO_KEY_BUTTON_RSTICK, 0), "demo_switchdollycammarker -1\n");
    P().freeCameraMode = DEMO_FREE_CAMERA_ROAM;
    EXPECT_EQ(Press(DEMO_KEY_F, 0), "");
    P().dollyCamMarkerCount = 0;
}

// In free camera the shoulder buttons step through free roam, edit and dolly camera, one forward
// and the other back.
TEST_F(DemoControlsTest, TheShoulderButtonsStepTheFreeCameraModesBothWays)
{
    P().cameraMode = DEMO_CAMERA_MODE_FREECAM;
    P().freeCameraMode = DEMO_FREE_CAMERA_ROAM;
    const struct {
        int key;
        int mode;
    } presses[] = {{DEMO_KEY_BUTTON_RSHLDR, DEMO_FREE_CAMERA_DOLLY},
                   {DEMO_KEY_MOUSE2, DEMO_FREE_CAMERA_EDIT},
                   {DEMO_KEY_BUTTON_LSHLDR, DEMO_FREE_CAMERA_DOLLY},
                   {DEMO_KEY_MOUSE1, DEMO_FREE_CAMERA_ROAM}};
    for (const auto &c : presses) {
        Press(c.key, 0);
        EXPECT_EQ(c.mode, P().freeCameraMode) << c.key;
    }
}

// A pop-up over the theater (the scoreboard) takes the keys.
TEST_F(DemoControlsTest, APopupBlocksTheTheaterKeys)
{
    UiContext *dc = UI_GetContext(0);
    const uint32_t active = dc->activeMenu;
    dc->activeMenu = SCOREBOARD_MENU;
    Press(DEMO_KEY_BUTTON_A, 0);
    EXPECT_FALSE(Dvar_GetBool(demo_pause));
    dc->activeMenu = active;
    Press(DEMO_KEY_BUTTON_A, 0);
    EXPECT_TRUE(Dvar_GetBool(demo_pause));

    // A hold begun before the pop-up opened ends without its screenshot or clip.
    Dvar_SetBool(demo_pause, false);
    for (const int held : {250, 100}) {
        Demo_HandleKeyEvent(0, DEMO_KEY_BUTTON_X, true);
        ASSERT_TRUE(P().holdActive);
        dc->activeMenu = SCOREBOARD_MENU;
        EngineEnv_SetNow(EngineEnv_Now() + held);
        if (held >= DEMO_HOLD_TIME)
            Demo_UpdateControls(0);
        else
            Demo_HandleKeyEvent(0, DEMO_KEY_BUTTON_X, false);
        dc->activeMenu = active;
        EXPECT_EQ(TakeCommands(), "") << held;
        EXPECT_FALSE(P().holdActive) << held;
        EXPECT_FALSE(Dvar_GetBool(demo_pause)) << held;
    }
}

// While a film plays, the game's input (the free camera's moves among it) is held back under a key
// catcher unless the scoreboard is the active menu, as outside the theater.
TEST_F(DemoControlsTest, AKeyCatcherHoldsTheGameInputBackUnlessTheScoreboardIsUp)
{
    KeyCatcherScope input;
    const struct {
        uint32_t catchers;
        uint32_t menu;
        bool allowed;
    } cases[] = {{0, 0, true},
                 {UI_KEYCATCH_UI, 0, false},
                 {UI_KEYCATCH_UI, UIMENU_THEATER, false},
                 {1, 0, false},
                 {UI_KEYCATCH_UI, UIMENU_SCOREBOARD, true},
                 {1, UIMENU_SCOREBOARD, true}};
    for (const auto &c : cases) {
        input.Set(c.catchers, c.menu);
        EXPECT_EQ(CG_ShouldProcessGameInput(0), c.allowed) << c.catchers << " " << c.menu;
    }
}

// demo_jumptostart starts the film again unpaused under its fade-in, at double speed until the
// fade is over; a clip file jumps without the fade, a movie render keeps its speed.
TEST_F(DemoControlsTest, JumpingToTheStartFadesInAtDoubleSpeed)
{
    Dvar_SetBool(demo_pause, true);
    DemoTestEnv_RunCommand("demo_jumptostart");
    EXPECT_FALSE(Dvar_GetBool(demo_pause));
    EXPECT_TRUE(Demo_IsFadeActive());
    EXPECT_EQ(DEMO_FADE_DEMO_START, P().fadeType);
    EXPECT_EQ(2.0f, Com_GetTotalTimeScale());
    EngineEnv_SetNow(EngineEnv_Now() + 5000);
    Demo_UpdateFade(0);
    EXPECT_EQ(DEMO_FADE_AFTER_START, P().fadeType);
    EXPECT_EQ(1.0f, Com_GetTotalTimeScale());

    P().fadeActive = 0;
    demo.playMode |= DEMO_PLAY_MODE_RENDER_MOVIE;
    DemoTestEnv_RunCommand("demo_jumptostart");
    EXPECT_EQ(DEMO_FADE_DEMO_START, P().fadeType);
    EXPECT_EQ(1.0f, Com_GetTotalTimeScale()) << "a movie render keeps its speed";
    demo.playMode = 0;

    P().fadeActive = 0;
    demo.header.isClip = 1;
    DemoTestEnv_RunCommand("demo_jumptostart");
    EXPECT_FALSE(Demo_IsFadeActive()) << "a clip file has no fade-in";
    demo.header.isClip = 0;
}

// The seek commands wait for the film's client to be past its start-up, and say where they go.
TEST_F(DemoControlsTest, SeeksNeedTheClientPastItsStartUpAndSayWhereTheyGo)
{
    DemoTestEnv_SetInt(demo_debug, DEMO_DEBUG_KEYFRAMES);
    CL_GetLocalClientState(0)->connectionState = CA_LOGO;
    for (const char *line : {"demo_forward 500", "demo_back", "demo_jumptostart"})
        EXPECT_EQ(DemoTestEnv_RunCommand(line), "^1Error: We are not playing a demo.\n") << line;
    EXPECT_FALSE(Demo_IsFadeActive());
    CL_GetLocalClientState(0)->connectionState = CA_ACTIVE;
    const struct {
        const char *line;
        const char *printed;
    } cases[] = {
        {"demo_forward 500", "DemoForward - We need to jump back to 500\n"},
        {"demo_forward", "DemoForward - We need to jump back to the previous keyframe.\n"},
        {"demo_back 700", "DemoBack - We need to jump back to 700\n"},
        {"demo_back", "DemoBack - We need to jump back to the previous keyframe.\n"},
    };
    for (const auto &c : cases)
        EXPECT_NE(DemoTestEnv_RunCommand(c.line).find(c.printed), std::string::npos) << c.line;
}

// The theater layout is the profile's setting 38: demo_switchcontrols stores the one given, or
// without an argument the next one (after 3 comes 0), and the gamepad keys follow it.
TEST_F(DemoControlsTest, TheLayoutIsKeptInTheProfileAndCyclesWithoutAnArgument)
{
    GamerProfileDdlTest_Install();
    GamerProfile_MapStart();
    ASSERT_TRUE(GamerProfile_IsProfileInitialized(0));
    const struct {
        const char *line;
        int layout;
    } cases[] = {{"demo_switchcontrols 2", 2}, {"demo_switchcontrols", 3}, {"demo_switchcontrols", 0},
                 {"demo_switchcontrols", 1}};
    for (const auto &c : cases) {
        DemoTestEnv_RunCommand(c.line);
        EXPECT_EQ(c.layout, GamerProfile_GetInt(PROFILE_DEMO_CONTROLLER_CONFIG, 0)) << c.line;
        EXPECT_EQ(c.layout, Demo_GetControllerConfig()) << c.line;
    }
    // Layout 1 seeks with the pad's left and right.
    EXPECT_EQ(Press(DEMO_KEY_DPAD_LEFT, 0), "demo_back\n");
    GamerProfile_SetInt(PROFILE_DEMO_CONTROLLER_CONFIG, 0, 7);
    EXPECT_EQ(0, Demo_GetControllerConfig()) << "a stored value out of range is layout 0";
    GamerProfile_Shutdown();
}

} // namespace
