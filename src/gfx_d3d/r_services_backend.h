#pragma once
// The back end's services the front end calls: the sorted material list's refresh and the sort of
// a stage's keys.
#include "gfx_d3d/r_drawsurf.h"

// With fast files, refills the sorted list from the asset database's materials and sorts it
// again; without them the registry keeps its own list.
void R_RefreshSortedMaterials();

// A stage's keys ascending as unsigned 64-bit values.
void R_SortStageDrawSurfKeys(GfxDrawSurf *drawSurfs, int count);
