#pragma once
// What the scene pass sequence asks of back-end parts that come later, and how the frame draws a
// view until its draw methods exist. The frame's view takes the standard pass sequence. Sky, sun,
// coronas and their occlusion queries and the sun's post effects draw nothing yet.
#include <cstdint>

struct GfxViewInfo;
struct GfxBackEndData;

// Draws one 3-D view of the frame.
void RB_Draw3DInternal(GfxViewInfo *viewInfo);

void RB_DrawSunAndSky(const GfxViewInfo *viewInfo);
void RB_DrawCoronas(const GfxViewInfo *viewInfo);
void RB_OcclusionQueries(int localClientNum);
void RB_DrawSunPostEffects(const GfxViewInfo *viewInfo, int localClientNum, float visibilityScale);
