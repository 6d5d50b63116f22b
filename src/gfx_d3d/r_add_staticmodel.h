#pragma once
// Static-model surface emission: the visible placed models of a view within their draw distance,
// each at its level of detail, grouped by model, surface type and LOD into buckets of up to 128
// and emitted as one run per bucket and model surface into the stage of the surface material's
// camera region; shadow-casting surfaces alike for the two sun partitions.
#include <cstdint>

#include "gfx_d3d/r_add_bsp.h"

struct GfxStaticModelDrawInst;

enum : int {
    SMODEL_BUCKET_LIMIT = 128,
    SMODEL_SURF_TYPE_COUNT = 3, // SF_STATICMODEL_RIGID, _RIGID_NO_SUN_SHADOW, _SKINNED
    STATIC_MODEL_FLAG_NO_SHADOW = 0x01,
    STATIC_MODEL_FLAG_VERTEX_LIT = 0x02,
    XMODEL_FLAG_BACK_TO_FRONT = 0x400000,
};

// The report's pixel constant: 720 over the tangent of 22.5 taken as radians.
float R_StaticModelInfoPixelScale();

uint32_t R_GetStaticModelSurfType(uint32_t smodelIndex, int lod);
void R_InitStaticModelCullDists();
void R_SetStaticModelCullDist(const XModel *model, const float *origin, float distance);
void R_SortStaticModelsBackToFront(uint16_t *indices, float *distances, int count);
void R_DumpStaticModelInfo(const GfxStaticModelDrawInst *smodel, float distance);

void R_AddAllStaticModelSurfacesCamera(int lodSlot, int lodByteSlot, const GfxVisibleLights &lights,
                                       bool ignoreCullDist, bool allowLightmapOnly, const GfxViewParms *viewParms);
void R_SortAllStaticModelSurfacesCamera();
void R_AddAllStaticModelSurfacesSunShadow(int lodSlot, const GfxSunShadow *sunShadow);
void R_SortAllStaticModelSurfacesSunShadow();
// The primary light's shadow-casting static models into spot-shadow tile i's stage, after what it
// holds.
void R_AddAllStaticModelSurfacesSpotShadow(int lodSlot, int spotShadowIndex, uint32_t primaryLight,
                                           const GfxViewParms *viewParms);
// The listed static models' shadow-casting surfaces into spot-shadow tile i's stage, after what it
// holds: each model culled and LOD-chosen by its distance (vertex-lit ones too), one run per
// model and casting surface.
void R_AddStaticModelListSpotShadow(int lodSlot, int spotShadowIndex, const uint16_t *indices, int count,
                                    const GfxViewParms *viewParms);
void R_SortStaticModelStage(int stage);

// Worker bodies of "r_add_staticmodel" and "r_add_staticmodel_sun" (GfxWorkerCmdEmit).
void R_AddStaticModelCmd(void *data);
void R_AddStaticModelSunCmd(void *data);
