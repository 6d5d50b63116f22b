#pragma once
// What the scene pass sequence asks of back-end parts that come later, and how the frame draws a
// view until its draw methods exist. The frame's view takes the standard pass sequence. SSAO and
// post effects, sky, sun, coronas and their occlusion queries, UI3D windows and the Gaussian
// filter draw nothing yet.
#include <cstdint>

struct GfxViewInfo;
struct GfxBackEndData;

// Draws one 3-D view of the frame.
void RB_Draw3DInternal(GfxViewInfo *viewInfo);

void RB_SSAO(const GfxViewInfo *viewInfo);
void RB_ApplyPostEffects(const GfxViewInfo *viewInfo);
void RB_DrawSunAndSky(const GfxViewInfo *viewInfo);
void RB_DrawCoronas(const GfxViewInfo *viewInfo);
void RB_OcclusionQueries(int localClientNum);
void RB_UI3D_RenderToTexture(const GfxViewInfo *viewInfo);
