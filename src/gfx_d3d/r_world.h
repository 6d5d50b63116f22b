#pragma once
// The current render world: taken from the fast file's "gfx_map" asset or built from the loaded
// BSP, then handed to the parts of the renderer that read it.
#include <cstdint>

#include "gfx_d3d/r_gfxworld.h"

// Loads the world of the map and makes it current (rgp.world); writes its checksum.
void R_LoadWorld(const char *name, uint32_t *checksumOut, bool restoreTweakDirection);

// A world surface's vertex (its number within the surface) in the loaded world's vertexData0.
void R_GetWorldVertexXyz(const GfxSurface *surface, int vertex, float out[3]);
// Each 16-bit fraction of 65535.
void R_GetWorldVertexLmapCoord(const GfxSurface *surface, int vertex, float out[2]);
void R_GetWorldVertexNormal(const GfxSurface *surface, int vertex, float out[3]);
