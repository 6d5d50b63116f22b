/*
 * Draws the full-screen effects that run over a finished 3-D view: overlays, depth of field,
 * poison, revive, generic filters and scene blur. RB_AdditionalPostFX is the driver: it tests the
 * flag bits in a fixed order and calls the other passes, which read their settings from the view.
 * A pass computes shader constants, binds its images and draws a named material, so all of them
 * work through the shared gfxCmdBufSourceState. What they sample is mostly RESOLVED_SCENE, which
 * holds the picture only after the frame buffer or scene target has been bound and then resolved.
 * The small arithmetic helpers touch no render state.
 */
#include "gfx_d3d/rb_screenfx.h"

#include <algorithm>
#include <cmath>

#include "gfx_d3d/rb_drawsurf.h"
#include "gfx_d3d/r_dvars.h"
#include "gfx_d3d/r_init.h"
#include "gfx_d3d/r_material.h"
#include "gfx_d3d/r_rendercmds.h"
#include "gfx_d3d/rb_backend.h"
#include "gfx_d3d/rb_drawmethods.h"
#include "gfx_d3d/rb_gaussian.h"
#include "gfx_d3d/rb_postfx.h"
#include "gfx_d3d/rb_rendertarget.h"
#include "gfx_d3d/rb_resolve.h"
#include "gfx_d3d/rb_scene.h"
#include "gfx_d3d/rb_sun.h"
#include "gfx_d3d/rb_setstate.h"
#include "gfx_d3d/rb_state.h"
#include "gfx_d3d/rb_tess.h"
#include "gfx_d3d/rb_ui3d.h"
#include "qcommon/dvar.h"
#include "qcommon/dvar_table.h"
#include "universal/assertive.h"
#include "universal/com_filters.h"
#include "universal/com_math_color.h"

namespace {

constexpr float kPi = 3.14159265f;
// Equal to 63/64.
constexpr float kDofScale = 0.984375f;
// RB_DofHDR draws this many downsample steps, each from one target to the next, so it needs this
// many plus one consecutive target ids starting at R_RENDERTARGET_DOF_SCENE_FP16.
constexpr int kDofHdrLevels = 4;
constexpr int kDofFinalSampler = 114;
constexpr float kReviveBlurRadius = 6.4f;
constexpr float kBlurSceneLines = 2880.0f;
// Raw code constant indices. DrawGenericSlot adds 0 to 3 to kScriptVector0 and to kScriptVector4,
// which fills 169 to 172 and 173 to 176, so those ranges must stay free of other uses and end
// before 177.
enum : int {
    kCameraLook = 165,
    kCameraUp = 166,
    kCameraSide = 167,
    kScriptVector0 = 169,
    kScriptVector4 = 173,
    kGenericEyeOffset = 177,
    kGenericQuadIntensity = 178,
    kUpscaledTargetSize = 18,
};

float SceneSeconds(const GfxViewInfo *viewInfo)
{
    return static_cast<float>(viewInfo->sceneTime) * 0.001f;
}

// The word is read as a signed int; RB_BlurSceneParams and RB_DofLegacy both treat a height of
// zero or less as "draw nothing", because they divide by it.
int DisplayHeight()
{
    return static_cast<int>(vidConfig.words[1]);
}

// The overlay effects share one form: their block of the view and their material and target.
void OverlayFX(const GfxViewInfo *viewInfo, int block, const char *materialName, int target, float scaler)
{
    const GfxFlame &flame = viewInfo->postFxInfo.blocks.flame[block];
    const Material *material = RB_GetMaterial(materialName);
    RB_PostFxBind(TEXTURE_SRC_CODE_FEEDBACK, RB_PostFxImage(R_RENDERTARGET_RESOLVED_SCENE));
    // Without a material the atlas counts fall to zero, so the constant below carries no frames.
    const float rows = material ? static_cast<float>(material->info.atlasRows) : 0.0f;
    const float columns = material ? static_cast<float>(material->info.atlasColumns) : 0.0f;
    RB_PostFxConstant(CONST_SRC_CODE_OVERLAY_TEXCOORD, columns, rows, rows * columns, flame.magnitude);
    const GfxEffectTimer &timer = flame.timer;
    RB_PostFxConstant(CONST_SRC_CODE_FADE_EFFECT,
                      RB_OverlayFade(static_cast<float>(timer.startTime), static_cast<float>(timer.currentTime),
                                     static_cast<float>(timer.duration), scaler),
                      0.0f, 0.0f, 0.0f);
    // The reciprocal is computed only for a positive scale; zero or a negative scale sends 0 and
    // avoids a division by zero.
    const float b = flame.distortionScale[1];
    RB_PostFxConstant(CONST_SRC_CODE_FLAME_DISTORTION, flame.distortionScale[0], b, b > 0.0f ? 1.0f / b : 0.0f,
                      flame.fps);
    RB_PostFxDraw(target, materialName);
}

// Fills three values for the view model's near ramp and leaves any fourth component to the caller.
// RB_DofLegacy puts the far blur ratio there, RB_DofHDR a blur size.
float ViewModelEquation(const GfxDepthOfField &dof, float zNear, float out[3])
{
    float g = dof.viewModelStart, h = dof.viewModelEnd;
    // A range that is empty or ends at or before the near plane is replaced by 0 to half of zNear.
    // With a positive zNear, h is then greater than g on both paths, so the differences below are
    // never zero.
    if (h <= std::max(g, zNear)) {
        h = zNear * 0.5f;
        g = 0.0f;
    }
    out[0] = (zNear / 64.0f) * RB_PostFxInverse(g - h);
    out[1] = kDofScale;
    out[2] = h * RB_PostFxInverse(h - g);
    return h;
}

// The view model may have its own near plane; when that is not positive, the scene's is used.
float ViewModelZNear(const GfxViewInfo *viewInfo)
{
    const float z = viewInfo->viewModelParms[0].zNear;
    return z > 0.0f ? z : viewInfo->viewParms.zNear;
}

void DrawGenericSlot(const GfxViewInfo *viewInfo, const GfxGenericFilter &slot)
{
    // Bind and resolve are repeated for each slot, so a slot drawn after another filters the
    // earlier slot's result and not the untouched picture.
    RB_SetRenderTargetWithViewport(R_RENDERTARGET_FRAME_BUFFER);
    RB_PostFxResolveScene();
    // The camera axes are the columns of the view matrix, hence the first index varies while the
    // second stays fixed.
    const float(*v)[4] = viewInfo->viewParms.viewMatrix;
    RB_PostFxConstant(kCameraSide, v[0][0], v[1][0], v[2][0], 0.0f);
    RB_PostFxConstant(kCameraUp, v[0][1], v[1][1], v[2][1], 0.0f);
    RB_PostFxConstant(kCameraLook, v[0][2], v[1][2], v[2][2], 0.0f);
    const GfxRenderTarget &frame = gfxRenderTargets[R_RENDERTARGET_FRAME_BUFFER];
    RB_PostFxConstant(CONST_SRC_CODE_RENDER_TARGET_SIZE, frame.width, frame.height, 0.0f, 0.0f);
    RB_PostFxConstant(kUpscaledTargetSize, static_cast<float>(viewInfo->sceneViewport[2]),
                      static_cast<float>(viewInfo->sceneViewport[3]), 0.0f, 0.0f);
    for (int i = 0; i < 4; ++i)
        R_SetCodeConstantFromVec4(&gfxCmdBufSourceState, kScriptVector0 + i, slot.params[i]);
    const float(*vp)[4] = viewInfo->viewParms.viewProjectionMatrix;
    for (int row = 0; row < 4; ++row)
        R_SetCodeConstantFromVec4(&gfxCmdBufSourceState, kScriptVector4 + row, vp[row]);
    const float *o = viewInfo->viewParms.origin;
    RB_PostFxConstant(kGenericEyeOffset, o[0], o[1], o[2], 0.0f);
    R_Set2D(&gfxCmdBufSourceState);
    // The count chooses the form of the draw: below 1 the material covers the screen once and
    // receives slot.value, otherwise that many instanced quads are drawn and receive the intensity
    // in all four components.
    const int quads = RB_GenericFilterQuadCount(slot.quadCount);
    if (quads < 1) {
        RB_FullScreenFilterFlags(slot.material, slot.value);
        return;
    }
    const float i = slot.intensity;
    RB_PostFxConstant(kGenericQuadIntensity, i, i, i, i);
    RB_DrawInstanceQuads(slot.material, quads);
}

} // namespace

// Gives the elapsed share of the timer, limited to 0..1, unless a scaler other than exactly 1
// overrides it. For start 1000, duration 2000 and now 1500 the result is 1 - 1500/2000 = 0.25;
// with a scaler of 0.25 it is 0.75 whatever the time.
float RB_OverlayFade(float start, float now, float duration, float scaler)
{
    if (scaler != 1.0f)
        return 1.0f - scaler;
    // A timer that was never given a length would divide by zero; it counts as not started.
    if (duration == 0.0f)
        return 0.0f;
    return std::clamp(1.0f - (start + duration - now) / duration, 0.0f, 1.0f);
}

// The same elapsed share as RB_OverlayFade but not limited: for start 1000 and duration 2000, a
// current time of 3500 gives 1.25.
float RB_WaterSheetingFade(const GfxEffectTimer &timer)
{
    if (timer.duration == 0)
        return 0.0f;
    const float d = static_cast<float>(timer.duration);
    return 1.0f - (static_cast<float>(timer.startTime) + d - static_cast<float>(timer.currentTime)) / d;
}

// Limits only the upper end. Zero and negative counts pass through, and DrawGenericSlot relies on
// that to pick the full-screen draw.
int RB_GenericFilterQuadCount(int quadCount)
{
    return std::min(quadCount, static_cast<int>(GFX_GENERIC_FILTER_MAX_QUADS));
}

// Turns two blur radii into one radius and a blend alpha. Radii add as the root of their squares,
// as for two Gaussian blurs in a row: 3 and 4 give 5. A radius below the minimum d is not blurred
// less but blended in more weakly: at height 720 d is 4, so a radius of 1 gives radius 4 and alpha
// 64, while 5 gives radius 5 and alpha 255.
void RB_BlurSceneParams(float dvarRadius, float viewRadius, int displayHeight, float *radius, int *alpha)
{
    const float r = std::sqrt(dvarRadius * dvarRadius + viewRadius * viewRadius);
    const float d = displayHeight > 0 ? kBlurSceneLines / static_cast<float>(displayHeight) : 0.0f;
    // The negated test also catches NaN. A zero radius is the signal on which RB_BlurSceneFX skips
    // its work.
    if (!(r > 0.0f) || !std::isfinite(r) || d <= 0.0f) {
        *radius = 0.0f;
        *alpha = 0;
        return;
    }
    *radius = std::max(r, d);
    *alpha = r >= d ? 255 : static_cast<int>(std::rint(r / d * 255.0f));
}

// Builds two linear ramps over depth: slope and offset of the near one in out[0] and out[2], of
// the far one in out[1] and out[3]. Both slopes are scaled by zNear * 63/64, so zNear must not be
// zero.
void R_GetDofEquation(float out[4], float nearStart, float nearEnd, float farStart, float farEnd, float zNear)
{
    ASSERT(zNear != 0.0f);
    // An unusable near range becomes 0 to half of zNear. For a zNear of 4 the ramp ends at 2, in
    // front of everything the view can draw, so near blur is switched off without a separate flag.
    if (nearEnd <= std::max(nearStart, zNear)) {
        nearEnd = zNear * 0.5f;
        nearStart = 0.0f;
    }
    out[0] = zNear * kDofScale * RB_PostFxInverse(nearStart - nearEnd);
    out[2] = nearEnd * RB_PostFxInverse(nearEnd - nearStart);
    // An empty far range, or one ending before the near plane, turns far blur off with zero slope
    // and offset. Otherwise farEnd is greater than farStart, which makes the plain division below
    // valid.
    if (farEnd <= std::max(zNear, farStart)) {
        out[1] = out[3] = 0.0f;
    } else {
        out[1] = zNear * kDofScale / (farEnd - farStart);
        out[3] = farStart * RB_PostFxInverse(farStart - farEnd);
    }
}

// Expresses a blur size in pixels as a fraction of the near blur, which is given for a 480-line
// picture, and bends it by the r_dof_bias exponent. For 3.6 pixels at height 1080 and a near blur
// of 4 that is 1.6 / 4 = 0.4, and with the default bias of 0.5 about 0.632. The height must be
// positive.
float R_GetDofBlurFrac(const GfxViewInfo *viewInfo, float pixels)
{
    const float nearBlur = viewInfo->postFxInfo.blocks.dof.nearBlur;
    ASSERT_MSG(nearBlur >= 4.0f, "((dof.nearBlur >= 4.0f))");
    const int height = DisplayHeight();
    return std::pow(pixels * 480.0f / static_cast<float>(height) / nearBlur, Dvar_GetFloatOr(r_dof_bias, 0.5f));
}

void RB_FlameFX(const GfxViewInfo *viewInfo)
{
    const PixNamedEventScope event("RB_FlameFX");
    // With r_flameScaler at 1 the flame fades by its timer; any other value fixes the fade,
    // because RB_OverlayFade then ignores the time.
    OverlayFX(viewInfo, 0, "postfx_flame", R_RENDERTARGET_FRAME_BUFFER, Dvar_GetFloatOr(r_flameScaler, 1.0f));
}

void RB_ElectrifiedFX(const GfxViewInfo *viewInfo)
{
    const PixNamedEventScope event("RB_ElectrifiedFX");
    OverlayFX(viewInfo, 1, "postfx_electrified", R_RENDERTARGET_FRAME_BUFFER, 1.0f);
}

void RB_ScreenOverlayFX(const GfxViewInfo *viewInfo)
{
    OverlayFX(viewInfo, 2, "postfx_overlay", R_RENDERTARGET_SCENE, 1.0f);
}

void RB_WaterSheetingFX(const GfxViewInfo *viewInfo)
{
    const GfxWaterSheeting &w = viewInfo->postFxInfo.blocks.waterSheeting;
    const float t = SceneSeconds(viewInfo);
    // Only the fraction of the second is used, so the angle makes one turn per second and stays
    // below 2 pi. At t = 2.25 it is pi/2, which gives a cosine term of 0 and a sine term of 0.5
    // below.
    const float angle = 2.0f * kPi * (t - std::floor(t));
    const float b = w.magnitude;
    // A negative radius counts as zero, which leaves 1 - t * c constant at 1 instead of moving
    // with time.
    const float c = std::max(w.radius, 0.0f);
    const float m = RB_WaterSheetingFade(w.timer);
    RB_PostFxConstant(CONST_SRC_CODE_POSTFX_CONTROL_0, 1.0f, 0.475f, std::cos(angle) * 0.5f, std::sin(angle) * 0.5f);
    RB_PostFxConstant(CONST_SRC_CODE_POSTFX_CONTROL_0 + 1, std::sin(angle) * b, 1.0f - t * c,
                      std::sin(angle) * b * 0.475f, (1.0f - t * c) * 0.475f);
    // The first component runs from 1 at the start of the timer through 0 at its middle to -1 at
    // its end.
    RB_PostFxConstant(CONST_SRC_CODE_POSTFX_CONTROL_0 + 2, 1.0f - 2.0f * m, w.distortionScale[0], 0.0f, 0.0f);
    RB_PostFxDraw(R_RENDERTARGET_FRAME_BUFFER, "postfx_watersheeting");
}

void RB_PoisonFX(const GfxViewInfo *viewInfo)
{
    const float A = viewInfo->postFxInfo.blocks.poisonAmount;
    const float T = viewInfo->sceneFloatTime;
    // Pulse values from 1 to 2 map to p from 0 to 1, and k is the smoothstep of p. The default of
    // 1.1 gives p = 0.1, k = 0.028 and j = 0.972, so the slow waves weighted by j dominate.
    const float p = std::max(Dvar_GetFloatOr(r_poisonFX_pulse, 1.1f) - 1.0f, 0.0f);
    const float k = (3.0f - 2.0f * p) * p * p;
    const float j = 1.0f - k;
    // Each axis mixes a fast wave with one of half its frequency: periods of 5 and 10 seconds for
    // x. The y waves have slightly different periods and start a quarter turn ahead, so the two
    // axes do not move in step.
    const float warpX = (std::sin(2.0f * kPi * 0.2f * T) * k + std::sin(2.0f * kPi * 0.1f * T) * j) *
                        Dvar_GetFloat(r_poisonFX_warpX) * A;
    const float warpY = (std::sin(2.0f * kPi * 0.2366864f * T + kPi / 2) * k +
                         std::sin(2.0f * kPi * 0.1183432f * T + kPi / 2) * j) *
                        Dvar_GetFloat(r_poisonFX_warpY) * A;
    RB_PostFxConstant(CONST_SRC_CODE_POSTFX_CONTROL_0, warpX, warpY, 0.5f * RB_PostFxInverse(1.0f - warpX),
                      0.5f * RB_PostFxInverse(1.0f - warpY));
    const float angle = Dvar_GetFloat(r_poisonFX_dvisionA) * kPi / 180.0f;
    const float E = Dvar_GetFloat(r_poisonFX_dvisionX) * std::cos(angle);
    const float F = Dvar_GetFloat(r_poisonFX_dvisionY) * std::sin(angle);
    // Only the positive half waves are kept. G rises from 0 to 3.25 at T = 2, returns to 0 at T =
    // 4 and stays 0 until T = 8; H does the same at twice the speed with a peak of 3.75 at T = 1.
    const float G = (static_cast<int64_t>(0.25f * T) % 2 == 0) ? std::sin(0.25f * kPi * T) * 3.25f : 0.0f;
    const float H = (static_cast<int64_t>(0.5f * T) % 2 == 0) ? std::sin(0.5f * kPi * T) * 3.75f : 0.0f;
    const float vw = static_cast<float>(viewInfo->sceneViewport[2]), vh = static_cast<float>(viewInfo->sceneViewport[3]);
    // The horizontal sum is in pixels until it is divided by the viewport width.
    const float K = (std::cos(2.0f * kPi * T / 12.0f) * 1.25f + j * G + k * H + E) * RB_PostFxInverse(vw) * A;
    const float I = F * RB_PostFxInverse(vh) * A;
    RB_PostFxConstant(CONST_SRC_CODE_POSTFX_CONTROL_0 + 1, K + 0.5f, I + 0.5f, 0.5f - K, 0.5f - I);
    RB_PostFxDraw(R_RENDERTARGET_FRAME_BUFFER, "postfx_poison");
}

void RB_DofLegacy(const GfxViewInfo *viewInfo)
{
    const GfxDepthOfField &dof = viewInfo->postFxInfo.blocks.dof;
    const float zNear = viewInfo->viewParms.zNear;
    // The legacy fractions need a near blur of at least 4 and a near plane.
    if (!(dof.nearBlur >= 4.0f) || zNear == 0.0f || DisplayHeight() <= 0)
        return;
    // Near and far ramps of the world come first; the view model gets its own near ramp below
    // because its near plane can differ.
    float scene[4];
    R_GetDofEquation(scene, dof.nearStart, dof.nearEnd, dof.farStart, dof.farEnd, zNear);
    R_SetCodeConstantIfChanged(&gfxCmdBufSourceState, CONST_SRC_CODE_DOF_EQUATION_SCENE, scene);
    float vm[4];
    ViewModelEquation(dof, ViewModelZNear(viewInfo), vm);
    // The far blur as a fraction of the near blur, bent by the same exponent as in
    // R_GetDofBlurFrac so that both are on one scale. The check on nearBlur above keeps the
    // divisor away from zero.
    vm[3] = std::pow(dof.farBlur / dof.nearBlur, Dvar_GetFloatOr(r_dof_bias, 0.5f));
    R_SetCodeConstantIfChanged(&gfxCmdBufSourceState, CONST_SRC_CODE_DOF_EQUATION_VIEWMODEL_AND_FAR_BLUR, vm);
    RB_PostFxConstant(CONST_SRC_CODE_DOF_ROW_DELTA, 0.0f, 1.0f / static_cast<float>(DisplayHeight()), 0.0f, 0.0f);
    const float small = R_GetDofBlurFrac(viewInfo, 1.4f);
    const float medium = R_GetDofBlurFrac(viewInfo, 3.6f);
    // The three blend ranges divide by small, medium - small and 1 - medium, so the fractions must
    // be strictly ordered inside 0..1. At height 240 with a near blur of 4, medium is the root of
    // 1.8, and the effect is not drawn.
    if (!(small > 0.0f && small < medium && medium < 1.0f))
        return;
    const float G = 1.0f / (medium - small), H = 1.0f / (1.0f - medium);
    // Read as scale * x + bias, the four weights cross-fade along the blur fraction x: the first
    // falls from 1 at 0 to 0 at small, the second from 1 at small to 0 at medium, the third from 1
    // at medium to 0 at 1, and the fourth rises from 0 at medium to 1 at 1.
    RB_PostFxConstant(CONST_SRC_CODE_DOF_LERP_SCALE, -1.0f / small, -G, -H, H);
    RB_PostFxConstant(CONST_SRC_CODE_DOF_LERP_BIAS, 1.0f, G * medium, H, -H * medium);
    RB_PostFxBind(TEXTURE_SRC_CODE_POST_EFFECT_SRC, RB_PostFxImage(R_RENDERTARGET_RESOLVED_SCENE));
    // The order of these draws matters: POST_EFFECT_1 first holds the downsampled scene that the
    // Gaussian filter reads, and is overwritten by the prepare step afterwards.
    RB_PostFxDraw(R_RENDERTARGET_POST_EFFECT_1, "postfx_dof_downsample");
    RB_GaussianFilterImage(dof.nearBlur * 0.25f, R_RENDERTARGET_POST_EFFECT_1, R_RENDERTARGET_POST_EFFECT_0);
    RB_PostFxDraw(R_RENDERTARGET_PINGPONG_0, "postfx_dof_small_blur");
    RB_PostFxBind(TEXTURE_SRC_CODE_FEEDBACK, RB_PostFxImage(R_RENDERTARGET_PINGPONG_0));
    RB_PostFxDraw(R_RENDERTARGET_POST_EFFECT_1, "postfx_dof_prepare");
    RB_PostFxDraw(R_RENDERTARGET_FRAME_BUFFER, "postfx_dof_composite");
}

void RB_DofHDR(const GfxViewInfo *viewInfo, int mode)
{
    const GfxDepthOfField &dof = viewInfo->postFxInfo.blocks.dof;
    // R_GetDofEquation asserts a nonzero near plane, so 1 stands in for a missing one.
    const float zNear = viewInfo->viewParms.zNear != 0.0f ? viewInfo->viewParms.zNear : 1.0f;
    const float h = static_cast<float>(gfxRenderTargets[R_RENDERTARGET_DOF_SCENE_FP16].height);
    const float w = static_cast<float>(gfxRenderTargets[R_RENDERTARGET_DOF_SCENE_FP16].width);
    float scene[4];
    R_GetDofEquation(scene, dof.nearStart, dof.nearEnd, dof.farStart, dof.farEnd, zNear);
    R_SetCodeConstantFromVec4(&gfxCmdBufSourceState, CONST_SRC_CODE_POSTFX_CONTROL_C, scene);
    // Blur sizes are given for 480 lines, scaled to the height of the target and capped at 16: a
    // near blur of 6 at height 540 becomes 6.75.
    RB_PostFxConstant(CONST_SRC_CODE_POSTFX_CONTROL_D, std::min(16.0f, dof.nearBlur * h / 480.0f),
                      std::min(16.0f, dof.farBlur * h / 480.0f), 0.0f, 0.0f);
    float vm[3];
    ViewModelEquation(dof, ViewModelZNear(viewInfo), vm);
    // The fourth value is 8 units per 720 lines under the same cap: 12 at height 1080, and 16 from
    // height 1440 upwards.
    RB_PostFxConstant(CONST_SRC_CODE_POSTFX_CONTROL_E, vm[0], vm[1], vm[2], std::min(16.0f, h * 0.0013888889f * 8.0f));
    // With r_txaa on there is no resolve here, and the prepare step reads RESOLVED_SCENE as
    // earlier passes left it.
    if (!Dvar_GetBool(r_txaa)) {
        RB_SetRenderTargetWithViewport(R_RENDERTARGET_SCENE);
        RB_PostFxResolveScene();
    }
    RB_PostFxBind(TEXTURE_SRC_CODE_TEXTURE_0, RB_PostFxImage(R_RENDERTARGET_FLOAT_Z));
    RB_PostFxBind(TEXTURE_SRC_CODE_TEXTURE_0 + 1, R_GetBuiltinImage(GFX_BUILTIN_IMAGE_SCENE_DEPTH));
    RB_PostFxBind(TEXTURE_SRC_CODE_TEXTURE_0 + 2, RB_PostFxImage(R_RENDERTARGET_RESOLVED_SCENE));
    RB_PostFxDraw(R_RENDERTARGET_DOF_SCENE_FP16, "postfx_dof_hdr_prepare");
    // Step i reads target i of the chain and writes target i + 1, so the steps cannot be
    // reordered. The constant describes the source size: step 2 uses w / 4 and h / 4, and its last
    // component is 1/6.
    for (int i = 0; i < kDofHdrLevels; ++i) {
        const float scale = static_cast<float>(1 << i);
        RB_PostFxConstant(CONST_SRC_CODE_POSTFX_CONTROL_0, RB_PostFxInverse(w / scale), RB_PostFxInverse(h / scale), 0.0f,
                          1.0f / static_cast<float>(2 * i + 2));
        RB_PostFxBind(TEXTURE_SRC_CODE_POST_EFFECT_SRC, RB_PostFxImage(R_RENDERTARGET_DOF_SCENE_FP16 + i));
        RB_PostFxDraw(R_RENDERTARGET_DOF_SCENE_FP16 + 1 + i, "postfx_dof_hdr_downsample");
    }
    RB_PostFxConstant(CONST_SRC_CODE_POSTFX_CONTROL_0, RB_PostFxInverse(w), RB_PostFxInverse(h), 0.0f, 0.0f);
    RB_PostFxBind(TEXTURE_SRC_CODE_POST_EFFECT_SRC, RB_PostFxImage(R_RENDERTARGET_DOF_SCENE_FP16));
    gfxCmdBufSourceState.input.codeImageSamplerStates[TEXTURE_SRC_CODE_POST_EFFECT_SRC] = kDofFinalSampler;
    // Mode 2 selects the high-quality material; every other value gets the low-quality one.
    RB_PostFxDraw(R_RENDERTARGET_DOF_SCENE_FINAL, mode == 2 ? "postfx_dof_hdr_final_hq" : "postfx_dof_hdr_final_lq");
}

void RB_ReviveFX(const GfxViewInfo *viewInfo)
{
    const PixNamedEventScope event("RB_ReviveFX");
    RB_GaussianFilterImage(kReviveBlurRadius, R_RENDERTARGET_RESOLVED_SCENE, R_RENDERTARGET_POST_EFFECT_0);
    RB_PostFxBind(TEXTURE_SRC_CODE_FEEDBACK, RB_PostFxImage(R_RENDERTARGET_RESOLVED_SCENE));
    const GfxRevive &r = viewInfo->postFxInfo.blocks.revive;
    alignas(16) float temperature[4][4], saturation[4][4], m[4][4];
    // A colour temperature that is zero or negative counts as unset and falls back to 6500.
    Com_WhiteBalanceMatrix(temperature, r.edgeColorTemp > 0.0f ? r.edgeColorTemp : 6500.0f);
    Com_SaturationMatrix(saturation, r.edgeSaturation);
    Mat4x4Multiply(temperature, saturation, m);
    // Channel k: its column of the matrix, scaled by its brightness and contrast.
    for (int k = 0; k < 3; ++k) {
        const float bc = r.edgeScale[k] * r.edgeContrast[k];
        // The offset (1 - contrast) / 2 keeps mid grey in place when contrast changes: at contrast
        // 1.2 an input of 0.5 gives 0.6 - 0.1 = 0.5, before brightness and edgeOffset shift it.
        RB_PostFxConstant(CONST_SRC_CODE_POSTFX_CONTROL_0 + k, m[0][k] * bc, m[1][k] * bc, m[2][k] * bc,
                          (1.0f - r.edgeContrast[k]) * 0.5f + r.edgeOffset[k]);
    }
    RB_PostFxConstant(CONST_SRC_CODE_POSTFX_CONTROL_0 + 3, r.edgeMaskAdjust, r.edgeAmount, 0.0f, 0.0f);
    RB_PostFxDraw(R_RENDERTARGET_SCENE, "postfx_revive");
}

void RB_GenericFilterFX(const GfxViewInfo *viewInfo)
{
    if (Dvar_GetBool(r_disableGenericFilter))
        return;
    const PixNamedEventScope event("RB_GenericFilterFX");
    // The source state common to the slots is prepared once, ahead of the loop; DrawGenericSlot
    // adds only what belongs to the view and the slot.
    R_UI3D_SetupSource(&gfxCmdBufSourceState, &gfxCmdBufInput.data->ui3d);
    R_SetExtraCamCodeImage(&gfxCmdBufSourceState);
    RB_SetCustomCodeConstants(&gfxCmdBufSourceState, &gfxCmdBufState);
    for (const GfxGenericFilter &slot : viewInfo->genericFilters) {
        if (slot.enabled && slot.material)
            DrawGenericSlot(viewInfo, slot);
    }
}

void RB_BlurSceneFX(const GfxViewInfo *viewInfo)
{
    float radius;
    int alpha;
    RB_BlurSceneParams(Dvar_GetFloat(r_blur), viewInfo->postFxInfo.blurRadius, DisplayHeight(), &radius, &alpha);
    if (radius <= 0.0f)
        return;
    const PixNamedEventScope event("RB_BlurSceneFX");
    RB_SetRenderTargetWithViewport(R_RENDERTARGET_FRAME_BUFFER);
    RB_PostFxResolveScene();
    RB_GaussianFilterImage(radius, R_RENDERTARGET_RESOLVED_SCENE, R_RENDERTARGET_POST_EFFECT_0);
    // The alpha goes into the top byte over white, so the blurred image keeps its colour and only
    // its weight changes: alpha 64 gives 0x40FFFFFF.
    RB_PostFxBlend(RB_PostFxImage(R_RENDERTARGET_POST_EFFECT_0), R_RENDERTARGET_FRAME_BUFFER,
                   static_cast<uint32_t>(alpha) << 24 | 0xFFFFFFu);
}

void RB_SavedScreenFX(const GfxBackEndData *data)
{
    // Each step does nothing while its own record is off.
    RB_SaveScreen_BlendBlurred(&data->blendSaveScreenBlurredParam);
    RB_SaveScreen_BlendFlashed(&data->blendSaveScreenFlashedParam);
    RB_SaveScreen(&data->saveScreenParam);
}

// Runs the passes that the flags ask for, in an order that decides what affects what: screen
// effects, post blur and superflare, sun, waypoints, generic filters, scene blur, saved screen. A
// pass moved earlier is also altered by the ones that follow it.
void RB_AdditionalPostFX(const GfxViewInfo *viewInfo, uint32_t flags)
{
    const PixNamedEventScope event("RB_AdditionalPostFX");
    GfxBackEndData *data = gfxCmdBufInput.data;
    if (flags & GFX_POSTFX_SCREEN_EFFECTS) {
        // The effects in the table sample RESOLVED_SCENE, so the frame buffer has to be resolved
        // before the loop starts.
        RB_SetRenderTargetWithViewport(R_RENDERTARGET_FRAME_BUFFER);
        RB_PostFxResolveScene();
        using Effect = void (*)(const GfxViewInfo *);
        // Table order is drawing order, and several bits may be set at once. An entry's bit has
        // effect only when the flags also meet GFX_POSTFX_SCREEN_EFFECTS.
        static const struct {
            uint32_t bit;
            Effect run;
        } kEffects[] = {
            {GFX_POSTFX_FLAME, RB_FlameFX},   {GFX_POSTFX_ELECTRIFIED, RB_ElectrifiedFX},
            {GFX_POSTFX_OVERLAY, RB_ScreenOverlayFX}, {GFX_POSTFX_WATER_SHEETING, RB_WaterSheetingFX},
            {GFX_POSTFX_POISON, RB_PoisonFX}, {GFX_POSTFX_DOF, RB_DofLegacy},
            {GFX_POSTFX_REVIVE, RB_ReviveFX},
        };
        for (const auto &effect : kEffects) {
            if (flags & effect.bit)
                effect.run(viewInfo);
        }
        if (flags & GFX_POSTFX_ANAGLYPH)
            RB_PostFxDraw(R_RENDERTARGET_SCENE, "postfx_anaglyph");
    }
    // Post blur and superflare draw lists come from the frame data; without it they are skipped,
    // and the sun and later passes still run.
    if (data) {
        // Only a view that moved its post blur here draws it here (else the scene pass drew it).
        if (viewInfo->postBlurAfterPostFx)
            RB_DrawPostBlur(data, viewInfo, R_RENDERTARGET_FRAME_BUFFER);
        RB_DrawSuperflare(data, viewInfo, R_RENDERTARGET_FRAME_BUFFER, R_SUPERFLARE_DRAWLIST_POST_BLUR);
    }
    RB_DrawSunPostEffects(viewInfo, viewInfo->localClientNum, viewInfo->sunVisibilityScale);
    // Waypoints drawn here come before the generic filters and the scene blur, which therefore
    // apply to them as well.
    if (viewInfo->waypointsAfterPostFx)
        RB_DrawWaypointsForView(viewInfo, R_RENDERTARGET_FRAME_BUFFER);
    if (flags & GFX_POSTFX_GENERIC_FILTER)
        RB_GenericFilterFX(viewInfo);
    if (flags & GFX_POSTFX_SCENE_BLUR)
        RB_BlurSceneFX(viewInfo);
    if ((flags & GFX_POSTFX_SAVED_SCREEN) && viewInfo->input.data)
        RB_SavedScreenFX(viewInfo->input.data);
    // Done whatever the flags were, so the function ends with the frame buffer bound and the
    // resolved copy matching it.
    RB_SetRenderTargetWithViewport(R_RENDERTARGET_FRAME_BUFFER);
    RB_PostFxResolveScene();
}
