#pragma once
// What the renderer's start-up and frame toggle ask of its front-end parts not built yet (the
// scene's view count) and of the back end's code constants. The dedicated server never draws a
// frame.

void R_IncrementFrameViewCount();
int R_GetFrameViewCount();
// Writes the feather into the four components of the outdoor code constant.
void R_SetOutdoorFeatherConstant(float feather);
