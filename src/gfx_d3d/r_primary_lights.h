#pragma once
// The world's primary lights as the collision world holds them, their light regions (convex
// hulls bounding where each light reaches) and the hero-only lights with their bounding tree.
#include <cstdint>

#include "gfx_d3d/r_gfxworld.h"

enum : int {
    GFX_HERO_LIGHT_SIZE = 56,
    GFX_HERO_LIGHT_NODE_SIZE = 32,
    GFX_LIGHT_REGION_HULL_DISK_SIZE = 76,
};

struct GfxHeroLightNode {
    float mins[3];
    float maxs[3];
    int32_t left; // >= 0 a node, else ~light
    int32_t right;
};
static_assert(sizeof(GfxHeroLightNode) == GFX_HERO_LIGHT_NODE_SIZE);

// Map spot lights by kind: the shaped ones, the fixed ones and those without fades.
struct GfxPrimaryLightKinds {
    int counts[3];
};

void R_LoadPrimaryLights(uint32_t bspVersion);
// The light records of the current world's primary lights (primaryLightCount of them), the sun's
// taken from the world.
GfxPrimaryLightKinds R_InitPrimaryLights(GfxLight *lights);
void R_LoadLightRegions();
bool R_BoxOutsideLightRegionHull(const GfxLightRegionHull *hull, const float *centre, const float *halfSize);
bool R_CullBoxByLightRegion(const GfxLightRegion *region, const float *lightOrigin, const float *boxCentre,
                            const float *boxHalfSize);
void R_LoadHeroOnlyLights(uint32_t bspVersion);
