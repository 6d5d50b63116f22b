#pragma once
// The shadowable light of a lit surface run: when it changes between surfaces its parameters are
// packed into the light code constants, and for a light with a shadow map its shadow lookup
// matrix and shadow-map texture are bound.
#include <cstdint>

#include "gfx_d3d/r_gfxworld.h"

struct GfxCmdBufSourceState;
struct GfxLightDef;
struct GfxViewInfo;

enum : uint32_t {
    GFX_MAX_SHADOWABLE_LIGHTS = 255,
};

enum : int {
    CONST_SRC_CODE_LIGHT_POSITION = 0,
    CONST_SRC_CODE_LIGHT_DIFFUSE = 1,
    CONST_SRC_CODE_LIGHT_SPOTDIR = 2,
    CONST_SRC_CODE_LIGHT_SPOTFACTORS = 3,
    CONST_SRC_CODE_LIGHT_FALLOFF_A = 5,
    CONST_SRC_CODE_LIGHT_FALLOFF_B = 6,
    CONST_SRC_CODE_LIGHT_SPOT_MATRIX0 = 7,
    CONST_SRC_CODE_LIGHT_SPOT_AABB = 11,
    CONST_SRC_CODE_LIGHT_CONE_CONTROL1 = 12,
    CONST_SRC_CODE_LIGHT_SPOT_COOKIE_SLIDE_CONTROL = 14,
    CONST_SRC_CODE_SPOT_SHADOWMAP_PIXEL_ADJUST = 60,
    TEXTURE_SRC_CODE_SHADOWMAP_SPOT = 7,
    TEXTURE_SRC_CODE_LIGHT_ATTENUATION = 15,
    SAMPLER_SHADOWMAP_SPOT = 101,
    SAMPLER_LIGHT_ATTENUATION = 19,
};

// The light's values the constants are packed from, read from the light record.
struct GfxLightPacking {
    float attenuation[4]; // start A, start B, end A, end B
    float extents[4];
    float cookie[12]; // J, I, G, H, C, D, E, F, A', B', phase, rate
    float cone;
    float dirW;
    float shadowNear;
    float shadowFar;
};
GfxLightPacking R_GetLightPacking(const GfxLight *light);

// Makes the light current for the runs that follow; nothing is loaded again for the light that
// is current already. An index past the lights changes nothing.
void R_SetShadowableLight(GfxCmdBufSourceState *source, uint32_t shadowableLightIndex, const GfxViewInfo *viewInfo);
void R_SetLightConstants(GfxCmdBufSourceState *source, GfxLight *light, const GfxLightDef *def, bool noShadowMap,
                         float shadowValue);
// Loads the lookup matrix when the light differs from the one whose matrix is loaded.
void R_SetShadowLookupLight(GfxCmdBufSourceState *source, uint32_t lightIndex, const float lookupMatrix[4][4]);
