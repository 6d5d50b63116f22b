#pragma once
// The current render world: taken from the fast file's "gfx_map" asset or built from the loaded
// BSP, then handed to the parts of the renderer that read it.
#include <cstdint>

#include "gfx_d3d/r_gfxworld.h"

// Loads the world of the map and makes it current (rgp.world); writes its checksum.
void R_LoadWorld(const char *name, uint32_t *checksumOut, bool restoreTweakDirection);
