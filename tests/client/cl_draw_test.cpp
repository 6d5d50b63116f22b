// The loading spinners: a bright leading wedge with a fading trail centred in its rectangle, and
// a progress ring whose wedges fill in turn while its colour goes from red to green; and when the
// HUD draws beside the menus.
#include "client/cl_draw.h"

#include <gtest/gtest.h>

#include <vector>

#include "client/client.h"
#include "qcommon/dvar.h"
#include "qcommon/dvar_table.h"
#include "support/client_harness.h"
#include "win32/win_critsect.h"

namespace {

std::vector<ClientDrawCall> g_calls;
int g_now;

class ClDrawTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_calls.clear();
        g_now = 0;
        CL_SetDrawSinkForTest([](const ClientDrawCall *call, void *) { g_calls.push_back(*call); }, nullptr);
        Sys_SetTestClock([] { return g_now; });
        m_aspect = cls.vidConfig.pixelAspect;
        cls.vidConfig.pixelAspect = 1.0f;
    }
    void TearDown() override
    {
        cls.vidConfig.pixelAspect = m_aspect;
        Sys_SetTestClock(nullptr);
        CL_SetDrawSinkForTest(nullptr, nullptr);
    }
    float m_aspect = 0.0f;
};

} // namespace

TEST_F(ClDrawTest, TheSpinnerCentresItsSquareAndTrailsFadingWedges)
{
    g_now = 125; // two steps of 45 degrees
    const float white[4] = {1, 1, 1, 1};
    CL_DrawSpinnerPhysical(10.0f, 30.0f, 100.0f, 20.0f, white);
    ASSERT_EQ(g_calls.size(), 8u);
    float alpha = 1.0f;
    for (size_t i = 0; i < g_calls.size(); ++i) {
        const ClientDrawCall &call = g_calls[i];
        EXPECT_FLOAT_EQ(call.x, 50.0f);
        EXPECT_FLOAT_EQ(call.y, 30.0f);
        EXPECT_FLOAT_EQ(call.w, 20.0f);
        EXPECT_FLOAT_EQ(call.h, 20.0f);
        EXPECT_FLOAT_EQ(call.angle, 90.0f - 45.0f * static_cast<float>(i));
        EXPECT_NEAR(call.colour[3], alpha, 1e-6f);
        alpha *= 0.55f;
    }
    // Never larger than 64 pixels.
    g_calls.clear();
    CL_DrawSpinnerPhysical(0.0f, 0.0f, 200.0f, 200.0f, white);
    ASSERT_FALSE(g_calls.empty());
    EXPECT_FLOAT_EQ(g_calls[0].w, 64.0f);
    EXPECT_FLOAT_EQ(g_calls[0].x, 68.0f);
}

TEST_F(ClDrawTest, TheProgressSpinnerFillsWedgesAndTurnsGreen)
{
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
        g_calls.clear();
        CL_DrawProgressSpinnerPhysical(0.0f, 0.0f, 40.0f, 40.0f, c.progress);
        int opaque = 0;
        for (const ClientDrawCall &call : g_calls) {
            opaque += call.colour[3] == 1.0f;
            EXPECT_FLOAT_EQ(call.colour[0], c.red) << c.progress;
            EXPECT_FLOAT_EQ(call.colour[1], c.green) << c.progress;
            EXPECT_FLOAT_EQ(call.colour[2], 0.0f);
            EXPECT_FLOAT_EQ(call.w, 40.0f);
        }
        EXPECT_EQ(opaque, c.opaque) << c.progress;
    }
    // A wedge part-filled shows partly: 0.3 of the way is 2.4 wedges.
    g_calls.clear();
    CL_DrawProgressSpinnerPhysical(0.0f, 0.0f, 40.0f, 40.0f, 0.3f);
    ASSERT_GE(g_calls.size(), 3u);
    EXPECT_NEAR(g_calls[2].colour[3], 0.4f, 1e-4f);
}

TEST_F(ClDrawTest, TheHudDrawsBesideTheMenusOnlyWhenAsked)
{
    ClientHarness harness;
    LocalClientState *state = CL_GetLocalClientState(0);
    ASSERT_NE(state, nullptr);
    const uint32_t savedCatchers = state->keyCatchers;
    const uint32_t savedFlags = state->flags;
    const bool savedBehind = cl_hudDrawsBehindUI && Dvar_GetBool(cl_hudDrawsBehindUI);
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
