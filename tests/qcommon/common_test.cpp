#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qcommon/cmd.h"
#include "qcommon/com_error.h"
#include "qcommon/common.h"
#include "physics/phys_world.h"
#include "server/sv_main.h"
#include "support/cg_world_fixture.h"
#include "support/engine_test_env.h"
#include "win32/win_threads.h"

namespace {

struct FrameTimes {
    int measured;
    int msec;
    int gameMsec;
};

FrameTimes LastFrame()
{
    FrameTimes times;
    Com_GetLastFrameTimes(&times.measured, &times.msec, &times.gameMsec);
    return times;
}

class ComFrameTest : public testing::Test {
  protected:
    void SetUp() override
    {
        CoreTest_Init();
        // Text earlier tests queued would run in the first frame and read the clock.
        Cbuf_Init();
        CoreTest_SetInt("com_maxfps", 60);
        CoreTest_SetFloat("timescale", 1.0f);
        CoreTest_SetFloat("com_timescale", 1.0f);
        CoreTest_SetInt("fixedtime", 0);
        CoreTest_SetFloat("fixedtime_float", 0.0f);
        CoreTest_InstallFreshClock();
        com_frameCount = 0;
        Com_SetTimeScale(1.0f);
        Com_InitFrameTiming();
    }
    void TearDown() override
    {
        CoreTest_ClearPendingError();
        CoreTest_RemoveClock();
        // Later tests read game time through these.
        CoreTest_SetFloat("timescale", 1.0f);
        CoreTest_SetFloat("com_timescale", 1.0f);
        CoreTest_SetInt("fixedtime", 0);
        CoreTest_SetFloat("fixedtime_float", 0.0f);
        Com_SetTimeScale(1.0f);
        Com_ResetTimeScale();
    }

    // True when a frame with the clock standing `elapsed` ms after the last frame runs every
    // pass of its spin (too little time for the frame), false when it leaves at the first.
    static bool SpinsAllPassesAfter(int elapsed)
    {
        CoreTest_SetStep(0);
        CoreTest_SetNow(com_lastFrameTime + elapsed);
        const int calls = CoreTest_ClockCalls();
        Com_Frame();
        return CoreTest_ClockCalls() - calls >= 50;
    }

    // One frame after `elapsed` milliseconds of real time; the clock stands still inside it.
    static FrameTimes FrameAfter(int elapsed)
    {
        CoreTest_SetNow(CoreTest_Now() + elapsed);
        Com_Frame();
        return LastFrame();
    }
};

} // namespace

TEST_F(ComFrameTest, SteadySixteenMillisecondFramesSettleToSixteen)
{
    std::vector<int> msecs;
    for (int i = 0; i < 10; ++i)
        msecs.push_back(FrameAfter(16).msec);
    EXPECT_EQ((std::vector<int>{5, 11, 16, 17, 18, 18, 16, 16, 16, 16}), msecs);
}

TEST_F(ComFrameTest, SpinWaitsForTheFrameTimeOfMaxFps)
{
    // com_maxfps 60: a frame needs 16 ms. With 15 ms gone the spin uses all its passes; with 16
    // it leaves at once.
    EXPECT_TRUE(SpinsAllPassesAfter(15));
    EXPECT_FALSE(SpinsAllPassesAfter(16));

    // A clock that moves 3 ms per reading: the frame goes on at the first reading past 16 ms.
    CoreTest_SetNow(com_lastFrameTime);
    CoreTest_SetStep(3);
    Com_Frame();
    EXPECT_GE(LastFrame().measured, 16);
    EXPECT_LT(LastFrame().measured, 16 + 3 * 3);
}

TEST_F(ComFrameTest, MaxFpsZeroNeedsOneMillisecond)
{
    CoreTest_SetInt("com_maxfps", 0);
    EXPECT_FALSE(SpinsAllPassesAfter(1));
    EXPECT_TRUE(SpinsAllPassesAfter(0));
    EXPECT_EQ(1, LastFrame().measured) << "a frame counts at least 1 ms";
}

TEST_F(ComFrameTest, SlowMotionCapsTheFrameRate)
{
    // A time scale of 0.5 caps com_maxfps 1000 at 160 frames: 6 ms.
    CoreTest_SetInt("com_maxfps", 1000);
    EXPECT_FALSE(SpinsAllPassesAfter(1));
    CoreTest_SetFloat("timescale", 0.5f);
    FrameAfter(10);
    EXPECT_TRUE(SpinsAllPassesAfter(5));
    EXPECT_FALSE(SpinsAllPassesAfter(6));
}

TEST_F(ComFrameTest, StuckClockEndsTheSpin)
{
    const int calls = CoreTest_ClockCalls();
    Com_Frame();
    EXPECT_GE(CoreTest_ClockCalls() - calls, 50);
    EXPECT_EQ(1, LastFrame().measured);
}

TEST_F(ComFrameTest, ClockGoingBackIsAbsorbed)
{
    FrameAfter(16);
    CoreTest_SetNow(CoreTest_Now() - 5000);
    CoreTest_SetStep(1);
    Com_Frame();
    EXPECT_EQ(16, LastFrame().measured);
}

TEST_F(ComFrameTest, HitchWarningAndClamp)
{
    {
        StdoutCapture capture;
        const FrameTimes times = FrameAfter(600);
        EXPECT_EQ(600, times.msec) << "frames above 40 ms are not smoothed";
        EXPECT_NE(std::string::npos, capture.Text().find("Hitch warning: 600 msec frame time\n"));
    }
    {
        StdoutCapture capture;
        const FrameTimes times = FrameAfter(6000);
        EXPECT_EQ(6000, times.measured);
        EXPECT_EQ(5000, times.msec);
        EXPECT_EQ(5000, times.gameMsec);
        EXPECT_NE(std::string::npos, capture.Text().find("Hitch warning: 6000 msec frame time\n"));
    }
    {
        StdoutCapture capture;
        FrameAfter(500);
        EXPECT_EQ(std::string::npos, capture.Text().find("Hitch warning"));
    }
}

TEST_F(ComFrameTest, FixedTimeGivesEveryFrameTheSameGameTime)
{
    CoreTest_SetInt("fixedtime", 50);
    EXPECT_EQ(50, FrameAfter(16).gameMsec);
    EXPECT_EQ(50, FrameAfter(100).gameMsec);
    EXPECT_FLOAT_EQ(50.0f, Com_GetTotalTimeScale());
}

TEST_F(ComFrameTest, FractionalFixedTimeCarriesTheRemainder)
{
    CoreTest_SetFloat("fixedtime_float", 16.5f);
    std::vector<int> game;
    for (int i = 0; i < 4; ++i)
        game.push_back(FrameAfter(16).gameMsec);
    EXPECT_EQ((std::vector<int>{16, 17, 16, 17}), game);
}

TEST_F(ComFrameTest, TimeScaleScalesGameTime)
{
    CoreTest_SetFloat("timescale", 2.0f);
    for (int i = 0; i < 6; ++i)
        FrameAfter(16);
    const FrameTimes times = FrameAfter(16);
    EXPECT_EQ(16, times.msec);
    EXPECT_EQ(32, times.gameMsec);
    EXPECT_FLOAT_EQ(2.0f, Com_GetTotalTimeScale());
}

TEST_F(ComFrameTest, DelayedRampHoldsThenReachesItsEnd)
{
    Com_SetTimeScaleRampDelayed(1.0f, 0.25f, 1000, 500);
    for (int elapsed = 0; elapsed < 500; elapsed += 50) {
        FrameAfter(50);
        EXPECT_FLOAT_EQ(1.0f, Com_GetTimeScale()) << elapsed;
    }
    FrameAfter(50);
    EXPECT_LT(Com_GetTimeScale(), 1.0f);
    EXPECT_GT(Com_GetTimeScale(), 0.25f);
    for (int i = 0; i < 40; ++i)
        FrameAfter(50);
    EXPECT_EQ(0.25f, Com_GetTimeScale());
}

TEST_F(ComFrameTest, RampToTheSameScaleSetsBothChannels)
{
    Com_SetTimeScaleRamp(0.0f, 0.0f, 1000);
    EXPECT_EQ(0.0f, Com_GetTimeScale());
    EXPECT_FLOAT_EQ(0.001f, Com_ScaleTime(1.0f));
    Com_ResetTimeScale();
    EXPECT_FLOAT_EQ(0.5f, Com_ScaleTime(0.5f));
    EXPECT_EQ(0.0f, Com_GetTimeScale()) << "the reset keeps the game channel";
}

TEST_F(ComFrameTest, SecondChannelRampsWithScaledTime)
{
    Com_SetTimeScaleRamp(1.0f, 0.5f, 1000);
    EXPECT_FLOAT_EQ(0.375f, Com_ScaleTime(0.5f));
    EXPECT_FLOAT_EQ(0.5f, Com_ScaleTime(1.0f));
    EXPECT_FLOAT_EQ(0.5f, Com_ScaleTime(1.0f));
}

// The main frame takes the world to the server's time, except while a connected client game owns
// it: its own frame steps it then, so a frame steps the world once.
TEST_F(ComFrameTest, TheWorldFollowsTheServerTimeUnlessTheClientGameOwnsIt)
{
    Phys_RunToTime(SV_GetServerTime() + 777);
    FrameAfter(16);
    EXPECT_EQ(Phys_GetTime(), SV_GetServerTime());

    CgWorldFixture client;
    client.SetClock(SV_GetServerTime() + 40);
    client.ConnectLocalClient();
    Phys_RunToTime(SV_GetServerTime() + 777);
    FrameAfter(16);
    EXPECT_EQ(Phys_GetTime(), SV_GetServerTime() + 777) << "the main frame left the world alone";
    Phys_RunClientFrame();
    EXPECT_EQ(Phys_GetTime(), SV_GetServerTime() + 40);
}

TEST_F(ComFrameTest, ErrorInAFrameSkipsItsCountAndCleansUp)
{
    Com_RegisterErrorCommands();
    CoreTest_SetNow(CoreTest_Now() + 16);
    const int frames = com_frameNumber;
    Com_RunFrameWithRecovery();
    EXPECT_EQ(frames + 1, com_frameNumber);

    StdoutCapture capture;
    Cbuf_AddText(0, "error drop\n");
    CoreTest_SetNow(CoreTest_Now() + 1000);
    Com_RunFrameWithRecovery();
    EXPECT_EQ(frames + 1, com_frameNumber);
    EXPECT_FALSE(com_errorEntered);
    const std::string out = capture.Text();
    EXPECT_NE(std::string::npos, out.find("Com_ERROR: \x15" "Testing drop error")) << out;
}

TEST_F(ComFrameTest, FrameStatisticsKeepTheLargestSamples)
{
    com_frameStats = ComFrameStats{};
    com_frameStats.sampling = true;
    const uint64_t samples[] = {5, 50, 7, 40, 30, 1, 60};
    for (uint64_t sample : samples) {
        com_frameStats.sample = sample;
        CoreTest_SetNow(CoreTest_Now() + 16);
        Com_RunFrameWithRecovery();
    }
    EXPECT_EQ(7u, com_frameStats.count);
    EXPECT_EQ(193u, com_frameStats.total);
    EXPECT_EQ(30u, com_frameStats.peaks[1]);
    EXPECT_EQ(40u, com_frameStats.peaks[2]);
    EXPECT_EQ(50u, com_frameStats.peaks[3]);
    EXPECT_EQ(60u, com_frameStats.peaks[4]);
    EXPECT_EQ(0u, com_frameStats.sample);
}

TEST_F(ComFrameTest, EachFrameRunsTheScreenRefresh)
{
    // Without a renderer the refresh only keeps its pace and signals the frame event.
    Sys_ResetEvent(Sys_GetFrameEvent());
    FrameAfter(50);
    EXPECT_TRUE(Sys_IsEventSet(Sys_GetFrameEvent()));
    Sys_ResetEvent(Sys_GetFrameEvent());
}
