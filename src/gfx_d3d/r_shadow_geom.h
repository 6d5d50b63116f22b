#pragma once
// Which static surfaces and static models cast each primary light's shadow.
#include <cstdint>

#include "gfx_d3d/r_gfxworld.h"

enum : uint32_t {
    MTL_GAMEFLAG_PRIMARY_LIGHT_ONLY = 0x02,
    MTL_GAMEFLAG_CASTS_SHADOW = 0x40,
};

using GfxSurfaceLightCallback = void (*)(GfxWorld *world, uint32_t lightIndex, uint32_t surfaceIndex, void *context);

// Every non-sun primary light whose reach and region hold the shadow-casting surface's bounds;
// a surface whose material keeps to one light gets only its own.
void R_ForEachSurfacePrimaryLight(GfxWorld *world, const GfxSurface *surface, uint32_t surfaceIndex,
                                  GfxSurfaceLightCallback callback, void *context);
// Fills the world's per-light shadow lists (shadowGeom, one header per primary light).
void R_AllocShadowGeometryArrayMemory();
// Every primary light's static shadow-surface list rebuilt from the loaded world's surfaces
// (after a material re-sort); a list never grows past what the world load gave it.
void R_ResetWorldSurfaceLists();
// Box tests against a light's sphere and against a spot light's cone, which opens against `dir`.
bool R_BoxOutsideSphere(const float *centre, float radius, const float *boxCentre, const float *boxHalfSize);
bool R_BoxOutsideSpotCone(const float *apex, const float *dir, float cosHalfFov, float length, const float *boxCentre,
                          const float *boxHalfSize);
