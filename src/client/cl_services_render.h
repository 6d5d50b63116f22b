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

struct Material;
struct Font;

// The screen refresh's 2-D commands, queued as the back end reads them: a clear (whichToClear 4:
// the colour target only), the 2-D projection, a stretched picture (w is the vertex w) and a line
// of 2-D text (at most maxChars characters, no limit below 1).
void R_AddCmdClearScreen(int whichToClear, const float colour[4], float depth, int stencil);
void R_AddCmdProjectionSet2D();
void R_AddCmdDrawStretchPic(float x, float y, float w, float width, float height, float s0, float t0, float s1,
                            float t1, const float *colour, const Material *material);
void R_AddCmdDrawText(const char *text, int maxChars, const Font *font, float x, float y, float xScale, float yScale,
                      float rotation, const float *colour, int style);
