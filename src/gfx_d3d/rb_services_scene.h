#pragma once
// What the frame asks of the back end's scene passes before they exist: drawing one 3-D view.
// Until the pass sequence is built a view draws nothing.

struct GfxViewInfo;

void RB_Draw3DInternal(const GfxViewInfo *viewInfo);
