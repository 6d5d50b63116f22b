#pragma once
// The post-effect chain of a 3-D view: ambient occlusion from the scene passes, then after the
// scene temporal anti-aliasing, depth of field, bloom, colour grading through the look-up table,
// the composite into the frame buffer, FXAA and the screen effects. Every stage draws full-target
// quads of the renderer core's materials into fixed render targets; only the targets, sources and
// code constants of each stage are fixed here.
#include <cstdint>

struct GfxImage;
struct GfxViewInfo;
struct Material;

// The effects a view asks for, one bit each.
enum : uint32_t {
    GFX_POSTFX_FLAME = 0x1,
    GFX_POSTFX_ELECTRIFIED = 0x2,
    GFX_POSTFX_OVERLAY = 0x4,
    GFX_POSTFX_WATER_SHEETING = 0x8,
    GFX_POSTFX_POISON = 0x10,
    GFX_POSTFX_DOF = 0x40,
    GFX_POSTFX_REVIVE = 0x80,
    GFX_POSTFX_ANAGLYPH = 0x100,
    GFX_POSTFX_GENERIC_FILTER = 0x200,
    GFX_POSTFX_SCENE_BLUR = 0x80000,
    GFX_POSTFX_SCREEN_EFFECTS = 0x1FF,
    GFX_POSTFX_BLEND_SAVED_SCREEN_BLURRED = 0x20000000,
    GFX_POSTFX_BLEND_SAVED_SCREEN_FLASHED = 0x40000000,
    GFX_POSTFX_SAVE_SCREEN = 0x80000000,
    GFX_POSTFX_SAVED_SCREEN = 0xE0000000,
};

enum : int {
    CONST_SRC_CODE_POSTFX_CONTROL_0 = 107,
    CONST_SRC_CODE_POSTFX_CONTROL_C = 119,
    CONST_SRC_CODE_POSTFX_CONTROL_D = 120,
    CONST_SRC_CODE_POSTFX_CONTROL_E = 121,
    CONST_SRC_CODE_POSTFX_CONTROL_F = 122,
    TEXTURE_SRC_CODE_TEXTURE_0 = 28,
    GFX_COLOR_GRADING_PARAM_COUNT = 36,
    GFX_LUT_ROW_HEIGHT = 32,
    // Render targets of the chain past the named ones of the core.
    R_RENDERTARGET_DOF_SCENE_FP16 = 29,
    R_RENDERTARGET_DOF_SCENE_FINAL = 35,
    R_RENDERTARGET_BLOOM_MIP2_PING = 38,
    R_RENDERTARGET_BLOOM_MIP2_PONG = 39,
    R_RENDERTARGET_BLOOM_MIP3_PING = 40,
    R_RENDERTARGET_BLOOM_MIP3_PONG = 41,
    R_RENDERTARGET_BLOOM_MIP4_PING = 42,
    R_RENDERTARGET_BLOOM_MIP4_PONG = 43,
    R_RENDERTARGET_LUT2D = 45,
    R_RENDERTARGET_SSAO_CSZ = 46,
    R_RENDERTARGET_SSAO_CSZ_0 = 47,
    R_RENDERTARGET_SSAO_1 = 53,
    R_RENDERTARGET_SSAO_2 = 54,
};

// The effect bits of a view (the front end's choice of effects).
uint32_t R_GetPostFxFlags(const GfxViewInfo *viewInfo);
bool R_HasViewModelDof(const GfxViewInfo *viewInfo);

// The world's colour look-up material: the world record has no slot for it, so it is kept here
// for the loaded world and falls back to the default table.
void R_SetWorldLutMaterial(const Material *material);
const Material *R_GetWorldLutMaterial();

struct dvar_t;

void RB_PostFxBind(int slot, const GfxImage *image);
const GfxImage *RB_PostFxImage(int renderTargetId);
// 1 / value, 0 for 0.
float RB_PostFxInverse(float value);
void RB_PostFxConstant(int constant, float x, float y, float z, float w);
// A full-target quad of the material into the target (selected with its whole viewport).
void RB_PostFxDraw(int renderTargetId, const char *materialName, uint32_t color = 0xFFFFFFFFu);
void RB_PostFxCopy(const GfxImage *source, int renderTargetId);
void RB_PostFxBlend(const GfxImage *source, int renderTargetId, uint32_t color);
// Copies the bound target into the resolved-scene image and binds it as the feedback texture.
void RB_PostFxResolveScene();

void RB_SSAO(const GfxViewInfo *viewInfo);
void RB_ApplyPostEffects(const GfxViewInfo *viewInfo);
void RB_TXAAResolve(const GfxViewInfo *viewInfo);
void RB_SetFilmConstants(const GfxViewInfo *viewInfo);
void RB_SetColorGradingConstants(const float *params);
// The look-up pass; false when the table's image holds no row (nothing drawn).
bool RB_SetLUTConstants(const GfxViewInfo *viewInfo);
