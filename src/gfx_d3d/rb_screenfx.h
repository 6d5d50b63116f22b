#pragma once
// The screen effects at the end of the post-effect chain, chosen per view by its effect bits:
// flame, electrified and a third overlay, water sheeting, poison, the legacy depth of field,
// revive, anaglyph, the sun's post effects, generic filters and the scene blur; and the HDR depth
// of field the chain runs before bloom.
#include <cstdint>

struct GfxBackEndData;
struct GfxEffectTimer;
struct GfxViewInfo;

enum : int {
    CONST_SRC_CODE_FLAME_DISTORTION = 78,
    CONST_SRC_CODE_OVERLAY_TEXCOORD = 80,
    CONST_SRC_CODE_FADE_EFFECT = 84,
    CONST_SRC_CODE_DOF_EQUATION_VIEWMODEL_AND_FAR_BLUR = 19,
    CONST_SRC_CODE_DOF_EQUATION_SCENE = 20,
    CONST_SRC_CODE_DOF_LERP_SCALE = 21,
    CONST_SRC_CODE_DOF_LERP_BIAS = 22,
    CONST_SRC_CODE_DOF_ROW_DELTA = 23,
};

void RB_AdditionalPostFX(const GfxViewInfo *viewInfo, uint32_t flags);
// The frame's saved-screen records: the blurred blend, the flashed blend, then the save.
void RB_SavedScreenFX(const GfxBackEndData *data);
void RB_FlameFX(const GfxViewInfo *viewInfo);
void RB_ElectrifiedFX(const GfxViewInfo *viewInfo);
void RB_ScreenOverlayFX(const GfxViewInfo *viewInfo);
void RB_WaterSheetingFX(const GfxViewInfo *viewInfo);
void RB_PoisonFX(const GfxViewInfo *viewInfo);
void RB_DofLegacy(const GfxViewInfo *viewInfo);
void RB_ReviveFX(const GfxViewInfo *viewInfo);
void RB_GenericFilterFX(const GfxViewInfo *viewInfo);
void RB_BlurSceneFX(const GfxViewInfo *viewInfo);
void RB_DofHDR(const GfxViewInfo *viewInfo, int mode);

// zNear must not be 0.
void R_GetDofEquation(float out[4], float nearStart, float nearEnd, float farStart, float farEnd, float zNear);
float R_GetDofBlurFrac(const GfxViewInfo *viewInfo, float pixels);
// The overlay's fade from its timer: 1 - (start + duration - now) / duration in [0, 1], 0 without
// a duration; scaler (flame only) other than 1 gives 1 - scaler.
float RB_OverlayFade(float start, float now, float duration, float scaler);
// The water sheeting's fade: 1 - (start + duration - now) / duration, unclamped; 0 without a duration.
float RB_WaterSheetingFade(const GfxEffectTimer &timer);
// The number of quads a generic filter slot draws, bounded (below 1: one full-screen quad).
int RB_GenericFilterQuadCount(int quadCount);
// The scene blur's radius and blend alpha byte for a display height; radius 0 draws nothing.
void RB_BlurSceneParams(float dvarRadius, float viewRadius, int displayHeight, float *radius, int *alpha);
