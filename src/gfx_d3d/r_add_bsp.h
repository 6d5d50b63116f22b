#pragma once
// World surface emission: the visible static surfaces of a view walked in their sorted order,
// runs of consecutive surfaces sharing a key (up to 128) written as one draw surface's payload.
#include <cstdint>

#include "gfx_d3d/r_dpvs.h"
#include "gfx_d3d/r_drawsurf.h"

struct GfxLight;
struct GfxViewParms;
struct GfxSunShadow;

enum : int {
    BSP_RUN_LIMIT = 128,
    GFX_SURFACE_NO_DRAW = 0x08,
    ADD_ALL_BSP_SURFACES_LIT = 0,
    ADD_ALL_BSP_SURFACES_DECAL = 1,
    ADD_ALL_BSP_SURFACES_EMISSIVE = 2,
    GFX_SPOT_SHADOW_TILES = 4,
};

// The six planes bounding each visible spot light (null: every box within reach touches them).
using GfxSpotLightPlanes = DpvsClipPlane[6];

// The lights a camera pass tests its surfaces against.
struct GfxVisibleLights {
    const GfxLight *lights;
    const GfxSpotLightPlanes *planes;
    int count;
};
GfxVisibleLights R_ViewVisibleLights(const GfxViewInfo *viewInfo);

uint32_t R_GetBspSurfSpotLightMask(const GfxVisibleLights &lights, const float mins[3], const float maxs[3]);
void R_AddAllBspDrawSurfacesCamera(int surfaceList, const GfxVisibleLights &lights, bool allowLightmapOnly,
                                   const GfxViewParms *viewParms);
void R_SortAllBspSurfacesCamera(int surfaceList);
void R_AddBspDrawSurfsSimple(uint32_t begin, uint32_t end, int stage, int capacity, const GfxViewParms *viewParms);
void R_AddAllBspSurfacesSunShadow(const GfxSunShadow *sunShadow);
void R_SortAllBspSurfacesSunShadow();

// The primary light's shadow-casting world surfaces into spot-shadow tile i's stage, after what
// it holds.
void R_AddBspSpotShadowSurfaces(int spotShadowIndex, uint32_t primaryLight, const GfxViewParms *viewParms);

// Worker bodies of "r_add_bsp" and "r_add_bsp_sun" (GfxWorkerCmdEmit).
void R_AddBspCmd(void *data);
void R_AddBspSunCmd(void *data);
