#pragma once
// Draw-surface list walking: runs of keys that share material and technique are set up once per
// technique pass and handed to their surface type's tessellator; world and static-model lists are
// single-pass; depth-only lists are drawn with the depth technique of each run, opaque runs with
// the shared depth pre-pass material.
#include <cstdint>

#include "gfx_d3d/rb_tess_surf.h"

enum : uint32_t {
    GFX_DRAWSURF_UNWRITTEN = 0xb0b0b0b0u,
};

enum : int {
    CONST_SRC_CODE_CHARACTER_CHARRED_AMOUNT = 106,
    CONST_SRC_CODE_CHARACTER_DISSOLVE_COLOR = 164,
};

// The list record the back end walks for one of a view's draw lists.
GfxDrawSurfListInfo R_DrawListInfo(const GfxBackEndData *data, const GfxViewDrawList *list, int cameraView);

void RB_DrawSurfList(GfxCmdBufSourceState *source, GfxCmdBufState *state, const GfxDrawSurfListInfo *info);
int RB_DrawSurfListRun(GfxDrawSurfListArgs *listArgs);
void RB_DrawBspSurfList(GfxCmdBufSourceState *source, GfxCmdBufState *state, const GfxDrawSurfListInfo *info);
int RB_DrawBspSurfListRun(int index, const GfxDrawSurfListInfo *info, GfxCmdBufSourceState *source,
                          GfxCmdBufState *state);
void RB_DrawStaticModelSurfList(GfxCmdBufSourceState *source, GfxCmdBufState *state, const GfxDrawSurfListInfo *info);
int RB_DrawStaticModelSurfListRun(int index, GfxCmdBufSourceState *source, GfxCmdBufState *state,
                                  const GfxDrawSurfListInfo *info);
void RB_DrawShadowSurfList(GfxCmdBufSourceState *source, GfxCmdBufState *state, const GfxDrawSurfListInfo *info);
void RB_SetCustomCodeConstants(GfxCmdBufSourceState *source, GfxCmdBufState *state);
void R_SetObjectPlacement(GfxCmdBufSourceState *source, const GfxScaledPlacement *placement);

// Runs counted by the walkers (the statistics' run figure).
extern int g_drawSurfListRuns;
// The profiler markers the shadow walker placed in the last walk ("Skip - 2", "SF_TRIANGLES - STD").
int RB_ShadowMarkerCount();
const char *RB_ShadowMarker(int index);
