// Level-of-detail distances from the view's ramps, and extra cameras that see a model nearer.
#include <gtest/gtest.h>

#include "gfx_d3d/r_dvars.h"
#include "gfx_d3d/r_init.h"
#include "gfx_d3d/r_model_lod.h"
#include "gfx_d3d/r_test_support.h"
#include "qcommon/dvar.h"

namespace {

// Replaces rg.lodParms with known ramps: ramp[0] serves the view and ramp[1] the extra cameras,
// and a ramp maps a distance d to d * first value + second value. The view stands at (10, 0, 0),
// and no extra camera is in use until a test sets extraCamMask.
class LodDistanceTest : public RendererTest {
protected:
    void SetUp() override
    {
        RendererTest::SetUp();
        m_saved = rg.lodParms;
        rg.lodParms = GfxLodParms{};
        rg.lodParms.origin[0] = 10.0f;
        rg.lodParms.ramp[0].rigid = {2.0f, 5.0f, 1.0f};
        rg.lodParms.ramp[0].skinned = {3.0f, 1.0f, 1.0f};
        rg.lodParms.ramp[1].rigid = {1.0f, 0.0f, 1.0f};
        rg.lodParms.ramp[1].skinned = {1.0f, 0.0f, 1.0f};
        rg.lodParms.valid = true;
    }
    void TearDown() override
    {
        rg.lodParms = m_saved;
        Dvar_SetFloat(r_extracam_lod_scale, m_scale);
        RendererTest::TearDown();
    }
    GfxLodParms m_saved{};
    // Read when the fixture is constructed, before SetUp or a test body can change it, so TearDown
    // puts back the value found.
    float m_scale = Dvar_GetFloat(r_extracam_lod_scale);
};

// The point is 50 units from the view.
constexpr float kPoint[3] = {10.0f, 30.0f, 40.0f};

TEST_F(LodDistanceTest, WithoutAnExtraCameraTheViewsRampMapsTheScaledDistance)
{
    float scaled = 0.0f;
    EXPECT_EQ(R_GetLodDistance(&scaled, GFX_LOD_CLASS_RIGID, kPoint, 0.5f), 25.0f * 2.0f + 5.0f);
    EXPECT_EQ(scaled, 25.0f);
    EXPECT_EQ(R_GetLodDistance(&scaled, GFX_LOD_CLASS_SKINNED, kPoint, 0.5f), 25.0f * 3.0f + 1.0f);
    EXPECT_EQ(R_LodDistanceFromDistance(25.0f, GFX_LOD_CLASS_RIGID), 55.0f);
    EXPECT_EQ(R_DistanceToNearestView(kPoint), 50.0f);
}

TEST_F(LodDistanceTest, AnExtraCameraInUseThatSeesTheModelNearerWins)
{
    Dvar_SetFloat(r_extracam_lod_scale, 2.0f);
    // Camera 2 in use 10 units off; camera 0 nearer still but not in use.
    rg.lodParms.extraCamOrigins[2][0] = 10.0f;
    rg.lodParms.extraCamOrigins[2][1] = 30.0f;
    rg.lodParms.extraCamOrigins[2][2] = 30.0f;
    rg.lodParms.extraCamOrigins[0][0] = 10.0f;
    rg.lodParms.extraCamOrigins[0][1] = 30.0f;
    rg.lodParms.extraCamOrigins[0][2] = 40.0f;
    rg.lodParms.extraCamMask = 1u << 2;
    float scaled = 0.0f;
    // Camera 2 is 10 units away: 10 * 0.5 * 2 = 10, which ramp[1] leaves at 10, below the view's
    // 55. Camera 0 stands on the point itself, so a result of 0 would show that the mask was
    // ignored.
    EXPECT_EQ(R_GetLodDistance(&scaled, GFX_LOD_CLASS_RIGID, kPoint, 0.5f), 10.0f);
    EXPECT_EQ(scaled, 10.0f);
    EXPECT_EQ(R_DistanceToNearestView(kPoint), 10.0f);
    // A camera whose ramp maps farther leaves the view's result.
    rg.lodParms.ramp[1].rigid.bias = 100.0f;
    // The camera now maps to 10 + 100 = 110, above 55, so both the result and scaled come from the
    // view.
    EXPECT_EQ(R_GetLodDistance(&scaled, GFX_LOD_CLASS_RIGID, kPoint, 0.5f), 55.0f);
    EXPECT_EQ(scaled, 25.0f);
}

} // namespace
