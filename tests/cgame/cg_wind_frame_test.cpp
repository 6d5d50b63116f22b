// The client game's frame advances the primary local client's wind.
#include <gtest/gtest.h>

#include "bgame/bg_wind.h"
#include "cgame/cg_main.h"
#include "cgame/cg_view.h"
#include "qcommon/com_dvars.h"
#include "qcommon/dvar.h"
#include "support/bg_wind_reset.h"
#include "support/cg_harness.h"
#include "support/cg_snapshot_feed.h"

namespace {

// Draws one client frame with the global wind switched on and checks both the wind's strength and
// the time it was last advanced to. The wind state and its dvars outlive the fixture, so SetUp and
// TearDown both reset them.
class CgWindFrameTest : public testing::Test {
protected:
    void SetUp() override
    {
        BgTest_ResetWind();
        if (cl_paused)
            Dvar_SetInt(cl_paused, 0);
        Dvar_SetBool(Dvar_FindVar("enable_global_wind"), true);
        Dvar_SetVec3(Dvar_FindVar("wind_global_vector"), 30.0f, 0.0f, 0.0f);
    }
    void TearDown() override
    {
        Dvar_SetBool(Dvar_FindVar("enable_global_wind"), false);
        Dvar_SetVec3(Dvar_FindVar("wind_global_vector"), 1.0f, 0.0f, 0.0f);
        BgTest_ResetWind();
    }

    CgHarness m_harness;
    CgSnapshotFeed m_feed;
};

} // namespace

TEST_F(CgWindFrameTest, AFrameOfThePrimaryClientBlowsTheWind)
{
    // The frame's time, 120, lies between the two snapshots, so the frame has one on each side.
    m_feed.Add(100);
    m_feed.Add(150);
    ASSERT_EQ(CG_DrawActiveFrame(0, 120, 0, 0, 0, 1), 1);
    vec3_t wind;
    BG_GetWind(0, wind);
    EXPECT_NEAR(wind[0], 30.0f, 1.6f);
    EXPECT_EQ(bg_wind.lastUpdateTime, CG_GetLocalClientGlobals(0)->time);
}
