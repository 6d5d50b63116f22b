// The shadowable light of a lit run packed into the light code constants.
#include <cmath>
#include <cstring>
#include <memory>

#include "gfx_d3d/r_image.h"
#include "gfx_d3d/r_test_support.h"
#include "gfx_d3d/rb_shadow_light.h"
#include "gfx_d3d/rb_state.h"
#include "support/engine_env.h"

namespace {

// Packs one spot light of a frame into the light code constants through R_SetShadowableLight and
// reads the results back from the command source. The light is entry 3 of the frame's shadowable
// lights, and tests copy it to other entries when they need a variant. Constant versions tell
// whether a call wrote anything, since equal values alone would not show a skipped load.
class RbShadowLightTest : public RendererTest {
protected:
    void SetUp() override
    {
        RendererTest::SetUp();
        m_data = std::make_unique<GfxBackEndData>();
        m_source = std::make_unique<GfxCmdBufSourceState>();
        R_InitCmdBufSourceState(m_source.get(), &m_input, 0);
        m_source->input.data = m_data.get();
        m_source->viewMode = VIEW_MODE_3D;
        GfxLight &light = m_data->shadowableLights[3];
        light.type = GFX_LIGHT_TYPE_SPOT;
        light.radius = 100.0f;
        light.origin[0] = 10.0f;
        light.def = &m_def;
        const float attenuation[4] = {5.0f, 50.0f, 5.0f, 50.0f}; // equal starts and ends
        std::memcpy(light.attenuation, attenuation, sizeof(attenuation));
        const float extents[4] = {1.0f, 0.5f, 1.0f, 0.5f};
        std::memcpy(light.extra, extents, sizeof(extents));
        light.cookieMatrix[0][0] = light.cookieMatrix[1][1] = light.cookieMatrix[2][2] = light.cookieMatrix[3][3] = 1;
    }
    // Points at the source's live constants, not at a copy, so a pointer kept by a test sees later
    // loads.
    const float *Const(int c) const { return m_source->input.consts[c]; }

    GfxLightDef m_def = {};
    std::unique_ptr<GfxBackEndData> m_data;
    GfxCmdBufInput m_input = {};
    std::unique_ptr<GfxCmdBufSourceState> m_source;
};

TEST_F(RbShadowLightTest, LightZeroLeavesTheLightConstantsAsTheyWere)
{
    // Light 3 is loaded first so that there are known values for light 0 to leave alone.
    R_SetShadowableLight(m_source.get(), 3, nullptr);
    const uint16_t version = m_source->constVersions[CONST_SRC_CODE_LIGHT_POSITION];
    R_SetShadowableLight(m_source.get(), 0, nullptr);
    // The index does change to 0, though the constants stay those of light 3.
    EXPECT_EQ(0u, m_source->shadowableLightIndex);
    EXPECT_EQ(version, m_source->constVersions[CONST_SRC_CODE_LIGHT_POSITION]);
    EXPECT_EQ(10.0f, Const(CONST_SRC_CODE_LIGHT_POSITION)[0]);
}

TEST_F(RbShadowLightTest, TwoRunsOfOneLightLoadItOnce)
{
    R_SetShadowableLight(m_source.get(), 3, nullptr);
    const uint16_t version = m_source->constVersions[CONST_SRC_CODE_LIGHT_DIFFUSE];
    R_SetShadowableLight(m_source.get(), 3, nullptr);
    EXPECT_EQ(version, m_source->constVersions[CONST_SRC_CODE_LIGHT_DIFFUSE]);
    // Shows that the first call did write, so the equal versions mean a skipped second load and
    // not two calls without effect.
    EXPECT_NE(0, version);
}

TEST_F(RbShadowLightTest, EqualAttenuationStartAndEndGiveFiniteFactors)
{
    R_SetShadowableLight(m_source.get(), 3, nullptr);
    for (int c : {CONST_SRC_CODE_LIGHT_FALLOFF_A, CONST_SRC_CODE_LIGHT_FALLOFF_B}) {
        for (int i = 0; i < 4; ++i)
            EXPECT_TRUE(std::isfinite(Const(c)[i])) << c << " " << i;
    }
    EXPECT_FLOAT_EQ(4096.0f, Const(CONST_SRC_CODE_LIGHT_FALLOFF_A)[2]);
    EXPECT_FLOAT_EQ(-4096.0f, Const(CONST_SRC_CODE_LIGHT_FALLOFF_A)[3]);
    // Scale and offset cancel at the start distance: 4096 * 5 - 20480 = 0. The scale stays at a
    // finite 4096 where a zero distance between start and end would otherwise be divided by.
    EXPECT_FLOAT_EQ(-4096.0f * 5.0f, Const(CONST_SRC_CODE_LIGHT_FALLOFF_B)[2]);
}

TEST_F(RbShadowLightTest, AConeOfZeroGivesTheUnitConeControl)
{
    R_SetShadowableLight(m_source.get(), 3, nullptr);
    const float *cone = Const(CONST_SRC_CODE_LIGHT_CONE_CONTROL1);
    EXPECT_EQ(1.0f, cone[0]);
    EXPECT_EQ(-1.0f, cone[1]);
    EXPECT_EQ(1.0f, cone[2]);
    EXPECT_EQ(0.0f, cone[3]);
    // The changed cone goes into another entry because setting light 3 again would be skipped as
    // already loaded.
    m_data->shadowableLights[4] = m_data->shadowableLights[3];
    m_data->shadowableLights[4].coneParams[2] = 0.5f;
    R_SetShadowableLight(m_source.get(), 4, nullptr);
    // The pointer from before still serves, as it refers to the live constants. For 0.5 the square
    // is 0.25, giving its reciprocal 4 and its negative -0.25. A zero cone has no such reciprocal
    // and gets the unit values above.
    EXPECT_EQ(4.0f, cone[0]);
    EXPECT_EQ(-0.25f, cone[1]);
}

TEST_F(RbShadowLightTest, AShadowedLightLoadsItsLookupAndShadowValue)
{
    m_data->shadowableLightHasShadowMap[3] = 1;
    // Light 3 uses spot shadow 1. The differing numbers show that the shadow is found through
    // spotShadowIndex and not by the light's own index.
    m_data->shadowableLights[3].spotShadowIndex = 1;
    GfxSpotShadow &shadow = m_data->spotShadows[1];
    shadow.lookupMatrix[0][0] = 7.0f;
    shadow.fade = 0.25f;
    shadow.texelSize[0] = 0.125f;
    R_SetShadowableLight(m_source.get(), 3, nullptr);
    EXPECT_EQ(3u, m_source->shadowableLightForShadowLookupMatrix);
    EXPECT_EQ(7.0f, m_source->shadowLookupMatrix[0][0]);
    EXPECT_EQ(0.125f, Const(CONST_SRC_CODE_SPOT_SHADOWMAP_PIXEL_ADJUST)[0]);
    // The shadow's fade travels in the fourth component of the spot factors.
    EXPECT_EQ(0.25f, Const(CONST_SRC_CODE_LIGHT_SPOTFACTORS)[3]);
}

TEST_F(RbShadowLightTest, ALightWithoutReachOrPastTheLightsChangesNothing)
{
    m_data->shadowableLights[5] = m_data->shadowableLights[3];
    m_data->shadowableLights[5].radius = 0.0f;
    const uint16_t version = m_source->constVersions[CONST_SRC_CODE_LIGHT_POSITION];
    R_SetShadowableLight(m_source.get(), 5, nullptr);
    // A radius of 0 keeps the constants unwritten, but the light still becomes the current one, as
    // the index 5 below shows.
    EXPECT_EQ(version, m_source->constVersions[CONST_SRC_CODE_LIGHT_POSITION]);
    EngineAssertCapture asserts;
    R_SetShadowableLight(m_source.get(), 300, nullptr);
    // An index past the lights is dropped before it is stored, so light 5 stays current.
    EXPECT_EQ(5u, m_source->shadowableLightIndex);
    EXPECT_EQ(version, m_source->constVersions[CONST_SRC_CODE_LIGHT_POSITION]);
}

} // namespace
