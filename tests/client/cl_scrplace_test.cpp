// Screen placement: the virtual 640 x 480 screen on a wide display, the alignment codes, the safe
// area and the placement without it.
#include "client/cl_scrplace.h"

#include <gtest/gtest.h>

#include "support/engine_env.h"

#include "client/cl_cgame.h"
#include "client/cl_dvars.h"
#include "client/client.h"
#include "qcommon/dvar.h"
#include "qcommon/dvar_table.h"

namespace {

// Checks the placement maths in real pixels for a chosen display. Each test runs on a 1920 x 1080
// display unless it writes another size into cls.vidConfig, then calls
// ScrPlace_SetupFullScreenPlacements, which derives g_scrPlaceFull and g_scrPlaceFullUnsafe from
// that size and the two safe area dvars. The conversions read those placements, so a change of
// size or ratio counts only after another setup call. Display, dvars and placements are shared by
// the whole process, and TearDown puts them back.
class ScreenPlacementTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        EngineEnv_InitCore();
        if (!safeArea_horizontal || !safeArea_vertical)
            CL_RegisterClientDvars();
        ASSERT_NE(nullptr, safeArea_horizontal);
        m_saved = cls.vidConfig;
        cls.vidConfig = {1920, 1080, 16.0f / 9.0f, 1.0f};
    }
    void TearDown() override
    {
        Dvar_SetFloat(safeArea_horizontal, 1.0f);
        Dvar_SetFloat(safeArea_vertical, 1.0f);
        cls.vidConfig = m_saved;
        ScrPlace_Reset();
    }
    static void SetRatios(float horz, float vert)
    {
        Dvar_SetFloat(safeArea_horizontal, horz);
        Dvar_SetFloat(safeArea_vertical, vert);
    }

    ClientVidConfig m_saved{};
};

// A thousandth of a pixel, for results that pass through a scale. Values that must come out exact
// use EXPECT_EQ instead.
constexpr float kNear = 1e-3f;

TEST_F(ScreenPlacementTest, AWideDisplayCentresTheVirtualScreenAndCodesPickTheEdge)
{
    ScrPlace_SetupFullScreenPlacements();
    const ScreenPlacement &full = g_scrPlaceFull;
    // The height sets the scale: 1080 / 480 = 2.25 pixels per virtual unit, so 640 units take 1440
    // pixels.
    EXPECT_NEAR(1440.0f, full.virtualToRealScale[0] * 640.0f, kNear) << "usable width";
    // The 1920 - 1440 = 480 pixels left over are split evenly, 240 on either side.
    EXPECT_NEAR(240.0f, full.subScreenOffset[0], kNear);
    EXPECT_EQ(0.0f, full.subScreenOffset[1]);
    EXPECT_NEAR(240.0f, ScrPlace_ApplyX(&full, 0.0f, SCRPLACE_ALIGN_SUBLEFT), kNear);
    EXPECT_NEAR(0.0f, ScrPlace_ApplyX(&full, 0.0f, SCRPLACE_ALIGN_FULLSCREEN), kNear);
    EXPECT_NEAR(1440.0f, ScrPlace_ApplyWidth(&full, 640.0f, SCRPLACE_ALIGN_SUBLEFT), kNear);
    // This code stretches across the whole display, 1920 / 640 = 3 pixels per unit, instead of
    // keeping the 2.25 of the height.
    EXPECT_NEAR(1920.0f, ScrPlace_ApplyWidth(&full, 640.0f, SCRPLACE_ALIGN_FULLSCREEN), kNear);
    // Centre, right edge and pixels kept as they are.
    EXPECT_NEAR(960.0f + 2.25f * 10.0f, ScrPlace_ApplyX(&full, 10.0f, SCRPLACE_ALIGN_CENTER), kNear);
    // Offsets from the right edge are negative: -20 units give 1920 - 45 = 1875.
    EXPECT_NEAR(1920.0f - 2.25f * 20.0f, ScrPlace_ApplyX(&full, -20.0f, SCRPLACE_ALIGN_RIGHT), kNear);
    EXPECT_EQ(33.0f, ScrPlace_ApplyY(&full, 33.0f, SCRPLACE_ALIGN_NOSCALE));
    EXPECT_EQ(33.0f, ScrPlace_ApplyHeight(&full, 33.0f, SCRPLACE_ALIGN_NOSCALE));
    // A code past the table (menus and server HUD elements carry them) counts as code 0.
    EXPECT_EQ(ScrPlace_ApplyX(&full, 5.0f, SCRPLACE_ALIGN_SUBLEFT), ScrPlace_ApplyX(&full, 5.0f, 42));
    EXPECT_EQ(ScrPlace_ApplyX(&full, 5.0f, SCRPLACE_ALIGN_SUBLEFT), ScrPlace_ApplyX(&full, 5.0f, -3));

    // Code 6: the rectangle turns pixels back into virtual units, the single size scales up.
    float x = 1440.0f, y = 540.0f, w = 1440.0f, h = 1080.0f;
    // The rectangle is converted in place. Dividing by 2.25 turns 1440 into 640, 540 into 240 and
    // 1080 into 480.
    ScrPlace_ApplyRect(&full, &x, &y, &w, &h, SCRPLACE_ALIGN_TO640, SCRPLACE_ALIGN_TO640);
    EXPECT_NEAR(640.0f, x, kNear);
    EXPECT_NEAR(640.0f, w, kNear);
    EXPECT_NEAR(240.0f, y, kNear);
    EXPECT_NEAR(480.0f, h, kNear);
    // The same code multiplies here: 1440 becomes 3240. That is why the loop below leaves code 6
    // out.
    EXPECT_NEAR(1440.0f * 2.25f, ScrPlace_ApplyWidth(&full, 1440.0f, SCRPLACE_ALIGN_TO640), kNear);

    // The rectangle matches the single conversions for the other codes.
    for (int code : {0, 1, 2, 3, 4, 7, 8, 9, 10}) {
        // Set afresh for each code, since ScrPlace_ApplyRect overwrites its arguments.
        float rx = 12.0f, ry = 34.0f, rw = 56.0f, rh = 78.0f;
        ScrPlace_ApplyRect(&full, &rx, &ry, &rw, &rh, code, code);
        EXPECT_EQ(ScrPlace_ApplyX(&full, 12.0f, code), rx) << code;
        EXPECT_EQ(ScrPlace_ApplyY(&full, 34.0f, code), ry) << code;
        EXPECT_EQ(ScrPlace_ApplyWidth(&full, 56.0f, code), rw) << code;
        EXPECT_EQ(ScrPlace_ApplyHeight(&full, 78.0f, code), rh) << code;
    }
}

TEST_F(ScreenPlacementTest, TheSafeAreaComesFromTheRatiosAndTheUnsafePlacementCoversTheDisplay)
{
    SetRatios(0.9f, 1.0f);
    ScrPlace_SetupFullScreenPlacements();
    // A ratio of 0.9 leaves a tenth of the width unused, half on each side: 1920 * 0.1 / 2 = 96,
    // and 1920 - 96 = 1824.
    EXPECT_EQ(96.0f, g_scrPlaceFull.safeRealMin[0]);
    EXPECT_EQ(0.0f, g_scrPlaceFull.safeRealMin[1]);
    EXPECT_EQ(1824.0f, g_scrPlaceFull.safeRealMax[0]);
    EXPECT_EQ(1080.0f, g_scrPlaceFull.safeRealMax[1]);
    EXPECT_NEAR(96.0f + 2.25f * 4.0f, ScrPlace_ApplyX(&g_scrPlaceFull, 4.0f, SCRPLACE_ALIGN_LEFT), kNear);
    EXPECT_NEAR(960.0f, ScrPlace_ApplyX(&g_scrPlaceFull, 0.0f, SCRPLACE_ALIGN_CENTER_SAFEAREA), kNear);

    // The unsafe placement ignores the 0.9 still set in the dvar.
    EXPECT_EQ(0.0f, g_scrPlaceFullUnsafe.safeRealMin[0]);
    EXPECT_EQ(0.0f, g_scrPlaceFullUnsafe.safeRealMin[1]);
    EXPECT_EQ(1920.0f, g_scrPlaceFullUnsafe.safeRealMax[0]);
    EXPECT_EQ(1080.0f, g_scrPlaceFullUnsafe.safeRealMax[1]);
    // Building the unsafe placement must not leave the ratios changed.
    EXPECT_EQ(0.9f, Dvar_GetFloat(safeArea_horizontal));
    EXPECT_EQ(1.0f, Dvar_GetFloat(safeArea_vertical));
    // The view of local client 0 follows the full placement.
    EXPECT_EQ(96.0f, ScrPlace_GetView(0)->safeRealMin[0]);

    // A 4:3 display: codes 0 and 4 land together.
    cls.vidConfig = {1024, 768, 4.0f / 3.0f, 1.0f};
    // The scale is now 1.6 on both axes and 640 * 1.6 fills all 1024 pixels, so no side bars
    // remain and x 100 gives 160 under either code.
    ScrPlace_SetupFullScreenPlacements();
    EXPECT_NEAR(0.0f, g_scrPlaceFull.subScreenOffset[0], kNear);
    EXPECT_NEAR(ScrPlace_ApplyX(&g_scrPlaceFull, 100.0f, SCRPLACE_ALIGN_FULLSCREEN),
                ScrPlace_ApplyX(&g_scrPlaceFull, 100.0f, SCRPLACE_ALIGN_SUBLEFT), kNear);
}

TEST_F(ScreenPlacementTest, WithoutADisplayThePlacementsStayOnTheVirtualScreen)
{
    // With a width and height of zero the setup falls back to 640 x 480 at a scale of one, so x 10
    // stays 10.
    cls.vidConfig = {};
    ScrPlace_SetupFullScreenPlacements();
    EXPECT_EQ(640.0f, g_scrPlaceFull.viewportSize[0]);
    EXPECT_EQ(10.0f, ScrPlace_ApplyX(&g_scrPlaceFull, 10.0f, SCRPLACE_ALIGN_SUBLEFT));
    int width = 0, height = 0;
    float aspect = 0.0f;
    CL_GetScreenDimensions(&width, &height, &aspect);
    EXPECT_EQ(640, width);
    EXPECT_EQ(480, height);
}

} // namespace
