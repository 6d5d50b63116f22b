#pragma once
// Draw surfaces of scene objects: the sort keys of brush-model surfaces (and of model surfaces
// through R_BuildDrawSurf) appended to the camera view's per-region buffers with atomic cursors,
// or to plain arrays for the shadow views; and the level-of-detail text of a drawn model.
#include <atomic>
#include <cstdint>

#include "gfx_d3d/r_drawsurf.h"

struct GfxBrushModel;
struct GfxSceneEntity;
struct Material;
struct XModel;

enum : int {
    // Camera regions a scene object's keys go to; region 10 is never drawn in the camera view.
    GFX_SCENE_SURF_REGION_COUNT = 10,
    GFX_SCENE_SURF_REGION_UNLIT_LIT = 6,
    GFX_SCENE_SURF_REGION_MOVED_LIT = 7,
    GFX_SCENE_SURF_REGION_NO_STAGE = 8,
    GFX_SCENE_SURF_REGION_SECOND = 9,
    // The 12-byte references of a brush's surfaces, counted in 4-byte words.
    GFX_BMODEL_SURF_REF_WORDS = 3,
    TECHNIQUE_BUILD_SHADOWMAP = 1,
    GFX_NO_LIGHT_INDEX = 255,
    // A scene model's surface drawn through the skinned path.
    SF_XMODEL_RIGID_SKINNED_PATH = 8,
};

enum : uint32_t {
    // Draw-flag render bits of scene objects.
    GFX_DRAW_FLAG_INFRARED = 0x80,
    GFX_DRAW_FLAG_INFRARED_NO_FALLBACK = 0x100,
    GFX_DRAW_FLAG_ALSO_NORMAL = 0x200,
    GFX_DRAW_FLAG_OUTLINE_SHIFT = 14,
    GFX_DRAW_FLAG_PREDATOR = 0x10000,
    GFX_DRAW_FLAG_SONAR = 0x800000,
    GFX_DRAW_FLAG_SONAR_ATTACHMENT = 0x1000000,
    GFX_DRAW_FLAG_REGION_SEVEN = 0x40000000,
    XMODEL_FLAG_NO_SHADOW = 0x40000,
    MTL_GAMEFLAG_GOBO = 0x01,
    MTL_GAMEFLAG_CASTS_SHADOW = 0x40,
};

// The camera view's region buffers: the next free key of each region and its end.
struct GfxSceneSurfRegions {
    std::atomic<GfxDrawSurf *> *cursors;
    GfxDrawSurf *const *ends;
};

// A key from the material's own with the object's fields.
void R_BuildDrawSurf(const Material *material, GfxDrawSurf *out, int surfType, uint32_t objectId,
                     int reflectionProbeIndex, uint32_t customIndex, uint32_t primaryLightIndex, int constSetIndex,
                     uint32_t topBits);
// The brush's surfaces (first reference at word firstRefId of the scene-surface buffer) into the
// camera regions of their materials.
void R_AddBModelSurfacesCamera(uint16_t firstRefId, const GfxBrushModel *bmodel, const GfxSceneSurfRegions &regions,
                               int reflectionProbeIndex, uint32_t topBits, bool lit);
// The brush's surfaces that draw with technique into [out, end); the new end. With the shadow-map
// technique and a light index other than 255 only the surfaces of that primary light.
GfxDrawSurf *R_AddBModelSurfaces(uint16_t firstRefId, const GfxBrushModel *bmodel, int technique, int lightIndex,
                                 GfxDrawSurf *out, GfxDrawSurf *end);
// A scene model's surfaces (drawInfo: its LOD and first record, as visibility left them) into
// the camera regions: the draw-flags record's second surface, overrides and counts text.
void R_AddXModelSurfacesCamera(uint32_t drawInfo, const XModel *model, const float origin[3], int drawFlagsIndex,
                               uint16_t lightingHandle, int primaryLightIndex, const GfxSceneSurfRegions &regions,
                               int reflectionProbeIndex, int constSetIndex, uint32_t topBits, bool lit);
GfxDrawSurf *R_AddXModelSurfaces(uint32_t drawInfo, const XModel *model, int technique, GfxDrawSurf *out,
                                 GfxDrawSurf *end);
// A scene entity's surfaces of every drawn model. infraredSecond: the sonar-attachment flag
// draws the material's infrared form as the second surface.
void R_AddDObjSurfacesCamera(GfxSceneEntity *sceneEnt, uint16_t lightingHandle, int primaryLightIndex,
                             int reflectionProbeIndex, const GfxSceneSurfRegions &regions, uint32_t topBits, bool lit,
                             bool infraredSecond);
GfxDrawSurf *R_AddDObjSurfaces(const GfxSceneEntity *sceneEnt, int technique, GfxDrawSurf *out, GfxDrawSurf *end);
// The special materials of the draw flags, looked up again (start-up and each view set-up).
void R_InitSceneSurfMaterials();
bool R_IsModelSurfaceType(int surfType);
// The model surface a record holds (its XSurface) for a model surface type.
const void *R_GetModelSurface(const void *modelSurf, int surfType);
// The r_showLodInfo text at a drawn model (null when the mode shows nothing for it), and drawn.
const char *R_LodInfoText(int mode, int lod, int lodCount, float distance, float lodDistance, bool isLast,
                          char *buffer, int size);
void R_ShowLodInfo(const float origin[3], int lod, int lodCount, float distance, float lodDistance, bool isLast);
// The triangle, vertex or drawn/total surface count of a model's LOD as text at its origin, by
// "r_showTriCounts", "r_showVertCounts" and "r_showSurfCounts".
void R_ShowModelCounts(const XModel *model, int lod, const float origin[3], int drawn, int total);
