#pragma once
// The depth-only passes before a view's lit passes: the sun shadow map's two partitions, up to
// four spot shadow maps and the scene's depth pre-pass. Each is recorded by a worker command into
// its command buffer's deferred context, or drawn on the immediate context when none was issued.
// Also the developer displays of the shadow maps ("sm_showOverlay").
#include <cstdint>

#include "gfx_d3d/r_rendercmds.h"
#include "gfx_d3d/rb_draw2d.h"

enum : int {
    CMDBUF_SUN_SHADOW_0 = 26,
    CMDBUF_SPOT_SHADOW_0 = 28,
    CMDBUF_DEPTH_PREPASS = 32,
    DRAW_LIST_SPOT_SHADOW_MAP0 = 25,
    GFX_PRIM_STATS_STAGE_SUN = 1,
    GFX_PRIM_STATS_STAGE_SPOT = 2,
    GFX_PRIM_STATS_STAGE_PREPASS = 3,
    DEPTH_PREPASS_DRAW_MODE_IMMEDIATE = 0,
    DEPTH_PREPASS_DRAW_MODE_DEFERRED = 2,
    SHADOW_OVERLAY_POINT_COUNT = 36,
    CONST_SRC_CODE_SHADOWMAP_POLYGON_OFFSET = 16,
    CONST_SRC_CODE_FILTER_TAP_0 = 26,
    SAMPLER_SHADOW_OVERLAY = 97,
    SAMPLER_SHADOW_OVERLAY_RESTORE = 98,
};

// The arguments of one queued depth command.
struct GfxDrawDepthCmd {
    GfxBackEndData *cmdData;
    GfxCmdBuf *cmdBufs; // the view's records in cmdData
    const GfxViewInfo *viewInfo;
    uint8_t cmdBufType;
    uint8_t pad[3];
};
static_assert(sizeof(GfxDrawDepthCmd) == 16);

extern GfxPointVertex g_overlayPoints[SHADOW_OVERLAY_POINT_COUNT];

// Worker body of "r_draw_depth".
void R_DrawDepthCmd(void *data);

void RB_SunShadowMaps(GfxBackEndData *data, const GfxViewInfo *viewInfo);
void RB_SpotShadowMaps(GfxBackEndData *data, const GfxViewInfo *viewInfo);
void RB_DepthPrepass(GfxBackEndData *data, const GfxViewInfo *viewInfo);

void R_DrawSunShadowMap(const GfxViewInfo *viewInfo, int partitionIndex, GfxCmdBuf *cmdBuf);
void R_DrawSpotShadowMap(const GfxViewInfo *viewInfo, int spotShadowIndex, GfxCmdBuf *cmdBuf);
void R_DrawDepthPrepass(const GfxViewInfo *viewInfo, GfxCmdBuf *cmdBuf, int drawMode);
// The draw lists of the pre-pass in their order ("r_fullPrepass" adds the light-map lists); the
// count written to `out` (room for 8).
int R_DepthPrepassLists(int out[8]);

// The overlay's near and far depth, kept at least 0.01 apart.
void R_GetShadowOverlayDepthBounds(float *nearOut, float *farOut);
void RB_SetShadowOverlayDepthConstant(GfxCmdBufSourceState *source, float near, float far);
void RB_DrawSunShadowOverlay();
// The green outlines of the sun partitions' hulls for an overlay of tiles w wide, two points a
// line into out (room for SHADOW_OVERLAY_POINT_COUNT); returns the line count.
int R_SunShadowOverlayLines(const GfxSunShadow *sunShadow, float w, GfxPointVertex *out);
void RB_DrawSpotShadowOverlay();
// The texture rectangle spot shadow i is shown with: the whole map or its tile.
void R_SpotShadowOverlayTexCoords(const GfxBackEndData *data, int spotShadowIndex, float *s0, float *t0, float *s1,
                                  float *t1);
void R_RegisterOverlayPoints();
