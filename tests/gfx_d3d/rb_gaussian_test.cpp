// The Gaussian filter's plan of passes and its taps, and its passes drawn through the targets.
#include <cmath>
#include <vector>

#include "gfx_d3d/rb_gaussian.h"
#include "gfx_d3d/rb_postfx_fixture.h"
#include "gtest/gtest.h"

namespace {

struct PlannedPass {
    int axis;
    float radius;
};

std::vector<PlannedPass> Plan(float radiusX, float radiusY, int srcW, int srcH, int dstW, int dstH)
{
    static GfxImageFilterPass passes[GFX_FILTER_PASS_LIMIT];
    const int count = R_GenerateFilterPasses(srcH, radiusX, radiusY, srcW, dstW, dstH, GFX_FILTER_PASS_LIMIT, passes);
    std::vector<PlannedPass> out;
    for (int i = 0; i < count; ++i)
        out.push_back({passes[i].axis, passes[i].radius});
    return out;
}

TEST(RbGaussianPlan, RadiusTenOnBothAxesTakesSixOneAxisPassesYFirst)
{
    const std::vector<PlannedPass> plan = Plan(10.0f, 10.0f, 640, 480, 640, 480);
    ASSERT_EQ(plan.size(), 6u);
    const float rest = std::sqrt(100.0f - 2.0f * 42.22076f);
    const PlannedPass expected[6] = {{1, 6.4977503f}, {0, 6.4977503f}, {1, 6.4977503f},
                                     {0, 6.4977503f}, {1, rest},       {0, rest}};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(plan[i].axis, expected[i].axis) << i;
        EXPECT_NEAR(plan[i].radius, expected[i].radius, 1e-4f) << i;
    }
    EXPECT_NEAR(rest, 3.9443f, 1e-3f);
}

TEST(RbGaussianPlan, EdgesOfThePlan)
{
    // A source twice the destination starts with a two-axis pass; tiny and bad radii plan nothing.
    const std::vector<PlannedPass> halved = Plan(4.0f, 4.0f, 640, 480, 320, 240);
    ASSERT_GE(halved.size(), 2u);
    EXPECT_EQ(halved[0].axis, 2);
    EXPECT_NEAR(halved[0].radius, 1.3895605f, 1e-6f);
    EXPECT_TRUE(Plan(0.3295f, 0.3295f, 640, 480, 640, 480).empty());
    EXPECT_TRUE(Plan(NAN, -5.0f, 640, 480, 640, 480).empty());
    // Close small radii are one two-axis pass of their mean.
    const std::vector<PlannedPass> small = Plan(1.0f, 1.2f, 640, 480, 640, 480);
    ASSERT_EQ(small.size(), 1u);
    EXPECT_EQ(small[0].axis, 2);
    EXPECT_NEAR(small[0].radius, 1.1f, 1e-6f);
    // A radius past any sensible blur stops at the pass limit.
    EXPECT_EQ(Plan(1e30f, 1e30f, 640, 480, 640, 480).size(), static_cast<size_t>(GFX_FILTER_PASS_LIMIT));
}

TEST(RbGaussianTaps, TwiceTheSizeSitsBetweenTexelsAndSigmaOneStopsAtTheFirstSmallWeight)
{
    float offsets[8], weights[8];
    // rint(2) is even: the first pair is texels 0.5 and 1.5 of the source.
    ASSERT_EQ(R_GenerateGaussianTaps(320, 640, 1.0f, 2, offsets, weights), 2);
    const float wb = std::exp(-0.125f), wd = std::exp(-1.125f);
    EXPECT_NEAR(offsets[0], (wd * 1.5f + wb * 0.5f) / ((wb + wd) * 640.0f), 1e-7f);

    const int count = R_GenerateGaussianTaps(480, 480, 1.0f, 8, offsets, weights);
    ASSERT_GE(count, 1);
    EXPECT_LT(weights[count - 1], 0.01f);
    for (int i = 0; i < count - 1; ++i)
        EXPECT_GE(weights[i], 0.01f) << i;
    // The centre texel is shared by both sides: its half goes into the first pair.
    const float w0 = 0.5f * 1.0f + std::exp(-0.5f);
    EXPECT_NEAR(offsets[0], std::exp(-0.5f) / (w0 * 480.0f), 1e-7f);
}

class RbGaussianDrawTest : public RbPostFxTest {
protected:
    void SetUp() override
    {
        RbPostFxTest::SetUp();
        Materials({"postfx_gaussian_1", "postfx_gaussian_2", "postfx_gaussian_3", "postfx_gaussian_4",
                   "postfx_gaussian_5", "postfx_gaussian_6", "postfx_gaussian_7", "postfx_gaussian_8",
                   "postfx_gaussian_2d"});
    }
};

TEST_F(RbGaussianDrawTest, PassesPingPongAndTheLastWritesTheDestination)
{
    // Radius 10 of a 480-line screen on 480 lines: six passes.
    RB_GaussianFilterImage(10.0f, R_RENDERTARGET_RESOLVED_SCENE, R_RENDERTARGET_POST_EFFECT_0);
    EXPECT_EQ(Draws(), 6);
    const std::vector<int> expected = {R_RENDERTARGET_PINGPONG_0, R_RENDERTARGET_PINGPONG_1, R_RENDERTARGET_PINGPONG_0,
                                       R_RENDERTARGET_PINGPONG_1, R_RENDERTARGET_PINGPONG_0, R_RENDERTARGET_POST_EFFECT_0};
    EXPECT_EQ(BoundTargets(), expected);
    // The last pass read the second ping-pong target and wrote the taps of a 3.9443 pass.
    EXPECT_EQ(gfxCmdBufSourceState.input.codeImages[TEXTURE_SRC_CODE_POST_EFFECT_SRC],
              gfxRenderTargets[R_RENDERTARGET_PINGPONG_0].image);
}

TEST_F(RbGaussianDrawTest, ExplicitTargetsEndInTheDestinationAndTinyRadiiDrawNothing)
{
    RB_GaussianFilterImageEx(10.0f, 10.0f, R_RENDERTARGET_POST_EFFECT_SRC, R_RENDERTARGET_PINGPONG_0,
                             R_RENDERTARGET_PINGPONG_1);
    const std::vector<int> expected = {R_RENDERTARGET_PINGPONG_1, R_RENDERTARGET_PINGPONG_0, R_RENDERTARGET_PINGPONG_1,
                                       R_RENDERTARGET_PINGPONG_0, R_RENDERTARGET_PINGPONG_1, R_RENDERTARGET_PINGPONG_0};
    EXPECT_EQ(BoundTargets(), expected);
    const int drawn = Draws();
    RB_GaussianFilterImage(0.1f, R_RENDERTARGET_RESOLVED_SCENE, R_RENDERTARGET_POST_EFFECT_0);
    RB_GaussianFilterImageEx(0.2f, 0.2f, R_RENDERTARGET_POST_EFFECT_SRC, R_RENDERTARGET_PINGPONG_0,
                             R_RENDERTARGET_PINGPONG_1);
    EXPECT_EQ(Draws(), drawn);
}

TEST_F(RbGaussianDrawTest, ATargetBlurredIntoItselfTakesOnlyAnEvenPlan)
{
    EngineAssertCapture asserts;
    // Close small radii plan one pass: it would read and write the same target.
    RB_GaussianFilterImageEx(1.0f, 1.2f, R_RENDERTARGET_POST_EFFECT_0, R_RENDERTARGET_POST_EFFECT_0,
                             R_RENDERTARGET_PINGPONG_1);
    EXPECT_EQ(Draws(), 0);
    RB_GaussianFilterImageEx(10.0f, 10.0f, R_RENDERTARGET_POST_EFFECT_0, R_RENDERTARGET_POST_EFFECT_0,
                             R_RENDERTARGET_PINGPONG_1);
    ASSERT_EQ(Draws(), 6);
    EXPECT_EQ(BoundTargets().back(), R_RENDERTARGET_POST_EFFECT_0);
    EXPECT_EQ(BoundTargets().front(), R_RENDERTARGET_PINGPONG_1);
    EXPECT_EQ(asserts.Count(), 0);
}

} // namespace
