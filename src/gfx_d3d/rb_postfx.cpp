/*
 * Runs the full-screen passes that turn a rendered 3-D view into the picture in the frame buffer,
 * and works out which effects a view asks for. The passes share one source state: a stage puts
 * images and code constants there, then draws a quad into a fixed target. Both stay until
 * overwritten and stages reuse the same registers, so the order of calls matters. The main entry
 * takes the resolved scene or the depth-of-field result, blooms it, draws the look-up table,
 * composites, and passes the remaining effect bits on. Ambient occlusion is a separate entry that
 * draws into the scene target.
 */
#include "gfx_d3d/rb_postfx.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "gfx_d3d/r_dvars.h"
#include "gfx_d3d/r_image.h"
#include "gfx_d3d/r_init.h"
#include "gfx_d3d/r_material.h"
#include "gfx_d3d/r_rendercmds.h"
#include "gfx_d3d/rb_backend.h"
#include "gfx_d3d/rb_gaussian.h"
#include "gfx_d3d/rb_rendertarget.h"
#include "gfx_d3d/rb_resolve.h"
#include "gfx_d3d/rb_screenfx.h"
#include "gfx_d3d/rb_shade.h"
#include "gfx_d3d/rb_state.h"
#include "gfx_d3d/rb_tess.h"
#include "qcommon/dvar.h"
#include "qcommon/dvar_table.h"
#include "universal/com_filters.h"
#include "universal/com_math_color.h"

namespace {

constexpr uint32_t kWhite = 0xFFFFFFFFu;
constexpr int kSsaoBlurSampler = 98;
constexpr int kCszLevels = 5;
// Smallest gap kept between the two ends of a film ramp. Equal ends would otherwise divide by zero
// in RB_SetFilmConstants; with the gap the scale stays near 4096 at most.
constexpr float kFilmSeparation = 1.0f / 4096.0f;
// The same guard for the colour levels: a range without width is made 1/16384 wide.
constexpr float kGradingSeparation = 1.0f / 16384.0f;
constexpr int kFilmFloats = GFX_FILM_VECTOR_COUNT * 4;

// The material and the world it was set for are written together; once rgp.world differs from the
// stored owner, the material counts as stale.
const Material *s_worldLut;
const GfxWorld *s_worldLutOwner;

float Width(int renderTargetId)
{
    return static_cast<float>(gfxRenderTargets[renderTargetId].width);
}

float Height(int renderTargetId)
{
    return static_cast<float>(gfxRenderTargets[renderTargetId].height);
}

// Film float i of the view's film block; the block ends after its vectors.
float Film(const GfxViewInfo *viewInfo, int i)
{
    // Indices count floats, not vectors: 18 is component 2 of vector 4. Outside the block the
    // answer is 0, so callers can read runs of floats without checking the end.
    if (i < 0 || i >= kFilmFloats)
        return 0.0f;
    return viewInfo->postFxInfo.blocks.film.vectors[i / 4][i % 4];
}

void ConstantIfChanged(int constant, float x, float y, float z, float w)
{
    R_SetCodeConstantIfChanged(&gfxCmdBufSourceState, constant, x, y, z, w);
}

// ---- front end ----

bool FlameBlockActive(const GfxViewInfo *viewInfo, int block)
{
    // Blocks 0, 1 and 2 are asked for flame, electrified and overlay. r_flame_allowed can veto all
    // three, while r_flameFX_enable turns on a block whose magnitude is 0.
    const bool active = viewInfo->postFxInfo.blocks.flame[block].magnitude > 0.0f;
    return Dvar_GetBool(r_flame_allowed) && (active || Dvar_GetBool(r_flameFX_enable));
}

bool WaterSheetingActive(const GfxWaterSheeting &w)
{
    // A positive magnitude counts only with r_waterSheetingFX_enable set; the active flag works
    // without it. Neither gets past r_waterSheetingFX_allowed.
    const bool amount = w.magnitude > 0.0f && Dvar_GetBool(r_waterSheetingFX_enable);
    return Dvar_GetBool(r_waterSheetingFX_allowed) && (w.active || amount);
}

bool GenericFilterActive(const GfxViewInfo *viewInfo)
{
    for (const GfxGenericFilter &slot : viewInfo->genericFilters) {
        // A slot counts only when it is enabled, has a material and has a nonzero value; one
        // complete slot is enough.
        if (slot.enabled && slot.material && slot.value)
            return true;
    }
    return Dvar_GetBool(r_genericFilter_enable);
}

bool DofRangesActive(const GfxDepthOfField &dof)
{
    // One usable range is enough. The distance tests need a gap of more than one unit: with
    // nearEnd 10, a farStart of 11 fails and 12 passes.
    return dof.farStart > dof.nearEnd + 1.0f || dof.farEnd > dof.farStart + 1.0f || dof.farBlur > dof.nearBlur;
}

uint32_t ExclusiveEffect(const GfxViewInfo *viewInfo)
{
    // The tests run in order of priority and the first hit wins, so at most one of these bits is
    // ever returned. A view with both poison and depth of field active gets poison only, and the
    // depth-of-field passes are then not asked for. Moving a test changes which effect shows when
    // several are active.
    const GfxPostFxBlocks &b = viewInfo->postFxInfo.blocks;
    if (Dvar_GetBool(r_anaglyphFX_enable))
        return GFX_POSTFX_ANAGLYPH;
    if (FlameBlockActive(viewInfo, 0))
        return GFX_POSTFX_FLAME;
    if ((b.revive.enabled > 0.0f && b.revive.edgeAmount > 0.0f) || Dvar_GetBool(r_reviveFX_debug))
        return GFX_POSTFX_REVIVE;
    if (FlameBlockActive(viewInfo, 1))
        return GFX_POSTFX_ELECTRIFIED;
    if (FlameBlockActive(viewInfo, 2))
        return GFX_POSTFX_OVERLAY;
    if (WaterSheetingActive(b.waterSheeting))
        return GFX_POSTFX_WATER_SHEETING;
    if (b.poisonAmount > 0.0f)
        return GFX_POSTFX_POISON;
    if (viewInfo->postFxInfo.dofActive && DofRangesActive(b.dof))
        return GFX_POSTFX_DOF;
    return 0;
}

// ---- SSAO ----

void SsaoReconstruct(const GfxViewInfo *viewInfo)
{
    {
        const PixNamedEventScope event("Reconstruct CSZ");
        // The depth image is expected in texture slot 0 already: RB_SSAO binds it before calling,
        // and this pass binds no source of its own.
        RB_PostFxConstant(CONST_SRC_CODE_POSTFX_CONTROL_0, viewInfo->viewParms.zNear, -1.0f, 1.0f, 0.0f);
        RB_PostFxDraw(R_RENDERTARGET_SSAO_CSZ, "postfx_ssao_reconstruct");
    }
    const PixNamedEventScope event("CSZ Minify");
    // Each pass reads the target before the one it writes: level 0 reads id 47 and writes 48,
    // level 4 reads 51 and writes 52. Id 53 is R_RENDERTARGET_SSAO_1, so a sixth level would draw
    // over the occlusion target.
    for (int level = 0; level < kCszLevels; ++level) {
        RB_PostFxBind(TEXTURE_SRC_CODE_TEXTURE_0, RB_PostFxImage(R_RENDERTARGET_SSAO_CSZ_0 + level));
        RB_PostFxConstant(CONST_SRC_CODE_POSTFX_CONTROL_0, 0.0f, 0.0f, 0.0f, 0.0f);
        RB_PostFxDraw(R_RENDERTARGET_SSAO_CSZ_0 + level + 1, "postfx_ssao_minify");
    }
}

void SsaoRawAo(const GfxViewInfo *viewInfo)
{
    const PixNamedEventScope event("Compute Raw AO");
    // The target has to be selected before the clear, because R_ClearScreen works on whatever is
    // bound. RB_PostFxDraw selects it again for the quad.
    if (!RB_SetRenderTargetWithViewport(R_RENDERTARGET_SSAO_1))
        return;
    const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    R_ClearScreen(RB_GlobalContext(), R_CLEAR_COLOR, white, 1.0f, 0);
    RB_PostFxBind(TEXTURE_SRC_CODE_TEXTURE_0, RB_PostFxImage(R_RENDERTARGET_SSAO_CSZ));
    RB_PostFxConstant(CONST_SRC_CODE_POSTFX_CONTROL_0, Dvar_GetFloat(r_ssaoScale), Dvar_GetFloat(r_ssaoRadius),
                      Dvar_GetFloat(r_ssaoBias), 0.0f);
    const float(*p)[4] = viewInfo->viewParms.projectionMatrix;
    const float w = Width(R_RENDERTARGET_SSAO_1), h = Height(R_RENDERTARGET_SSAO_1);
    // Scale and offset that turn a pixel position into a view-space slope. With a width of 1280,
    // p[0][0] = 1 and p[2][0] = 0 the x pair is -2/1280 and 1, so pixel 0 gives 1 and pixel 1280
    // gives -1. The inverse helper turns a zero matrix entry into 0 rather than infinity.
    RB_PostFxConstant(CONST_SRC_CODE_POSTFX_CONTROL_0 + 1, -2.0f * RB_PostFxInverse(w * p[0][0]),
                      -2.0f * RB_PostFxInverse(h * p[1][1]),
                      (1.0f - p[2][0]) * RB_PostFxInverse(p[0][0]), (1.0f + p[2][1]) * RB_PostFxInverse(p[1][1]));
    RB_PostFxDraw(R_RENDERTARGET_SSAO_1, "postfx_ssao_raw");
}

void SsaoBlur(int target, int source, float dx, float dy)
{
    const PixNamedEventScope event(dx != 0.0f ? "Blur Horizontal" : "Blur Vertical");
    RB_PostFxBind(TEXTURE_SRC_CODE_TEXTURE_0, RB_PostFxImage(source));
    // Binding an image leaves the slot's sampler state alone, so the blur sets its own sampler
    // separately.
    gfxCmdBufSourceState.input.codeImageSamplerStates[TEXTURE_SRC_CODE_TEXTURE_0] = kSsaoBlurSampler;
    // The step is a direction in texels: (1, 0) for the horizontal pass and (0, 1) for the
    // vertical one.
    RB_PostFxConstant(CONST_SRC_CODE_POSTFX_CONTROL_0, dx, dy, 0.0f, 0.0f);
    RB_PostFxDraw(target, "postfx_ssao_blur");
}

// ---- bloom ----

void BlurConstants(int source, bool vertical)
{
    // Five tap offsets, 1.8 texels apart, scaled from texels of the source to texture coordinates;
    // for a 320 texel wide source the first is -4.1/320, about -0.0128. The half-texel offset on
    // the other axis comes before the taps in the vertical layout and after them in the horizontal
    // one, so the two layouts cannot be swapped between the blur materials.
    const float W = Width(source), H = Height(source);
    const float iw = RB_PostFxInverse(W), ih = RB_PostFxInverse(H);
    if (vertical) {
        RB_PostFxConstant(CONST_SRC_CODE_POSTFX_CONTROL_0, 0.5f * iw, -4.1f * ih, -2.3f * ih, -0.5f * ih);
        RB_PostFxConstant(CONST_SRC_CODE_POSTFX_CONTROL_0 + 1, 0.5f * iw, 1.3f * ih, 3.1f * ih, 0.0f);
    } else {
        RB_PostFxConstant(CONST_SRC_CODE_POSTFX_CONTROL_0, -4.1f * iw, -2.3f * iw, -0.5f * iw, 0.5f * ih);
        RB_PostFxConstant(CONST_SRC_CODE_POSTFX_CONTROL_0 + 1, 1.3f * iw, 3.1f * iw, 0.5f * ih, 0.0f);
    }
}

void BloomPass(int target, int source, const char *material)
{
    RB_PostFxBind(TEXTURE_SRC_CODE_POST_EFFECT_SRC, RB_PostFxImage(source));
    RB_PostFxDraw(target, material);
}

void BloomBlur(int target, int source, bool vertical)
{
    // The offsets come from the source's size, not the target's, because the taps are taken in the
    // source.
    BlurConstants(source, vertical);
    BloomPass(target, source, vertical ? "postfx_bloom_vblur" : "postfx_bloom_hblur");
}

void BloomDownsample(int target, int source, bool hq)
{
    // Only y and z are rewritten here. x and w are read back from the register and keep what the
    // previous pass left, so the result depends on BloomFirstDownsample having run earlier. The
    // four values are passed by value, so reading and writing the same register does not clash.
    float *c0 = gfxCmdBufSourceState.input.consts[CONST_SRC_CODE_POSTFX_CONTROL_0];
    RB_PostFxConstant(CONST_SRC_CODE_POSTFX_CONTROL_0, c0[0], RB_PostFxInverse(Height(source)),
                      RB_PostFxInverse(Width(source)), c0[3]);
    BloomPass(target, source, hq ? "postfx_bloom_downsample_hq" : "postfx_bloom_downsample");
}

void BloomFirstDownsample(int bloomSource, bool hq)
{
    // The offsets are measured in texels of the scene target whichever image is passed as the
    // source.
    const float iw = RB_PostFxInverse(Width(R_RENDERTARGET_SCENE)), ih = RB_PostFxInverse(Height(R_RENDERTARGET_SCENE));
    if (hq) {
        // Each of the four registers serves one quadrant around the pixel: two x offsets followed
        // by two y offsets. At a width of 1280 the first x offset is -2.625/1280, about -0.00205.
        RB_PostFxConstant(CONST_SRC_CODE_POSTFX_CONTROL_0, -2.625f * iw, -0.875f * iw, -2.625f * ih, -0.875f * ih);
        RB_PostFxConstant(CONST_SRC_CODE_POSTFX_CONTROL_0 + 1, 2.625f * iw, 0.875f * iw, -2.875f * ih, -0.875f * ih);
        RB_PostFxConstant(CONST_SRC_CODE_POSTFX_CONTROL_0 + 2, -2.625f * iw, -0.875f * iw, 2.625f * ih, 0.875f * ih);
        RB_PostFxConstant(CONST_SRC_CODE_POSTFX_CONTROL_0 + 3, 2.625f * iw, 0.875f * iw, 2.875f * ih, 0.875f * ih);
    } else {
        RB_PostFxConstant(CONST_SRC_CODE_POSTFX_CONTROL_0, -iw, -ih, iw, ih);
    }
    BloomPass(R_RENDERTARGET_BLOOM_MIP2_PING, bloomSource, hq ? "postfx_bloom_downsample_hq" : "postfx_bloom_downsample");
}

// The bloom of the source; the target holding the result.
int Bloom(int bloomSource, bool hq)
{
    // Works down from mip 2 and back up, switching between the ping and pong target of a size
    // because a pass cannot sample the target it draws into. This first call also fills the
    // constant registers that the next two downsamples partly keep.
    BloomFirstDownsample(bloomSource, hq);
    BloomDownsample(R_RENDERTARGET_BLOOM_MIP3_PING, R_RENDERTARGET_BLOOM_MIP2_PING, hq);
    BloomDownsample(R_RENDERTARGET_BLOOM_MIP4_PING, R_RENDERTARGET_BLOOM_MIP3_PING, hq);
    RB_PostFxCopy(RB_PostFxImage(R_RENDERTARGET_BLOOM_MIP3_PING), R_RENDERTARGET_BLOOM_MIP4_PONG);
    BloomBlur(R_RENDERTARGET_BLOOM_MIP4_PING, R_RENDERTARGET_BLOOM_MIP4_PONG, false);
    // The combine pass reads two images: the blurred mip 4 from this slot and the mip 3 image that
    // BloomPass binds as the effect source. The slot must be set before that draw.
    RB_PostFxBind(TEXTURE_SRC_CODE_TEXTURE_0 + 1, RB_PostFxImage(R_RENDERTARGET_BLOOM_MIP4_PING));
    BloomPass(R_RENDERTARGET_BLOOM_MIP3_PONG, R_RENDERTARGET_BLOOM_MIP3_PING, "postfx_bloom_combine");
    BloomBlur(R_RENDERTARGET_BLOOM_MIP3_PING, R_RENDERTARGET_BLOOM_MIP3_PONG, true);
    BloomBlur(R_RENDERTARGET_BLOOM_MIP3_PONG, R_RENDERTARGET_BLOOM_MIP3_PING, false);
    // The normal path ends at mip 3. High quality goes one size further up and blurs again, so the
    // caller has to use the returned id and not assume a fixed target.
    if (!hq)
        return R_RENDERTARGET_BLOOM_MIP3_PONG;
    BloomPass(R_RENDERTARGET_BLOOM_MIP2_PONG, R_RENDERTARGET_BLOOM_MIP3_PONG, "postfx_bloom_upsample");
    // The upsampled image is copied to the ping target first, so that the last blur can read it
    // there and write the pong target.
    RB_PostFxCopy(RB_PostFxImage(R_RENDERTARGET_BLOOM_MIP2_PONG), R_RENDERTARGET_BLOOM_MIP2_PING);
    BloomBlur(R_RENDERTARGET_BLOOM_MIP2_PONG, R_RENDERTARGET_BLOOM_MIP2_PING, false);
    return R_RENDERTARGET_BLOOM_MIP2_PONG;
}

const char *CompositeMaterial(const GfxViewInfo *viewInfo, bool hq)
{
    // The extra camera has one material for both qualities, so this test comes first.
    if (viewInfo->isExtraCam)
        return "postfx_composite_extracam";
    return hq ? "postfx_composite_hq" : "postfx_composite";
}

void Composite(const GfxViewInfo *viewInfo, int bloomSource, int bloomResult, bool hq)
{
    RB_PostFxBind(TEXTURE_SRC_CODE_TEXTURE_0, RB_PostFxImage(bloomSource));
    RB_PostFxBind(TEXTURE_SRC_CODE_TEXTURE_0 + 1, RB_PostFxImage(bloomResult));
    // Only the high-quality main composite gets the size of the bloom image and its inverse. This
    // overwrites the first film constant, which is why the look-up pass must be drawn before the
    // composite.
    if (hq && !viewInfo->isExtraCam) {
        const float w = Width(R_RENDERTARGET_BLOOM_MIP2_PONG), h = Height(R_RENDERTARGET_BLOOM_MIP2_PONG);
        RB_PostFxConstant(CONST_SRC_CODE_POSTFX_CONTROL_0, w, h, RB_PostFxInverse(w), RB_PostFxInverse(h));
    }
    RB_PostFxDraw(R_RENDERTARGET_FRAME_BUFFER, CompositeMaterial(viewInfo, hq));
}

// ---- look-up table ----

const GfxImage *LutImage(const Material *material)
{
    // The table image is the material's first texture. A null material or one without textures
    // gives null, which RB_SetLUTConstants treats as a table with no rows.
    if (!material || !material->textureCount || !material->textureTable)
        return nullptr;
    return material->textureTable[0].image;
}

} // namespace

uint32_t R_GetPostFxFlags(const GfxViewInfo *viewInfo)
{
    // Starts from the single exclusive bit; the filter, blur and saved-screen bits below are
    // independent and can be combined with it and with each other.
    uint32_t flags = ExclusiveEffect(viewInfo);
    if (GenericFilterActive(viewInfo))
        flags |= GFX_POSTFX_GENERIC_FILTER;
    if (Dvar_GetFloat(r_blur) > 0.0f || viewInfo->postFxInfo.blurRadius > 0.0f)
        flags |= GFX_POSTFX_SCENE_BLUR;
    // A view without back-end data gets none of the saved-screen bits.
    if (const GfxBackEndData *data = viewInfo->input.data) {
        if (data->blendSaveScreenBlurredParam.enabled)
            flags |= GFX_POSTFX_BLEND_SAVED_SCREEN_BLURRED;
        if (data->blendSaveScreenFlashedParam.enabled)
            flags |= GFX_POSTFX_BLEND_SAVED_SCREEN_FLASHED;
        if (data->saveScreenParam.hasSaveScreen)
            flags |= GFX_POSTFX_SAVE_SCREEN;
    }
    return flags;
}

bool R_HasViewModelDof(const GfxViewInfo *viewInfo)
{
    // The view-model blur is the far end of the view-model range here.
    return viewInfo->postFxInfo.blocks.dof.viewModelEnd > 0.0f;
}

void R_SetWorldLutMaterial(const Material *material)
{
    s_worldLut = material;
    // The owner is whatever world is current at the time of the call, so a material set before
    // rgp.world changes is dropped at the next lookup.
    s_worldLutOwner = rgp.world;
}

const Material *R_GetWorldLutMaterial()
{
    // Also covers a material set to null. The default is stored for the current world, so later
    // calls return it without looking it up by name again.
    if (!s_worldLut || s_worldLutOwner != rgp.world)
        R_SetWorldLutMaterial(RB_GetMaterial("postfx_lut_default"));
    return s_worldLut;
}

void RB_PostFxBind(int slot, const GfxImage *image)
{
    // Only the pointer is stored and the slot is not checked against the array. The binding stays
    // for later draws until the slot is bound again.
    gfxCmdBufSourceState.input.codeImages[slot] = image;
}

const GfxImage *RB_PostFxImage(int renderTargetId)
{
    return gfxRenderTargets[renderTargetId].image;
}

float RB_PostFxInverse(float value)
{
    // Lets size and sum reciprocals be taken without a check: a target with no width gives 0
    // instead of infinity.
    return value != 0.0f ? 1.0f / value : 0.0f;
}

void RB_PostFxConstant(int constant, float x, float y, float z, float w)
{
    R_SetCodeConstant(&gfxCmdBufSourceState, constant, x, y, z, w);
}

void RB_PostFxDraw(int renderTargetId, const char *materialName, uint32_t color)
{
    // When the target cannot be selected nothing is drawn, but the images and constants already
    // set stay in the source state.
    if (!RB_SetRenderTargetWithViewport(renderTargetId))
        return;
    RB_FullScreenQuad(RB_GetMaterial(materialName), color);
}

void RB_PostFxCopy(const GfxImage *source, int renderTargetId)
{
    // Replaces whatever was in the effect source slot, so a pass that needs its own source there
    // must bind it after a copy.
    RB_PostFxBind(TEXTURE_SRC_CODE_POST_EFFECT_SRC, source);
    RB_PostFxDraw(renderTargetId, "postfx_copy");
}

void RB_PostFxBlend(const GfxImage *source, int renderTargetId, uint32_t color)
{
    RB_PostFxBind(TEXTURE_SRC_CODE_POST_EFFECT_SRC, source);
    RB_PostFxDraw(renderTargetId, "postfx_blend", color);
}

void RB_PostFxResolveScene()
{
    GfxImage *resolved = gfxRenderTargets[R_RENDERTARGET_RESOLVED_SCENE].image;
    // Works on the target bound at this moment, so the caller must have the wanted picture
    // selected. In RB_ApplyPostEffects that is the scene before bloom, and the frame buffer just
    // composited before FXAA.
    const GfxRenderTarget &current = gfxRenderTargets[gfxCmdBufState.renderTargetId];
    // Only a target of the resolved image's size can be copied into it.
    if (resolved && current.surface.color && current.image != resolved && resolved->width == current.width &&
        resolved->height == current.height)
        R_Resolve(RB_GlobalContext(), resolved);
    // Bound even when the copy was skipped; the feedback slot then shows what the resolved image
    // held before.
    RB_PostFxBind(TEXTURE_SRC_CODE_FEEDBACK, resolved);
}

void RB_SSAO(const GfxViewInfo *viewInfo)
{
    const PixNamedEventScope event("SSAO");
    if (!viewInfo || !Dvar_GetBool(r_ssao))
        return;
    const GfxImage *depth = RB_PostFxImage(R_RENDERTARGET_FLOAT_Z);
    RB_PostFxBind(TEXTURE_SRC_CODE_TEXTURE_0, depth);
    SsaoReconstruct(viewInfo);
    SsaoRawAo(viewInfo);
    // Two passes, across and then down, with SSAO_2 as the intermediate. The finished occlusion
    // ends in SSAO_1, which both the apply pass below and the r_ssaoDebug view read.
    SsaoBlur(R_RENDERTARGET_SSAO_2, R_RENDERTARGET_SSAO_1, 1.0f, 0.0f);
    SsaoBlur(R_RENDERTARGET_SSAO_1, R_RENDERTARGET_SSAO_2, 0.0f, 1.0f);
    RB_PostFxConstant(CONST_SRC_CODE_POSTFX_CONTROL_0, Dvar_GetFloat(r_ssaoIntensity), 0.0f, 0.0f, 0.0f);
    // The blur passes left an occlusion image in slot 0, so the depth has to be bound again.
    RB_PostFxBind(TEXTURE_SRC_CODE_TEXTURE_0, depth);
    RB_PostFxBind(TEXTURE_SRC_CODE_TEXTURE_0 + 1, RB_PostFxImage(R_RENDERTARGET_SSAO_1));
    RB_PostFxDraw(R_RENDERTARGET_SCENE, "postfx_ssao_apply");
    // Takes SSAO_1 out of the slot, since the next run draws into that target.
    RB_PostFxBind(TEXTURE_SRC_CODE_TEXTURE_0 + 1, depth);
}

void RB_TXAAResolve(const GfxViewInfo *)
{
    // The resolve is the vendor's anti-aliasing kit's own call, which this platform lacks: nothing
    // is resolved here and the scene is resolved as usual.
}

void RB_SetFilmConstants(const GfxViewInfo *viewInfo)
{
    auto f = [&](int i) { return Film(viewInfo, i); };
    // Floats 10 to 13 are the starts and 14 to 17 the ends of four ramps. The fixes below run in
    // order: z1 is compared with w0 only after the z pair, and w1 is checked last because w0 may
    // just have moved up.
    float x0 = f(10), x1 = f(14), y0 = f(11), y1 = f(15), z0 = f(12), z1 = f(16), w0 = f(13), w1 = f(17);
    if (x0 >= x1)
        x1 = x0 + kFilmSeparation;
    if (y0 >= y1)
        y0 = y1 - kFilmSeparation;
    if (z0 >= z1)
        z0 = z1 - kFilmSeparation;
    if (z1 >= w0)
        w0 = z1 + kFilmSeparation;
    if (w0 >= w1)
        w1 = w0 + kFilmSeparation;
    // Scale and offset together make each ramp. x and w fall from 1 to 0, y and z rise from 0 to
    // 1. With x0 = 0.25 and x1 = 0.75 the scale is -2 and the offset 1.5, which gives 1 at 0.25
    // and 0 at 0.75.
    const float scale[4] = {1.0f / (x0 - x1), 1.0f / (y1 - y0), 1.0f / (z1 - z0), 1.0f / (w0 - w1)};
    ConstantIfChanged(CONST_SRC_CODE_POSTFX_CONTROL_0, scale[0], scale[1], scale[2], scale[3]);
    ConstantIfChanged(CONST_SRC_CODE_POSTFX_CONTROL_0 + 1, -(x1 * scale[0]), -(y0 * scale[1]), -(z0 * scale[2]),
                      -(w1 * scale[3]));
    // Start of the four floats for each of ten registers in a row. Between them they use floats 18
    // to 57 once each; the order interleaves three blocks of twelve, so register and float order
    // differ.
    static const int kVectorStarts[10] = {18, 30, 42, 22, 34, 46, 26, 38, 50, 54};
    for (int i = 0; i < 10; ++i) {
        const int s = kVectorStarts[i];
        ConstantIfChanged(CONST_SRC_CODE_POSTFX_CONTROL_0 + 2 + i, f(s), f(s + 1), f(s + 2), f(s + 3));
    }
    // The three weights are divided by their sum so that they add up to 1: 1, 1, 2 becomes 0.25,
    // 0.25, 0.5. A sum of 0 gives three zeros.
    const float sum = f(58) + f(59) + f(60);
    const float inv = RB_PostFxInverse(sum);
    ConstantIfChanged(CONST_SRC_CODE_POSTFX_CONTROL_C, f(58) * inv, f(59) * inv, f(60) * inv, f(61));
    ConstantIfChanged(CONST_SRC_CODE_POSTFX_CONTROL_D, f(62), f(63), f(64), f(65));
    // The colour matrix: temperature, saturation, hue and brightness (film floats 0 to 5).
    alignas(16) float m[4][4];
    Mat4x4Identity(m);
    // With the film off the identity matrix is uploaded, which leaves colours as they are.
    if (viewInfo->postFxInfo.blocks.film.enabled) {
        alignas(16) float temperature[4][4], saturation[4][4], hue[4][4], t0[4][4], t1[4][4];
        // A temperature of 0 or less falls back to 6500.
        Com_WhiteBalanceMatrix(temperature, f(0) > 0.0f ? f(0) : 6500.0f);
        Com_SaturationMatrix(saturation, f(1));
        // The unit vector along the grey diagonal. Turning about it shifts hue and leaves greys in
        // place; the angle is given in degrees and converted to radians.
        const float axis[3] = {0.57735026f, 0.57735026f, 0.57735026f};
        Mat4x4FromAxisAngle(axis, f(2) * 0.017453292f, hue);
        Mat4x4Multiply(temperature, saturation, t0);
        Mat4x4Multiply(t0, hue, t1);
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 3; ++c)
                m[r][c] = t1[r][c] * f(3 + c);
    }
    for (int c = 0; c < 3; ++c)
        ConstantIfChanged(CONST_SRC_CODE_COLOR_MATRIX_R + c, m[0][c], m[1][c], m[2][c], 0.0f);
}

void RB_SetColorGradingConstants(const float *p)
{
    // Reciprocal of the range from y to x, with x raised when it does not lie far enough above y.
    auto r = [&](float x, float y) { return 1.0f / (std::max(x, y + kGradingSeparation) - y); };
    const int c0 = CONST_SRC_CODE_POSTFX_CONTROL_0;
    // Starts at the seventh control register because the bloom passes that follow write only the
    // first four.
    RB_PostFxConstant(c0 + 6, p[23] - p[27] * p[23], p[31] - p[35] * p[31], p[23], p[31]);
    RB_PostFxConstant(c0 + 7, r(p[8], p[0]), r(p[9], p[1]), r(p[10], p[2]), r(p[11], p[3]));
    // Offset that goes with the scale above: with p[0] = 0.25 and p[8] = 0.75 the scale is 2 and
    // the offset -0.5, so 0.25 maps to 0 and 0.75 to 1.
    RB_PostFxConstant(c0 + 8, -(r(p[8], p[0]) * p[0]), -(r(p[9], p[1]) * p[1]), -(r(p[10], p[2]) * p[2]),
                      -(r(p[11], p[3]) * p[3]));
    RB_PostFxConstant(c0 + 9, p[4], p[5], p[6], p[7]);
    float spread[4];
    for (int i = 0; i < 4; ++i)
        spread[i] = (p[12 + i] < p[16 + i] ? p[16 + i] : p[12 + i] + kGradingSeparation) - p[12 + i];
    RB_PostFxConstant(c0 + 10, spread[0], spread[1], spread[2], spread[3]);
    RB_PostFxConstant(c0 + 11, p[12], p[13], p[14], p[15]);
    const bool neutral = Dvar_GetBool(g_bDebugRenderBulletMeshes) || Dvar_GetBool(g_bDebugRenderPatches) ||
                         Dvar_GetBool(g_bDebugRenderColoredPatches) || Dvar_GetBool(g_bDebugRenderBrushes) ||
                         Dvar_GetBool(g_bDebugRenderEntityBrushes);
    // With one of the debug views on, the first three values of each register are zeroed and the
    // fourth is kept.
    if (neutral) {
        RB_PostFxConstant(CONST_SRC_CODE_POSTFX_CONTROL_C, 0.0f, 0.0f, 0.0f, p[23]);
        RB_PostFxConstant(CONST_SRC_CODE_POSTFX_CONTROL_D, 0.0f, 0.0f, 0.0f, p[27]);
        RB_PostFxConstant(CONST_SRC_CODE_POSTFX_CONTROL_E, 0.0f, 0.0f, 0.0f, p[31]);
        RB_PostFxConstant(CONST_SRC_CODE_POSTFX_CONTROL_F, 0.0f, 0.0f, 0.0f, p[35]);
        return;
    }
    RB_PostFxConstant(CONST_SRC_CODE_POSTFX_CONTROL_C, p[20], p[21], p[22], p[23]);
    RB_PostFxConstant(CONST_SRC_CODE_POSTFX_CONTROL_D, p[24], p[25], p[26], p[27]);
    RB_PostFxConstant(CONST_SRC_CODE_POSTFX_CONTROL_E, p[28], p[29], p[30], p[31]);
    // The third of the last four is an integer the shader reads by its bits.
    const float whole = std::isfinite(p[34]) ? std::clamp(p[34], -2147483520.0f, 2147483520.0f) : 0.0f;
    // 3.7 is cut to the integer 3, whose bits are then carried in a float rather than as the value
    // 3.0.
    const float bits = std::bit_cast<float>(static_cast<int32_t>(whole));
    RB_PostFxConstant(CONST_SRC_CODE_POSTFX_CONTROL_F, p[32], p[33], bits, p[35]);
}

bool RB_SetLUTConstants(const GfxViewInfo *viewInfo)
{
    const Material *lut = R_GetWorldLutMaterial();
    // Must come first: it writes control registers that this function then replaces, D among them.
    RB_SetFilmConstants(viewInfo);
    const GfxImage *image = LutImage(lut);
    // Rows are 32 texels high, so an image 64 high has two. A missing image counts as none.
    const int n = image ? image->height / GFX_LUT_ROW_HEIGHT : 0;
    bool drawn = false;
    // An image under one row has no table to look up.
    if (n > 0) {
        int rowA = 0, rowB = 0;
        const int chosen = vc_LUT ? Dvar_GetInt(vc_LUT) : 0;
        // vc_LUT overrides the row and counts from 1, with 0 meaning no override: 3 picks row
        // index 2. A number past the last row is written back to the dvar as n.
        if (chosen) {
            if (chosen < 0)
                RB_PostFxConstant(CONST_SRC_CODE_POSTFX_CONTROL_D, 0.0f, 0.0f, 0.0f, 1.0f);
            int v = std::abs(chosen);
            if (v > n) {
                Dvar_SetInt(vc_LUT, n);
                v = n;
            }
            rowA = rowB = v - 1;
        } else {
            // The scripts' row, or with its top bit set the film's two rows.
            const uint16_t index = viewInfo->postFxInfo.blocks.lutScriptIndex;
            const GfxFilm &film = viewInfo->postFxInfo.blocks.film;
            // Without the top bit both rows are the same. With it, the film supplies two separate
            // rows.
            rowA = index & 0x8000u ? film.lutRows[0] : index;
            rowB = index & 0x8000u ? film.lutRows[1] : index;
        }
        rowA = std::max(rowA, 0);
        rowB = std::max(rowB, 0);
        const float *blend = viewInfo->postFxInfo.blocks.film.lutBlend;
        RB_PostFxConstant(CONST_SRC_CODE_POSTFX_CONTROL_E, blend[0], blend[1], blend[2], blend[3]);
        const float fn = static_cast<float>(n);
        // Rows are passed as fractions of the image height and limited to the last row. With four
        // rows, row 2 gives 0.25 and 0.5.
        RB_PostFxConstant(CONST_SRC_CODE_POSTFX_CONTROL_F, 1.0f / fn, static_cast<float>(std::min(n - 1, rowA)) / fn,
                          static_cast<float>(std::min(n - 1, rowB)) / fn, 0.0f);
        if (RB_SetRenderTargetWithViewport(R_RENDERTARGET_LUT2D)) {
            RB_FullScreenQuad(lut, kWhite);
            drawn = true;
        }
    }
    // The floor keeps the divisions by s below from reaching zero.
    const float s = std::max(Dvar_GetFloat(exp_softclip), 1.0f / 1024.0f);
    // Replaces D only after the table is drawn, so the look-up pass sees the film values and the
    // composite sees these. For s = 0.25 they are about -5.77, 4.33, 0.25 and 0.75; the first two,
    // as scale and offset, cross zero at 1 - s = 0.75.
    RB_PostFxConstant(CONST_SRC_CODE_POSTFX_CONTROL_D, -1.442695f / s, 1.442695f * (1.0f - s) / s, s, 1.0f - s);
    return drawn;
}

void RB_ApplyPostEffects(const GfxViewInfo *viewInfo)
{
    if (!viewInfo)
        return;
    GfxCmdBufInput input = viewInfo->input;
    // The view's own input is used except for the data pointer, which is taken from the back end's
    // current input.
    input.data = gfxCmdBufInput.data;
    R_InitCmdBufSourceState(&gfxCmdBufSourceState, &input, 0);
    // Shows the blurred occlusion alone and skips the rest of the chain.
    if (Dvar_GetBool(r_ssaoDebug)) {
        RB_PostFxCopy(RB_PostFxImage(R_RENDERTARGET_SSAO_1), R_RENDERTARGET_FRAME_BUFFER);
        return;
    }
    uint32_t flags = R_GetPostFxFlags(viewInfo);
    if (Dvar_GetBool(r_txaa)) {
        const PixNamedEventScope txaaEvent("TXAA");
        if (Dvar_GetBool(r_txaaSupported))
            RB_TXAAResolve(viewInfo);
        else
            Dvar_SetBool(r_txaa, false);
    }
    int bloomSource = R_RENDERTARGET_RESOLVED_SCENE;
    const bool hq = Dvar_GetBool(r_bloomHiQuality);
    int bloomResult;
    {
        const PixNamedEventScope bloomEvent("Bloom");
        const int dofMode = r_dofHDR ? Dvar_GetInt(r_dofHDR) : 0;
        if ((dofMode == 1 || dofMode == 2) && (flags & GFX_POSTFX_DOF)) {
            RB_DofHDR(viewInfo, dofMode);
            // The effect has been drawn here, so its bit is removed before the flags go to
            // RB_AdditionalPostFX.
            flags &= ~GFX_POSTFX_DOF;
            bloomSource = R_RENDERTARGET_DOF_SCENE_FINAL;
        } else {
            // RB_PostFxResolveScene copies the bound target, so the scene must be selected first.
            RB_SetRenderTargetWithViewport(R_RENDERTARGET_SCENE);
            RB_PostFxResolveScene();
        }
        // Set before the bloom so that its passes see them. RB_SetLUTConstants later writes over
        // the same registers, so this call cannot move below it. The levels are read as one flat
        // run of 36 floats.
        RB_SetColorGradingConstants(&viewInfo->postFxInfo.blocks.colorLevels[0][0]);
        bloomResult = Bloom(bloomSource, hq);
    }
    RB_SetLUTConstants(viewInfo);
    Composite(viewInfo, bloomSource, bloomResult, hq);
    if (Dvar_GetBool(r_fxaa)) {
        // FXAA reads and writes the frame buffer, so the composited picture is copied to the
        // resolved image first and sampled from there.
        RB_PostFxResolveScene();
        RB_PostFxDraw(R_RENDERTARGET_FRAME_BUFFER, "postfx_fxaa");
    }
    RB_AdditionalPostFX(viewInfo, flags);
}
