#pragma once
// The map's lightmaps merged several to a texture: lightmaps whose materials share geometry go
// together, so that surfaces of one material can share one lightmap texture.
#include <cstdint>

#include "gfx_d3d/r_bsp_load_obj.h"

enum : int {
    GFX_LIGHTMAP_EDGE = 512,
    GFX_LIGHTMAP_PLANES = 3,
    GFX_LIGHTMAP_SOURCE_SIZE = GFX_LIGHTMAP_EDGE * GFX_LIGHTMAP_EDGE * 4 * GFX_LIGHTMAP_PLANES,
    GFX_LIGHTMAP_GROUP_WIDE = 8,
    GFX_LIGHTMAP_GROUP_HIGH = 2,
};

struct GfxLightmapGroupInfo {
    int wideCount;
    int highCount;
};

using GfxLightmapCoupling = double[GFX_MAX_LIGHTMAPS][GFX_MAX_LIGHTMAPS];

// How much geometry each pair of lightmaps shares through their materials; the number of
// source lightmaps (0 below version 51 or without the lump).
int R_BuildLightmapCoupling(GfxLightmapCoupling coupling, const GfxBspLoad *load);
// Groups sourceCount lightmaps (coupling is used up); fills the groups and the order of the
// lightmaps in them, gives the number of groups.
int R_GroupLightmapsByCoupling(GfxLightmapGroupInfo *groups, int *order, GfxLightmapCoupling coupling,
                               int sourceCount);
void R_LoadLightmaps(GfxBspLoad *load);
