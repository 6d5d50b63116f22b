// The wind: a flattened unit direction, and the frame's copy that a standard view turns into
// its wind constants.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "gfx_d3d/r_rendercmds.h"
#include "gfx_d3d/r_draw_method.h"
#include "gfx_d3d/r_wind.h"
#include "gfx_d3d/rb_state.h"

namespace {

// The wind and the frame pointer are globals. The member initializers save them when the fixture
// is built, before the test body runs, and TearDown puts them back.
class RendererWindTest : public testing::Test {
protected:
    void TearDown() override
    {
        frontendWind = m_saved;
        // A test's frame is freed at the end of its body, so the global pointer has to leave it
        // here.
        frontEndDataOut = m_savedData;
    }
    GfxWind m_saved = frontendWind;
    GfxBackEndData *m_savedData = frontEndDataOut;
};

TEST_F(RendererWindTest, TheDirectionIsStoredFlatAndOfUnitLength)
{
    // The horizontal length is 5, which gives 3 / 5 = 0.6 and 4 / 5 = 0.8. Had the height 7
    // counted in the length, x would be about 0.35.
    const float slanted[3] = {3.0f, 4.0f, 7.0f};
    R_SetWindDirection(slanted, 2.5f);
    EXPECT_NEAR(frontendWind.windDirection[0], 0.6f, 0.002f);
    EXPECT_NEAR(frontendWind.windDirection[1], 0.8f, 0.002f);
    EXPECT_EQ(frontendWind.windDirection[2], 0.0f);
    EXPECT_EQ(frontendWind.windStrength, 2.5f);
    // Straight up there is no horizontal direction; values that are not numbers are refused.
    const float up[3] = {0.0f, 0.0f, 5.0f};
    // The strength of 1 is still taken although the direction becomes zero; the last check of this
    // test relies on it.
    R_SetWindDirection(up, 1.0f);
    EXPECT_EQ(frontendWind.windDirection[0], 0.0f);
    EXPECT_EQ(frontendWind.windDirection[1], 0.0f);
    const float bad[3] = {NAN, 1.0f, 0.0f};
    R_SetWindDirection(bad, 3.0f);
    // The refused call changes nothing: the strength is the 1 of the call before, not 3.
    EXPECT_EQ(frontendWind.windStrength, 1.0f);
}

TEST_F(RendererWindTest, AStandardViewTakesTheFramesCopyAndOtherScenesZero)
{
    auto frame = std::make_unique<GfxBackEndData>();
    frontEndDataOut = frame.get();
    const float east[3] = {1.0f, 0.0f, 0.0f};
    R_SetWindDirection(east, 4.0f);
    const float rustle0[3] = {0.1f, 0.2f, 0.3f}, rustle15[3] = {1.1f, 1.2f, 1.3f};
    R_SetWindSpringAngle(0, 0.5f);
    R_SetWindRustleAngle(0, rustle0);
    R_SetWindSpringAngle(15, 1.5f);
    R_SetWindRustleAngle(15, rustle15);
    R_CopyWindToFrameData();
    // What the wind becomes after the copy is the next frame's.
    R_SetWindSpringAngle(0, 9.0f);

    auto input = std::make_unique<GfxCmdBufInput>();
    input->data = frame.get();
    // The fixture does not save the draw method, so the test does. The checks are EXPECTs, which
    // do not leave the test early, so the last line is reached.
    const int drawScene = gfxDrawMethod.drawScene;
    gfxDrawMethod.drawScene = GFX_DRAW_SCENE_STANDARD;
    R_SetWindShaderConstants(input.get());
    const auto expect4 = [&](int constant, float x, float y, float z, float w) {
        const float *c = input->consts[constant];
        EXPECT_EQ(c[0], x) << constant;
        EXPECT_EQ(c[1], y) << constant;
        EXPECT_EQ(c[2], z) << constant;
        EXPECT_EQ(c[3], w) << constant;
    };
    // The strength travels in w. The x is compared with the stored direction instead of 1, because
    // normalizing may not be exact.
    expect4(CONST_SRC_CODE_WIND_DIRECTION, frontendWind.windDirection[0], 0.0f, 0.0f, 4.0f);
    // The spring angle is in x and the rustle angles in y, z and w. It is 0.5 and not 9, since the
    // 9 was set after the copy.
    expect4(CONST_SRC_CODE_VARIANT_WIND_SPRING_0, 0.5f, 0.1f, 0.2f, 0.3f);
    expect4(CONST_SRC_CODE_VARIANT_WIND_SPRING_0 + 15, 1.5f, 1.1f, 1.2f, 1.3f);
    // On the first pass the constants still hold the standard view's values, so zeros show that
    // they are written over and not just left alone.
    for (int other : {GFX_DRAW_SCENE_FULLBRIGHT, GFX_DRAW_SCENE_DEBUGSHADER}) {
        gfxDrawMethod.drawScene = other;
        R_SetWindShaderConstants(input.get());
        expect4(CONST_SRC_CODE_WIND_DIRECTION, 0, 0, 0, 0);
        for (int i = 0; i < GFX_WIND_SLOT_COUNT; ++i)
            expect4(CONST_SRC_CODE_VARIANT_WIND_SPRING_0 + i, 0, 0, 0, 0);
    }
    // Later tests read the same global draw method.
    gfxDrawMethod.drawScene = drawScene;
}

} // namespace
