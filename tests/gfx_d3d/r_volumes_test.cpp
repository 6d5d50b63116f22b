/*
 * Tests how the place of the view inside a world's volumes steers exposure, shadow switches and
 * vision sets, along with the sun, HDR scale and depth of field set-up. A test adds boxes to
 * m_volumes, calls Apply to point the world's spans at them, moves the refdef's origin and runs an
 * update. Exposure and vision blends are kept in the refdef between calls, so successive calls act
 * as successive frames and their order matters.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "cgame/cg_scene_pose.h"
#include "gfx_d3d/r_dvars.h"
#include "gfx_d3d/r_scene_test_support.h"
#include "gfx_d3d/r_view.h"
#include "gfx_d3d/r_volume_test_world.h"
#include "gfx_d3d/r_volumes.h"
#include "qcommon/dvar.h"
#include "qcommon/dvar_table.h"

namespace {

class WorldVolumes : public SceneFrameTest {
protected:
    GfxWorld m_world{};
    GfxLight m_sun{};
    // Owns the volume and plane arrays that m_world's spans point into. Boxes are added before
    // Apply, because a vector that grows later may move its storage and leave the spans pointing
    // at the old one.
    VolumeTestWorld m_volumes;
    refdef_t m_refdef{};

    void SetUp() override
    {
        SceneFrameTest::SetUp();
        R_ToggleSmpFrame();
        // The exposure aimed for when no exposure volume holds the view.
        m_world.sunSettings.ev = 1.0f;
        m_sun.type = GFX_LIGHT_TYPE_DIR;
        m_sun.dir[2] = 1.0f;
        m_sun.color[0] = 2.0f;
        m_world.sunLight = &m_sun;
        rgp.world = &m_world;
    }
    void TearDown() override
    {
        // Some of these are written by the code under test as well, the shadow switches by
        // R_UpdateShadowVolumes and r_exposureValue by R_SetupExposure, so they need a reset even
        // where a test never set them.
        for (const dvar_t *dvar : {sm_sunEnable, sm_spotEnable, sm_sunShadowSmall, sm_sunShadowSmallEnable,
                                   r_exposureTweak, r_exposureValue, r_dof_tweak, r_dof_nearBlur})
            Dvar_Reset(dvar, DVAR_SOURCE_INTERNAL);
        scriptSun = GfxScriptSun{};
        // The world is a member of the fixture, so the global pointer must not outlive it.
        rgp.world = nullptr;
        SceneFrameTest::TearDown();
    }
    void Apply() { m_volumes.Apply(&m_world); }
};

TEST_F(WorldVolumes, ExposureEasesTowardItsTargetAndACameraCutJumps)
{
    Apply();
    m_refdef.volumes.exposure = 0.0f;
    R_UpdateExposure(&m_refdef);
    // A rise covers a twentieth of the gap per frame: (19 x 0 + 1) / 20 = 0.05, then (19 x 0.05 +
    // 1) / 20 = 0.0975.
    EXPECT_FLOAT_EQ(m_refdef.volumes.exposure, 1.0f / 20.0f);
    R_UpdateExposure(&m_refdef);
    EXPECT_FLOAT_EQ(m_refdef.volumes.exposure, (19.0f * (1.0f / 20.0f) + 1.0f) / 20.0f);
    // Falling toward a lower target takes 15 frames.
    m_world.sunSettings.ev = -1.0f;
    const float before = m_refdef.volumes.exposure;
    R_UpdateExposure(&m_refdef);
    EXPECT_FLOAT_EQ(m_refdef.volumes.exposure, (14.0f * before - 1.0f) / 15.0f);
    // A cut skips the easing and lands on the target in a single call.
    m_refdef.cameraCut = true;
    R_UpdateExposure(&m_refdef);
    EXPECT_FLOAT_EQ(m_refdef.volumes.exposure, -1.0f);
    EXPECT_FLOAT_EQ(m_refdef.volumes.exposureScale, 2.0f);
}

TEST_F(WorldVolumes, AnExposureVolumeFeathersByTheDepthInsideIt)
{
    // The reference points into the vector, so it is valid only until another exposure volume is
    // added.
    GfxExposureVolume &v = m_volumes.AddExposure({{-100, -100, -100}, {100, 100, 100}}, 3.0f);
    v.feather = 0.01f;
    v.featherExposure = 2.0f;
    Apply();
    m_refdef.cameraCut = true;
    // 40 units from the nearest face: 3 + 2 x min(1, 0.01 x 40).
    m_refdef.vieworg[0] = 60.0f;
    R_UpdateExposure(&m_refdef);
    EXPECT_FLOAT_EQ(m_refdef.volumes.exposure, 3.8f);
    float dist = 50.0f;
    // The nearest face is 100 units away, but the distance passed in is an upper limit, so it
    // stays at 50. A view outside all volumes gives index -1.
    m_refdef.vieworg[0] = 0.0f;
    EXPECT_EQ(R_FindExposureVolume(m_refdef.vieworg, &dist), 0);
    EXPECT_FLOAT_EQ(dist, 50.0f);
    m_refdef.vieworg[0] = 150.0f;
    EXPECT_EQ(R_FindExposureVolume(m_refdef.vieworg, &dist), -1);
}

TEST_F(WorldVolumes, TheFirstShadowVolumeHoldingTheViewSetsTheShadowSwitches)
{
    // The volumes share one box, so only their order tells them apart. The light-restricting one
    // does not decide the switches, the second does, and the third is not reached, which is why
    // the sun stays enabled. With both small-sun flags set, off wins over on.
    m_volumes.AddShadow({{-10, -10, -10}, {10, 10, 10}}, SHADOW_VOLUME_LIGHT_RESTRICT);
    m_volumes.AddShadow({{-10, -10, -10}, {10, 10, 10}}, SHADOW_VOLUME_SUN_SMALL_ON | SHADOW_VOLUME_SUN_SMALL_OFF |
                                                             SHADOW_VOLUME_SPOT_OFF);
    m_volumes.AddShadow({{-10, -10, -10}, {10, 10, 10}}, SHADOW_VOLUME_SUN_OFF);
    Apply();
    Dvar_SetBool(sm_sunShadowSmall, true);
    const float inside[3] = {}, outside[3] = {50.0f, 0.0f, 0.0f};
    R_UpdateShadowVolumes(inside);
    EXPECT_FALSE(Dvar_GetBool(sm_sunShadowSmallEnable));
    EXPECT_FALSE(Dvar_GetBool(sm_spotEnable));
    EXPECT_TRUE(Dvar_GetBool(sm_sunEnable));
    R_UpdateShadowVolumes(outside);
    EXPECT_TRUE(Dvar_GetBool(sm_sunShadowSmallEnable));
    EXPECT_TRUE(Dvar_GetBool(sm_spotEnable));
    // Light volumes: only a restricting volume limits a light; other indices do not.
    EXPECT_TRUE(R_IsPointInLightVolume(inside, 0));
    EXPECT_FALSE(R_IsPointInLightVolume(outside, 0));
    EXPECT_TRUE(R_IsPointInLightVolume(outside, 1));
    EXPECT_TRUE(R_IsPointInLightVolume(outside, 7));
    EXPECT_TRUE(R_IsPointInLightVolume(outside, -1));
}

TEST_F(WorldVolumes, VisionVolumesBlendAtTheirRateOrTheDefault)
{
    m_volumes.AddVision({{-10, -10, -10}, {10, 10, 10}}, 0.0f, 3);
    m_volumes.AddVision({{90, -10, -10}, {110, 10, 10}}, 0.001f, 5);
    Apply();
    R_InitRefdefVolumes(&m_refdef);
    GfxViewInfo view{};
    GfxSceneParms parms{};
    // A cut gives the new vision set its full weight at once, a known start for the blends that
    // follow.
    m_refdef.cameraCut = true;
    R_SetupFilm(&parms, &view, &m_refdef);
    EXPECT_EQ(view.postFxInfo.visionTo, 3);
    EXPECT_FLOAT_EQ(m_refdef.volumes.visionWeights[3], 1.0f);
    // Into the second volume: its own rate, 0.001 a ms over a 100 ms frame.
    m_refdef.cameraCut = false;
    m_refdef.frameTime = 100;
    m_refdef.vieworg[0] = 100.0f;
    R_SetupFilm(&parms, &view, &m_refdef);
    EXPECT_EQ(view.postFxInfo.visionFrom, 3);
    EXPECT_EQ(view.postFxInfo.visionTo, 5);
    // 0.001 x 100 ms moves 0.1 of the weight, taken from the set being left.
    EXPECT_FLOAT_EQ(m_refdef.volumes.visionWeights[5], 0.1f);
    EXPECT_FLOAT_EQ(m_refdef.volumes.visionWeights[3], 0.9f);
    // Back into the first, whose rate of 0 means 0.256: a 1 ms frame moves 0.256.
    m_refdef.frameTime = 1;
    m_refdef.vieworg[0] = 0.0f;
    R_SetupFilm(&parms, &view, &m_refdef);
    EXPECT_FLOAT_EQ(m_refdef.volumes.visionWeights[3], 1.0f);
    // 0.1 - 0.256 would be negative, so the weight stops at 0, just as 0.9 + 0.256 stops at 1 for
    // the other set.
    EXPECT_FLOAT_EQ(m_refdef.volumes.visionWeights[5], 0.1f - 0.256f < 0.0f ? 0.0f : 0.1f - 0.256f);
}

TEST_F(WorldVolumes, ExposureTweakAndHdrScale)
{
    GfxViewInfo view{};
    m_refdef.volumes.exposure = 2.0f;
    R_SetupExposure(&view, &m_refdef);
    // The scale is 2 to the power -(exposure + 2): exposure 2 gives 1/16 and -2 gives 1. With the
    // tweak off the dvar is overwritten with the current exposure; with it on, the dvar is the
    // source.
    EXPECT_FLOAT_EQ(view.postFxInfo.hdrScale, 1.0f / 16.0f);
    EXPECT_FLOAT_EQ(Dvar_GetFloat(r_exposureValue), 2.0f);
    Dvar_SetBool(r_exposureTweak, true);
    Dvar_SetFloat(r_exposureValue, -2.0f);
    R_SetupExposure(&view, &m_refdef);
    EXPECT_FLOAT_EQ(view.postFxInfo.hdrScale, 1.0f);
}

TEST_F(WorldVolumes, TheSunIsTheWorldsUnlessAScriptTurnsIt)
{
    R_SetupSun();
    EXPECT_FLOAT_EQ(frontEndDataOut->sunLight.color[0], 2.0f);
    EXPECT_FALSE(frontEndDataOut->sunOverrideActive);
    scriptSun.active = scriptSun.lerp = true;
    scriptSun.startDir[0] = 1.0f;
    scriptSun.endDir[1] = 1.0f;
    scriptSun.beginTime = 0;
    scriptSun.endTime = 1000;
    // Halfway from +x to +y the blend is (0.5, 0.5, 0), which normalises to the square root of 0.5
    // on both axes.
    scene.def.time = 500;
    R_SetupSun();
    EXPECT_FLOAT_EQ(frontEndDataOut->sunLight.dir[0], std::sqrt(0.5f));
    EXPECT_FLOAT_EQ(frontEndDataOut->sunLight.dir[1], std::sqrt(0.5f));
    EXPECT_TRUE(frontEndDataOut->sunOverrideActive);
    // A world without its sun record gets a dark one.
    m_world.sunLight = nullptr;
    // The script sun is cleared too, or its direction would still override the missing record.
    scriptSun = GfxScriptSun{};
    R_SetupSun();
    EXPECT_EQ(frontEndDataOut->sunLight.type, GFX_LIGHT_TYPE_DIR);
    EXPECT_EQ(frontEndDataOut->sunLight.color[0], 0.0f);
    // Opposite directions halfway meet at zero length, which stays zero.
    float out[3];
    const float a[3] = {1, 0, 0}, b[3] = {-1, 0, 0};
    // Equal parts of +x and -x cancel out, so normalising must not divide by the zero length.
    R_LerpSunDirection(100, out, a, b, 0, 50);
    EXPECT_EQ(out[0], 0.0f);
}

TEST_F(WorldVolumes, AConsoleNearBlurBelowTheLeastIsLifted)
{
    GfxViewInfo view{};
    GfxSceneParms parms{};
    Dvar_SetBool(r_dof_tweak, true);
    Dvar_SetFloat(r_dof_nearBlur, 1.0f);
    R_SetupDepthOfField(&view, &parms);
    // With the tweak on, the blur comes from the dvar, and 1 is raised to the minimum of 4.
    EXPECT_FLOAT_EQ(view.postFxInfo.blocks.dof.nearBlur, 4.0f);
    EXPECT_TRUE(view.postFxInfo.dofActive);
}

} // namespace
