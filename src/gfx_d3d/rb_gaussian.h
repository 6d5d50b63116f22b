#pragma once
// The Gaussian image filter every blur of the back end uses: a blur of a radius, possibly with a
// change of resolution, planned as at most one two-axis pass that changes resolution and then
// one-axis passes whose radii add like variances, each of up to eight bilinear tap pairs; the
// passes alternate between two targets and the last writes the destination.

struct GfxImage;
struct Material;

enum : int {
    GFX_FILTER_TAP_HALF_COUNT = 8,
    GFX_FILTER_PASS_LIMIT = 32,
    CONST_SRC_CODE_FILTER_TAP_0 = 26,
};

// The largest radius one pass covers, its square, the largest radius of a two-axis pass and the
// radius below which nothing is left to blur.
inline constexpr float GFX_FILTER_MAX_PASS_RADIUS = 6.4977503f;
inline constexpr float GFX_FILTER_MAX_PASS_RADIUS_SQ = 42.22076f;
inline constexpr float GFX_FILTER_MAX_TWO_AXIS_RADIUS = 1.3895605f;
inline constexpr float GFX_FILTER_MIN_RADIUS = 0.32950512f;

struct GfxImageFilterPass {
    const Material *material;
    float srcWidth;
    float srcHeight;
    int dstWidth;
    int dstHeight;
    int tapHalfCount;
    float tapOffsetsAndWeights[GFX_FILTER_TAP_HALF_COUNT][4]; // x offset, y offset, 0, weight
    int src; // render targets of the explicit-target form
    int dst;
    // The radius and axis the pass was planned with (0 x, 1 y, 2 both).
    float radius;
    int axis;
};

struct GfxImageFilter {
    int passCount;
    GfxImageFilterPass passes[GFX_FILTER_PASS_LIMIT];
    const GfxImage *sourceImage;
    int finalTarget;
};

// Selects a render target on the global source and device state with its whole viewport; false
// for a target without a size.
bool RB_SetRenderTargetWithViewport(int renderTargetId);

// A radius in pixels of a 480-line screen as pixels of the display on each axis.
void R_GetFilterRadius(float radius, float *radiusX, float *radiusY);
// The tap pairs of one axis; their count (1 to halfTapCount).
int R_GenerateGaussianTaps(int dstRes, int srcRes, float sigma, int halfTapCount, float *offsets, float *weights);
void R_SetupOneAxisFilterPass(GfxImageFilterPass *pass, float sigma, const int resolution[2], int axis);
void R_SetupTwoAxisFilterPass(int srcWidth, GfxImageFilterPass *pass, float sigma, int srcHeight, int dstWidth,
                              int dstHeight);
// The passes of a blur; their count, at most passLimit.
int R_GenerateFilterPasses(int srcHeight, float radiusX, float radiusY, int srcWidth, int dstWidth, int dstHeight,
                           int passLimit, GfxImageFilterPass *passes);
void R_SetFilterPassConstants(const GfxImageFilterPass *pass);
void R_SetFilterPassTarget(const GfxImageFilter *filter, int passIndex);
void RB_ApplyFilter(const GfxImageFilter *filter);

// Radius in pixels of a 480-line screen; the passes use the two ping-pong targets.
void RB_GaussianFilterImage(float radius, int srcRenderTarget, int dstRenderTarget);
// Radii in pixels of the source; the passes alternate between the destination and tempRenderTarget.
void RB_GaussianFilterImageEx(float radiusX, float radiusY, int srcRenderTarget, int dstRenderTarget,
                              int tempRenderTarget);
