/*
 * Makes a map's render world current and answers questions about its parts. R_LoadWorld expects no
 * current world, takes one from the fast file or builds it, and then resets or sets up the
 * renderer state that depends on it: sun, sky, model lighting, probe and lightmap textures,
 * visibility and lights. The getters below check their index and give null or zero when there is
 * nothing to read. The brush-model getters read the s_world record, while vertices, static models
 * and coronas are reached through rgp.world.
 */
#include "gfx_d3d/r_world.h"

#include "gfx_d3d/r_dlight_shadow.h"
#include "gfx_d3d/r_view.h"

#include <cstring>

#include "database/db_registry.h"
#include "gfx_d3d/r_bsp_load_obj.h"
#include "gfx_d3d/r_dpvs.h"
#include "gfx_d3d/r_primarylights.h"
#include "gfx_d3d/r_image.h"
#include "gfx_d3d/r_init.h"
#include "gfx_d3d/r_material.h"
#include "gfx_d3d/r_model.h"
#include "gfx_d3d/r_model_lighting.h"
#include "gfx_d3d/r_sky.h"
#include "gfx_d3d/r_sun.h"
#include "gfx_d3d/r_waypoint.h"
#include "gfx_d3d/rb_backend.h"
#include "gfx_d3d/rb_sun.h"
#include "qcommon/cm_load.h"
#include "qcommon/cm_local.h"
#include "qcommon/com_error.h"
#include "universal/assertive.h"
#include "universal/com_pack.h"
#include "xanim/xmodel.h"
#include "gfx_d3d/r_bsp_load_small.h"
#include "gfx_d3d/r_gfxworld.h"

namespace {

// A fast-file world of a map with add-on entities draws the add-on's brush models: the world's
// own models are copied to the front of the add-on's model array.
void R_UseAddonBrushModels(GfxWorld *world)
{
    // Without an add-on, or with one that has no brush models, the world keeps its own array.
    const AddonMapEnts *addon = g_addonMapEnts;
    if (!addon || !addon->numSubModels || !addon->modelData)
        return;
    // The copy below writes modelCount records to the front of the add-on's array, so they must
    // fit. A negative count is caught first, because the unsigned cast would turn it into a huge
    // number.
    if (world->modelCount < 0 || uint32_t(world->modelCount) > addon->numSubModels)
        Com_Error(ERR_DROP, "\x15" "ERROR: LoadMap: %i brush models in %s, the add-on entities have %u",
                  world->modelCount, world->name ? world->name : "", addon->numSubModels);
    auto *models = static_cast<GfxBrushModel *>(addon->modelData);
    // Equal pointers mean the world already uses this array, so there is nothing to copy. With 40
    // world models and 55 in the add-on, the first 40 records are overwritten, the last 15 stay
    // the add-on's own and the count becomes 55.
    if (models != world->models)
        std::memmove(models, world->models, size_t(world->modelCount) * sizeof(GfxBrushModel));
    world->models = models;
    world->modelCount = int32_t(addon->numSubModels);
}

float s_outdoorLookupMatrix[4][4];

// A missing image gives a null texture, so the tables filled from it hold either a texture or
// null.
void *ImageTexture(const GfxImage *image)
{
    return image ? image->texture.basemap : nullptr;
}

} // namespace

// The checksum is written only when the caller gives a place for it. The steps after the load read
// the world's fields or rgp.world, so they must follow the check that a world was found.
void R_LoadWorld(const char *name, uint32_t *checksumOut, bool restoreTweakDirection)
{
    ASSERT_MSG(!rgp.world, "(!rgp.world)");
    if (IsFastFileLoad()) {
        rgp.world = DB_FindXAssetHeader(ASSET_TYPE_GFXWORLD, name, true, -1).gfxWorld;
        if (rgp.world)
            R_UseAddonBrushModels(rgp.world);
        // The fast file's surfaces carry material keys of the materials' old order.
        Material_MarkSortNeeded();
    } else {
        rgp.world = R_LoadWorldInternal(name);
    }
    // Either way of loading may yield null. The drop error ends the load here, before the world is
    // read.
    if (!rgp.world)
        Com_Error(ERR_DROP, "\x15" "ERROR: LoadMap: no render world for %s", name);
    GfxWorld *world = rgp.world;
    std::memcpy(s_outdoorLookupMatrix, world->outdoorLookupMatrix, sizeof(s_outdoorLookupMatrix));
    if (checksumOut)
        *checksumOut = world->checksum;
    // A world built only up to its names has no sun to tweak.
    if (world->sunLight) {
        R_SetLightTweakDvarsFromSettings(&world->sunSettings, restoreTweakDirection);
        R_ApplySunTweaks();
    }
    // Cleared first, so that a world without a sky box name does not keep the last world's sky.
    R_ClearSkyModel();
    if (world->skyBoxModel && world->skyBoxModel[0])
        R_RegisterSkyModel(world->skyBoxModel);
    // Static handles name the last world's models, which a fast-file world does not replace.
    R_ClearStaticModelLightingAssignments();
    R_ResetModelLighting();
    R_ClearCoronas();
    R_InitSunFlareState();
    RB_SetOutdoorImage(world->outdoorImage);

    GfxWorldDraw &draw = world->draw;
    // The texture table runs parallel to the probes; without a probe array its entries are set to
    // null and not left as they were loaded.
    if (draw.reflectionProbeTextures)
        for (uint32_t i = 0; i < draw.reflectionProbeCount; ++i)
            draw.reflectionProbeTextures[i] =
                draw.reflectionProbes ? ImageTexture(draw.reflectionProbes[i].reflectionImage) : nullptr;
    if (draw.lightmapPrimaryTextures && draw.lightmapSecondaryTextures)
        for (int i = 0; i < draw.lightmapCount; ++i) {
            // The primary slot gets the default image for every lightmap; only the secondary slot
            // takes the lightmap's own image.
            draw.lightmapPrimaryTextures[i] = ImageTexture(rgp.defaultImage);
            draw.lightmapSecondaryTextures[i] = draw.lightmaps ? ImageTexture(draw.lightmaps[i].secondary) : nullptr;
        }
    R_DpvsWorldLoaded();
    R_DpvsInitSunCasterBits();
    R_PrimaryLightsWorldLoaded();
    R_FlushShadowableLightCache();
    R_ResetVisibleDLights();
    // A world loaded from files took the hunk the definitions were on.
    R_InitDefaultLightDefs();
}

const float (*R_GetOutdoorLookupMatrix())[4]
{
    return s_outdoorLookupMatrix;
}

// The caller must have a world loaded and keep the vertex number within the surface.
static const GfxWorldVertex *R_GetWorldVertex(const GfxSurface *surface, int vertex)
{
    ASSERT(rgp.world);
    // The surface's offset is applied to the raw vertex data first; after the cast the vertex
    // number steps in whole GfxWorldVertex records.
    return reinterpret_cast<const GfxWorldVertex *>(rgp.world->draw.vertexData0 + surface->vertexDataOffset0) + vertex;
}

void R_GetWorldVertexXyz(const GfxSurface *surface, int vertex, float out[3])
{
    std::memcpy(out, R_GetWorldVertex(surface, vertex)->xyz, 3 * sizeof(float));
}

void R_GetWorldVertexLmapCoord(const GfxSurface *surface, int vertex, float out[2])
{
    uint32_t packed;
    // The packed value is copied out as raw bits, so the field's declared type does not matter to
    // the unpacking.
    std::memcpy(&packed, &R_GetWorldVertex(surface, vertex)->lmapCoord, sizeof(packed));
    Com_UnpackUnitVec2(packed, out);
}

void R_GetWorldVertexNormal(const GfxSurface *surface, int vertex, float out[3])
{
    uint32_t packed;
    std::memcpy(&packed, &R_GetWorldVertex(surface, vertex)->normal, sizeof(packed));
    Com_UnpackUnitVec3(packed, out);
}

GfxBrushModel *R_GetBrushModel(int index)
{
    if (!s_world.models || index < 0 || index >= s_world.modelCount)
        return nullptr;
    return &s_world.models[index];
}

int R_GetBrushModelCount()
{
    return s_world.models ? s_world.modelCount : 0;
}

// On the early return the output pointer is null. A valid model with no surfaces also returns 0,
// but with a non-null pointer, so callers should go by the count.
int R_GetBrushModelSurfaces(const GfxBrushModel *model, GfxSurface **surfaces)
{
    *surfaces = nullptr;
    if (!model || !s_world.dpvs.surfaces || model->startSurfIndex < 0 || model->startSurfIndex >= s_world.surfaceCount)
        return 0;
    *surfaces = &s_world.dpvs.surfaces[model->startSurfIndex];
    // The model's count is cut to what the world has left: with 1000 world surfaces, a model that
    // starts at 990 and claims 25 gets 10.
    const uint32_t room = uint32_t(s_world.surfaceCount - model->startSurfIndex);
    return int(model->surfaceCount < room ? model->surfaceCount : room);
}

GfxWorld s_world;

void R_ReleaseWorldState()
{
}

void RB_ReleaseWorldStateA()
{
}

void RB_ReleaseWorldStateB()
{
}

void RB_ReleaseWorldStateC()
{
}

void R_FinishPostponedImage(GfxImage *)
{
}

// Counts zero when the instance array is missing, so a caller that stays below the count needs no
// null test of its own.
int R_GetWorldStaticModelCount()
{
    return rgp.world && rgp.world->dpvs.smodelDrawInsts ? int(rgp.world->dpvs.smodelCount) : 0;
}

GfxStaticModelDrawInst *R_GetWorldStaticModelPlacement(int index)
{
    if (index < 0 || index >= R_GetWorldStaticModelCount())
        return nullptr;
    return &rgp.world->dpvs.smodelDrawInsts[index];
}

XModel *R_GetWorldStaticModel(int index)
{
    // Going through the placement getter applies its index check; a placed instance may still have
    // no model.
    const GfxStaticModelDrawInst *inst = R_GetWorldStaticModelPlacement(index);
    return inst ? inst->model : nullptr;
}

int R_GetWorldCoronaCount()
{
    return rgp.world && rgp.world->spans[GFX_SPAN_CORONAS].data ? int(rgp.world->spans[GFX_SPAN_CORONAS].count) : 0;
}

GfxLightCorona *R_GetWorldCorona(int index)
{
    if (index < 0 || index >= R_GetWorldCoronaCount())
        return nullptr;
    // The span holds untyped data, so it is cast to the corona record before the index is added.
    return static_cast<GfxLightCorona *>(rgp.world->spans[GFX_SPAN_CORONAS].data) + index;
}

// The comparison is case-sensitive. Several instances may share a model, and the first match in
// array order is returned. The name must not be null.
XModel *R_FindWorldStaticModel(const char *name)
{
    const int count = R_GetWorldStaticModelCount();
    for (int i = 0; i < count; ++i) {
        XModel *model = rgp.world->dpvs.smodelDrawInsts[i].model;
        if (model && model->name && !std::strcmp(model->name, name))
            return model;
    }
    return nullptr;
}
