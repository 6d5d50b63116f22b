#pragma once
// Lighting of moving things from the world's light grid: the eight stored points around a
// position weighted trilinearly (points hidden from it optionally dropped), the primary light
// that dominates there, and either shading coefficients for models or a colour for effects.
// Pure reads of the world, safe from several threads at once; every index read from the grid is
// checked, so a grid from any map or fast file only ever answers "no data".
#include <cstdint>

#include "gfx_d3d/r_gfxworld.h"
#include "gfx_d3d/r_hero_lights.h"

enum : int {
    LIGHT_GRID_WORLD_HALF_SIZE = 131072,
    LIGHT_GRID_CORNER_COUNT = 8,
    LIGHT_GRID_SUN_LIGHT = 255,
    GFX_SKY_GRID_VOLUME_SIZE = 40,
};

inline constexpr float LIGHT_GRID_MIN_WEIGHT = 0.001f;

struct GfxLightingCoeffs {
    float v[12];
};

// The sky grid volume record (40 bytes).
struct GfxSkyGridVolume {
    float mins[3];
    float maxs[3];
    uint16_t colorsIndex;
    uint8_t primaryLightIndex;
    uint8_t visibility;
    uint8_t unused[12];
};
static_assert(sizeof(GfxSkyGridVolume) == GFX_SKY_GRID_VOLUME_SIZE);

// Model lighting: the samples along the 56 directions (hero lights added when passPosition),
// the primary light's visibility (0..1) and the coefficients; returns the primary light index.
// modelFallback lets a point without data show the "missing" colour.
uint32_t R_LightGridSampleCoeffs(const GfxLightGrid *lightGrid, const float position[3], GfxLightGridSamples basisOut,
                                 float *visibilityOut, GfxLightingCoeffs *coeffsOut, bool modelFallback,
                                 bool passPosition);
// What a position without kept corners gets from fallback colour index fallbackColor (1 above
// the stored data, 0 below it): a sky volume's colour, the fallback colour, the "missing" colour
// for model lighting or the default; returns the primary light.
uint32_t R_LightGridFallbackCoeffs(const GfxLightGrid *lightGrid, const float position[3], uint32_t fallbackColor,
                                   bool modelFallback, const float *heroPoint, GfxLightGridSamples basisOut,
                                   float *visibilityOut, GfxLightingCoeffs *coeffsOut);
// The RGB light at a position of the loaded world, for effects.
void R_LightGridSampleColor(const float position[3], float scale, float colorOut[3]);
// The eight corners' weights and entries (null where none is kept); returns the primary light
// (255 = sun, 0 = none). The fallback colour index becomes 0 below the stored data.
uint32_t R_LightGridSampleCorners(uint32_t *fallbackColorIndexOut, float weightsOut[LIGHT_GRID_CORNER_COUNT],
                                  const GfxLightGrid *lightGrid, const float position[3],
                                  const GfxLightGridEntry *entriesOut[LIGHT_GRID_CORNER_COUNT]);
// The entries at (column, z), (column, z + 1), (column + 1, z), (column + 1, z + 1) of a row.
void R_LightGridLookupRow(const GfxLightGrid *lightGrid, const int gridCoord[3], const GfxLightGridEntry *entriesOut[4],
                          uint32_t *belowFlag);
bool R_LightGridCornerVisible(const float position[3], const int gridCoord[3], const GfxLightGrid *lightGrid,
                              int corner);
void R_GetLightGridCoeffs(const GfxLightGrid *lightGrid, uint32_t colorsIndex, const float *position,
                          GfxLightGridSamples basisOut, GfxLightingCoeffs *coeffsOut);
void R_BlendLightGridCoeffs(const float *position, GfxLightingCoeffs *coeffsOut, const GfxLightGrid *lightGrid,
                            const uint16_t *colorIndices, const float *weights, int count, float invTotal,
                            GfxLightGridSamples basisOut);
bool R_LightGridSkyVolumeLookup(float *visibilityOut, uint32_t *primaryLightOut, const float position[3],
                                const GfxLightGrid *lightGrid, uint32_t *colorIndexOut);
void R_SetDefaultLightingCoeffs(float *visibilityOut, GfxLightingCoeffs *coeffsOut);
void R_SetMissingLightingCoeffs(float *visibilityOut, GfxLightingCoeffs *coeffsOut);
// Colour records of whichever form the grid holds.
uint32_t R_LightGridColorCount(const GfxLightGrid *lightGrid);
