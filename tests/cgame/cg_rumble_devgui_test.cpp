// The rumble entries of the developer menu: loaded definitions mark the menu to be rebuilt, the
// frame's rumble update then adds each definition's graphs, duration and loop, and the graph's
// callbacks tune the definition.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "cgame/cg_main.h"
#include "cgame/cg_rumble.h"
#include "devgui/devgui.h"
#include "qcommon/dvar.h"
#include "support/cg_harness.h"
#include "support/engine_env.h"
#include "support/rumble_files.h"

namespace {

// Puts two registered definitions in place for each test: slot 1 lasts 2 seconds, slot 2 keeps the
// default spec. The menu is started before CG_RegisterRumbles, which leaves the entries pending; a
// test must call CG_UpdateRumble before it looks for them.
class CgRumbleDevGuiTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        DevGui_Init();
        RumbleInfoSpec longer;
        longer.duration = 2.0f;
        RumbleFiles_Add(harness, 1, "rmb_long", longer);
        RumbleFiles_Add(harness, 2, "rmb_short");
        CG_RegisterRumbles(0);
    }
    void TearDown() override { DevGui_Shutdown(); }
    static bool Has(const std::string &path) { return DevGui_PathExists(path.c_str()); }

    CgHarness harness;
};

} // namespace

TEST_F(CgRumbleDevGuiTest, TheFrameAfterALoadAddsEachRumblesGraphsDurationAndLoop)
{
    ASSERT_TRUE(CG_IsRumbleDevGuiPending(0));
    EXPECT_FALSE(Has("Rumble/rmb_long"));
    CG_UpdateRumble(0);
    EXPECT_FALSE(CG_IsRumbleDevGuiPending(0));
    for (const char *name : {"rmb_long", "rmb_short"}) {
        SCOPED_TRACE(name);
        const std::string entry = std::string("Rumble/") + name;
        EXPECT_TRUE(Has(entry + "/high.rmb"));
        EXPECT_TRUE(Has(entry + "/low.rmb"));
        EXPECT_TRUE(Has(entry + "/Duration"));
        EXPECT_TRUE(Has(entry + "/Loop"));
    }
    const dvar_t *duration = Dvar_FindByName("cg_rumble_devgui_duration");
    ASSERT_TRUE(duration);
    EXPECT_STREQ(Dvar_GetDescription(duration), "Duration of rumble");
    // Definition 2 holds the very dvar found by the fixed name, so neither the definition's name
    // nor its slot is part of the dvar's name.
    EXPECT_EQ(CG_GetRumbleInfo(0, 2)->devguiDuration, duration);

    // Loading again takes the entries away until the next frame adds them anew.
    CG_RegisterRumbles(0);
    EXPECT_FALSE(Has("Rumble/rmb_long"));
    CG_UpdateRumble(0);
    EXPECT_TRUE(Has("Rumble/rmb_long/high.rmb"));
}

TEST_F(CgRumbleDevGuiTest, AShownGraphTakesItsDefinitionsDurationAndGivesBackAChangedOne)
{
    CG_UpdateRumble(0);
    const RumbleInfo *info = CG_GetRumbleInfo(0, 1);
    const DevGraph &graph = info->highRumbleGraph->devguiGraph;
    ASSERT_TRUE(graph.eventCallback && graph.textCallback);
    EXPECT_EQ(graph.knotCountMax, CG_RUMBLE_GRAPH_MAX_KNOTS);
    // Set to true first, so that the false read after the draw can come only from the callback.
    Dvar_SetBool(info->devguiLoop, true);
    graph.eventCallback(&graph, DEVGUI_GRAPH_EVENT_DRAW, 0);
    EXPECT_FALSE(Dvar_GetBool(info->devguiLoop)) << "shown anew: not looping";
    EXPECT_FLOAT_EQ(Dvar_GetFloat(info->devguiDuration), 2.0f);

    Dvar_SetFloat(info->devguiDuration, 3.0f);
    // The second draw of the same graph goes the other way: it no longer loads the dvar but writes
    // it back, from seconds to milliseconds, 3.0 to 3000.
    graph.eventCallback(&graph, DEVGUI_GRAPH_EVENT_DRAW, 0);
    EXPECT_FLOAT_EQ(info->duration, 3000.0f);
    char text[DEVGUI_GRAPH_TEXT_SIZE];
    graph.textCallback(&graph, 0.5f, 0.25f, text, sizeof(text));
    // The text uses the changed duration: 0.5 of 3000 ms is 1.5 seconds, while the value 0.25 is
    // printed as it came.
    EXPECT_STREQ(text, "Time: 1.500 sec, Rumble Value: 0.250");
}
