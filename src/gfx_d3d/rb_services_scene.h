#pragma once
// What the scene pass sequence asks of back-end parts that come later: SSAO, the post effects,
// UI3D windows and the Gaussian filter draw nothing yet.
#include <cstdint>

struct GfxViewInfo;

void RB_SSAO(const GfxViewInfo *viewInfo);
void RB_ApplyPostEffects(const GfxViewInfo *viewInfo);
void RB_UI3D_RenderToTexture(const GfxViewInfo *viewInfo);
