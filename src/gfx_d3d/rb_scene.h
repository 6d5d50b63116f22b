#pragma once
// The scene passes of one 3-D view in their fixed order: each lit pass either waits for the
// worker job that recorded it and executes the recorded command list, or, when no job was issued,
// is drawn on the immediate context by the same routine; resolves, sky, sun and the end of the
// scene sit between them.
#include <cstdint>

#include "gfx_d3d/rb_drawlist_cmds.h"

enum : int {
    R_SUPERFLARE_DRAWLIST_OFF = 0,
    R_SUPERFLARE_DRAWLIST_PRE_VIEWMODEL = 1,
    R_SUPERFLARE_DRAWLIST_POST_VIEWMODEL = 2,
    R_SUPERFLARE_DRAWLIST_POST_BLUR = 3,
};

void RB_StandardDrawCommands(GfxViewInfo *viewInfo);
int RB_ExecuteOrDrawCmdBufs(GfxBackEndData *data, const GfxViewInfo *viewInfo, int firstCmdBufType, int count,
                            GfxDrawListFunc draw, int drawListType, const char *label, int testedDrawListType,
                            const char *timer);
void RB_ExecuteCmdBuf(GfxBackEndData *data, GfxCmdBuf *cmdBuf, const char *label);
void R_InitImmediateCmdBuf(GfxBackEndData *data, GfxCmdBuf *cmdBuf);
// The view's record of a command-buffer type over the immediate context.
GfxCmdBuf RB_ImmediateCmdBuf(GfxBackEndData *data, const GfxViewInfo *viewInfo, int cmdBufType);
void RB_EndSceneRendering(GfxCmdBufSourceState *source, GfxCmdBufState *state, const GfxViewInfo *viewInfo);
void RB_DrawSuperflare(GfxBackEndData *data, const GfxViewInfo *viewInfo, int renderTargetId, int stage);
void RB_ClearSceneRenderTarget(const GfxViewInfo *viewInfo);
// The sonar pass: with the view's sonar on or a sonar list, clears the sonar target, draws the list
// into it and blurs it by the view's sonar blur radius.
void RB_DrawSonar(GfxBackEndData *data, const GfxViewInfo *viewInfo);
void RB_ResolveDistortion(const GfxViewInfo *viewInfo);
void RB_DrawPostBlur(GfxBackEndData *data, const GfxViewInfo *viewInfo, int renderTargetId);
void RB_DrawWaypointsForView(const GfxViewInfo *viewInfo, int renderTargetId);
// The command-buffer records of a view in the frame data; null for a view index past them.
GfxViewCmdBufs *RB_ViewCmdBufs(GfxBackEndData *data, const GfxViewInfo *viewInfo);
