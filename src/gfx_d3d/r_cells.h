#pragma once
// Cells, portals, each cell's tree of surface bounds and the plane tree that finds the cell of a
// point, from the map. Every index is checked as it is read; trees are walked without recursion
// so that a deep or looping map cannot exhaust the stack.
#include <cstdint>

#include "gfx_d3d/r_gfxworld.h"

enum : int {
    GFX_CELL_MAX_PROBES = 67,
    GFX_OUTSIDE_CELLS = -1,
};

// The cell size in bytes of a BSP version: 52 up to 14, 44 up to 21, else 112.
uint32_t R_DiskCellSize(uint32_t bspVersion);
// Loads the AABB trees into rgl; the number of tree nodes.
uint32_t R_LoadAabbTrees();
void R_LoadCells(uint32_t bspVersion);
void R_LoadPortals();
void R_LoadNodesAndLeafs(uint32_t bspVersion);
// Copies a cell's tree into one block with every node's children consecutive.
void R_FixupGfxAabbTrees(GfxCell *cell);
// The cell of a point in the world's cell tree, GFX_OUTSIDE_CELLS outside every cell.
int R_CellForPoint(const GfxWorld *world, const float *point);
