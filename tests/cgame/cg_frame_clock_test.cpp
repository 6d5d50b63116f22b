// The client game's frame: its clock for the menus it draws, the console's visible-set lock for
// the renderer, the map-location selection's key catcher and the safe spectator camera.
#include <gtest/gtest.h>

#include "cgame/cg_main.h"
#include "cgame/cg_view.h"
#include "qcommon/com_dvars.h"
#include "qcommon/dvar.h"
#include "support/cg_harness.h"
#include "support/cg_snapshot_feed.h"
#include "bgame/bg_pmove.h"
#include "client/cl_keyevents.h"
#include "client/client.h"
#include "gfx_d3d/r_dvars.h"
#include "cgame/cg_screen_effects.h"
#include "cgame_mp/cg_lagometer_mp.h"
#include "universal/com_vector.h"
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
    void TearDown() override
    {
        UI_GetContext(0)->realTime = m_savedRealTime;
        Key_RemoveCatcher(0, ~static_cast<uint32_t>(CATCH_CGAME));
    }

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

TEST_F(CgFrameClockTest, TheLagometerMeasuresEachFrameAgainstTheNewestSnapshotKnownWhenItBegan)
{
    const auto lastOffset = [] {
        return cg_lagSamples.frameOffsets[(cg_lagSamples.frameCount - 1) & (CG_LAG_SAMPLES - 1)];
    };
    m_feed.Add(100);
    m_feed.Add(150);
    ASSERT_EQ(CG_DrawActiveFrame(0, 120, 0, 0, 0, 1), 1);
    // A snapshot arrives before the next frame: that frame still measures from 150.
    m_feed.Add(200);
    const int count = cg_lagSamples.frameCount;
    ASSERT_EQ(CG_DrawActiveFrame(0, 160, 0, 0, 0, 1), 1);
    EXPECT_EQ(cg_lagSamples.frameCount, count + 1);
    EXPECT_EQ(lastOffset(), 10);
    // A loading frame is measured too.
    CG_GetLocalClientGlobals(0)->isLoading = 1;
    EXPECT_EQ(CG_DrawActiveFrame(0, 170, 0, 0, 0, 1), 0);
    CG_GetLocalClientGlobals(0)->isLoading = 0;
    EXPECT_EQ(cg_lagSamples.frameCount, count + 2);
    EXPECT_EQ(lastOffset(), -30);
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

TEST_F(CgFrameClockTest, AMapLocationSelectionHoldsTheKeyCatcherAndStartsCentred)
{
    m_feed.Add(10000).ps.locationSelectionInfo = 0x21;
    m_feed.Add(10050).ps.locationSelectionInfo = 0x21;
    ClientActive *cl = CL_GetLocalClientGlobals(0);
    ASSERT_NE(cl, nullptr);
    cl->locationCursor[0] = 0.9f;
    cl->locationPicks[0][1] = 0.3f;
    ASSERT_EQ(CG_DrawActiveFrame(0, 10020, 0, 0, 0, 1), 1);
    EXPECT_TRUE(Key_IsCatcherActive(0, CATCH_CGAME));
    EXPECT_EQ(cl->locationCursor[0], 0.5f);
    EXPECT_EQ(cl->locationPicks[0][1], -1.0f);
    // While it runs the cursor is the player's.
    cl->locationCursor[0] = 0.7f;
    CG_DrawActiveFrame(0, 10030, 0, 0, 0, 1);
    EXPECT_TRUE(Key_IsCatcherActive(0, CATCH_CGAME));
    EXPECT_EQ(cl->locationCursor[0], 0.7f);
    // The selection ends: the catcher goes and the cursor returns to the centre.
    m_feed.Add(10100);
    m_feed.Add(10150);
    for (const int time : {10060, 10110, 10140})
        CG_DrawActiveFrame(0, time, 0, 0, 0, 1);
    EXPECT_EQ(CG_GetLocalClientGlobals(0)->predictedPlayerState.locationSelectionInfo, 0);
    EXPECT_FALSE(Key_IsCatcherActive(0, CATCH_CGAME));
    EXPECT_EQ(cl->locationCursor[0], 0.5f);
}

TEST_F(CgFrameClockTest, ASpectatorsViewStaysWhereThePlayerLastStood)
{
    for (const int time : {10000, 10050, 10100, 10150})
        Vec3Set(m_feed.Add(time).ps.origin, 10.0f, 0.0f, 0.0f);
    ASSERT_EQ(CG_DrawActiveFrame(0, 10020, 0, 0, 0, 1), 1);
    CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(0);
    const int recorded = cgameGlob->safeSpectatorValidTime;
    EXPECT_EQ(recorded, cgameGlob->time);
    vec3_t stood;
    Vec3Copy(cgameGlob->safeSpectatorValidOrigin, stood);
    // Recorded at most every 200 ms.
    CG_DrawActiveFrame(0, 10140, 0, 0, 0, 1);
    EXPECT_EQ(cgameGlob->safeSpectatorValidTime, recorded);

    // Now a spectator far away: the view is put back 40 units above where he stood.
    for (const int time : {10200, 10250, 10300, 10350}) {
        CgFedSnapshot &s = m_feed.Add(time);
        s.ps.pm_type = PM_SPECTATOR;
        Vec3Set(s.ps.origin, 500.0f, 0.0f, 0.0f);
    }
    for (const int time : {10210, 10260, 10310})
        CG_DrawActiveFrame(0, time, 0, 0, 0, 1);
    ASSERT_EQ(cgameGlob->nextSnap->ps.pm_type, PM_SPECTATOR);
    EXPECT_EQ(cgameGlob->safeSpectatorValidTime, cgameGlob->time);
    EXPECT_FLOAT_EQ(cgameGlob->refdef.vieworg[0], stood[0]);
    EXPECT_FLOAT_EQ(cgameGlob->refdef.vieworg[2], stood[2] + 40.0f);
    EXPECT_NE(cgameGlob->safeSpectatorCorrection[0], 0.0f);
}

TEST_F(CgFrameClockTest, InfraredKeepsTheSavedScreenBlurredByItsBlurTime)
{
    for (const int time : {10000, 10050, 10100})
        m_feed.Add(time);
    Dvar_SetFromStringByNameFromSource("cg_forceInfrared", "1", DVAR_SOURCE_INTERNAL, 0);
    ASSERT_EQ(CG_DrawActiveFrame(0, 10020, 0, 0, 0, 1), 1);
    const cg_screen_effect_requests_t *requests = CG_GetScreenEffectRequests(0);
    // The first frame saves the screen; the next blends it back blurred.
    EXPECT_TRUE(requests->saveScreen);
    EXPECT_FALSE(requests->blurredBlend);
    CG_DrawActiveFrame(0, 10040, 0, 0, 0, 1);
    EXPECT_TRUE(requests->blurredBlend);
    EXPECT_EQ(requests->blur, 50);
    Dvar_SetFromStringByNameFromSource("cg_forceInfrared", "0", DVAR_SOURCE_INTERNAL, 0);
    CG_DrawActiveFrame(0, 10060, 0, 0, 0, 1);
    EXPECT_FALSE(requests->blurredBlend);
}
