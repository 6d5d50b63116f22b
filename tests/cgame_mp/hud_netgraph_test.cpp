// The lagometer's bars from its samples, the entity-count debug line's thresholds and the
// rolling frame statistics.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <string>
#include <vector>

#include "bgame/bg_dvars.h"
#include "bgame/bg_state.h"
#include "cgame/cg_configstrings.h"
#include "cgame/cg_dvars.h"
#include "cgame/cg_main.h"
#include "cgame/cg_media.h"
#include "cgame/cg_snapshot.h"
#include "cgame_mp/cg_debug_overlays_mp.h"
#include "cgame_mp/cg_frame_stats_mp.h"
#include "cgame_mp/cg_lagometer_mp.h"
#include "client/cl_scrplace.h"
#include "client/client.h"
#include "database/db_gump.h"
#include "database/db_stream.h"
#include "demo/demo.h"
#include "gfx_d3d/r_cinematic.h"
#include "gfx_d3d/rb_stats.h"
#include "qcommon/cmd.h"
#include "qcommon/com_sessionmode.h"
#include "qcommon/dvar.h"
#include "bgame/bg_events.h"
#include "game/g_dvars.h"
#include "hud_fixture.h"
#include "support/cg_mp_state_reset.h"
#include "support/client_harness.h"
#include "support/console_test_support.h"
#include "ui/ui_fonts.h"

namespace {

// Compares the floats exactly, which works because the expected channels are plain zeros and ones.
// Alpha must be 1 too, so a translucent draw in the right colour does not match.
bool SameColour(const RecordedDraw &draw, float r, float g, float b)
{
    return draw.colour[0] == r && draw.colour[1] == g && draw.colour[2] == b && draw.colour[3] == 1.0f;
}

// Fixture for the graph and overlay tests. SetUp saves the globals it replaces and TearDown puts
// them back; a test that changes further global state, such as the demo, the session mode or the
// primitive counters, restores that itself. The helpers write the shared client state first and
// then push one sample from it.
class NetGraphTest : public HudTest {
protected:
    void SetUp() override
    {
        HudTest::SetUp();
        CG_RegisterDvars();
        // The lag samples are global, so they are emptied before a test as well as after it. A bar
        // left over from another test would change the fill counts asserted below.
        CgMpTest_ClearLagSamples();
        m_savedWhite = cgMedia.whiteMaterial;
        cgMedia.whiteMaterial = const_cast<Material *>(UiDrawRecorder::White());
        m_savedFonts = g_uiFonts;
        // All four UI fonts point at the fixture's own m_font, as does the dev font below. These
        // globals therefore hold pointers into the fixture and must be restored before it is
        // destroyed.
        g_uiFonts.normal = g_uiFonts.small = g_uiFonts.big = g_uiFonts.console = &m_font.font;
        m_savedDevFont = cgMedia.smallDevFont;
        cgMedia.smallDevFont = &m_font.font;
        // The graph is on for each test by default. Tests of the connection notice switch it off
        // to show that the notice does not depend on it.
        SetBoolDvar("cg_drawlagometer", true);
        SetBoolDvar("cg_nopredict", false);
        // The column's optional lines are off until a test asks for them.
        for (const char *name : {"r_cameraInfo", "bg_drawProximity", "r_showCullDistDebug"})
            SetBoolDvar(name, false);
    }
    void TearDown() override
    {
        // Runs before the base teardown and before m_font goes away with the fixture, so no global
        // keeps a pointer to a dead font.
        g_uiFonts = m_savedFonts;
        cgMedia.smallDevFont = m_savedDevFont;
        cgMedia.whiteMaterial = m_savedWhite;
        CgMpTest_ClearLagSamples();
        HudTest::TearDown();
    }
    // Clears the earlier draws first, so the result holds just the fills of this one call. It
    // returns a copy, so a test may keep the vector while later draws clear the recorder.
    std::vector<RecordedDraw> Lagometer()
    {
        Draws().Clear();
        CG_DrawLagGraph(0);
        return Draws().Fills();
    }
    // The sampled offset is the client's time minus the time of the newest snapshot. With the base
    // of 1000, an offset of 400 gives a time of 1400, and -150 gives 850, which is behind the
    // snapshot. Both fields stay changed after the call.
    void PushOffset(int offset)
    {
        Cg().latestSnapshotTime = 1000;
        Cg().time = 1000 + offset;
        CG_PushLagFrameSample(&Cg());
    }
    // Overwrites the ping and flags of the fixture's snapshot and pushes that same object again
    // each time. A dropped snapshot cannot be made with this helper; tests pass nullptr to
    // CG_PushLagSnapshotSample for that.
    void PushSnapshot(int ping, int flags)
    {
        snapshot_t &snap = Snap();
        snap.ping = ping;
        snap.snapFlags = flags;
        CG_PushLagSnapshotSample(&snap);
    }

    FixedFont m_font;
    UiFonts m_savedFonts = {};
    Font *m_savedDevFont = nullptr;
    Material *m_savedWhite = nullptr;
};

// Pushes four samples and expects three bars, since a ping of 0 draws nothing. The dropped
// snapshot and the capped ping share the full height of 24 units, so the 450 ping at 12 units must
// come out at half of it.
TEST_F(NetGraphTest, DroppedSnapshotDrawsFullHeightRedBarAndPingsScaleAndCap)
{
    PushSnapshot(2000, 1); // capped, flag bit 0: yellow
    PushSnapshot(0, 0);    // nothing
    CG_PushLagSnapshotSample(nullptr);
    PushSnapshot(450, 0); // 12 units, green
    const std::vector<RecordedDraw> fills = Lagometer();
    // Asserted rather than expected, because the references below index the first three fills.
    ASSERT_EQ(fills.size(), 3u);
    // Newest first from the right edge.
    const RecordedDraw &green = fills[0];
    const RecordedDraw &red = fills[1];
    const RecordedDraw &yellow = fills[2];
    EXPECT_TRUE(SameColour(green, 0, 1, 0));
    EXPECT_TRUE(SameColour(red, 1, 0, 0));
    EXPECT_TRUE(SameColour(yellow, 1, 1, 0));
    EXPECT_GT(green.x, red.x);
    EXPECT_GT(red.x, yellow.x);
    // The dropped snapshot's bar is the full lower half, as tall as a capped ping, and all end at
    // the graph's bottom.
    EXPECT_FLOAT_EQ(red.h, yellow.h);
    // Heights are compared as a ratio, 12 / 24 = 0.5, so the scale from virtual units to screen
    // pixels cancels out.
    EXPECT_NEAR(green.h / red.h, 0.5f, 1e-4f);
    EXPECT_FLOAT_EQ(red.y + red.h, green.y + green.h);
    EXPECT_FLOAT_EQ(red.y + red.h, yellow.y + yellow.h);
}

// At this graph's scale 300 ms is 16 units, so -150 ms gives 8 units downwards. 400 ms would give
// about 21 and is cut to 16. An offset of 0 draws no bar, so three pushed offsets give two bars.
TEST_F(NetGraphTest, FrameOffsetsGoUpYellowDownBlueAndCapAtSixteen)
{
    // This sample comes from the snapshot half of the graph. Its bar is the last of the three
    // fills because the frame offset bars are drawn before the snapshot bars.
    CG_PushLagSnapshotSample(nullptr); // a full 24-unit bar to measure against
    PushOffset(400);                    // beyond 300 ms: capped
    PushOffset(0);
    PushOffset(-150); // 8 units down
    std::vector<RecordedDraw> fills = Lagometer();
    ASSERT_EQ(fills.size(), 3u);
    const RecordedDraw &blue = fills[0];
    const RecordedDraw &yellow = fills[1];
    const RecordedDraw &full = fills[2];
    EXPECT_TRUE(SameColour(blue, 0, 0, 1));
    EXPECT_TRUE(SameColour(yellow, 1, 1, 0));
    EXPECT_NEAR(yellow.h / full.h, 16.0f / 24.0f, 1e-4f);
    EXPECT_NEAR(blue.h / full.h, 8.0f / 24.0f, 1e-4f);
    // Both start from the middle line: yellow ends on it, blue starts on it.
    EXPECT_FLOAT_EQ(yellow.y + yellow.h, blue.y);

    // The samples are still stored, so an empty result here shows that the switch stops the
    // drawing and not that the data is gone.
    SetBoolDvar("cg_drawlagometer", false);
    EXPECT_TRUE(Lagometer().empty());
}

// The dropped snapshot pushed first would draw a red bar as long as it is held. CG_LAG_SAMPLES
// further pushes reuse every slot once, and since a ping of 0 draws nothing, an empty graph proves
// that the old sample was overwritten.
TEST_F(NetGraphTest, SamplesWrapAfterOneHundredTwentyEightSnapshots)
{
    CG_PushLagSnapshotSample(nullptr);
    for (int i = 0; i < CG_LAG_SAMPLES; ++i)
        PushSnapshot(0, 0);
    EXPECT_TRUE(Lagometer().empty());
}

TEST_F(NetGraphTest, ConnectionNoticeShowsWhenSnapshotsLagTheCommandRingButNotInDemoPlayback)
{
    // With the graph switched off CG_DrawLagGraph still has to draw the notice, so the two are
    // tested apart.
    SetBoolDvar("cg_drawlagometer", false);
    ClientHarness harness;
    harness.AllocateLocalClients();
    ClientActive *cl = CL_GetLocalClientGlobals(0);
    ASSERT_NE(cl, nullptr);
    // Copies the whole demo state, because the cases below change its state field and later tests
    // share the global.
    const demo_t savedDemo = demo;
    cl->cmdNumber = 300;
    // Fills the oldest command the check looks at, 127 behind the current one. With a ring of 128
    // the slot is (300 - 128 + 1) & 127 = 173 & 127 = 45. The mask is a valid wrap just as long as
    // the ring's length is a power of two.
    cl->cmds[(300 - CLIENT_CMD_BACKUP + 1) & (CLIENT_CMD_BACKUP - 1)].serverTime = 900;
    Cg().time = 1000;
    struct Case {
        int commandTime;
        int gameTime;
        bool playing;
        int notices;
    };
    // The notice needs both conditions at once: the snapshot's command time lies before the old
    // command's 900, and 900 is not later than the game time. Each later row breaks one condition
    // or turns on demo playback, so a wrong result points at the condition that failed.
    const Case cases[] = {
        {800, 1000, false, 1}, // the snapshot is older than a command 127 back
        {900, 1000, false, 0}, // caught up
        {800, 850, false, 0},  // that command lies in the future
        {800, 1000, true, 0},  // demo playback
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.commandTime);
        Snap().ps.commandTime = c.commandTime;
        Cg().time = c.gameTime;
        // Rows without playback use the saved state rather than a fixed one, so they run with
        // whatever the demo system held before the test.
        demo.state = c.playing ? DEMO_STATE_PLAYING : savedDemo.state;
        Draws().Clear();
        CG_DrawLagGraph(0);
        EXPECT_EQ(Draws().CountText("CGAME_CONNECTIONINTERUPTED"), c.notices);
    }
    demo = savedDemo;
    // A paused zombies game shows no notice; the pause is a number setting (the client's int, or
    // a stand-in another test registered), never a switch.
    if (!Dvar_FindByName("cl_paused"))
        Dvar_RegisterInt("cl_paused", 0, 0, 2, 0, "");
    // The session mode is global and outlives the fixture, so its former value is kept for the
    // last line of the test.
    const bool wasZombies = Com_SessionMode_IsMode(SESSIONMODE_ZOMBIES);
    Com_SessionMode_SetMode(SESSIONMODE_ZOMBIES, true);
    Snap().ps.commandTime = 800;
    Cg().time = 1000;
    // The conditions for the notice hold in both rounds, with 800 before 900 and 900 before 1000.
    // Only the pause value differs: 0 must show the notice, which proves that zombies mode alone
    // does not hide it, and 1 must hide it.
    for (int value : {0, 1}) {
        Dvar_SetFromStringByName("cl_paused", value ? "1" : "0");
        Draws().Clear();
        CG_DrawLagGraph(0);
        EXPECT_EQ(Draws().CountText("CGAME_CONNECTIONINTERUPTED"), value ? 0 : 1) << value;
    }
    Dvar_SetFromStringByName("cl_paused", "0");
    Com_SessionMode_SetMode(SESSIONMODE_ZOMBIES, wasZombies);
}

// Checks the gate first and the contents second: the same samples and switches are drawn once
// while loading, which must give nothing, and once while active.
TEST_F(NetGraphTest, GraphsDrawOnlyWhileActiveAndScaleTheirSamples)
{
    ClientHarness harness;
    harness.AllocateLocalClients();
    SetBoolDvar("drawEntityCount", true);
    SetDvar("drawEntityCountSize", "32");
    SetBoolDvar("drawKillcamData", true);
    SetDvar("drawKillcamDataSize", "32");
    // The first two counts are drawn as bars, and 325 is half of 650, hence the ratio of 0.5
    // below. The third count is 0 and adds no bar, so two fills are expected from three values.
    CG_SetLagEntityCountSample(650, 325, 0);
    CG_SetLagKillcamSample(30000); // above the cap
    PushOffset(0);
    // The switches are on and samples are stored by now, so nothing but the connection state can
    // keep the graphs empty.
    harness.ActivateLocalClient(0, CA_LOADING);
    Draws().Clear();
    CG_DrawEntityCountGraph(0);
    CG_DrawKillcamDataGraph(0);
    EXPECT_TRUE(Draws().Draws().empty());

    harness.ActivateLocalClient(0, CA_ACTIVE);
    Draws().Clear();
    CG_DrawEntityCountGraph(0);
    // Each count is padded to three places, which is why the zero appears with two spaces before
    // it.
    EXPECT_EQ(Draws().CountText("Ents: 650/325/  0"), 1);
    std::vector<RecordedDraw> bars = Draws().Fills();
    ASSERT_EQ(bars.size(), 2u);
    EXPECT_NEAR(bars[1].h / bars[0].h, 0.5f, 1e-4f);
    // Kept so that the capped killcam bar can be compared with the bar of 650 entities: both reach
    // the full height of their graph.
    const float full = bars[0].h;

    Draws().Clear();
    CG_DrawKillcamDataGraph(0);
    EXPECT_EQ(Draws().CountText("killcam: 30000"), 1);
    bars = Draws().Fills();
    ASSERT_EQ(bars.size(), 1u);
    EXPECT_FLOAT_EQ(bars[0].h, full);
    EXPECT_TRUE(SameColour(bars[0], 1, 0, 0));

    // A size from the console past the rings' length keeps to one column per sample.
    SetDvar("drawEntityCountSize", "100000");
    // Fills the whole ring by setting a count and then pushing a sample, CG_LAG_SAMPLES times.
    // Every column then holds a non-zero first count and gives one fill, so the number of fills
    // equals the number of columns drawn.
    for (int i = 0; i < CG_LAG_SAMPLES; ++i) {
        CG_SetLagEntityCountSample(10, 0, 0);
        CG_PushLagSnapshotSample(nullptr);
    }
    Draws().Clear();
    CG_DrawEntityCountGraph(0);
    EXPECT_EQ(Draws().Fills().size(), static_cast<size_t>(CG_LAG_SAMPLES));
}

// The limits are strict: 650 shows no line and 651 a yellow one, 725 is still yellow and 726 is
// red. With the frame rate shown, the line appears for any count, and in white up to 650.
TEST_F(NetGraphTest, EntityCountLineShowsAboveSixHundredFiftyInYellowThenRed)
{
    SetDvar("cg_drawFPS", "0");
    SetBoolDvar("cg_drawFPSLabels", true);
    struct Case {
        int count;
        bool drawFps;
        int lines;
        float green;
        float blue;
    };
    // The rows sit on both sides of each limit. Green and blue tell the three colours apart, since
    // red is 1 in yellow, red and white alike: 1/1 is white, 1/0 yellow and 0/0 red.
    const Case cases[] = {
        {650, false, 0, 0, 0}, {651, false, 1, 1, 0}, {725, false, 1, 1, 0},
        {726, false, 1, 0, 0}, {650, true, 1, 1, 1},  {12, true, 1, 1, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.count);
        SetDvar("cg_drawFPS", c.drawFps ? "1" : "0");
        Draws().Clear();
        CG_DrawDebugEntityCount(0, ScrPlace_GetView(0), 600.0f, 10.0f, c.count);
        EXPECT_EQ(Draws().CountText(" Ent Count"), c.lines);
        if (!c.lines)
            continue;
        const std::string value = ": " + std::to_string(c.count);
        bool found = false;
        for (const RecordedDraw &draw : Draws().Draws()) {
            if (draw.text.find(value) == std::string::npos)
                continue;
            // Without this flag the colour checks would pass unseen if no draw carried the number,
            // because the loop would simply skip every draw.
            found = true;
            EXPECT_EQ(draw.colour[0], 1.0f);
            EXPECT_EQ(draw.colour[1], c.green);
            EXPECT_EQ(draw.colour[2], c.blue);
        }
        EXPECT_TRUE(found);
    }
}

// Listing entity counts adds the high-water mark, which only rises, and the snapshot's count.
TEST_F(NetGraphTest, ListingEntityCountsAddsTheHighWaterMarkAndTheSnapshotsCount)
{
    SetDvar("cg_drawFPS", "0");
    // The server game's switches, with their own types.
    const dvar_t *list = Dvar_FindVar("g_listEntityCounts");
    if (!list)
        list = Dvar_RegisterEnum("g_listEntityCounts", g_listEntityCountsNames, 0, 0x80, "");
    const dvar_t *high = Dvar_FindVar("g_maxEntsInSnapshot");
    if (!high)
        high = Dvar_RegisterInt("g_maxEntsInSnapshot", 0, 0, INT_MAX, 0x80, "");
    const dvar_t *inSnapshot = Dvar_FindVar("g_entsInSnapshot");
    if (!inSnapshot)
        inSnapshot = Dvar_RegisterInt("g_entsInSnapshot", 0, 0, INT_MAX, 0x80, "");
    ASSERT_NE(list, nullptr);
    ASSERT_NE(high, nullptr);
    ASSERT_NE(inSnapshot, nullptr);
    Dvar_SetFromString(list, "basic entity statistics");
    Dvar_SetInt(high, 0);
    Dvar_SetInt(inSnapshot, 321);
    // The mark follows 700 up, stays at 700 when the count falls to 40, and rises again to 800.
    // The drawing call itself writes the mark back to the dvar, so the order of the rows matters.
    struct Case {
        int count;
        int high;
    } cases[] = {{700, 700}, {40, 700}, {800, 800}};
    for (const Case &c : cases) {
        Draws().Clear();
        CG_DrawDebugEntityCount(0, ScrPlace_GetView(0), 600.0f, 10.0f, c.count);
        EXPECT_EQ(Dvar_GetInt(high), c.high) << c.count;
        EXPECT_EQ(Draws().CountText(" Ent Count High"), 1) << c.count;
        // CountText finds parts of a text, and the closing newline keeps a number from matching
        // the start of a longer one. When count and mark are equal, as at 700 and 800, both lines
        // end in the same number and two are found; at 40 only the mark's line ends in 700.
        EXPECT_EQ(Draws().CountText(": " + std::to_string(c.high) + "\n"), c.count == c.high ? 2 : 1) << c.count;
        EXPECT_EQ(Draws().CountText("ents in snapshot: 321"), 1) << c.count;
    }
    Dvar_SetFromString(list, "off");
    Draws().Clear();
    CG_DrawDebugEntityCount(0, ScrPlace_GetView(0), 600.0f, 10.0f, 40);
    EXPECT_EQ(Draws().CountText(" Ent Count High"), 0);
    EXPECT_EQ(Draws().CountText("ents in snapshot"), 0);
    // The mark never falls by itself and the dvar outlives the test, so it is reset by hand.
    Dvar_SetInt(high, 0);
    Dvar_SetInt(inSnapshot, 0);
}

TEST_F(NetGraphTest, TheDebugColumnShowsTheFrameRateByLevelAndOnlyTheViewUnderTheStatsMonitor)
{
    // Adds one sample to the frame statistics so that the column has figures to print.
    CG_UpdateFrameStats();
    SetBoolDvar("com_statmon", false);
    SetDvar("debug_show_viewpos", "0");
    // Each level keeps the lines of the level below and adds to them: the rate from Simple on, the
    // milliseconds per frame from SimpleRanges on.
    struct Case {
        const char *fps;
        int fpsLines, msLines;
    } cases[] = {{"Off", 0, 0}, {"Simple", 1, 0}, {"SimpleRanges", 1, 1}};
    for (const Case &c : cases) {
        SetDvar("cg_drawFPS", c.fps);
        Draws().Clear();
        CG_DrawDebugInfo(0);
        EXPECT_EQ(Draws().CountText(" FPS"), c.fpsLines) << c.fps;
        EXPECT_EQ(Draws().CountText(" cg ms/frame"), c.msLines) << c.fps;
    }
    // The stats monitor replaces the column by the view position.
    SetDvar("debug_show_viewpos", "1");
    Cg().refdef.vieworg[0] = 12.0f;
    Cg().refdef.fov_x = 65.0f;
    Draws().Clear();
    CG_DrawDebugInfo(0);
    EXPECT_EQ(Draws().CountText("fov 65"), 1);
    // cg_drawFPS is still SimpleRanges from the last case, so the missing FPS text below is the
    // monitor's doing. The other tests that draw the column turn com_statmon off at their start
    // and so do not depend on the value left here.
    SetBoolDvar("com_statmon", true);
    Draws().Clear();
    CG_DrawDebugInfo(0);
    EXPECT_EQ(Draws().CountText(" FPS"), 0);
    EXPECT_EQ(Draws().CountText("(12 0 0)"), 1);
}

TEST_F(NetGraphTest, UnderTheFrameRateStandsTheServersFrameTimeColouredByItsLength)
{
    CG_UpdateFrameStats();
    SetBoolDvar("com_statmon", false);
    ClientHarness harness;
    harness.AllocateLocalClients();
    ClientActive *cl = CL_GetLocalClientGlobals(0);
    ASSERT_NE(nullptr, cl);
    // Values on both sides of the limits: 39 ms is white, 40 and 49 are yellow, 50 is red. The
    // label also changes with the level, from " server" to " sv ms/frame", so each row names the
    // one it expects.
    struct Case {
        const char *fps;
        int ms;
        const char *label;
        char colour;
    } cases[] = {{"Simple", 39, " server", 'W'},      {"Simple", 40, " server", 'Y'},
                 {"SimpleRanges", 49, " sv ms/frame", 'Y'}, {"SimpleRanges", 50, " sv ms/frame", 'R'}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.fps << " " << c.ms);
        SetDvar("cg_drawFPS", c.fps);
        cl->serverFrameMsec = c.ms;
        Draws().Clear();
        CG_DrawDebugInfo(0);
        const std::vector<RecordedDraw> &draws = Draws().Draws();
        // The number is drawn immediately before its label. The search finds the label by its
        // exact text, and the assertion requires an index above 0 so that label - 1 is a valid
        // draw.
        size_t label = 0;
        while (label < draws.size() && draws[label].text != c.label)
            ++label;
        ASSERT_TRUE(label > 0 && label < draws.size());
        const RecordedDraw &value = draws[label - 1];
        EXPECT_EQ(std::to_string(c.ms), value.text);
        // The order of the tests matters: red has neither green nor blue, so green must be checked
        // first, or red would be taken for yellow.
        const char colour = value.colour[1] == 0.0f ? 'R' : value.colour[2] == 0.0f ? 'Y' : 'W';
        EXPECT_EQ(c.colour, colour);
        EXPECT_GT(value.y, draws[0].y) << "below the frame rate";
    }
    SetDvar("cg_drawFPS", "Off");
    Draws().Clear();
    CG_DrawDebugInfo(0);
    EXPECT_EQ(0, Draws().CountText(" server"));
}

TEST_F(NetGraphTest, TheSnapshotBlockTheShadowSampleAndTheRumbleLineShowWhenAskedFor)
{
    SetBoolDvar("com_statmon", false);
    SetDvar("cg_drawFPS", "Off");
    SetDvar("debug_show_viewpos", "0");
    // Makes the current and the next snapshot the same object, so the block prints the same server
    // time from either pointer.
    Cg().snap = Cg().nextSnap;
    Snap().serverTime = 4321;
    Cg().latestSnapshotNum = 77;
    // One row has both switches off and the others turn on one each, which shows that neither
    // block brings the other with it. The values 4321 and 77 are chosen to be easy to find in the
    // drawn texts.
    struct Case {
        bool snapshot, shadow;
    } cases[] = {{false, false}, {true, false}, {false, true}};
    for (const Case &c : cases) {
        SetBoolDvar("cg_drawSnapshot", c.snapshot);
        SetBoolDvar("r_showShadowMapDebugText", c.shadow);
        Draws().Clear();
        CG_DrawDebugInfo(0);
        EXPECT_EQ(Draws().CountText("-Snapshot-"), c.snapshot ? 1 : 0);
        EXPECT_EQ(Draws().CountText("4321"), c.snapshot ? 1 : 0);
        EXPECT_EQ(Draws().CountText("77"), c.snapshot ? 1 : 0);
        EXPECT_EQ(Draws().CountText(" snap num"), c.snapshot ? 1 : 0);
        EXPECT_EQ(Draws().CountText(" cmd"), c.snapshot ? 1 : 0);
        EXPECT_EQ(Draws().CountText("sm_sunSampleSizeNear "), c.shadow ? 1 : 0);
    }
    SetBoolDvar("cg_drawSnapshot", false);
    SetBoolDvar("r_showShadowMapDebugText", false);

    // The rumble line belongs to CG_DrawDebugOverlays and not to the debug column, so it is drawn
    // through that call.
    SetBoolDvar("cg_drawrumbledebug", true);
    Draws().Clear();
    CG_DrawDebugOverlays(0);
    EXPECT_EQ(Draws().CountText("Rumble: Low "), 1);
    for (const RecordedDraw &draw : Draws().Draws()) {
        if (draw.text.find("Rumble: Low ") != 0)
            continue;
        // At (0, 300) of a view whose virtual and real sizes agree here.
        EXPECT_EQ(draw.x, 0.0f);
        EXPECT_EQ(draw.y, 300.0f);
    }
    SetBoolDvar("cg_drawrumbledebug", false);
    Draws().Clear();
    CG_DrawDebugOverlays(0);
    EXPECT_EQ(Draws().CountText("Rumble: Low "), 0);
}

TEST_F(NetGraphTest, UnderTheFrameRateStandTheExtraCameraAndEachLoadedGump)
{
    CG_UpdateFrameStats();
    SetBoolDvar("com_statmon", false);
    SetDvar("debug_show_viewpos", "0");
    SetDvar("cg_drawFPS", "Simple");
    DB_RegisterGumpDvars();
    // Names one gump slot only, the second. The loaded gump is then expected in every round of the
    // loop, whatever the camera flags are.
    Dvar_SetString(Dvar_FindVar("gump_name2"), "zm_gump_b");
    struct Case {
        bool active, multi;
        const char *shown;
    } cases[] = {{false, false, nullptr}, {true, false, "Extra Cam"}, {true, true, "Extra Cam Multi"}};
    for (const Case &c : cases) {
        Cg().extraCamWeaponActive = c.active;
        Cg().scriptExtraCam.requested = c.multi;
        Draws().Clear();
        CG_DrawDebugInfo(0);
        int cameraLines = 0;
        for (const RecordedDraw &d : Draws().Draws()) {
            // Matches by prefix because "Extra Cam Multi" begins with "Extra Cam". The exact text
            // is compared afterwards, so a wrong variant is still counted as a line and then
            // reported.
            if (d.text.rfind("Extra Cam", 0) != 0)
                continue;
            ++cameraLines;
            EXPECT_EQ(d.text, c.shown);
            EXPECT_EQ(d.colour[1], 0.0f) << "red";
        }
        EXPECT_EQ(cameraLines, c.shown ? 1 : 0);
        EXPECT_EQ(Draws().CountText("zm_gump_b"), 1);
        EXPECT_EQ(Draws().CountText(" in gump 2"), 1);
        // " in gump" is also part of " in gump 2", so a count of 1 means that the named slot's
        // line is the only one.
        EXPECT_EQ(Draws().CountText(" in gump"), 1) << "empty slots show nothing";
    }
    Cg().extraCamWeaponActive = Cg().scriptExtraCam.requested = 0;
    Dvar_SetString(Dvar_FindVar("gump_name2"), "");
    SetDvar("cg_drawFPS", "Off");
}

TEST_F(NetGraphTest, APlayingCinematicShowsItsMovieNameUnderTheFrameRate)
{
    CG_UpdateFrameStats();
    SetBoolDvar("com_statmon", false);
    SetDvar("debug_show_viewpos", "0");
    SetDvar("cg_drawFPS", "Simple");
    // Static, so the pointers to it held in the cinematic state stay valid for as long as that
    // state may be read. The lambda captures nothing and needs no state of its own.
    static CinematicBackend s_backend{};
    s_backend.currentTime = [](CinematicHandle) { return 1.5f; };
    const CinematicInfo saved = cinematicGlob.current;
    CinematicInfo &current = cinematicGlob.current;
    // The name shows just for a movie that is opened and no longer preloading. The second row has
    // the opened bit as well, so it proves that preloading overrides it; the third has a pending
    // open alone.
    struct Case {
        uint16_t flags;
        bool shown;
    } cases[] = {{CINEMATIC_OPENED, true},
                 {CINEMATIC_OPENED | CINEMATIC_PRELOADING, false},
                 {CINEMATIC_OPEN_PENDING, false}};
    for (const Case &c : cases) {
        // Starts each row from an empty state so that no flag or handle of the previous row
        // remains.
        current = CinematicInfo{};
        current.id = 7;
        current.movieHandle = &s_backend;
        current.backend = &s_backend;
        current.commonflags = c.flags;
        // The column is expected to show "e2e_intro", so the leading "bik_" is dropped before
        // drawing. The comparison below is exact and would fail if the prefix were still there.
        std::snprintf(current.soundAlias, sizeof(current.soundAlias), "bik_e2e_intro");
        Draws().Clear();
        CG_DrawDebugInfo(0);
        int lines = 0;
        for (const RecordedDraw &d : Draws().Draws()) {
            if (d.text != "e2e_intro")
                continue;
            ++lines;
            EXPECT_EQ(d.colour[1], 0.0f) << "red";
        }
        EXPECT_EQ(lines, c.shown ? 1 : 0) << c.flags;
        EXPECT_EQ(Draws().CountText(" Bink"), c.shown ? 1 : 0) << c.flags;
    }
    current = CinematicInfo{};
    Draws().Clear();
    CG_DrawDebugInfo(0);
    EXPECT_EQ(Draws().CountText(" Bink"), 0) << "no cinematic";
    cinematicGlob.current = saved;
    SetDvar("cg_drawFPS", "Off");
}

TEST_F(NetGraphTest, TheVersionSitsInTheBottomRightCornerOverItsShadow)
{
    const dvar_t *version = Dvar_FindVar("version");
    if (!version)
        version = Dvar_RegisterString("version", "", DVAR_READ_ONLY, "");
    // Copied into a string of its own, because the text held by the dvar is replaced on the next
    // line.
    const std::string saved = Dvar_GetString(version);
    Dvar_SetString(version, "VRN test build");
    Draws().Clear();
    CG_DrawVersion(0);
    // The shadow must be recorded first and the text second, since the later draw covers the
    // earlier one. The vector keeps the recorder's order, so the two indices below also check
    // this.
    std::vector<RecordedDraw> texts;
    for (const RecordedDraw &d : Draws().Draws())
        if (d.text.find("VRN test build") != std::string::npos)
            texts.push_back(d);
    ASSERT_EQ(texts.size(), 2u);
    const RecordedDraw &shadow = texts[0];
    const RecordedDraw &text = texts[1];
    EXPECT_FLOAT_EQ(shadow.colour[0], 0.0f);
    EXPECT_FLOAT_EQ(shadow.colour[3], DrawnColour(0.7f));
    EXPECT_FLOAT_EQ(text.colour[0], 0.4f);
    EXPECT_FLOAT_EQ(text.colour[2], 1.0f);
    EXPECT_GT(shadow.x, text.x) << "the shadow lies one unit right";
    EXPECT_GT(shadow.y, text.y) << "and one unit down";
    EXPECT_GT(text.x, 320.0f);
    EXPECT_GT(text.y, 240.0f);
    // Without a version nothing is drawn.
    Dvar_SetString(version, "");
    Draws().Clear();
    CG_DrawVersion(0);
    EXPECT_TRUE(Draws().Draws().empty());
    Dvar_SetString(version, saved.c_str());
}

TEST_F(NetGraphTest, HealthBarFillsByTheHealthFractionOverItsBlackBackground)
{
    BG_RegisterDvars();
    SetBoolDvar("player_debugHealth", true);
    struct Case {
        int health, maxHealth;
        size_t fills;
        float fraction;
    };
    // 50 of 100 fills half the bar, and 150 of 100 is held at the full width. Zero health and a
    // maximum of zero leave just the background, so the second also shows that no bar comes from
    // dividing by zero.
    const Case cases[] = {{50, 100, 2, 0.5f}, {150, 100, 2, 1.0f}, {0, 100, 1, 0.0f}, {50, 0, 1, 0.0f}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.health);
        Cg().predictedPlayerState.stats[PS_STAT_HEALTH] = c.health;
        Cg().predictedPlayerState.stats[PS_STAT_MAX_HEALTH] = c.maxHealth;
        Draws().Clear();
        CG_DrawDebugOverlays(0);
        const std::vector<RecordedDraw> fills = Draws().Fills();
        ASSERT_EQ(fills.size(), c.fills);
        EXPECT_TRUE(SameColour(fills[0], 0, 0, 0));
        if (c.fills == 2) {
            EXPECT_TRUE(SameColour(fills[1], 0, 1, 0));
            // Dividing by the background's width cancels the screen scale and leaves the fraction
            // itself.
            EXPECT_NEAR(fills[1].w / fills[0].w, c.fraction, 1e-5f);
        }
    }
}

// The window always averages over its full length, with unwritten slots as zeros. After the 8 it
// sees 8, 0, 0, 0: the mean is 2 and the deviations 6, 2, 2, 2 average 3. After the 4 it sees 8,
// 4, 0, 0: the mean is 3 and the deviations 5, 1, 3, 3 again average 3.
TEST(FrameStats, WindowStatisticsIncludeUnwrittenSlotsAndWrap)
{
    CgFrameStatsWindow window = {};
    window.count = 4;
    CG_FrameStatsAdd(&window, 8);
    EXPECT_EQ(window.min, 0);
    EXPECT_EQ(window.max, 8);
    EXPECT_FLOAT_EQ(window.mean, 2.0f);
    EXPECT_FLOAT_EQ(window.meanDeviation, 3.0f);
    CG_FrameStatsAdd(&window, 4);
    EXPECT_EQ(window.last, 4);
    EXPECT_FLOAT_EQ(window.mean, 3.0f);
    EXPECT_FLOAT_EQ(window.meanDeviation, 3.0f);

    // Only the window's length counts: after four more samples the 8 and 4 are out of it.
    for (int v : {10, 10, 10, 10})
        CG_FrameStatsAdd(&window, v);
    EXPECT_EQ(window.min, 10);
    EXPECT_EQ(window.max, 10);
    EXPECT_FLOAT_EQ(window.meanDeviation, 0.0f);

    // A full ring wraps its write index.
    CgFrameStatsWindow full = {};
    // Uses the longest possible window and pushes one sample more than the ring holds, the values
    // 0 to CG_FRAME_STATS_RING. The last one replaces the 0 in slot 0, so the minimum becomes 1
    // and the write index ends at 1.
    full.count = CG_FRAME_STATS_RING;
    for (int i = 0; i < CG_FRAME_STATS_RING + 1; ++i)
        CG_FrameStatsAdd(&full, i);
    EXPECT_EQ(full.writeIndex, 1);
    EXPECT_EQ(full.min, 1);
    EXPECT_EQ(full.max, CG_FRAME_STATS_RING);
}

} // namespace

namespace {

// The counter windows take what each frame added to the renderer's running counters.
TEST(FrameStats, CounterWindowsTakeWhatEachFrameAdded)
{
    const GfxPrimStats saved = g_primStatsShared;
    // Sets the baseline. The windows store differences between two updates, so whatever the
    // counters held before the test is taken up here and does not appear in the first step.
    CG_UpdateFrameStats();
    // The middle step adds nothing and must give 0, and the last must give 5 and not the running
    // 8. Both would fail if a window stored the counter itself instead of its growth.
    struct Step {
        uint32_t batches, triangles, total;
    } steps[] = {{3, 100, 7}, {0, 0, 0}, {5, 20, 1}};
    for (const Step &s : steps) {
        // Batches are counter 0 and triangles counter 1 of a stage and target pair. The two are
        // raised in different pairs, so the windows must gather over stages and targets and still
        // keep the two kinds apart.
        g_primStatsShared.stages[0].counters[0][0] += s.batches;
        g_primStatsShared.stages[3].counters[2][1] += s.triangles; // another stage and target
        g_primStatsShared.totals[0] += s.total;
        CG_UpdateFrameStats();
        EXPECT_EQ(CG_GetFrameStats(2)->last, static_cast<int>(s.batches));
        EXPECT_EQ(CG_GetFrameStats(3)->last, static_cast<int>(s.triangles));
        EXPECT_EQ(CG_GetFrameStats(10)->last, static_cast<int>(s.total));
    }
    EXPECT_EQ(CG_GetFrameStats(2)->count, 10);
    EXPECT_EQ(CG_GetFrameStats(10)->count, 32);
    // A counter that wrapped past its top still gives the frame's amount.
    g_primStatsShared.stages[0].counters[0][0] = 0xfffffffeu;
    // Takes the high value as the new baseline. Adding 4 then wraps 0xfffffffe to 2, and the
    // unsigned difference 2 - 0xfffffffe is 4 again.
    CG_UpdateFrameStats();
    g_primStatsShared.stages[0].counters[0][0] += 4;
    CG_UpdateFrameStats();
    EXPECT_EQ(CG_GetFrameStats(2)->last, 4);
    g_primStatsShared = saved;
    // One more update after the restore moves the baseline back as well; otherwise the next update
    // would measure from the test's counters.
    CG_UpdateFrameStats();
}

} // namespace

namespace {

TEST_F(NetGraphTest, TheColumnShowsTheCameraTheGatheredBrushesAndTheScriptsCullDistanceWhenAskedFor)
{
    CG_UpdateFrameStats();
    SetBoolDvar("com_statmon", false);
    SetDvar("debug_show_viewpos", "0");
    SetDvar("cg_drawFPS", "Simple");
    SetDvar("cg_fov", "90");
    SetDvar("r_exposureValue", "1.5");
    // The first three rows carry a valid distance with its switch off, so the text must stay away.
    // The last three show it: "2500" prints as 2500.0, while "nan" and a negative number both come
    // out as 0.0.
    struct Case {
        bool camera, proximity, cullDist;
        const char *cullDistText; // config string 7
        const char *cullDistShown;
    } cases[] = {{false, false, false, "2500", nullptr},
                 {true, false, false, "2500", nullptr},
                 {false, true, false, "2500", nullptr},
                 {false, false, true, "2500", "culldist 2500.0"},
                 {false, false, true, "nan", "culldist 0.0"},
                 {false, false, true, "-4", "culldist 0.0"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.camera << c.proximity << c.cullDist << " " << c.cullDistText);
        SetBoolDvar("r_cameraInfo", c.camera);
        SetBoolDvar("bg_drawProximity", c.proximity);
        SetBoolDvar("r_showCullDistDebug", c.cullDist);
        SetConfigString(7, c.cullDistText);
        // The handler reads the changed config string's index from the command arguments, here 7,
        // so they are pushed for the call and popped right after it. Without the call the new text
        // would be stored but the client would not be told of it.
        Cmd_PushArgs("2 7");
        CG_ConfigStringModified(0);
        Cmd_PopArgs();
        Draws().Clear();
        CG_DrawDebugInfo(0);
        EXPECT_EQ(Draws().CountText("Exposure EV:1.50"), c.camera ? 1 : 0);
        EXPECT_EQ(Draws().CountText("Spotlight - Circle:000 Square:000 Round:000"), c.camera ? 1 : 0)
            << "no world, no spot lights";
        // 12 / tan(45 degrees) = 12.
        EXPECT_EQ(Draws().CountText("Focal Length 35:7.32mm (135:12.00mm)"), c.camera ? 1 : 0);
        EXPECT_EQ(Draws().CountText(" brush/part"), c.proximity ? 1 : 0);
        // Counts the bare word first, so a second distance line with another value would be
        // noticed as well.
        EXPECT_EQ(Draws().CountText("culldist"), c.cullDistShown ? 1 : 0);
        if (c.cullDistShown) {
            EXPECT_EQ(Draws().CountText(c.cullDistShown), 1);
        }
    }
    SetDvar("cg_drawFPS", "Off");
}

} // namespace

namespace {

// The text drawn at (x, y), "" when none.
std::string TextAt(const UiDrawRecorder &draws, float x, float y)
{
    // Positions are compared exactly, so a caller must pass coordinates taken from a recorded draw
    // or known to be exact. The first text at the position wins, and fills there are ignored.
    for (const RecordedDraw &d : draws.Draws())
        if (d.kind == CL_DRAW_TEXT && d.x == x && d.y == y)
            return d.text;
    return "";
}

TEST_F(NetGraphTest, TheDrawTableListsTheFramesPrimitivesByStageByTargetOrAsAMatrixWithTotals)
{
    const GfxPrimStats saved = g_primStatsShared;
    // Starts from zero counters, so the totals below come from the six values set here and from
    // nothing else.
    g_primStatsShared = GfxPrimStats{};
    // Stage 4 "lit": 2 batches of 30 triangles on target 1 "world", 1 of 9 on target 6 "fx";
    // stage 1 "sun": 5 batches of 50 triangles on the world.
    g_primStatsShared.stages[4].counters[1][0] = 2;
    g_primStatsShared.stages[4].counters[1][1] = 30;
    g_primStatsShared.stages[4].counters[6][0] = 1;
    g_primStatsShared.stages[4].counters[6][1] = 9;
    g_primStatsShared.stages[1].counters[1][0] = 5;
    g_primStatsShared.stages[1].counters[1][1] = 50;
    SetBoolDvar("com_statmon", false);
    SetDvar("cg_drawFPS", "Off");
    SetDvar("debug_show_viewpos", "0");
    // Static, so the list of names stays valid for as long as the dvar registered with it. The
    // closing nullptr ends the list.
    static const char *kModes[] = {"Off", "Stages", "Types", "Tris", "Prims", nullptr};
    if (!Dvar_FindByName("r_drawInfo"))
        Dvar_RegisterEnum("r_drawInfo", kModes, 0, 0x4000, "");
    struct Case {
        const char *mode;
        std::vector<std::string> rows; // the texts of the row named first, in order
        const char *grandTotal;
    } cases[] = {
        {"Off", {}, nullptr},
        {"Stages", {"lit", "Prims:3", "Tris:39"}, "Tris:89"},
        {"Types", {"world", "Prims:7", "Tris:80"}, "Tris:89"},
        {"Tris", {"lit", "0", "30", "0", "0", "0", "0", "9", "0", "0", "0", "39"}, "89"},
        {"Prims", {"lit", "0", "2", "0", "0", "0", "0", "1", "0", "0", "0", "3"}, "8"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.mode);
        SetDvar("r_drawInfo", c.mode);
        Draws().Clear();
        CG_DrawDebugInfo(0);
        const std::vector<RecordedDraw> &draws = Draws().Draws();
        if (c.rows.empty()) {
            EXPECT_EQ(Draws().CountText("Tris:"), 0);
            continue;
        }
        // The row's name, then its cells left to right.
        size_t at = 0;
        while (at < draws.size() && draws[at].text != c.rows[0])
            ++at;
        // Written with + 1 to allow a row that ends exactly at the last draw. If the name was not
        // found, at equals the size and the assertion stops before the loop reads past the end.
        ASSERT_LT(at + c.rows.size(), draws.size() + 1);
        std::vector<std::string> row;
        for (size_t i = at; i < at + c.rows.size(); ++i) {
            EXPECT_EQ(draws[i].y, draws[at].y);
            row.push_back(draws[i].text);
        }
        EXPECT_EQ(row, c.rows);
        // The total row closes the table, 12 units under the row before.
        const RecordedDraw &last = draws.back();
        EXPECT_EQ(TextAt(Draws(), 0.0f, last.y), "total");
        EXPECT_EQ(last.text, c.grandTotal);
    }
    SetDvar("r_drawInfo", "Off");
    g_primStatsShared = saved;
}

} // namespace

namespace {

TEST_F(NetGraphTest, FromLevelTwoTheColumnShowsTheFreeLevelMemoryAndOutsideZombiesTheFactionMemory)
{
    CG_UpdateFrameStats();
    SetBoolDvar("com_statmon", false);
    SetDvar("debug_show_viewpos", "0");
    // Saves the whole mode word and not just the zombies bit, so the restore brings back every
    // mode as it was.
    const int32_t savedModes = sSessionModeState;
    struct Case {
        // Simple shows neither memory line and SimpleRanges shows both. In zombies mode the level
        // line remains and the faction line goes.
        const char *fps;
        bool zombies;
        int levelLines, factionLines;
    } cases[] = {{"Simple", false, 0, 0}, {"SimpleRanges", false, 1, 1}, {"SimpleRanges", true, 1, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.fps << " " << c.zombies);
        SetDvar("cg_drawFPS", c.fps);
        Com_SessionMode_SetMode(SESSIONMODE_ZOMBIES, c.zombies);
        Draws().Clear();
        CG_DrawDebugInfo(0);
        EXPECT_EQ(Draws().CountText(" lvl free"), c.levelLines);
        EXPECT_EQ(Draws().CountText(" faction free"), c.factionLines);
        const std::vector<RecordedDraw> &draws = Draws().Draws();
        // Starts at 1 because the figure is the draw just before its label.
        for (size_t i = 1; i < draws.size(); ++i) {
            if (draws[i].text != " faction free")
                continue;
            char expected[16];
            // The free bytes are shown in units of 1024 * 1024 with one decimal, so 1572864 bytes
            // would read 1.5.
            std::snprintf(expected, sizeof(expected), "%3.1f", DB_GetFreeFactionMemory() / (1024.0f * 1024.0f));
            EXPECT_EQ(draws[i - 1].text, expected);
            // Below 262144 bytes, a quarter of that unit, the figure has no green and so is not
            // white. Exactly 262144 still counts as enough.
            EXPECT_EQ(draws[i - 1].colour[1], DB_GetFreeFactionMemory() < 262144 ? 0.0f : 1.0f);
        }
    }
    sSessionModeState = savedModes;
    SetDvar("cg_drawFPS", "Off");
}

} // namespace

namespace {

TEST_F(NetGraphTest, ListingClientEntitiesByTypeCountsTheClientOnlyEntitiesByKind)
{
    SetDvar("cg_drawFPS", "0");
    const dvar_t *list = Dvar_FindVar("g_listEntityCounts");
    if (!list)
        list = Dvar_RegisterEnum("g_listEntityCounts", g_listEntityCountsNames, 0, 0x80, "");
    // Client-only entities 0..7: two effects, a script mover, a light, a looping sound, a
    // destructible, a trigger and one of nothing in particular.
    static Destructible *const kSomeDestructible = reinterpret_cast<Destructible *>(16);
    // Some rows fit two kinds, which fixes the order of the tests. Type 9 with a loop sound counts
    // as an effect, and the row with both a sound and a destructible counts as a sound. Each
    // entity is counted once: 2 + 1 + 1 + 1 + 1 + 1 + 1 = 8.
    struct Ent {
        int type;
        uint32_t loopSound;
        bool destructible;
        uint32_t flags;
    } ents[] = {{8, 0, false, 0},  {9, 7, false, 0}, {6, 0, false, 0}, {10, 0, false, 0},
                {0, 3, true, 0},   {0, 0, true, 0},  {0, 0, false, CENT_FLAG_CLIENT_TRIGGER},
                {0, 0, false, 0}};
    for (int i = 0; i < 8; ++i) {
        // The client-only entities follow the snapshot's entities in the same index space, hence
        // the offset.
        centity_t *cent = CG_GetEntity(0, CG_MAX_SNAPSHOT_ENTITIES + i);
        cent->nextState.eType = static_cast<int16_t>(ents[i].type);
        cent->loopSound = ents[i].loopSound;
        cent->destructible = ents[i].destructible ? kSomeDestructible : nullptr;
        cent->flags = ents[i].flags;
    }
    // Marks entities 0 to 7 as in use. The bits run from the top of the word downwards, so eight
    // entities are the eight highest bits.
    cg_fakeEntInUse[0][0] = 0xFF000000u;
    struct Case {
        const char *level;
        bool listed;
    } cases[] = {{"basic entity statistics", false}, {"client entities by type", true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.level);
        Dvar_SetFromString(list, c.level);
        Draws().Clear();
        CG_DrawDebugEntityCount(0, ScrPlace_GetView(0), 600.0f, 10.0f, 40);
        const std::vector<RecordedDraw> &draws = Draws().Draws();
        std::vector<std::string> lines;
        // Each number is drawn before its label, so the pair is joined as label=number. The loop
        // begins at 1 to have a draw before it.
        for (size_t i = 1; i < draws.size(); ++i)
            if (draws[i].text.rfind(" CEnt ", 0) == 0)
                lines.push_back(draws[i].text + "=" + draws[i - 1].text);
        if (!c.listed) {
            EXPECT_TRUE(lines.empty());
            continue;
        }
        ASSERT_EQ(lines.size(), 8u);
        EXPECT_EQ(lines[0].rfind(" CEnt Count High=", 0), 0u);
        // The high-water mark may already be higher from an earlier test in the same process, so
        // only a lower bound can be checked. The seven counts after it are exact.
        EXPECT_GE(std::stoi(lines[0].substr(lines[0].find('=') + 1)), 8);
        EXPECT_EQ(std::vector<std::string>(lines.begin() + 1, lines.end()),
                  (std::vector<std::string>{" CEnt fx=2", " CEnt sound=1", " CEnt scriptmovers=1", " CEnt lights=1",
                                            " CEnt dest=1", " CEnt triggers=1", " CEnt misc=1"}));
    }
    // Clears the use bits and the entities together, so a later test finds neither the marks nor
    // the made-up pointer.
    cg_fakeEntInUse[0][0] = 0;
    for (int i = 0; i < 8; ++i)
        *CG_GetEntity(0, CG_MAX_SNAPSHOT_ENTITIES + i) = centity_t{};
    Dvar_SetFromString(list, "off");
}

// The last listing level counts the snapshot's entities by type, a line for each type present.
TEST_F(NetGraphTest, ListingSnapshotEntitiesByTypeCountsEachTypePresent)
{
    SetDvar("cg_drawFPS", "0");
    const dvar_t *list = Dvar_FindVar("g_listEntityCounts");
    if (!list)
        list = Dvar_RegisterEnum("g_listEntityCounts", g_listEntityCountsNames, 0, 0x80, "");
    // Changes the fixture's snapshot in place, so the former count is saved and the four entities
    // are emptied again at the end.
    snapshot_t &snap = Snap();
    const int savedCount = snap.numEntities;
    snap.numEntities = 4;
    snap.entities[0].eType = ET_PLAYER;
    snap.entities[1].eType = ET_PLAYER;
    snap.entities[2].eType = ET_MISSILE;
    snap.entities[3].eType = ET_EVENTS + 3; // an event entity: no type line
    Dvar_SetFromString(list, "entities in server snapshot by eType");
    Draws().Clear();
    CG_DrawDebugEntityCount(0, ScrPlace_GetView(0), 600.0f, 10.0f, 40);
    // Two players give one line with the count 2, not two lines. The type names come from the same
    // lookup function the test can call, so the check does not fix their wording.
    EXPECT_EQ(Draws().CountText(std::string(BG_GetEntityTypeName(ET_PLAYER)) + ": 2\n"), 1);
    EXPECT_EQ(Draws().CountText(std::string(BG_GetEntityTypeName(ET_MISSILE)) + ": 1\n"), 1);
    // A type with no entity gets no line at all, rather than one with a zero. The colon is
    // included so that just a count line would match.
    EXPECT_EQ(Draws().CountText(std::string(BG_GetEntityTypeName(ET_GENERAL)) + ":"), 0);
    Dvar_SetFromString(list, "off");
    for (int i = 0; i < 4; ++i)
        snap.entities[i] = entity_state_t{};
    snap.numEntities = savedCount;
}

} // namespace

namespace {

TEST_F(NetGraphTest, TheEntityBrushLegendNamesEachBrushColourInAFrame)
{
    CG_UpdateFrameStats();
    SetBoolDvar("com_statmon", false);
    SetDvar("debug_show_viewpos", "0");
    SetDvar("cg_drawFPS", "Simple");
    for (const bool on : {false, true}) {
        SCOPED_TRACE(on);
        SetBoolDvar("g_bDebugRenderEntityBrushes", on);
        Draws().Clear();
        CG_DrawDebugInfo(0);
        std::vector<std::string> legend;
        // These point into the recorder's list, so nothing may be drawn or cleared between the
        // loop and the frame checks.
        const RecordedDraw *first = nullptr;
        const RecordedDraw *last = nullptr;
        for (const RecordedDraw &d : Draws().Draws()) {
            // Anything that is not one of the four tested colours is called white. The expected
            // "white" entries thus say that the text has none of those colours, not that every
            // channel is 1.
            const std::string rgb = SameColour(d, 0, 0, 1)   ? "blue"
                                    : SameColour(d, 1, 0, 0) ? "red"
                                    : SameColour(d, 0, 1, 0) ? "green"
                                    : SameColour(d, 1, 1, 0) ? "yellow"
                                                             : "white";
            for (const char *name : {"** ENTITY BRUSHES *", "server ents", "server trigs", "dyn ents", "cl only ents",
                                     "client trigs"}) {
                if (d.text == name) {
                    legend.push_back(d.text + " " + rgb);
                    last = &d;
                    if (!first)
                        first = &d;
                }
            }
        }
        if (!on) {
            EXPECT_TRUE(legend.empty());
            EXPECT_TRUE(Draws().Fills().empty());
            continue;
        }
        // Compares the whole list, so the order of the lines, their colours and the absence of
        // repeats are checked at once.
        EXPECT_EQ(legend, (std::vector<std::string>{"** ENTITY BRUSHES * white", "server ents blue", "server trigs red",
                                                    "dyn ents green", "cl only ents yellow", "client trigs white"}));
        // The frame's four sides enclose the texts.
        const std::vector<RecordedDraw> fills = Draws().Fills();
        ASSERT_EQ(fills.size(), 4u);
        // The first fill is the top side and the second the bottom side. Just the vertical extent
        // is checked, from the first legend line to the last.
        EXPECT_LE(fills[0].y, first->y);
        EXPECT_GE(fills[1].y, last->y);
    }
    SetBoolDvar("g_bDebugRenderEntityBrushes", false);
    SetDvar("cg_drawFPS", "Off");
}

} // namespace
