#pragma once
// Renderer calls the client's scene and 2-D wrappers make before the renderer has them: adding a
// scene, and queueing the viewport and custom-constant commands into the frame's command list.
// Outside a frame (always in the dedicated server) the commands are not queued.
#include <cstdint>

struct refdef_t;

void R_AddScene(const refdef_t *refdef);
// RC_SET_VIEWPORT; width and height must be above 0.
void R_AddCmdSetViewport(int x, int y, int width, int height);
// RC_SET_CUSTOM_CONSTANT for one of the code constants (below 211).
void R_AddCmdSetCustomConstant(int constant, const float vec[4]);
// Test-only: the scenes added so far.
int R_GetAddedSceneCountForTest();
