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

// The sun as a directional light record: direction from the settings' angles, colour times
// intensity. Without a record only the direction and colour are worked out.
void R_SetSunLightFromSettings(const GfxSunSettings *settings, GfxLight *light);
void R_InitSunLight(GfxLight *light, const float *dir, const float *color);

// The light-tweak dvars start from a newly loaded map's sun (their reset values too); the sun
// direction a user tweaked may be kept.
void R_SetLightTweakDvarsFromSettings(const GfxSunSettings *settings, bool restoreDirection);
// The current world's sun light from the tweaks.
void R_ApplySunTweaks();
void R_GetSunSettingsFromTweaks(GfxSunSettings *settings);
void R_UpdateSunLightFromSettings(const GfxSunSettings *settings);

// The sun flare record of the world from "sun/<base name>.sun".
void R_LoadSun(const char *worldName, GfxSunFlare *sun);
