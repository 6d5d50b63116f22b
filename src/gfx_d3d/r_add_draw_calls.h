#pragma once
// The draw calls of a frame: each view R_GenerateSortedDrawSurfs finished is registered, and the
// worker command "r_add_draw_calls" splits the views' lit draw lists into batches for the
// draw-list workers, each recording into its own deferred context for the back end to execute.
#include "gfx_d3d/r_rendercmds.h"

// Registers a finished view (at most GFX_MAX_CLIENT_VIEWS a frame).
void R_AddViewInfoForDrawCalls(GfxViewInfo *viewInfo, GfxBackEndData *data, int viewInfoIndex);
int R_GetDrawCallViewCount();
// Forgets the registered views (a new frame's first view).
void R_ClearDrawCallViews();
// Queues the registered views' draw-list batches (only with r_cmdbuf_worker on) and clears the
// registration.
void R_AddDrawCalls();
// Worker body of "r_add_draw_calls" and the test it waits on: true while a draw-list batch of the
// frame data it was given is queued or running.
void R_AddDrawCallsCmd(void *data);
bool R_DrawCallBatchesPending(void *data);
// Queues "r_add_draw_calls" for the frame data being built (the client, after its frame).
void R_QueueAddDrawCalls();
// The deferred contexts made for the draw-list workers, and their unexecuted lists, released.
void R_ReleaseDrawCallContexts();
// The count of frames issued with their views, raised when a frame is issued with flag 0x2; each
// frame's record carries it.
void R_IncrementFrameViewCount();
int R_GetFrameViewCount();
