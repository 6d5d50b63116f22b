#pragma once
// The worldspawn's sun and fog settings, with the optional ".wsi" and ".fsi" files that override
// them.
#include "gfx_d3d/r_gfxworld.h"

// Fills settings from the first entity of the text and the files it names; the text after that
// entity (null at its end).
const char *R_ParseSunLight(GfxSunSettings *settings, const char *entityString);
// The sun settings of the loaded BSP's worldspawn, and the sun's light record.
void R_LoadSunSettings();
// sRGB to linear, per component.
float R_LinearFromSrgb(float c);
