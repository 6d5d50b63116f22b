#pragma once
// The draw lists of a view: list infos set up from their table, the emitted stages merged and
// split into the lists the back end draws, and the lists that need a resolve marked.
#include "gfx_d3d/r_rendercmds.h"

enum : int {
    DRAWSURFLISTINFOSETUP_COUNT = 23,
    DRAW_LIST_TECH_BASE = -1,
    DRAW_LIST_TECH_EMISSIVE = -2,
    DRAW_LIST_TECH_BASE_OR_NONE = 255,
};

void R_SetupDrawSurfListInfo(const int *setupIndices, int count, GfxViewInfo *viewInfo, const GfxViewParms *viewParms);
// Moves the list's trailing surfaces whose primary sort key is at least key to tail.
void R_SplitDrawSurfList(uint32_t key, GfxViewDrawList *list, GfxViewDrawList *tail);
void R_MergeDrawSurfListInto(GfxViewDrawList *from, GfxViewDrawList *to, GfxBackEndData *data, uint32_t key);
void R_EmitStagesIntoList(int stageCount, int firstStage, GfxBackEndData *data, GfxViewDrawList *list);
// The camera view's lists from its emitted stages, in the frame's order.
void R_SetupDrawLists(GfxViewInfo *viewInfo, GfxBackEndData *data);
// The effect stages into the view's lists: the lit effects and code meshes into the
// transparent lists, the emissive ones, their code meshes and the super flares into theirs.
void R_FinishDecalAndEmissiveDrawSurfs(GfxBackEndData *data, GfxViewInfo *viewInfo, const GfxViewParms *viewParms);
// Marks lists and the view needing a resolve; a material asking for an opaque resolve on an
// opaque sort key is a drop error.
void R_SetupNeedResolve(GfxViewInfo *viewInfo);
