#pragma once
// The 56 fixed directions that model lighting samples colours along, and the world's hero lights
// (extra omni and spot lights baked into the map, found through a bounding-box tree) that add
// their colour to every direction facing them at a sample point.
#include <cstdint>

enum : int {
    POINT_LIGHT_BASIS_COUNT = 56,
    HERO_LIGHT_STACK_SIZE = 32,
};

// The hero light record as the world holds it (56 bytes).
struct GfxHeroLight {
    uint8_t type;
    uint8_t pad[3];
    float color[3];
    float dir[3];
    float origin[3];
    float radius;
    float cosHalfFovOuter;
    float cosHalfFovInner;
    float unused;
};
static_assert(sizeof(GfxHeroLight) == 56);

// One sampled colour per basis direction; the fourth value is the caller's.
using GfxLightGridSamples = float[POINT_LIGHT_BASIS_COUNT][4];

extern float g_pointLightBasis[POINT_LIGHT_BASIS_COUNT][3];

void R_InitPointLightBasis();
// Adds the hero lights reaching point to the samples (after the optional tweak); null point or
// "r_heroLighting" off leaves them as they are.
void R_AddHeroLights(GfxLightGridSamples samples, const float *point);
// The direction from point to the light and the colour it brings there; false when it does not
// reach the point.
bool R_GetHeroLightContribution(const GfxHeroLight *light, const float *point, float dirOut[3], float colorOut[3]);
void R_AccumulatePointLightBasis(const float color[3], const float dir[3],
                                 float accum[POINT_LIGHT_BASIS_COUNT][3]);
void R_AddPointLightBasis(const float accum[POINT_LIGHT_BASIS_COUNT][3], GfxLightGridSamples samples);
// Intensity and contrast of "r_lightGridIntensity" and "r_lightGridContrast".
void R_TweakLightGridSamples(GfxLightGridSamples samples);
