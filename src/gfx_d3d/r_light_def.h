#pragma once
// Light definitions: a light's attenuation image and its sampler state, read from "lights/<name>"
// or taken from the fast files, and the table of those already loaded.
#include "gfx_d3d/r_image.h"

enum : int {
    GFX_MAX_LIGHT_DEFS = 64,
};

// Reads the definition file; null when it is missing or empty.
GfxLightDef *R_RegisterLightDef(const char *name);
// The definition of that name, loaded once; a missing one is "light_dynamic".
GfxLightDef *R_RegisterLightDefCached(const char *name);
// Whether the definition is there to take: a fast-file asset, or loaded or on disk.
bool R_LightDefAvailable(const char *name);
