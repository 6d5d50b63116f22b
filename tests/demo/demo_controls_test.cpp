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

} // namespace
