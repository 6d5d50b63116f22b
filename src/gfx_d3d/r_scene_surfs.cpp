#include "gfx_d3d/r_scene_surfs.h"

#include <cstdio>
#include <cstring>

#include "gfx_d3d/r_debug.h"
#include "gfx_d3d/r_dpvs_entity.h"
#include "gfx_d3d/r_dvars.h"
#include "gfx_d3d/r_gfxworld.h"
#include "gfx_d3d/r_init.h"
#include "gfx_d3d/r_material.h"
#include "gfx_d3d/r_material_load_obj.h"
#include "gfx_d3d/r_model_skin.h"
#include "gfx_d3d/r_warn.h"
#include "qcommon/dvar.h"
#include "universal/assertive.h"

namespace {

// One 12-byte reference of a brush surface in the scene-surface buffer.
struct BModelSurfRef {
    const void *placement;
    const GfxSurface *surface;
    const void *source;
};
static_assert(sizeof(BModelSurfRef) == 12);

const BModelSurfRef *BModelRefs(uint16_t firstRefId)
{
    return reinterpret_cast<const BModelSurfRef *>(static_cast<const uint8_t *>(R_SceneSurfsBase()) +
                                                   static_cast<size_t>(firstRefId) * 4);
}

bool HasTechnique(const Material *material, int technique)
{
    ASSERT_MSG(material->techniqueSet, "material '%s' missing techset. %d tech %d", material->info.name, 0, technique);
    return material->techniqueSet && static_cast<unsigned>(technique) < TECHNIQUE_COUNT &&
           material->techniqueSet->techniques[technique];
}

// Whether a shadow or depth list draws the material with the technique.
bool DrawsWithTechnique(const Material *material, int technique)
{
    if (technique == TECHNIQUE_BUILD_SHADOWMAP) {
        if (!(material->info.gameFlags & MTL_GAMEFLAG_CASTS_SHADOW))
            return false;
        if ((material->info.gameFlags & MTL_GAMEFLAG_GOBO) && !Dvar_GetBool(r_drawModelsGobo))
            return false;
    }
    return HasTechnique(material, technique);
}

// The next key slot of a region; null with warning 18 when the region is full.
GfxDrawSurf *TakeRegionSlot(const GfxSceneSurfRegions &regions, int region, const char *who)
{
    GfxDrawSurf *slot = regions.cursors[region].fetch_add(1);
    if (slot < regions.ends[region])
        return slot;
    regions.cursors[region].fetch_sub(1);
    R_WarnOncePerFrame(R_WARN_MAX_SCENE_DRAWSURFS, who, region);
    return nullptr;
}

struct LodColour {
    float rgba[4];
};
// By level of detail (0 .. 3, the rest as 3), and the last level in red.
constexpr LodColour kLodColours[4] = {
    {{0.0f, 1.0f, 0.0f, 1.0f}}, {{1.0f, 1.0f, 0.0f, 1.0f}}, {{1.0f, 0.5f, 0.0f, 1.0f}}, {{1.0f, 0.0f, 1.0f, 1.0f}}};
constexpr LodColour kLastLodColour = {{1.0f, 0.0f, 0.0f, 1.0f}};

} // namespace

void R_BuildDrawSurf(const Material *material, GfxDrawSurf *out, int surfType, uint32_t objectId,
                     int reflectionProbeIndex, uint32_t customIndex, uint32_t primaryLightIndex, int constSetIndex,
                     uint32_t topBits)
{
    ASSERT(material && out);
    ASSERT_MSG(static_cast<unsigned>(reflectionProbeIndex) < (1u << MTL_SORT_ENVMAP_BITS),
               "reflectionProbeIndex doesn't index 1 << MTL_SORT_ENVMAP_BITS\n\t%i not in [0, %i)",
               reflectionProbeIndex, 1 << MTL_SORT_ENVMAP_BITS);
    // The constant set travels with the object's record, not in the key.
    (void)constSetIndex;
    GfxDrawSurf key = material->info.drawSurf;
    DrawSurf_Set(&key, DRAWSURF_OBJECT_ID, objectId & 0xFFFFu);
    DrawSurf_Set(&key, DRAWSURF_CUSTOM_INDEX, customIndex);
    DrawSurf_Set(&key, DRAWSURF_REFLECTION_PROBE_INDEX, static_cast<uint32_t>(reflectionProbeIndex));
    DrawSurf_Set(&key, DRAWSURF_PRIMARY_LIGHT_INDEX, primaryLightIndex);
    DrawSurf_Set(&key, DRAWSURF_SURF_TYPE, static_cast<uint32_t>(surfType));
    DrawSurf_Set(&key, DRAWSURF_SPOT_LIGHT_MASK, topBits);
    *out = key;
}

void R_AddBModelSurfacesCamera(uint16_t firstRefId, const GfxBrushModel *bmodel, const GfxSceneSurfRegions &regions,
                               int reflectionProbeIndex, uint32_t topBits, bool lit)
{
    ASSERT(bmodel);
    ASSERT_MSG(static_cast<unsigned>(reflectionProbeIndex) < (1u << MTL_SORT_ENVMAP_BITS),
               "reflectionProbeIndex doesn't index 1 << MTL_SORT_ENVMAP_BITS\n\t%i not in [0, %i)",
               reflectionProbeIndex, 1 << MTL_SORT_ENVMAP_BITS);
    const BModelSurfRef *refs = BModelRefs(firstRefId);
    for (uint32_t i = 0; i < bmodel->surfaceCount; ++i) {
        const GfxSurface *surface = refs[i].surface;
        const Material *material = surface ? surface->material : nullptr;
        if (!material)
            continue;
        ASSERT(rgp.sortedMaterials[DrawSurf_Get(material->info.drawSurf, DRAWSURF_MATERIAL_SORTED_INDEX)] ==
               material);
        int region = material->cameraRegion;
        // Effect materials belong to effects; a map's brush naming one draws nothing of it.
        if (region >= GFX_SCENE_SURF_REGION_COUNT || region == CAMERA_REGION_EMISSIVE_FX)
            continue;
        if (!lit && region == 0)
            region = GFX_SCENE_SURF_REGION_UNLIT_LIT;
        GfxDrawSurf *slot = TakeRegionSlot(regions, region, "R_AddBModelSurfacesCamera");
        if (!slot)
            return;
        R_BuildDrawSurf(material, slot, SF_BMODEL, firstRefId + GFX_BMODEL_SURF_REF_WORDS * i, reflectionProbeIndex,
                        surface->lightmapIndex, surface->primaryLightIndex, 0, topBits);
    }
}

GfxDrawSurf *R_AddBModelSurfaces(uint16_t firstRefId, const GfxBrushModel *bmodel, int technique, int lightIndex,
                                 GfxDrawSurf *out, GfxDrawSurf *end)
{
    ASSERT(bmodel);
    const BModelSurfRef *refs = BModelRefs(firstRefId);
    for (uint32_t i = 0; i < bmodel->surfaceCount; ++i) {
        const GfxSurface *surface = refs[i].surface;
        const Material *material = surface ? surface->material : nullptr;
        if (!material || !DrawsWithTechnique(material, technique))
            continue;
        if (technique == TECHNIQUE_BUILD_SHADOWMAP && lightIndex != GFX_NO_LIGHT_INDEX &&
            surface->primaryLightIndex != lightIndex)
            continue;
        if (out >= end) {
            R_WarnOncePerFrame(R_WARN_MAX_SCENE_DRAWSURFS, "R_AddBModelSurfaces", 0);
            return out;
        }
        GfxDrawSurf key = material->info.drawSurf;
        DrawSurf_Set(&key, DRAWSURF_OBJECT_ID, (firstRefId + GFX_BMODEL_SURF_REF_WORDS * i) & 0xFFFFu);
        DrawSurf_Set(&key, DRAWSURF_SURF_TYPE, SF_BMODEL);
        *out++ = key;
    }
    return out;
}

bool R_IsModelSurfaceType(int surfType)
{
    return surfType >= SF_BEGIN_XMODEL && surfType < SF_END_XMODEL;
}

const void *R_GetModelSurface(const void *modelSurf, int surfType)
{
    ASSERT(modelSurf);
    ASSERT(R_IsModelSurfaceType(surfType));
    // Every model surface record leads with the offset word and the surface.
    return static_cast<const GfxModelSkinnedSurface *>(modelSurf)->xsurf;
}

const char *R_LodInfoText(int mode, int lod, int lodCount, float distance, float lodDistance, bool isLast,
                          char *buffer, int size)
{
    switch (mode) {
    case 4:
        if (!isLast)
            return nullptr;
        [[fallthrough]];
    case 1: std::snprintf(buffer, size_t(size), "%i/%i %.0f/%.0f\"", lod, lodCount, distance, lodDistance); break;
    case 2: std::snprintf(buffer, size_t(size), "%i/%i", lod, lodCount); break;
    case 3: std::snprintf(buffer, size_t(size), "%.0f\"", distance); break;
    default: return nullptr;
    }
    return buffer;
}

void R_ShowLodInfo(const float origin[3], int lod, int lodCount, float distance, float lodDistance, bool isLast)
{
    char text[64];
    if (!R_LodInfoText(Dvar_GetInt(r_showLodInfo), lod, lodCount, distance, lodDistance, isLast, text,
                       static_cast<int>(sizeof(text))))
        return;
    const LodColour &colour = isLast ? kLastLodColour : kLodColours[lod < 0 ? 0 : (lod > 3 ? 3 : lod)];
    R_AddDebugString(R_GetFrameDebugGlobals(), origin, colour.rgba, 0.5f, text);
}
