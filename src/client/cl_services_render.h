#pragma once
// The renderer call the client makes before the renderer has it: adding a scene.
#include "gfx_d3d/r_rendercmds_2d.h"

struct refdef_t;
void R_AddScene(const refdef_t *refdef);
// Test-only: the scenes added so far.
int R_GetAddedSceneCountForTest();
