#pragma once
// The lit draw lists of a view recorded by worker jobs: each command records one draw list (or one
// part of it) into its command buffer's deferred context and finishes it into a command list for
// the back end to execute. The same list routines draw on the immediate context when no job ran.
#include <cstdint>

#include "gfx_d3d/r_rendercmds.h"
#include "gfx_d3d/rb_state.h"

enum GfxDrawListType : int {
    DRAW_LIST_LIT_BSP = 0,
    DRAW_LIST_LIT_STATIC_MODEL = 1,
    DRAW_LIST_LIT = 2,
    DRAW_LIST_LIT_BSP_POST_RESOLVE = 3,
    DRAW_LIST_LIT_STATIC_MODEL_POST_RESOLVE = 4,
    DRAW_LIST_LIT_POST_RESOLVE = 5,
    DRAW_LIST_SONAR = 6,
    DRAW_LIST_LIGHT_MAP_BSP = 7,
    DRAW_LIST_LIGHT_MAP_STATIC_MODEL = 8,
    DRAW_LIST_LIGHT_MAP = 9,
    DRAW_LIST_LIGHT_MAP_BSP_POST_RESOLVE = 10,
    DRAW_LIST_LIGHT_MAP_STATIC_MODEL_POST_RESOLVE = 11,
    DRAW_LIST_LIGHT_MAP_POST_RESOLVE = 12,
    DRAW_LIST_DEPTH_HACK = 13,
    DRAW_LIST_TRANS = 14,
    DRAW_LIST_TRANS_POST_FX = 15,
    DRAW_LIST_LIT_QUASI_OPAQUE = 16,
    DRAW_LIST_EMISSIVE_OPAQUE = 17,
    DRAW_LIST_EMISSIVE_FX = 18,
    DRAW_LIST_SUPERFLARE = 19,
    DRAW_LIST_VIEWMODEL_FX = 20,
    DRAW_LIST_VIEWMODEL_TRANS = 21,
    DRAW_LIST_POST_BLUR = 22,
    DRAW_LIST_SUN_SHADOW_MAP0 = 23,
    DRAW_LIST_TYPE_COUNT = 29,
};
static_assert(static_cast<int>(DRAW_LIST_TYPE_COUNT) == static_cast<int>(GFX_DRAW_SURF_LIST_COUNT));

enum GfxCmdBufType : int {
    CMDBUF_LIT_BSP = 0,
    CMDBUF_LIT_STATIC_MODEL = 1,
    CMDBUF_LIT = 2,
    CMDBUF_LIT_BSP_POST_RESOLVE = 3,
    CMDBUF_LIT_STATIC_MODEL_POST_RESOLVE = 4,
    CMDBUF_LIT_POST_RESOLVE = 5,
    CMDBUF_LIT_SONAR = 6,
    CMDBUF_LIGHT_MAP_BSP_0 = 7,
    CMDBUF_LIGHT_MAP_STATIC_MODEL_0 = 9,
    CMDBUF_LIGHT_MAP_0 = 11,
    CMDBUF_LIGHT_MAP_BSP_POST_RESOLVE = 13,
    CMDBUF_LIGHT_MAP_STATIC_MODEL_POST_RESOLVE = 14,
    CMDBUF_LIGHT_MAP_POST_RESOLVE = 15,
    CMDBUF_DEPTH_HACK = 16,
    CMDBUF_TRANS = 17,
    CMDBUF_TRANS_POST_FX = 18,
    CMDBUF_LIT_QUASI_OPAQUE = 19,
    CMDBUF_EMISSIVE_OPAQUE = 20,
    CMDBUF_EMISSIVE_FX = 21,
    CMDBUF_VIEWMODEL_FX = 22,
    CMDBUF_VIEWMODEL_TRANS = 24,
};

enum : int {
    GFX_PRIM_STATS_STAGE_LIT = 4,
    GFX_PRIM_STATS_STAGE_SONAR = 5,
    GFX_PRIM_STATS_STAGE_LIGHTMAP = 8,
    GFX_PRIM_STATS_STAGE_LIT_QUASI_OPAQUE = 9,
    GFX_PRIM_STATS_STAGE_LIT_TRANS = 10,
    GFX_PRIM_STATS_STAGE_EMISSIVE_OPAQUE = 12,
    GFX_PRIM_STATS_STAGE_EMISSIVE_FX = 14,
    TECHNIQUE_WIREFRAME_SOLID = 32,
};

// The arguments of one queued lit command.
struct GfxDrawListCmd {
    GfxBackEndData *cmdData;
    GfxCmdBuf *cmdBufs; // the view's records in cmdData
    const GfxViewInfo *viewInfo;
    uint32_t unused;
    uint8_t partIndex;
    uint8_t partCount;
    uint8_t cmdBufType;
    uint8_t drawListType;
};
static_assert(sizeof(GfxDrawListCmd) == 20);

const char *R_DrawListTypeName(int drawListType);

// Worker bodies of "r_draw_lit", "r_draw_lit_bsp" and "r_draw_lit_static_model".
void R_DrawLitCmd(void *data);
void R_DrawLitBspCmd(void *data);
void R_DrawLitStaticModelCmd(void *data);

void R_FinishCmdBuf(GfxCmdBuf *cmdBuf);
// A worker command's command buffer with its deferred context set up for drawing; null when the
// records are not the view's of the command's frame data.
GfxCmdBuf *R_BeginWorkerCmdBuf(GfxBackEndData *cmdData, GfxCmdBuf *cmdBufs, const GfxViewInfo *viewInfo,
                               int cmdBufType);
void R_SplitDrawList(GfxViewDrawList *list, int partIndex, int partCount);

// List routines (the frame data's draw surfaces are drawn into the command buffer's context).
using GfxDrawListFunc = void (*)(GfxBackEndData *data, const GfxViewInfo *viewInfo, GfxCmdBuf *cmdBuf,
                                 int drawListType);
void R_DrawLit(GfxBackEndData *data, const GfxViewInfo *viewInfo, GfxCmdBuf *cmdBuf, int drawListType);
void R_DrawLitBsp(GfxBackEndData *data, const GfxViewInfo *viewInfo, GfxCmdBuf *cmdBuf, int drawListType);
void R_DrawLitStaticModel(GfxBackEndData *data, const GfxViewInfo *viewInfo, GfxCmdBuf *cmdBuf, int drawListType);
void R_DrawSonar(GfxBackEndData *data, const GfxViewInfo *viewInfo, GfxCmdBuf *cmdBuf, int drawListType);
void R_DrawLitQuasiOpaque(GfxBackEndData *data, const GfxViewInfo *viewInfo, GfxCmdBuf *cmdBuf, int drawListType);
void R_DrawTransList(GfxBackEndData *data, const GfxViewInfo *viewInfo, GfxCmdBuf *cmdBuf, int drawListType);
void R_DrawTransPostFxList(GfxBackEndData *data, const GfxViewInfo *viewInfo, GfxCmdBuf *cmdBuf, int drawListType);
void R_DrawViewModelTrans(GfxBackEndData *data, const GfxViewInfo *viewInfo, GfxCmdBuf *cmdBuf, int drawListType);
void R_DrawEmissiveOpaque(GfxBackEndData *data, const GfxViewInfo *viewInfo, GfxCmdBuf *cmdBuf, int drawListType);
void R_DrawEmissiveFXList(GfxBackEndData *data, const GfxViewInfo *viewInfo, GfxCmdBuf *cmdBuf, int drawListType);
void R_DrawViewModelFXList(GfxBackEndData *data, const GfxViewInfo *viewInfo, GfxCmdBuf *cmdBuf, int drawListType);
// The render target the view's scene passes draw into: its own (an extra camera's), else the
// scene target.
int R_ViewSceneRenderTarget(const GfxViewInfo *viewInfo);
// The view's scene definition (time and view offset) as its passes set up their sources.
GfxSceneDef R_ViewSceneDef(const GfxViewInfo *viewInfo);
// The effect lists drawn into a render target of their own (the super flare's too).
void R_DrawEmissiveFX(GfxBackEndData *data, const GfxViewInfo *viewInfo, GfxCmdBuf *cmdBuf, int drawListType,
                      int renderTargetId);
void R_DrawPostBlur(GfxBackEndData *data, const GfxViewInfo *viewInfo, GfxCmdBuf *cmdBuf, int renderTargetId);
// Draws a list again as outlines after it was drawn, as "r_showTris" asks.
void R_ShowTris(GfxCmdBufSourceState *source, GfxCmdBufState *state, const struct GfxDrawSurfListInfo *info,
                int drawListType);
