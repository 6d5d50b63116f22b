#pragma once
// The world's light grid from the map: colours, entries, the header with each row's start, and
// the row bytes, every row walked at load so that no later lookup leaves the lumps.
#include <cstdint>

#include "gfx_d3d/r_gfxworld.h"

enum : int {
    GFX_LIGHTGRID_ROW_LIMIT = 8192, // the world's width in grid columns
    GFX_LIGHTGRID_EMPTY_ROW = 0xFFFF,
    GFX_LIGHTGRID_COLOR_SIZE = 168,
    GFX_LIGHTGRID_COEFF_COLOR_SIZE = 54,
    GFX_LIGHTGRID_HEADER_SIZE = 20,
};

inline constexpr float GFX_LIGHTGRID_OFFSET_LIMIT = 64.0f;

void R_LoadLightGridColors(uint32_t bspVersion);
void R_LoadLightGridPoints();
// Needs the colours, the entries and the row bytes already loaded.
void R_LoadLightGridHeader();
void R_ValidateLightGrid(const GfxLightGrid *lightGrid);
// The first entity's "lightgridoffset", clamped to -64..64; 0 without the key.
float R_ParseLightGridOffset(const char *entityString);
