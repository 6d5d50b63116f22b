// GPU timers over scripted timestamps of the null device, and the timer graph's text form.
#include <cstdint>
#include <string>

#include "gfx_d3d/r_font.h"
#include "gfx_d3d/r_init.h"
#include "gfx_d3d/r_test_support.h"
#include "gfx_d3d/rb_timers.h"
#include "platform/d3d11/d3d11.h"
#include "support/engine_env.h"
#include "support/files_test_support.h"
#include "support/font_file_writer.h"
#include "support/rb_frame_fixture.h"

namespace {

// Puts the GPU timers on a scripted clock. A test hands the null device a list of timestamps,
// picks a display style, opens and closes timers, ends the frame and calls R_GPU_DrawTimers.
// Durations and printed text are read after that last call. The timers, the script and the graph's
// layout are shared state outside the test object, so SetUp clears the layout and TearDown undoes
// all three.
class RbTimersTest : public RendererTest {
protected:
    void SetUp() override
    {
        RendererTest::SetUp();
        RendererTest_SetLoadForRenderer(true);
        R_PerfTimerClearLayout();
    }
    // Runs in the reverse order of SetUp: the timers and the script go first, while the renderer
    // of the base class still stands. The scripted lists are local arrays of the tests, so the
    // device is handed a null list of length 0 here.
    void TearDown() override
    {
        R_GPU_ShutdownTimers();
        D3D11Null_ScriptTimestamps(nullptr, 0, 1000000);
        R_PerfTimerClearLayout();
        RendererTest::TearDown();
    }
    // Each call takes two timestamps of the script, one at the start and one at the end, so the
    // calls of a test read the list in pairs: the first call gets times[0] and times[1], the
    // second times[2] and times[3].
    static void Timed(int timer)
    {
        R_GPU_BeginTimer(timer);
        R_GPU_EndTimer();
    }
};

// Also past 2^31 microseconds of the GPU's counter (36 minutes), beyond the range of an int.
TEST_F(RbTimersTest, ATimerUsedTwiceInAFrameAddsBothDurations)
{
    // The literals are 64 bits wide because 3 << 31 is 6442450944, which overflows 32 bits. The
    // expectations are the same for both bases, since durations are differences between
    // timestamps.
    for (const uint64_t base : {uint64_t{0}, uint64_t{3} << 31}) {
        // The pairs give 400 - 100 = 300 for the depth prepass, then 700 - 500 = 200 and 1100 -
        // 800 = 300 for the two runs of "Lit", which add up to 500.
        const uint64_t times[] = {base + 100, base + 400, base + 500, base + 700, base + 800, base + 1100};
        D3D11Null_ScriptTimestamps(times, 6, 1000000);
        R_GPU_SetDisplayStyle(12);
        Timed(GPU_TIMER_DEPTH_PREPASS);
        Timed(R_GPU_TimerForName("Lit"));
        Timed(R_GPU_TimerForName("Lit"));
        R_GPU_EndFrame();
        EnginePrintCapture prints;
        R_GPU_DrawTimers();
        EXPECT_EQ(300, R_GPU_TimerDuration(GPU_TIMER_DEPTH_PREPASS)) << base;
        EXPECT_EQ(500, R_GPU_TimerDuration(R_GPU_TimerForName("Lit"))) << base;
        EXPECT_TRUE(prints.Saw("DepthPrepass  0.30")) << prints.Text();
        EXPECT_TRUE(prints.Saw("Lit  0.50")) << prints.Text();
        // "Lit" first starts 500 - 100 = 400 after the frame's first timestamp, and its summed
        // duration is 500, so the total is 400 + 500 = 900. The idle 100 between its two runs is
        // not counted; measured to the last timestamp the total would read 1.00.
        EXPECT_TRUE(prints.Saw("TOTAL  0.90")) << "from the first start to the end of the longest run, " << base;
        EXPECT_FALSE(prints.Saw("Bloom")) << "this style shows only the timers used";
        R_GPU_ShutdownTimers();
    }
}

// No style is set here, so the test relies on style zero being in force when it starts; a style
// left set by an earlier test would break it. The objects are counted before the first timer, so a
// query made by any later step shows up as a difference.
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
    // GPU_TIMER_COUNT is one past the last id. The refused start leaves no timer open, so the end
    // that follows asserts as well, which makes two.
    R_GPU_BeginTimer(GPU_TIMER_COUNT);
    R_GPU_EndTimer();
    EXPECT_EQ(2, asserts.Count()) << "the id, then ending with no timer open";
    // A run needs two time stamps, so as many runs as there are stamps ask for twice the supply
    // and surely use it up. The modulo keeps every id valid. The asserts raised on the way are
    // dropped before the next check.
    for (int i = 0; i < GPU_TIMER_TIMESTAMP_COUNT; ++i)
        Timed(i % GPU_TIMER_COUNT);
    asserts.Clear();
    R_GPU_BeginTimer(GPU_TIMER_SONAR);
    EXPECT_EQ(1, asserts.Count()) << "no time stamp left";
    // The start above was refused, so this end has no timer of its own to close. Whatever it
    // asserts does not matter: the count has been read already and is cleared again before the
    // last check.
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
    // The accepted frame counts begin at 61: 60 is refused with a style that is otherwise the
    // same. The count then stays at 61 while the mode changes, so the second refusal comes from
    // the mode alone and the last call proves the pair valid.
    history.frameCount = 60;
    EXPECT_FALSE(R_PerfTimerDraw(&history, &style));
    history.frameCount = 61;
    style.displayMode = PERF_TIMER_MODE_UNKNOWN;
    EXPECT_FALSE(R_PerfTimerDraw(&history, &style));
    style.displayMode = 0;
    EXPECT_TRUE(R_PerfTimerDraw(&history, &style));
}

TEST_F(RbTimersTest, AResolvedFrameSumsTheShadowMainPassEmissiveAndPostEffectGroups)
{
    // Read in pairs, the runs last 200 (sun), 100 and 50 (spot), 200 (Lit), 40 (Emissive FX) and
    // 100 (Bloom). The spot total is therefore 100 + 50 = 150 and the shadow total 200 + 150 =
    // 350. The gaps, such as 450 to 500, belong to no group.
    const uint64_t times[] = {100, 300, 300, 400, 400, 450, 500, 700, 720, 760, 800, 900};
    D3D11Null_ScriptTimestamps(times, 12, 1000000);
    R_GPU_SetDisplayStyle(12);
    Timed(GPU_TIMER_SUN_SHADOW_0);
    Timed(GPU_TIMER_SPOT_SHADOW_0);
    Timed(GPU_TIMER_SPOT_SHADOW_0 + 2);
    Timed(R_GPU_TimerForName("Lit"));
    Timed(R_GPU_TimerForName("Emissive FX"));
    Timed(R_GPU_TimerForName("Bloom"));
    R_GPU_EndFrame();
    EnginePrintCapture prints;
    R_GPU_DrawTimers();
    struct Total {
        int timer;
        int duration;
    };
    for (const Total &total : {Total{GPU_TIMER_SUN_SHADOW_TOTAL, 200}, Total{GPU_TIMER_SPOT_SHADOW_TOTAL, 150},
                               Total{GPU_TIMER_SHADOW_TOTAL, 350}, Total{GPU_TIMER_MAINPASS_TOTAL, 200},
                               Total{GPU_TIMER_EMISSIVE_TOTAL, 40}, Total{GPU_TIMER_2D_TOTAL, 100}})
        EXPECT_EQ(total.duration, R_GPU_TimerDuration(total.timer)) << R_GPU_TimerName(total.timer, false);
    EXPECT_TRUE(prints.Saw("ShadowTotal  0.35")) << prints.Text();
    EXPECT_TRUE(prints.Saw("Mainpass Total  0.20")) << prints.Text();
}

// Modes 3 and 4 leave out the total rows and the rows summed into them; the summary style (1)
// shows all sun and all spot shadows on the first row of each, under its long name.
TEST_F(RbTimersTest, DisplayModesFilterByTheRowsFlagsAndTheSummaryFoldsTheShadowRows)
{
    // Static, so that the lambda below can write to it without capturing it. A static keeps its
    // contents between runs of the test, hence the explicit reset before it is filled.
    static PerfTimerFrame measured;
    measured = {};
    measured.total = 1000;
    // Records one run of a timer, in slot 0 with a count of 1. A second call for the same timer
    // would replace the first run, not add to it.
    auto Item = [](int timer, int start, int duration) {
        measured.itemCount[timer] = 1;
        measured.items[timer][0] = {start, duration, 0, 0};
    };
    Item(GPU_TIMER_SUN_SHADOW_0, 0, 200);
    Item(GPU_TIMER_SPOT_SHADOW_0, 200, 100);
    Item(GPU_TIMER_SPOT_SHADOW_0 + 2, 300, 50);
    Item(R_GPU_TimerForName("Lit"), 400, 200);
    Item(GPU_TIMER_SONAR, 600, 10);
    static PerfTimerHistory history;
    history = {};
    history.frameCount = PERF_TIMER_MIN_FRAMES;
    static const char *shortNames[GPU_TIMER_COUNT];
    static const char *longNames[GPU_TIMER_COUNT];
    for (int t = 0; t < GPU_TIMER_COUNT; ++t) {
        shortNames[t] = R_GPU_TimerName(t, false);
        longNames[t] = R_GPU_TimerName(t, true);
    }
    PerfTimerStyle style = {};
    style.convertTime = [](int raw) { return static_cast<float>(raw) / 1000.0f; };
    style.displayType = PERF_TIMER_TYPE_TEXT;
    style.timerCount = GPU_TIMER_COUNT;
    struct Row {
        int displayStyle;
        int mode;
        std::vector<std::string> shown;
        std::vector<std::string> notShown;
    };
    // From the runs above, the spot shadows sum to 0.10 + 0.05 = 0.15 and all shadows to 0.20 +
    // 0.15 = 0.35. The sonar row is neither a total nor part of one, so both filtered modes keep
    // it. In the summary the first spot row reads 0.15, the sum, where its own run is 0.10.
    const Row rows[] = {
        {12, 3, {"SunShadow0  0.20", "SpotShadow2  0.05", "Lit  0.20", "sonar  0.01"}, {"ShadowTotal", "Mainpass Total"}},
        {12, 4, {"ShadowTotal  0.35", "Mainpass Total  0.20", "sonar  0.01"}, {"SunShadow0  0.20", "SpotShadow0  0.10", "Lit  0.20"}},
        {1, 2,
         {"Dynamic sun shadows  0.20", "Dynamic primary shadows  0.15", "Mainpass Total  0.20"},
         {"SpotShadow2", "ShadowTotal", "SpotShadowTotal"}},
    };
    for (const Row &row : rows) {
        // Every case starts from a fresh copy, because R_GPU_ComputeFrameTotals writes its sums
        // into the frame it is given. Working on the frame of the case before would mix that
        // style's totals and folded rows into this one.
        history.frames[0] = measured;
        R_GPU_ComputeFrameTotals(&history.frames[0], row.displayStyle);
        style.displayMode = row.mode;
        style.names = row.displayStyle == 1 ? longNames : shortNames;
        EnginePrintCapture prints;
        ASSERT_TRUE(R_PerfTimerDraw(&history, &style));
        for (const std::string &text : row.shown)
            EXPECT_TRUE(prints.Saw(text.c_str())) << row.displayStyle << "/" << row.mode << " " << text << "\n"
                                                  << prints.Text();
        for (const std::string &text : row.notShown)
            EXPECT_FALSE(prints.Saw(text.c_str())) << row.displayStyle << "/" << row.mode << " " << text << "\n"
                                                   << prints.Text();
    }
}

// Draws the graph as bars and checks colours in vertex order. The "white" material is made before
// any test runs, and the layout is cleared on both sides of a test because the graph's position
// outlives a single draw.
class RbTimerBarsTest : public RbFrameTest {
protected:
    void SetUp() override
    {
        RbFrameTest::SetUp();
        Unlit("white");
        R_PerfTimerClearLayout();
    }
    void TearDown() override
    {
        R_GPU_ShutdownTimers();
        D3D11Null_ScriptTimestamps(nullptr, 0, 1000000);
        R_PerfTimerClearLayout();
        RbFrameTest::TearDown();
    }
    // The colour of the k-th bar the graph drew (four vertices a bar).
    static uint32_t BarColor(int k) { return tess.verts[4 * k].color; }
    // The same, of the bars the first draw of the frame took to the dynamic vertex buffer.
    uint32_t UploadedBarColor(int k)
    {
        D3D11_MAPPED_SUBRESOURCE mapped = {};
        // Mapping without overwrite leaves the vertices of the earlier draw in place, which is
        // what makes them readable here; a discarding map may hand out other memory. The bars are
        // indexed from the start of the buffer, so the draw must have begun at offset 0.
        EXPECT_EQ(S_OK, dx.context->Map(m_data.dynamicVb.buffer, 0, D3D11_MAP_WRITE_NO_OVERWRITE, 0, &mapped));
        dx.context->Unmap(m_data.dynamicVb.buffer, 0);
        return static_cast<const GfxVertex *>(mapped.pData)[4 * k].color;
    }
};

TEST_F(RbTimerBarsTest, ATimersItemsAreSeparatedByATick)
{
    static PerfTimerHistory history;
    history = {};
    history.frameCount = PERF_TIMER_MIN_FRAMES;
    PerfTimerFrame &frame = history.frames[0];
    frame.total = 1000;
    frame.itemCount[0] = 2;
    frame.items[0][0] = {0, 300, 0, 0};
    frame.items[0][1] = {500, 200, 0, 0};
    // 0x7F << 1 is 0xFE, with a zero top byte. The bars are expected as 0xFF0000FE, so the opaque
    // top byte is supplied by the graph and not by this table.
    static const uint32_t colors[1] = {0x7F << 1};
    static const char *names[1] = {"timer"};
    PerfTimerStyle style = {};
    style.convertTime = [](int raw) { return static_cast<float>(raw) / 1000.0f; };
    style.displayType = PERF_TIMER_TYPE_BARS;
    style.timerCount = 1;
    style.colors = colors;
    style.names = names;
    style.barHeight = 4.0f;
    ASSERT_TRUE(R_PerfTimerDraw(&history, &style));
    // The background and the frame's bar, the two items with the tick between them, the marker.
    EXPECT_EQ((std::vector<int>{36}), DrawSizes());
    // 36 indices at six a bar make six bars. In vertex order both items, bars 2 and 3, come before
    // the tick that separates them on screen, which is bar 4; the marker is the last.
    EXPECT_EQ(0xFF0000FEu, BarColor(2));
    EXPECT_EQ(0xFF0000FEu, BarColor(3));
    EXPECT_EQ(0xFF000000u, BarColor(4)) << "the tick";
}

TEST_F(RbTimerBarsTest, TheSummaryStyleDrawsItsRowsInItsOwnColours)
{
    // The bar graph writes its lines in the console font, looked up as a registered renderer does.
    FilesTestFileSystem fs;
    FilesTestFsOptions options;
    options.looseFiles = true;
    fs.Prepare(options);
    fs.Start();
    R_ResetRegisteredFonts();
    // The font lookup depends on this flag, so it is set before the graph is drawn and cleared at
    // the end of the test. The cached fonts are reset on both sides, so that no font from this
    // test's files is found by a later one.
    rg.registered = true;
    FontFileSpec spec;
    spec.name = R_GetFontPath("consoleFont");
    spec.material = "fonts/timer_test_font";
    const std::vector<uint8_t> bytes = FontFile_Build(spec);
    fs.Write("main_shared/" + spec.name, std::string(bytes.begin(), bytes.end()));
    Unlit("fonts/timer_test_font");
    Unlit("fonts/timer_test_font_glow");
    RB_SetTessCapacity(TESS_VERTEX_LIMIT, TESS_INDEX_LIMIT);
    uint32_t drawn[2] = {};
    const int styles[2] = {1, 2};
    for (int i = 0; i < 2; ++i) {
        const uint64_t times[] = {100, 300, 400, 600};
        D3D11Null_ScriptTimestamps(times, 4, 1000000);
        R_GPU_SetDisplayStyle(styles[i]);
        R_GPU_BeginTimer(GPU_TIMER_SUN_SHADOW_0);
        R_GPU_EndTimer();
        R_GPU_BeginTimer(R_GPU_TimerForName("Lit"));
        R_GPU_EndTimer();
        R_GPU_EndFrame();
        R_PerfTimerClearLayout();
        // Rewinds the dynamic buffer so this pass's vertices land at offset 0, where
        // UploadedBarColor reads. Without it the second style would write behind the first and the
        // colour read back would still be the first style's.
        m_data.dynamicVb.used = 0;
        R_GPU_DrawTimers();
        // The background, the frame's bar, then the first row shown: the sun shadows.
        drawn[i] = UploadedBarColor(2);
        R_GPU_ShutdownTimers();
    }
    R_ResetRegisteredFonts();
    rg.registered = false;
    fs.Stop();
    EXPECT_EQ(0xFF4040FEu, drawn[0]) << "the summary's shadow colour";
    EXPECT_NE(drawn[0], drawn[1]);
}

// Each frame's graph starts at the top of the screen again: the running position is the frame's
// own, not the sum of every frame drawn so far.
TEST_F(RbTimerBarsTest, EachFramesGraphStartsAtTheTop)
{
    // The command list is empty, so what moves the layout in each run is the graph itself. The
    // first frame's position is stored but not compared. If positions piled up, the third frame
    // would end lower than the second and the equality would fail.
    R_GPU_SetDisplayStyle(12);
    RbCommandList list;
    const void *cmds = list.End();
    float after[3] = {};
    for (float &y : after) {
        EnginePrintCapture prints;
        Run(cmds);
        y = R_PerfTimerLayoutY();
    }
    EXPECT_GT(after[1], 0.0f);
    EXPECT_EQ(after[1], after[2]) << "the third frame draws the same lines as the second";
}

} // namespace
