// The loading spinners: a bright leading wedge with a fading trail centred in its rectangle, and
// a progress ring whose wedges fill in turn while its colour goes from red to green; and when the
// HUD draws beside the menus.
#include "client/cl_draw.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "client/client.h"
#include "qcommon/dvar.h"
#include "qcommon/dvar_table.h"
#include "support/client_harness.h"
#include "support/ui_draw_recorder.h"
#include "win32/win_critsect.h"

namespace {

// Drives the spinners with a clock the tests set and compares the pictures caught by
// UiDrawRecorder with positions, angles and colours worked out by hand. The HUD test instead
// changes the local client's state and a dvar, and asks CL_ShouldDrawHud directly. The time lives
// at namespace scope because the clock callback is a lambda without captures.
int g_now;

class ClDrawTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_now = 0;
        m_recorder = std::make_unique<UiDrawRecorder>();
        Sys_SetTestClock([] { return g_now; });
        m_aspect = cls.vidConfig.pixelAspect;
        // Fixed at 1 so that the expected sizes do not depend on the current video configuration;
        // TearDown puts the saved value back.
        cls.vidConfig.pixelAspect = 1.0f;
    }
    void TearDown() override
    {
        cls.vidConfig.pixelAspect = m_aspect;
        // The clock hook outlives the fixture, so it is removed here before other tests read the
        // time.
        Sys_SetTestClock(nullptr);
        m_recorder.reset();
    }
    std::vector<RecordedDraw> Calls() const { return m_recorder->Draws(); }
    void ClearCalls() { m_recorder->Clear(); }
    float m_aspect = 0.0f;
    std::unique_ptr<UiDrawRecorder> m_recorder;
};

} // namespace

TEST_F(ClDrawTest, TheSpinnerCentresItsSquareAndTrailsFadingWedges)
{
    g_now = 125; // two steps of 45 degrees
    const float white[4] = {1, 1, 1, 1};
    CL_DrawSpinnerPhysical(10.0f, 30.0f, 100.0f, 20.0f, white);
    const std::vector<RecordedDraw> wedges = Calls();
    ASSERT_EQ(wedges.size(), 8u);
    float alpha = 1.0f;
    for (size_t i = 0; i < wedges.size(); ++i) {
        const RecordedDraw &call = wedges[i];
        EXPECT_EQ(call.kind, CL_DRAW_STRETCH_PIC_ROTATED);
        // The square's side is the smaller dimension, 20, so it starts at 10 + (100 - 20) / 2 =
        // 50; the height already fits and y stays 30.
        EXPECT_FLOAT_EQ(call.x, 50.0f);
        EXPECT_FLOAT_EQ(call.y, 30.0f);
        EXPECT_FLOAT_EQ(call.w, 20.0f);
        EXPECT_FLOAT_EQ(call.h, 20.0f);
        // The leading wedge is at 450 - 360 = 90 degrees, the two steps taken by now; the next are
        // at 45, 0 and 315.
        EXPECT_FLOAT_EQ(call.angle, std::fmod(450.0f - 45.0f * static_cast<float>(i), 360.0f)) << i;
        EXPECT_FLOAT_EQ(call.colour[3], DrawnColour(alpha)) << i;
        // Each wedge keeps 0.55 of the one before, so the third has 0.3025 of the full alpha.
        alpha *= 0.55f;
    }
    // Never larger than 64 pixels.
    ClearCalls();
    CL_DrawSpinnerPhysical(0.0f, 0.0f, 200.0f, 200.0f, white);
    const std::vector<RecordedDraw> large = Calls();
    ASSERT_FALSE(large.empty());
    EXPECT_FLOAT_EQ(large[0].w, 64.0f);
    // The capped square is centred as well: (200 - 64) / 2 = 68.
    EXPECT_FLOAT_EQ(large[0].x, 68.0f);
}

TEST_F(ClDrawTest, TheProgressSpinnerFillsWedgesAndTurnsGreen)
{
    // The opaque count is eight times the progress. Red is still full at one half and down to 0.5
    // at three quarters, where green is already full.
    struct Case {
        float progress;
        int opaque;
        float red, green;
    } cases[] = {
        {0.5f, 4, 1.0f, 0.75f},
        {0.0f, 0, 1.0f, 0.0f},
        {1.0f, 8, 0.0f, 1.0f},
        {0.75f, 6, 0.5f, 1.0f},
    };
    for (const Case &c : cases) {
        ClearCalls();
        CL_DrawProgressSpinnerPhysical(0.0f, 0.0f, 40.0f, 40.0f, c.progress);
        int opaque = 0;
        for (const RecordedDraw &call : Calls()) {
            // Adds one for each wedge at exactly full alpha, so faint and part-filled wedges do
            // not count.
            opaque += call.colour[3] == 1.0f;
            EXPECT_FLOAT_EQ(call.colour[0], DrawnColour(c.red)) << c.progress;
            EXPECT_FLOAT_EQ(call.colour[1], DrawnColour(c.green)) << c.progress;
            EXPECT_FLOAT_EQ(call.colour[2], 0.0f);
            EXPECT_FLOAT_EQ(call.w, 40.0f);
        }
        EXPECT_EQ(opaque, c.opaque) << c.progress;
    }
    // A wedge part-filled shows partly: 0.3 of the way is 2.4 wedges.
    ClearCalls();
    CL_DrawProgressSpinnerPhysical(0.0f, 0.0f, 40.0f, 40.0f, 0.3f);
    const std::vector<RecordedDraw> part = Calls();
    ASSERT_GE(part.size(), 3u);
    // Wedges 0 and 1 are full, and the remaining 0.4 falls to index 2.
    EXPECT_FLOAT_EQ(part[2].colour[3], DrawnColour(0.4f));
}

TEST_F(ClDrawTest, TheHudDrawsBesideTheMenusOnlyWhenAsked)
{
    ClientHarness harness;
    LocalClientState *state = CL_GetLocalClientState(0);
    ASSERT_NE(state, nullptr);
    const uint32_t savedCatchers = state->keyCatchers;
    const uint32_t savedFlags = state->flags;
    const bool savedBehind = cl_hudDrawsBehindUI && Dvar_GetBool(cl_hudDrawsBehindUI);
    // Catcher bit 8 hides the HUD unless the flag or the dvar allows it; bit 1 alone does not hide
    // it.
    struct Case {
        uint32_t catchers, flags;
        bool behind, draws;
    } cases[] = {
        {0, 0, false, true},
        {8, 0, false, false},
        {8, LCF_HUD_WITH_UI, false, true},
        {8, 0, true, true},
        {1, 0, false, true},
    };
    for (const Case &c : cases) {
        state->keyCatchers = c.catchers;
        state->flags = c.flags;
        // The dvar may be unregistered; then the row that needs it on is skipped and the others
        // still run.
        if (cl_hudDrawsBehindUI)
            Dvar_SetBool(cl_hudDrawsBehindUI, c.behind);
        else if (c.behind)
            continue;
        EXPECT_EQ(CL_ShouldDrawHud(0), c.draws) << c.catchers << " " << c.flags << " " << c.behind;
        EXPECT_EQ(CL_IsUICatcherUp(0), (c.catchers & 8) ? 1 : 0);
    }
    if (cl_hudDrawsBehindUI)
        Dvar_SetBool(cl_hudDrawsBehindUI, savedBehind);
    state->keyCatchers = savedCatchers;
    state->flags = savedFlags;
}
