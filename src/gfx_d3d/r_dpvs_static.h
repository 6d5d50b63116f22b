#pragma once
// The static world culling jobs: for every cached cell of a view, the world surfaces and static
// models its AABB tree shows through the cell's planes (and, for the camera, past the occluders)
// get their visibility byte set.
#include "gfx_d3d/r_dpvs.h"

// The draw switches a frame reads, taken from the dvars when it begins.
struct GfxFrameDrawSwitches {
    bool drawWorld = true;
    bool drawBModels = true;
    bool drawSModels = true;
    bool drawXModels = true;
};
extern GfxFrameDrawSwitches g_frameDraw;
void R_CacheFrameDrawSwitches();

// Body of "r_dpvs_static".
void R_DpvsStaticCellsCmd(void *data);
void R_DpvsCullCellStatics(const DpvsClipPlane *planes, int planeCount, const GfxCell *cell, int viewIndex);
