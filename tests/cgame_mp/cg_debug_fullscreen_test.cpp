// The developer reports over the whole screen: the effects profile that is on is drawn line by
// line from the top-left corner.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "EffectsCore/fx_marks_test_support.h"
#include "cgame/cg_media.h"
#include "cgame_mp/cg_debug_overlays_mp.h"
#include "clientscript/scr_memorytree.h"
#include "clientscript/scr_variable.h"
#include "gfx_d3d/r_font.h"
#include "client/cl_scrplace.h"
#include "qcommon/dvar.h"
#include "ragdoll/ragdoll.h"
#include "ragdoll/ragdoll_dvars.h"
#include "support/ui_draw_recorder.h"
#include "ui/ui_fonts.h"

namespace {

// Turns developer dvars and script counters on by hand, calls CG_DrawFullScreenDebugOverlays for
// local client 0 and reads the text, position and colour of what it drew from a UiDrawRecorder.
// The first fixture swaps in a font of its own, and the second builds on it to save and overwrite
// the counters of both script instances. The overlays share one screen: an effects profile pushes
// out the script usage and the ragdoll counts, so a test of those needs both profiles off. The
// dvars and globals outlive a test, which is why the fixtures put them back.
class CgFullScreenDebugTest : public FxMarksTest {
protected:
    void SetUp() override
    {
        FxMarksTest::SetUp();
        ScrPlace_Reset();
        m_savedFont = cgMedia.smallDevFont;
        m_font.pixelHeight = 16;
        // The global now points into this fixture, so TearDown must put the saved pointer back
        // before m_font is destroyed.
        cgMedia.smallDevFont = &m_font;
    }
    void TearDown() override
    {
        Dvar_SetInt(fx_mark_profile, 0);
        Dvar_SetInt(fx_profile, 0);
        cgMedia.smallDevFont = m_savedFont;
        FxMarksTest::TearDown();
    }
    Font m_font{};
    Font *m_savedFont = nullptr;
};

TEST_F(CgFullScreenDebugTest, TheEffectsProfileThatIsOnIsDrawnNineUnitsALineFromTheTop)
{
    UiDrawRecorder recorder;
    CG_DrawFullScreenDebugOverlays(0);
    EXPECT_TRUE(recorder.Draws().empty()) << "no profile is on";

    Dvar_SetInt(fx_profile, 1);
    Dvar_SetInt(fx_mark_profile, 1);
    CG_DrawFullScreenDebugOverlays(0);
    ASSERT_GE(recorder.Draws().size(), 2u);
    EXPECT_EQ(recorder.Draws()[0].text, "   0 of  256 marks in use (0 alloced, 0 freed)");
    // Both profiles are on here, and the mark report wins over the one of fx_profile.
    EXPECT_EQ(recorder.CountText("effect objects in use"), 0) << "only the first profile that is on";
    // The step is measured from the first two lines rather than written down, so the checks below
    // hold at whatever scale the recorder sees.
    const float step = recorder.Draws()[1].y - recorder.Draws()[0].y;
    EXPECT_GT(step, 0.0f);
    EXPECT_NEAR(recorder.Draws()[0].y, step, 0.01f) << "the first line one step down";
    for (size_t i = 1; i < recorder.Draws().size(); ++i)
        EXPECT_NEAR(recorder.Draws()[i].y - recorder.Draws()[i - 1].y, step, 0.01f) << i;

    // The recorder keeps adding draws, so the mark report has to be dropped first. fx_profile is
    // still 1, and its report appears once the mark profile stops hiding it.
    recorder.Clear();
    Dvar_SetInt(fx_mark_profile, 0);
    CG_DrawFullScreenDebugOverlays(0);
    EXPECT_EQ(recorder.CountText("effect objects in use"), 1);
}

struct UsageCounts {
    int serverParents, serverChildren, clientParents, clientChildren;
};

// The variable counters of both script instances, set for one test.
class CgScriptUsageTest : public CgFullScreenDebugTest {
protected:
    void SetUp() override
    {
        CgFullScreenDebugTest::SetUp();
        // The whole record of each instance is kept, because Set overwrites several of its
        // counters.
        for (int inst = 0; inst < 2; ++inst)
            m_saved[inst] = gScrVarPub[inst];
        // Registered here if nothing has done so yet, so that the lookups by name in the tests and
        // in TearDown find it.
        if (!Dvar_FindByName("cg_drawScriptUsage"))
            Dvar_RegisterBool("cg_drawScriptUsage", false, 0, "");
    }
    void TearDown() override
    {
        Dvar_SetBool(Dvar_FindByName("cg_drawScriptUsage"), false);
        for (int inst = 0; inst < 2; ++inst)
            gScrVarPub[inst] = m_saved[inst];
        CgFullScreenDebugTest::TearDown();
    }
    // Parents go to numScriptObjects and children to numScriptValues. The thread counts are fixed
    // at 3 and 4, which tells the server's block from the client's in the expected lines.
    void Set(const UsageCounts &counts)
    {
        gScrVarPub[SCRIPTINSTANCE_SERVER].numScriptObjects = counts.serverParents;
        gScrVarPub[SCRIPTINSTANCE_SERVER].numScriptValues = counts.serverChildren;
        gScrVarPub[SCRIPTINSTANCE_SERVER].numScriptThreads = 3;
        gScrVarPub[SCRIPTINSTANCE_CLIENT].numScriptObjects = counts.clientParents;
        gScrVarPub[SCRIPTINSTANCE_CLIENT].numScriptValues = counts.clientChildren;
        gScrVarPub[SCRIPTINSTANCE_CLIENT].numScriptThreads = 4;
    }
    scrVarPub_t m_saved[2];
};

// A line as "text @ y colour", the colour as W(hite), Y(ellow) or R(ed).
std::vector<std::string> UsageLinesOf(const UiDrawRecorder &recorder)
{
    std::vector<std::string> lines;
    for (const RecordedDraw &draw : recorder.Draws()) {
        // Red has to be tested first: its blue is 0 as well, so asking for blue first would report
        // {1, 0, 0} as yellow.
        const char colour = draw.colour[1] == 0.0f ? 'R' : draw.colour[2] == 0.0f ? 'Y' : 'W';
        lines.push_back(draw.text + " @ " + std::to_string(static_cast<int>(draw.y)) + " " + colour);
    }
    return lines;
}

TEST_F(CgScriptUsageTest, InstancesNearTheirLimitsShowWithoutAskingAndEveryOneWhenAsked)
{
    struct Case {
        const char *what;
        bool asked;
        UsageCounts counts;
        std::vector<std::string> lines;
    };
    // The counts sit on the edges of the colours. 14745 client parents stay quiet and 14746 bring
    // up the whole client block with that line yellow; 62259 client children are yellow and 62260
    // server children red. A block that is not shown takes no room: the client's heading is at 75
    // alone, but at 138 below the server's.
    const Case cases[] = {
        {"quiet counts, not asked", false, {22118, 58982, 14745, 100}, {}},
        {"the client's parents near theirs",
         false,
         {22118, 10, 14746, 10},
         {"Client Vars: @ 75 W", "Parent:  14746 @ 90 Y", "Child:   10 @ 105 W", "Threads: 4 @ 120 W"}},
        {"the server's parents over theirs, its children at theirs",
         false,
         {23348, 62260, 15564, 62259},
         {"Server Vars: @ 75 W", "Parent:  23348 @ 90 R", "Child:   62260 @ 105 R", "Threads: 3 @ 120 W",
          "Client Vars: @ 138 W", "Parent:  15564 @ 153 Y", "Child:   62259 @ 168 Y", "Threads: 4 @ 183 W"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Dvar_SetBool(Dvar_FindByName("cg_drawScriptUsage"), c.asked);
        Set(c.counts);
        UiDrawRecorder recorder;
        CG_DrawFullScreenDebugOverlays(0);
        EXPECT_EQ(c.lines, UsageLinesOf(recorder));
    }
}

TEST_F(CgScriptUsageTest, AskedForBothInstancesAreListedWithTheStringUsage)
{
    Dvar_SetBool(Dvar_FindByName("cg_drawScriptUsage"), true);
    // These counts are far below those that show a block unasked, so the dvar alone brings both
    // up.
    Set({1, 2, 5, 6});
    UiDrawRecorder recorder;
    CG_DrawFullScreenDebugOverlays(0);
    const std::vector<std::string> lines = UsageLinesOf(recorder);
    ASSERT_EQ(9u, lines.size());
    EXPECT_EQ("Server Vars: @ 75 W", lines[0]);
    EXPECT_EQ("Client Vars: @ 138 W", lines[4]);
    // The ninth line follows two blocks of four, 18 units below the last thread line at 183, the
    // same gap as from 120 to the second heading at 138. The bucket count is read at run time
    // because it depends on the strings in use.
    EXPECT_EQ("String Usage: " + std::to_string(MT_GetTotalAllocBuckets()) + " @ 201 W", lines[8]);

    recorder.Clear();
    Dvar_SetInt(fx_profile, 1);
    CG_DrawFullScreenDebugOverlays(0);
    EXPECT_EQ(0, recorder.CountText("Server Vars:")) << "an effects profile takes the screen";
}

TEST_F(CgFullScreenDebugTest, TheFullScreenOverlaysEndWithTheRagdollCountsUnlessAnEffectsProfileTakesTheScreen)
{
    // The dvar pointer is null until the ragdoll dvars are registered, and Dvar_SetInt below needs
    // it.
    if (!ragdoll_debug)
        Ragdoll_RegisterDvars();
    UiDrawRecorder recorder;
    Dvar_SetInt(ragdoll_debug, 1);
    struct Case {
        int profile;
        bool ragdolls;
    } cases[] = {{0, true}, {1, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.profile);
        Dvar_SetInt(fx_profile, c.profile);
        recorder.Clear();
        CG_DrawFullScreenDebugOverlays(0);
        EXPECT_EQ(std::count_if(recorder.Draws().begin(), recorder.Draws().end(),
                                [](const RecordedDraw &d) { return d.text.rfind("RB Total: ", 0) == 0; }),
                  c.ragdolls ? 1 : 0);
    }
    // TearDown resets the two profiles but not this dvar. The checks above do not leave the test
    // when they fail, so this line is reached.
    Dvar_SetInt(ragdoll_debug, 0);
}

} // namespace
