/*
 * Checks the shader constants computed for a view: sun shadow texel sizes, hero lighting, sky
 * intensity and the dynamic light's falloff. A test sets dvars or fills in a light, calls a setter
 * on the fixture's GfxCmdBufInput, then reads the four-float result back through Const. The dvars
 * outlive a test, so the fixture resets those it lists when the test ends.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "gfx_d3d/r_dvars.h"
#include "gfx_d3d/r_scene_test_support.h"
#include "gfx_d3d/r_view_constants.h"
#include "qcommon/dvar.h"
#include "qcommon/dvar_table.h"
#include "support/engine_env.h"

namespace {

class ViewConstants : public SceneFrameTest {
protected:
    GfxCmdBufInput m_input{};
    void TearDown() override
    {
        // Reset before the base TearDown; otherwise a value such as a colour temperature of 4000
        // would carry over into the next test.
        for (const dvar_t *dvar : {sm_sunQuality, r_heroLightSaturation, r_heroLightColorTemp, r_heroLightScale,
                                   r_sky_intensity_angle0, r_sky_intensity_angle1, r_sky_intensity_factor0,
                                   r_sky_intensity_factor1})
            Dvar_Reset(dvar, DVAR_SOURCE_INTERNAL);
        SceneFrameTest::TearDown();
    }
    const float *Const(int c) const { return m_input.consts[c]; }
};

TEST_F(ViewConstants, SunShadowTexelSizesFollowTheQualityAndMapSize)
{
    struct Case {
        int quality;
        int mapSize;
        float want[4];
    };
    const float zero[4] = {};
    // The last two components grow with quality while the first two do not follow the same step:
    // at quality 2 on a 512 map they are 4/512 and 4/1024 against 2/512 and 2/1024, but at quality
    // 0 both pairs are equal.
    for (const Case c : {Case{0, 1024, {1.0f / 1024, 1.0f / 2048, 1.0f / 1024, 1.0f / 2048}},
                         Case{2, 512, {2.0f / 512, 2.0f / 1024, 4.0f / 512, 4.0f / 1024}}}) {
        SCOPED_TRACE(c.quality);
        Dvar_SetInt(sm_sunQuality, c.quality);
        R_SetupSunShadowConstants(&m_input, zero, c.mapSize, zero);
        for (int k = 0; k < 4; ++k)
            EXPECT_FLOAT_EQ(Const(CONST_SRC_CODE_SUNSHADOWMAP_PIXEL_SIZE)[k], c.want[k]);
    }
}

TEST_F(ViewConstants, OnlyTheViewsConstantsMayBeWritten)
{
    const float v[4] = {1, 2, 3, 4};
    {
        EngineAssertCapture asserts;
        // The count is the first index past the end, so this probes the bound exactly.
        R_SetCodeConstantFromVec4(&m_input, CONST_SRC_CODE_COUNT_FLOAT4, v);
        EXPECT_TRUE(asserts.Saw("constant doesn't index CONST_SRC_CODE_COUNT_FLOAT4"));
    }
    {
        // 62 is set once per object.
        EngineAssertCapture asserts;
        R_SetCodeConstantFromVec4(&m_input, 62, v);
        EXPECT_TRUE(asserts.Saw("(constant) = 62"));
    }
    // An accepted constant, set outside any assert capture; reading component 3 shows that the
    // copy reaches the end of the vector.
    R_SetCodeConstantFromVec4(&m_input, CONST_SRC_CODE_ZNEAR, v);
    EXPECT_EQ(Const(CONST_SRC_CODE_ZNEAR)[3], 4.0f);
}

TEST_F(ViewConstants, HeroLightingIsTheTemperatureMatrixAtFullSaturation)
{
    Dvar_SetFloat(r_heroLightColorTemp, 4000.0f);
    Dvar_SetFloat(r_heroLightSaturation, 1.0f);
    Dvar_SetFloat(r_heroLightScale, 2.0f);
    R_SetHeroLightingConstants(&m_input);
    float temp[3][3];
    // The expected matrix comes from the same function, so only the scaling by 2 and the zero in
    // the fourth component are tested here.
    R_ColorTemperatureMatrix(4000.0f, temp);
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c)
            EXPECT_FLOAT_EQ(Const(CONST_SRC_CODE_HERO_LIGHTING_R + r)[c], 2.0f * temp[r][c]);
        EXPECT_EQ(Const(CONST_SRC_CODE_HERO_LIGHTING_R + r)[3], 0.0f);
    }
    // No saturation: the rows' weights (1/4, 1/4, 1/4), (1/2, 1/2, 1/2), ... of a grey matrix.
    Dvar_SetFloat(r_heroLightSaturation, 0.0f);
    Dvar_SetFloat(r_heroLightScale, 1.0f);
    R_SetHeroLightingConstants(&m_input);
    // Element 0 is the first temperature row times the first column of the grey matrix, which
    // takes 1/4, 1/2 and 1/4 from its three rows.
    EXPECT_FLOAT_EQ(Const(CONST_SRC_CODE_HERO_LIGHTING_R)[0],
                    temp[0][0] * 0.25f + temp[0][1] * 0.5f + temp[0][2] * 0.25f);
}

TEST_F(ViewConstants, SkyIntensityRunsBetweenItsTwoAngles)
{
    Dvar_SetFloat(r_sky_intensity_angle0, 0.0f);
    Dvar_SetFloat(r_sky_intensity_angle1, 30.0f);
    Dvar_SetFloat(r_sky_intensity_factor0, 1.0f);
    Dvar_SetFloat(r_sky_intensity_factor1, 3.0f);
    // The argument acts as the sine of the elevation: sin 30 is 0.5, where factor 3 is reached,
    // and values outside the two angles hold the end factors. The ramp is not linear, since 0.25,
    // half of that sine, gives 1 + 2 x 0.25 = 1.5 and not 2.
    EXPECT_FLOAT_EQ(R_GetSkyIntensity(0.5f), 3.0f);
    EXPECT_FLOAT_EQ(R_GetSkyIntensity(1.0f), 3.0f);
    EXPECT_FLOAT_EQ(R_GetSkyIntensity(-0.5f), 1.0f);
    EXPECT_FLOAT_EQ(R_GetSkyIntensity(0.25f), 1.0f + 2.0f * 0.25f);
    const float forward[3] = {0.0f, 0.0f, 0.5f};
    R_SetSkyIntensityConstant(&m_input, forward);
    EXPECT_FLOAT_EQ(Const(CONST_SRC_CODE_SKY_COLOR_MULTIPLIER)[2], 3.0f);
}

TEST_F(ViewConstants, ADlightFalloffStepsWhereAFadeIsEmpty)
{
    R_ToggleSmpFrame();
    GfxLight light{};
    light.type = GFX_LIGHT_TYPE_SPOT;
    light.radius = 100.0f;
    light.cosHalfFovInner = 0.9f;
    light.cosHalfFovOuter = 0.5f;
    light.spotShadowIndex = -1;
    // Fade values a, c, b, d in record order.
    light.attenuation[0] = 10.0f;
    light.attenuation[1] = 20.0f;
    light.attenuation[2] = 30.0f;
    light.attenuation[3] = 20.0f;
    GfxViewInfo view{};
    view.viewParms.origin[0] = 5.0f;
    view.visibleLights = &light;
    view.visibleLightCount = 1;
    view.input.data = frontEndDataOut;
    R_SetDlightConstants(&m_input, &view);
    const float *f = Const(CONST_SRC_CODE_DLIGHT_FALLOFF);
    // The rising fade runs from a = 10 to b = 30: slope 1 / 20 and offset -10 / 20 = -0.5, which
    // gives 0 at 10 and 1 at 30. The falling fade has c = d = 20 and so no width to divide by; its
    // slope is -1 and its offset 20, which crosses zero at distance 20.
    EXPECT_FLOAT_EQ(f[0], 1.0f / 20.0f);
    EXPECT_FLOAT_EQ(f[1], -1.0f);
    EXPECT_FLOAT_EQ(f[2], -0.5f);
    EXPECT_FLOAT_EQ(f[3], 20.0f);
    // Positions are relative to the view origin: 0 - 5 = -5.
    EXPECT_FLOAT_EQ(Const(CONST_SRC_CODE_DLIGHT_POSITION)[0], -5.0f);
    // The cone factor is the inverse of the cosine range, 1 / (0.9 - 0.5) = 2.5.
    EXPECT_FLOAT_EQ(Const(CONST_SRC_CODE_DLIGHT_SPOT_FACTORS)[0], 1.0f / 0.4f);
    EXPECT_EQ(m_input.codeImageSamplerStates[TEXTURE_SRC_CODE_DLIGHT_ATTENUATION], 97);
    // A scene spot light's falloff.
    light.spotKind = 1.0f;
    R_SetDlightConstants(&m_input, &view);
    // The slope is now -1 / 100, with a light radius of 100, in place of the step of -1.
    EXPECT_FLOAT_EQ(Const(CONST_SRC_CODE_DLIGHT_FALLOFF)[1], -0.01f);
}

} // namespace
