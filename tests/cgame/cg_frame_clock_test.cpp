// The client game's frame hands its clock to the menus it draws and the console's visible-set
// lock to the renderer.
#include <gtest/gtest.h>

#include "cgame/cg_main.h"
#include "cgame/cg_view.h"
#include "qcommon/com_dvars.h"
#include "qcommon/dvar.h"
#include "support/cg_harness.h"
#include "support/cg_snapshot_feed.h"
#include "gfx_d3d/r_dvars.h"
#include "ui/ui_menus.h"

namespace {

class CgFrameClockTest : public testing::Test {
protected:
    void SetUp() override
    {
        m_savedRealTime = UI_GetContext(0)->realTime;
        if (cl_paused)
            Dvar_SetInt(cl_paused, 0);
    }
    void TearDown() override { UI_GetContext(0)->realTime = m_savedRealTime; }

    int m_savedRealTime = 0;
    CgHarness m_harness;
    CgSnapshotFeed m_feed;
};

} // namespace

TEST_F(CgFrameClockTest, TheMenusRunOnTheClientGameClockEvenWhileLoading)
{
    m_feed.Add(100);
    m_feed.Add(150);
    ASSERT_EQ(CG_DrawActiveFrame(0, 120, 0, 0, 0, 1), 1);
    EXPECT_EQ(UI_GetContext(0)->realTime, 120);

    // The clock reaches the menus before a loading text stops the frame.
    CG_GetLocalClientGlobals(0)->isLoading = 1;
    EXPECT_EQ(CG_DrawActiveFrame(0, 130, 0, 0, 0, 1), 0);
    EXPECT_EQ(UI_GetContext(0)->realTime, 130);
    CG_GetLocalClientGlobals(0)->isLoading = 0;
}

TEST_F(CgFrameClockTest, TheConsolesVisibleSetLockReachesTheRenderer)
{
    // The renderer's dvars; the client game only reads and copies them.
    if (!r_lockPvs)
        R_RegisterDvars();
    m_feed.Add(100);
    m_feed.Add(150);
    Dvar_SetBool(r_lockPvs, true);
    ASSERT_EQ(CG_DrawActiveFrame(0, 120, 0, 0, 0, 1), 1);
    EXPECT_TRUE(Dvar_GetBool(r_lockPvsInCode));
    Dvar_SetBool(r_lockPvs, false);
    CG_DrawActiveFrame(0, 130, 0, 0, 0, 1);
    EXPECT_FALSE(Dvar_GetBool(r_lockPvsInCode));
}
