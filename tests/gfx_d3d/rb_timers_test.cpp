// GPU timers over scripted timestamps of the null device, and the timer graph's text form.
#include <cstdint>

#include "gfx_d3d/r_init.h"
#include "gfx_d3d/r_test_support.h"
#include "gfx_d3d/rb_timers.h"
#include "platform/d3d11/d3d11.h"
#include "support/engine_env.h"

namespace {

class RbTimersTest : public RendererTest {
protected:
    void SetUp() override
    {
        RendererTest::SetUp();
        RendererTest_SetLoadForRenderer(true);
        R_PerfTimerClearLayout();
    }
    void TearDown() override
    {
        R_GPU_ShutdownTimers();
        D3D11Null_ScriptTimestamps(nullptr, 0, 1000000);
        R_PerfTimerClearLayout();
        RendererTest::TearDown();
    }
    static void Timed(int timer)
    {
        R_GPU_BeginTimer(timer);
        R_GPU_EndTimer();
    }
};

TEST_F(RbTimersTest, ATimerUsedTwiceInAFrameAddsBothDurations)
{
    const uint64_t times[] = {100, 400, 500, 700, 800, 1100};
    D3D11Null_ScriptTimestamps(times, 6, 1000000);
    R_GPU_SetDisplayStyle(12);
    Timed(GPU_TIMER_DEPTH_PREPASS);
    Timed(R_GPU_TimerForName("Lit"));
    Timed(R_GPU_TimerForName("Lit"));
    R_GPU_EndFrame();
    EnginePrintCapture prints;
    R_GPU_DrawTimers();
    EXPECT_EQ(300, R_GPU_TimerDuration(GPU_TIMER_DEPTH_PREPASS));
    EXPECT_EQ(500, R_GPU_TimerDuration(R_GPU_TimerForName("Lit")));
    EXPECT_TRUE(prints.Saw("DepthPrepass  0.30")) << prints.Text();
    EXPECT_TRUE(prints.Saw("Lit  0.50")) << prints.Text();
    EXPECT_TRUE(prints.Saw("TOTAL  0.90")) << "from the first start to the end of the longest run";
    EXPECT_FALSE(prints.Saw("Bloom")) << "this style shows only the timers used";
}

TEST_F(RbTimersTest, StyleZeroMeasuresAndDrawsNothing)
{
    const int objects = D3D11Null_LiveObjectCount();
    Timed(GPU_TIMER_DEPTH_PREPASS);
    R_GPU_EndFrame();
    EnginePrintCapture prints;
    R_GPU_DrawTimers();
    EXPECT_EQ(objects, D3D11Null_LiveObjectCount()) << "no query made";
    EXPECT_EQ(0, R_GPU_TimerDuration(GPU_TIMER_DEPTH_PREPASS));
    EXPECT_EQ("", prints.Text());
}

TEST_F(RbTimersTest, ABadTimerOrAnEmptyTimeStampListIsRefused)
{
    R_GPU_SetDisplayStyle(12);
    EngineAssertCapture asserts;
    R_GPU_BeginTimer(GPU_TIMER_COUNT);
    R_GPU_EndTimer();
    EXPECT_EQ(2, asserts.Count()) << "the id, then ending with no timer open";
    for (int i = 0; i < GPU_TIMER_TIMESTAMP_COUNT; ++i)
        Timed(i % GPU_TIMER_COUNT);
    asserts.Clear();
    R_GPU_BeginTimer(GPU_TIMER_SONAR);
    EXPECT_EQ(1, asserts.Count()) << "no time stamp left";
    R_GPU_EndTimer();
    R_GPU_EndFrame();
    R_GPU_DrawTimers();
    asserts.Clear();
    Timed(GPU_TIMER_SONAR);
    EXPECT_EQ(0, asserts.Count()) << "a resolved frame gives its time stamps back";
}

TEST_F(RbTimersTest, TheGraphRefusesHistoriesOutsideItsRanges)
{
    static PerfTimerHistory history = {};
    PerfTimerStyle style = {};
    style.convertTime = [](int raw) { return static_cast<float>(raw); };
    style.displayType = PERF_TIMER_TYPE_TEXT;
    EngineAssertCapture asserts;
    history.frameCount = 60;
    EXPECT_FALSE(R_PerfTimerDraw(&history, &style));
    history.frameCount = 61;
    style.displayMode = PERF_TIMER_MODE_UNKNOWN;
    EXPECT_FALSE(R_PerfTimerDraw(&history, &style));
    style.displayMode = 0;
    EXPECT_TRUE(R_PerfTimerDraw(&history, &style));
}

} // namespace
