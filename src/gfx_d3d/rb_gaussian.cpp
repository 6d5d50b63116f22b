/*
 * Plans Gaussian blurs as a chain of passes and draws each as one quad. The planner splits the
 * radii into passes and gives each a material with weighted tap offsets; drawing binds the source
 * image and target, loads the taps as shader constants and flushes. RB_ApplyFilter derives its
 * intermediate targets from the pass index, while RB_GaussianFilterImageEx stores explicit targets
 * in the passes. Both work through the global gfxCmdBufSourceState, and the two entry points keep
 * their filter in static storage, so calls to the same one must not overlap.
 */
#include "gfx_d3d/rb_gaussian.h"

#include <algorithm>
#include <cmath>

#include "gfx_d3d/r_init.h"
#include "gfx_d3d/r_material.h"
#include "gfx_d3d/rb_backend.h"
#include "gfx_d3d/rb_rendertarget.h"
#include "gfx_d3d/rb_state.h"
#include "gfx_d3d/rb_tess.h"
#include "gfx_d3d/r_view_constants.h"
#include "universal/assertive.h"
#include "universal/com_filters.h"

namespace {

constexpr uint32_t kWhite = 0xFFFFFFFFu;
// Compared with weights already scaled so that one side sums to 0.5.
constexpr float kTapWeightFloor = 0.01f;
constexpr float kTapSumFloor = 0.001f;
// A sigma below this is a point: the taps stay finite.
constexpr float kSigmaFloor = 1.0e-4f;

// Indexed by tap count minus one, so the order of the names matters.
const char *const kOneAxisMaterials[GFX_FILTER_TAP_HALF_COUNT] = {
    "postfx_gaussian_1", "postfx_gaussian_2", "postfx_gaussian_3", "postfx_gaussian_4",
    "postfx_gaussian_5", "postfx_gaussian_6", "postfx_gaussian_7", "postfx_gaussian_8",
};
const char *const kTwoAxisMaterial = "postfx_gaussian_2d";

// NaN, infinities and negative values become 0, which the planner takes as no blur on that axis.
float Finite(float value)
{
    return std::isfinite(value) && value > 0.0f ? value : 0.0f;
}

bool ValidTarget(int id)
{
    return id > 0 && id < R_RENDERTARGET_COUNT && gfxRenderTargets[id].width && gfxRenderTargets[id].height;
}

// What is left of a radius after a pass of `done` took its share of the variance.
float Remaining(float radius, float done)
{
    // Variances add, so a radius of 5 after a pass of 3 leaves sqrt(25 - 9) = 4. The absolute
    // value keeps a rounding error from putting a negative number under the root.
    return std::sqrt(std::fabs(radius * radius - done * done));
}

void OneAxisPass(GfxImageFilterPass *pass, float radius, int axis, int dstWidth, int dstHeight)
{
    const int resolution[2] = {dstWidth, dstHeight};
    R_SetupOneAxisFilterPass(pass, radius, resolution, axis);
}

void DrawPass(const GfxImageFilterPass *pass, const GfxImage *source, int target)
{
    gfxCmdBufSourceState.input.codeImages[TEXTURE_SRC_CODE_POST_EFFECT_SRC] = source;
    RB_SetRenderTargetWithViewport(target);
    R_SetFilterPassConstants(pass);
    R_Set2D(&gfxCmdBufSourceState);
    RB_DrawStretchPic(pass->material, 0.0f, 0.0f, static_cast<float>(pass->dstWidth),
                      static_cast<float>(pass->dstHeight), 0.0f, 0.0f, pass->srcWidth, pass->srcHeight, kWhite,
                      TESS_STATS_FULLSCREEN);
    // Each pass has to be flushed on its own, because the next one replaces the source image, the
    // target and the tap constants.
    RB_FlushTess();
}

} // namespace

bool RB_SetRenderTargetWithViewport(int renderTargetId)
{
    if (!ValidTarget(renderTargetId))
        return false;
    const GfxCmdBufContext context = RB_GlobalContext();
    if (!R_SetRenderTargetSize(context.source, renderTargetId) || !R_SetRenderTarget(context, renderTargetId))
        return false;
    R_SetFullViewport(context.source);
    return true;
}

void R_GetFilterRadius(float radius, float *radiusX, float *radiusY)
{
    // The factor below is 1/480: a radius of 4 on a 1080-line display becomes 9 pixels vertically,
    // and the horizontal radius follows from the pixel aspect.
    const float displayHeight = static_cast<float>(vidConfig.words[1]);
    *radiusY = Finite(radius) * displayHeight * 0.0020833334f;
    *radiusX = *radiusY * RB_GetScenePixelAspect();
}

int R_GenerateGaussianTaps(int dstRes, int srcRes, float sigma, int halfTapCount, float *offsets, float *weights)
{
    ASSERT(dstRes > 0 && srcRes >= dstRes);
    ASSERT(halfTapCount >= 1 && halfTapCount <= GFX_FILTER_TAP_HALF_COUNT);
    sigma = std::max(sigma, kSigmaFloor);
    // With an odd ratio a destination pixel is centred on a source texel, so distances start at 0;
    // with an even one it is centred between two texels and they start at 0.5. 1920 to 1920 gives
    // ratio 1 and centre 0, 1920 to 960 gives ratio 2 and centre 0.5.
    const int ratio = static_cast<int>(std::rint(static_cast<float>(srcRes) / static_cast<float>(dstRes)));
    const float centre = (ratio & 1) ? 0.0f : 0.5f;
    const float k = -0.5f / (sigma * sigma);
    const float res = static_cast<float>(srcRes);
    float sum = 0.0f;
    for (int i = 0; i < halfTapCount; ++i) {
        // One bilinear fetch stands for two neighbouring texels at distances b and d. At ratio 1,
        // tap 1 covers texels 2 and 3.
        const float b = 2.0f * static_cast<float>(i) + centre;
        const float d = b + 1.0f;
        float wb = std::exp(k * b * b);
        const float wd = std::exp(k * d * d);
        // The centre texel belongs to both mirrored sides, so each side takes half of it.
        if (i == 0 && centre == 0.0f)
            wb *= 0.5f;
        const float w = wb + wd;
        weights[i] = w;
        // The fetch point is the weighted mean of the two distances, in texture coordinates: equal
        // weights at 2 and 3 would give 2.5 / res. When both weights underflow to 0, the midpoint
        // avoids dividing by zero.
        offsets[i] = w != 0.0f ? (wd * d + wb * b) / (w * res) : (d + b) * 0.5f / res;
        sum += w;
    }
    // Reached with a tiny sigma and an even ratio, where even the nearest texel, 0.5 away, has
    // almost no weight. One tap pair then carries everything, and dividing by a sum near 0 is
    // avoided.
    if (sum <= kTapSumFloor) {
        weights[0] = 0.5f;
        return 1;
    }
    // Each weight is used on both sides, so one side sums to 0.5 and the pair to 1.
    const float scale = 0.5f / sum;
    int count = halfTapCount;
    // Walking down from the last tap leaves count just past the nearest weak one, which is itself
    // kept. Scaled weights 0.3, 0.19, 0.009, 0.001 give 3.
    for (int i = halfTapCount - 1; i >= 0; --i) {
        weights[i] *= scale;
        if (weights[i] < kTapWeightFloor)
            count = i + 1;
    }
    return count;
}

void R_SetupOneAxisFilterPass(GfxImageFilterPass *pass, float sigma, const int resolution[2], int axis)
{
    ASSERT(axis == 0 || axis == 1);
    float offsets[GFX_FILTER_TAP_HALF_COUNT];
    float weights[GFX_FILTER_TAP_HALF_COUNT];
    const int res = resolution[axis];
    // Source and destination resolution are the same here, so the ratio is 1: a one-axis pass
    // never rescales.
    const int count = R_GenerateGaussianTaps(res, res, sigma, GFX_FILTER_TAP_HALF_COUNT, offsets, weights);
    ASSERT(count >= 1 && count <= GFX_FILTER_TAP_HALF_COUNT);
    pass->material = RB_GetMaterial(kOneAxisMaterials[count - 1]);
    pass->tapHalfCount = count;
    // All eight rows are written even when count is smaller, since R_SetFilterPassConstants
    // uploads all eight.
    for (int i = 0; i < GFX_FILTER_TAP_HALF_COUNT; ++i) {
        float *tap = pass->tapOffsetsAndWeights[i];
        tap[0] = axis == 0 ? offsets[i] : 0.0f;
        tap[1] = axis == 1 ? offsets[i] : 0.0f;
        tap[2] = 0.0f;
        tap[3] = weights[i];
    }
    // These are texture extents, not pixels: DrawPass hands them on as the far texture coordinates
    // of the quad, covering the whole source.
    pass->srcWidth = pass->srcHeight = 1.0f;
    pass->dstWidth = resolution[0];
    pass->dstHeight = resolution[1];
    pass->radius = sigma;
    pass->axis = axis;
}

void R_SetupTwoAxisFilterPass(int srcWidth, GfxImageFilterPass *pass, float sigma, int srcHeight, int dstWidth,
                              int dstHeight)
{
    float x[2], a[2], y[2], b[2];
    R_GenerateGaussianTaps(dstWidth, srcWidth, sigma, 2, x, a);
    R_GenerateGaussianTaps(dstHeight, srcHeight, sigma, 2, y, b);
    int tap = 0;
    // Two x distances, both x signs and two y distances fill the eight rows. The stored y offsets
    // are the positive side only. Each axis sums to 0.5, so the eight weights sum to 2 * 0.5 * 0.5
    // = 0.5, the same half total as in a one-axis pass.
    for (int row = 0; row < 2; ++row) {
        for (int col = 0; col < 2; ++col) {
            for (const float side : {-1.0f, 1.0f}) {
                float *out = pass->tapOffsetsAndWeights[tap++];
                out[0] = side * x[col];
                out[1] = y[row];
                out[2] = 0.0f;
                out[3] = a[col] * b[row];
            }
        }
    }
    pass->material = RB_GetMaterial(kTwoAxisMaterial);
    pass->tapHalfCount = GFX_FILTER_TAP_HALF_COUNT;
    pass->srcWidth = pass->srcHeight = 1.0f;
    pass->dstWidth = dstWidth;
    pass->dstHeight = dstHeight;
    pass->radius = sigma;
    pass->axis = 2;
}

int R_GenerateFilterPasses(int srcHeight, float radiusX, float radiusY, int srcWidth, int dstWidth, int dstHeight,
                           int passLimit, GfxImageFilterPass *passes)
{
    ASSERT(srcWidth > 0 && srcHeight > 0 && dstWidth > 0 && dstHeight > 0);
    ASSERT(passLimit >= 1 && passLimit <= GFX_FILTER_PASS_LIMIT);
    radiusX = Finite(radiusX);
    radiusY = Finite(radiusY);
    int count = 0;
    // A change of size takes a two-axis pass even at radius 0. The tap generator asserts that the
    // destination is no larger than the source on either axis.
    if (srcWidth != dstWidth || srcHeight != dstHeight) {
        const float g = std::min({radiusX, radiusY, GFX_FILTER_MAX_TWO_AXIS_RADIUS});
        R_SetupTwoAxisFilterPass(srcWidth, &passes[count++], g, srcHeight, dstWidth, dstHeight);
        // The rest is converted to destination pixels. A radius of 5 going from 1280 to 640 with g
        // of about 1.39 leaves about 4.80 source pixels, so 2.40 remain to be blurred.
        radiusX = Remaining(radiusX, g) * static_cast<float>(dstWidth) / static_cast<float>(srcWidth);
        radiusY = Remaining(radiusY, g) * static_cast<float>(dstHeight) / static_cast<float>(srcHeight);
    }
    // When passLimit is reached first, whatever radius is left is dropped.
    while ((radiusX >= GFX_FILTER_MIN_RADIUS || radiusY >= GFX_FILTER_MIN_RADIUS) && count < passLimit) {
        const float mean = (radiusX + radiusY) * 0.5f;
        // Two small and nearly equal radii are finished together by one two-axis pass of their
        // mean, instead of one pass per axis.
        if (std::fabs(radiusX - radiusY) < GFX_FILTER_MIN_RADIUS && mean <= GFX_FILTER_MAX_TWO_AXIS_RADIUS) {
            R_SetupTwoAxisFilterPass(dstWidth, &passes[count++], mean, dstHeight, dstWidth, dstHeight);
            break;
        }
        // The axis with more left goes first; a tie goes to y.
        const int axis = radiusX > radiusY ? 0 : 1;
        float &radius = axis == 0 ? radiusX : radiusY;
        const bool whole = axis == 0 ? radius < GFX_FILTER_MAX_PASS_RADIUS : radius <= GFX_FILTER_MAX_PASS_RADIUS;
        if (whole) {
            OneAxisPass(&passes[count++], radius, axis, dstWidth, dstHeight);
            radius = 0.0f;
        } else {
            OneAxisPass(&passes[count++], GFX_FILTER_MAX_PASS_RADIUS, axis, dstWidth, dstHeight);
            // A radius of 10 leaves sqrt(100 - 42.22) = 7.60 after one full pass and 3.94 after a
            // second, which a third pass finishes. The clamp to 0 covers a radius at the limit,
            // where rounding could make the difference negative.
            radius = std::sqrt(std::max(radius * radius - GFX_FILTER_MAX_PASS_RADIUS_SQ, 0.0f));
        }
    }
    ASSERT(count <= passLimit);
    return count;
}

void R_SetFilterPassConstants(const GfxImageFilterPass *pass)
{
    for (int i = 0; i < GFX_FILTER_TAP_HALF_COUNT; ++i)
        R_SetCodeConstantFromVec4(&gfxCmdBufSourceState, CONST_SRC_CODE_FILTER_TAP_0 + i,
                                  pass->tapOffsetsAndWeights[i]);
}

void R_SetFilterPassTarget(const GfxImageFilter *filter, int passIndex)
{
    const GfxImage *source = filter->sourceImage;
    // Each later pass reads what the one before it wrote. Of three passes, the first writes
    // ping-pong 0, the second reads 0 and writes 1, and the third reads 1 and writes finalTarget.
    // The sum used for the target needs the two ping-pong ids to be consecutive.
    if (passIndex > 0)
        source = gfxRenderTargets[(passIndex & 1) ? R_RENDERTARGET_PINGPONG_0 : R_RENDERTARGET_PINGPONG_1].image;
    gfxCmdBufSourceState.input.codeImages[TEXTURE_SRC_CODE_POST_EFFECT_SRC] = source;
    const int target = passIndex == filter->passCount - 1 ? filter->finalTarget
                                                          : R_RENDERTARGET_PINGPONG_0 + (passIndex & 1);
    RB_SetRenderTargetWithViewport(target);
}

void RB_ApplyFilter(const GfxImageFilter *filter)
{
    ASSERT(filter->passCount > 0 && filter->sourceImage);
    // Geometry queued earlier must go out under the state it was queued for, before the passes
    // change source and target.
    RB_FlushTess();
    for (int i = 0; i < filter->passCount; ++i) {
        const GfxImageFilterPass *pass = &filter->passes[i];
        R_SetFilterPassTarget(filter, i);
        DrawPass(pass, gfxCmdBufSourceState.input.codeImages[TEXTURE_SRC_CODE_POST_EFFECT_SRC],
                 gfxCmdBufState.renderTargetId);
    }
}

void RB_GaussianFilterImage(float radius, int srcRenderTarget, int dstRenderTarget)
{
    const PixNamedEventScope event("RB_GaussianFilterImage");
    if (!ValidTarget(srcRenderTarget) || !ValidTarget(dstRenderTarget) || !gfxRenderTargets[srcRenderTarget].image)
        return;
    float radiusX, radiusY;
    R_GetFilterRadius(radius, &radiusX, &radiusY);
    static GfxImageFilter filter;
    const GfxRenderTarget &src = gfxRenderTargets[srcRenderTarget];
    const GfxRenderTarget &dst = gfxRenderTargets[dstRenderTarget];
    filter.passCount = R_GenerateFilterPasses(src.height, radiusX, radiusY, src.width, dst.width, dst.height,
                                              GFX_FILTER_PASS_LIMIT, filter.passes);
    // Equal sizes with both radii under the minimum plan no pass, and the destination is left
    // untouched.
    if (!filter.passCount)
        return;
    filter.sourceImage = src.image;
    filter.finalTarget = dstRenderTarget;
    RB_ApplyFilter(&filter);
}

void RB_GaussianFilterImageEx(float radiusX, float radiusY, int srcRenderTarget, int dstRenderTarget,
                              int tempRenderTarget)
{
    if (!ValidTarget(srcRenderTarget) || !ValidTarget(dstRenderTarget) || !ValidTarget(tempRenderTarget) ||
        !gfxRenderTargets[srcRenderTarget].image)
        return;
    static GfxImageFilter filter;
    const GfxRenderTarget &src = gfxRenderTargets[srcRenderTarget];
    const GfxRenderTarget &dst = gfxRenderTargets[dstRenderTarget];
    const int count = R_GenerateFilterPasses(src.height, radiusX, radiusY, src.width, dst.width, dst.height,
                                             GFX_FILTER_PASS_LIMIT, filter.passes);
    // Blurring a target into itself alternates with the temporary target: an odd number of
    // passes would read and write the source in its first pass, so such a blur is not drawn.
    if (!count || (srcRenderTarget == dstRenderTarget && (count & 1)))
        return;
    filter.passCount = count;
    filter.sourceImage = src.image;
    filter.finalTarget = dstRenderTarget;
    // The last pass writes the destination: an odd count starts there, an even one in the temporary.
    for (int i = 0; i < count; ++i) {
        GfxImageFilterPass *pass = &filter.passes[i];
        // Counting back from the end fixes the last write: three passes write destination,
        // temporary, destination, and four write temporary, destination, temporary, destination.
        pass->dst = ((count - 1 - i) & 1) ? tempRenderTarget : dstRenderTarget;
        pass->src = i == 0 ? srcRenderTarget : filter.passes[i - 1].dst;
        ASSERT_MSG(pass->src != pass->dst, "(filterPass->src != filterPass->dst)");
    }
    RB_FlushTess();
    for (int i = 0; i < count; ++i) {
        const GfxImageFilterPass *pass = &filter.passes[i];
        DrawPass(pass, gfxRenderTargets[pass->src].image, pass->dst);
    }
}
