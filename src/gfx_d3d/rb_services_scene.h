#pragma once
// What the scene pass sequence asks of back-end parts that come later, and how the frame draws a
// view until its draw methods exist. The frame's view takes the standard pass sequence. Shadow
// maps and the depth pre-pass, SSAO and post effects, sky, sun, coronas and their occlusion
// queries, UI3D windows and the Gaussian filter draw nothing yet. GPU timers are named
// and counted per name (no device time is measured).
#include <cstdint>

struct GfxViewInfo;
struct GfxBackEndData;

// Draws one 3-D view of the frame.
void RB_Draw3DInternal(GfxViewInfo *viewInfo);

void RB_DrawSunShadowMaps(GfxBackEndData *data, const GfxViewInfo *viewInfo);
void RB_DrawSpotShadowMaps(GfxBackEndData *data, const GfxViewInfo *viewInfo);
void RB_DrawDepthPrepass(GfxBackEndData *data, const GfxViewInfo *viewInfo);
void RB_SSAO(const GfxViewInfo *viewInfo);
void RB_ApplyPostEffects(const GfxViewInfo *viewInfo);
void RB_DrawSunAndSky(const GfxViewInfo *viewInfo);
void RB_DrawCoronas(const GfxViewInfo *viewInfo);
void RB_OcclusionQueries(int localClientNum);
void RB_UI3D_RenderToTexture(const GfxViewInfo *viewInfo);

// GPU timers of the named stages: the name a pass is charged to.
void RB_BeginGpuTimer(const char *name);
void RB_EndGpuTimer();
// How often a timer name was begun since the last reset (tests read it).
int RB_GpuTimerCount(const char *name);
void RB_ResetGpuTimers();
