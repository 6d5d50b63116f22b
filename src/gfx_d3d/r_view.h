#pragma once
// View setup and the front-end frame: the client game's refdef becomes view, scene and
// level-of-detail parameters, and one view runs through visibility, world and static-model
// emission and the draw-list merge into frontEndDataOut.
#include "cgame/cg_scene_pose.h"
#include "gfx_d3d/r_init.h"
#include "gfx_d3d/r_rendercmds.h"
#include "gfx_d3d/rb_state.h" // GfxViewport

struct GfxExtraCamParms;

// The scene parameters of one view, built on the stack by R_RenderScene.
struct GfxSceneParms {
    int localClientNum;
    float blurRadius;
    bool isFullScreen;
    bool isCameraCut;
    GfxViewport sceneViewport;
    GfxViewport displayViewport;
    GfxViewport scissorViewport;
    GfxPostFxBlocks postFx;
};

// The display and scene render sizes of vidConfig.
enum : int {
    VIDCONFIG_DISPLAY_WIDTH = 0,
    VIDCONFIG_DISPLAY_HEIGHT = 1,
    VIDCONFIG_SCENE_WIDTH = 2,
    VIDCONFIG_SCENE_HEIGHT = 3,
};

float R_GetDefaultNearClip();
float R_GetDepthHackNearClip();
void R_FillViewParms(const refdef_t *refdef, GfxViewParms *parms);
// The next view-parameter record of the frame, filled, with the cell of its origin; null while
// r_norefresh is on.
GfxViewParms *R_SetupViewParms(const refdef_t *refdef);
void R_SetSceneParms(const refdef_t *refdef, GfxSceneParms *sceneParms);
void R_SetLodParms(const refdef_t *refdef, GfxLodParms *lodParms);
void R_SetupRefdef(const refdef_t *refdef);
// An extra camera's scene parameters: its rectangle unscaled, always full screen.
void R_SetSceneParmsExtraCam(const refdef_t *refdef, GfxSceneParms *sceneParms);
// The LOD scale of a view after its skinned-vertex cache use: the overflow maximum above 90%,
// 1 below 10%, else the scale given.
float R_GetSkinnedCacheOverflowLodScale(int viewIndex, float scale);
// The view taken when r_lockPvsInCode was last switched, with the cell of its origin.
const GfxViewParms *R_GetLockedViewParms();
void R_GetLockedViewOrigin(float out[3]);
void R_GetLockedViewAxis(float out[3][3]);
int R_GetLockedViewCell();
// Fills the view-projection matrix and its inverse from the view and projection matrices.
void R_SetViewParmsFromMatrices(GfxViewParms *parms);
void R_ResetSceneScriptState();

// The sun-shadow scale n / d nearest sm_sunShadowScale (d up to 10), for a map of the given width.
struct GfxSunShadowScale {
    float scale;
    int numerator;
    int denominator;
    float ratio;       // partition 1's texel size over partition 0's
    int scaledMapSize; // ceil(map size x scale)
};
void R_ComputeSunShadowScale(int mapSize);
const GfxSunShadowScale &R_GetSunShadowScale();
// World to view space (x right, y up, z along the view) from an origin and forward, left, up.
void R_ViewMatrixFromOriginAxis(const float origin[3], const float axis[3][3], float out[4][4]);
// The view-projection product of the view and projection matrices, and its inverse.
void R_SetupViewProjection(GfxViewParms *parms);
void R_SetupVisibilityEarly(const GfxViewParms *viewParms, uint32_t mode, bool wantSunShadow);
GfxViewInfo *R_AllocViewInfo();
// A view's non-zero stereo convergence becomes "r_convergence" (clamped to its range).
void R_ApplyStereoConvergence(const refdef_t *refdef);
void R_RenderScene(const refdef_t *refdef, const GfxViewParms *viewParmsDraw, const GfxViewParms *viewParmsDpvs);
// extraCamParms: null for a normal view.
void R_GenerateSortedDrawSurfs(const GfxViewParms *viewParmsDraw, const GfxSceneParms *sceneParms,
                               const GfxViewParms *viewParmsDpvs, const refdef_t *refdef,
                               const GfxExtraCamParms *extraCamParms = nullptr);

// The shadowable-light visibility the world-surface workers gathered, kept per view slot: a
// flush (a world load) makes the next view wait for its workers before choosing shadows.
void R_FlushShadowableLightCache();
bool R_ShadowableLightCacheStale();
void R_CopyShadowableLightVisibility(const GfxViewInfo *viewInfo);
const uint8_t *R_GetShadowableLightVisibility(int viewInfoIndex);
// The visible dynamic lights kept per view slot: none after a world load; a view takes its slot's.
void R_ResetVisibleDLights();
int R_GetViewVisibleDLights(GfxViewInfo *viewInfo);
// The view-model view parameters of a view: the draw parameters re-projected by the refdef's
// view-model tangents (first) and its second pair or zoom (second).
void R_SetupViewModelViewParms(const refdef_t *refdef, const GfxViewParms *viewParmsDraw, GfxViewParms out[2]);
