/*
 * Turns scene-surface records, which lie one after another in a shared buffer, into draw-surface
 * sort keys. Camera passes choose materials from the object's draw flags and put keys into
 * per-region lists through shared atomic cursors; shadow and depth passes append to a caller's
 * range and return its new end. Both passes walk the records of a model in surface order, so a
 * surface that draws nothing must still advance the position, or later surfaces would read the
 * wrong record. A key names its record by the distance from the buffer's base in 4-byte words.
 * R_InitSceneSurfMaterials has to run before the sonar, outline, infrared white and predator
 * materials can appear.
 */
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
#include "gfx_d3d/r_scene.h"
#include "gfx_d3d/r_xsurface.h"
#include "gfx_d3d/r_skin_records.h"
#include "gfx_d3d/r_warn.h"
#include "gfx_d3d/rb_shader_constants.h"
#include "xanim/dobj.h"
#include "xanim/xmodel_utils.h"
#include "qcommon/dvar.h"
#include "universal/assertive.h"

namespace {

// Object ids step by this many words from one brush surface to the next, so the constant has to
// match the struct's real size or keys would point into the middle of a reference.
static_assert(GFX_BMODEL_SURF_REF_WORDS * 4 == sizeof(GfxBModelSurfRef));

// The id counts 4-byte words from the buffer's base, not references: id 100 is byte 400.
const GfxBModelSurfRef *BModelRefs(uint16_t firstRefId)
{
    return reinterpret_cast<const GfxBModelSurfRef *>(static_cast<const uint8_t *>(R_SceneSurfsBase()) +
                                                      static_cast<size_t>(firstRefId) * 4);
}

bool HasTechnique(const Material *material, int technique)
{
    ASSERT_MSG(material->techniqueSet, "material '%s' missing techset. %d tech %d", material->info.name, 0, technique);
    // The unsigned cast turns a negative technique into a huge value, so one comparison keeps the
    // table read in range at both ends.
    return material->techniqueSet && static_cast<unsigned>(technique) < TECHNIQUE_COUNT &&
           material->techniqueSet->techniques[technique];
}

// Whether a shadow or depth list draws the material with the technique.
bool DrawsWithTechnique(const Material *material, int technique)
{
    // Only the shadow map technique looks at the game flags: the material must cast shadows, and a
    // gobo material also needs r_drawModelsGobo. For other techniques it is enough that the
    // technique exists.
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
    // A region without a stage (slot 8) has no room at all.
    if (!regions.ends[region]) {
        R_WarnOncePerFrame(R_WARN_MAX_SCENE_DRAWSURFS, who, region);
        return nullptr;
    }
    // The atomic increment gives each concurrent caller its own slot without a lock. The cursor
    // may pass the end for a moment while a failed take is being undone.
    GfxDrawSurf *slot = regions.cursors[region].fetch_add(1);
    if (slot < regions.ends[region])
        return slot;
    // Gives back the slot that was not there, so the cursor settles at the end again and still
    // tells how many keys the region holds.
    regions.cursors[region].fetch_sub(1);
    R_WarnOncePerFrame(R_WARN_MAX_SCENE_DRAWSURFS, who, region);
    return nullptr;
}

// ---- model surfaces ----

enum SpecialMaterial : int {
    SPECIAL_INFRARED_WHITE,
    SPECIAL_SONAR,
    SPECIAL_SONAR_ATTACHMENT,
    SPECIAL_OUTLINE_GREEN,
    SPECIAL_OUTLINE,
    SPECIAL_OUTLINE_ORANGE,
    SPECIAL_PREDATOR,
    SPECIAL_MATERIAL_COUNT,
};
// Matched to SpecialMaterial by position, so a new enumerator needs its name at the same place
// here.
constexpr const char *kSpecialMaterialNames[SPECIAL_MATERIAL_COUNT] = {
    "mc/infrared_white",         "mc/sonar_character", "mc/sonar_attachment_character", "mc/hud_outline_model_green",
    "mc/hud_outline_model",      "mc/hud_outline_model_orange", "mc/mtl_predator"};
// Null until R_InitSceneSurfMaterials has stored the handles; users of Special have to cope with
// null.
std::atomic<const Material *> s_specialMaterials[SPECIAL_MATERIAL_COUNT];

// The acquire load pairs with the release store at registration, so a thread that sees the pointer
// also sees what was written to the material before it was stored.
const Material *Special(SpecialMaterial which)
{
    return s_specialMaterials[which].load(std::memory_order_acquire);
}

// What one surface of a flagged object draws: its material (after infrared, overrides and the
// replacement), the second surface and the unreplaced one drawn as well (each may be null).
struct SurfaceMaterials {
    const Material *main;
    const Material *second;
    const Material *normal;
    bool predator;
};

// Later steps override earlier ones: sonar or outline picks the second surface, infrared may
// replace both main and second, and predator replaces main last. Without flags the surface's own
// material is the only one drawn.
SurfaceMaterials ChooseSurfaceMaterials(const Material *material, const GfxDrawFlags *flags, int modelIndex,
                                        bool infraredSecond)
{
    SurfaceMaterials out{material, nullptr, nullptr, false};
    if (!flags)
        return out;
    const uint32_t renderFlags = flags->renderFlags;
    const uint32_t outline = (renderFlags >> GFX_DRAW_FLAG_OUTLINE_SHIFT) & 3u;
    // Sonar is tested first and so wins over an outline if both are set.
    if (renderFlags & (GFX_DRAW_FLAG_SONAR | GFX_DRAW_FLAG_SONAR_ATTACHMENT)) {
        ASSERT_MSG(!outline, "Sonar and hudOutline cannot be on at the same time");
        out.second = Special(renderFlags & GFX_DRAW_FLAG_SONAR_ATTACHMENT ? SPECIAL_SONAR_ATTACHMENT : SPECIAL_SONAR);
    } else if (outline) {
        // Indexed by the two outline bits: 1 is green, 2 the plain outline, 3 orange. Entry 0 only
        // fills the table, since this branch needs a nonzero value.
        constexpr SpecialMaterial kOutlines[4] = {SPECIAL_OUTLINE, SPECIAL_OUTLINE_GREEN, SPECIAL_OUTLINE,
                                                  SPECIAL_OUTLINE_ORANGE};
        out.second = Special(kOutlines[outline]);
    }
    const Material *infrared = material->companionMaterial;
    if (renderFlags & GFX_DRAW_FLAG_INFRARED) {
        // Infrared uses the material's companion, or the white material when there is none. With
        // the no-fallback flag and no companion, main stays the surface's own material and a sonar
        // or outline second is kept.
        if (infrared || !(renderFlags & GFX_DRAW_FLAG_INFRARED_NO_FALLBACK)) {
            out.main = infrared ? infrared : Special(SPECIAL_INFRARED_WHITE);
            out.second = Special(SPECIAL_INFRARED_WHITE);
        }
    } else {
        // Material overrides are looked up only outside infrared, so an infrared object ignores
        // its override list.
        out.main = R_FindMaterialOverride(material, flags->overrideHead, modelIndex);
    }
    // Runs after both branches because it has to replace the sonar attachment material chosen
    // above: for this caller the second surface becomes the infrared one.
    if (infraredSecond && (renderFlags & GFX_DRAW_FLAG_SONAR_ATTACHMENT))
        out.second = infrared ? infrared : Special(SPECIAL_INFRARED_WHITE);
    if (renderFlags & GFX_DRAW_FLAG_PREDATOR) {
        // The predator flag takes effect only once its material is registered; otherwise main and
        // its normal region stay as chosen.
        if (const Material *predator = Special(SPECIAL_PREDATOR)) {
            out.main = predator;
            out.predator = true;
        }
    }
    if ((renderFlags & GFX_DRAW_FLAG_ALSO_NORMAL) && out.main != material)
        out.normal = material;
    // A special material that is not registered can leave main null here. The camera code reads
    // main without a test, so it falls back to the surface's own material.
    if (!out.main)
        out.main = material;
    return out;
}

const GfxDrawFlags *DrawFlagsOf(int drawFlagsIndex)
{
    // Record 0 is no record; an index past the frame's records is treated the same.
    if (drawFlagsIndex <= 0 || drawFlagsIndex >= R_GetDrawFlagsCount())
        return nullptr;
    return R_GetDrawFlags(drawFlagsIndex);
}

// One record of the scene-surface buffer: its kind from the leading offset word.
struct ModelSurfRecord {
    uint8_t *at;
    int size;     // bytes; 0 when the record is unsound (the walk stops)
    int surfType; // -1: hidden
};

// Size stays 0 until the record is known to be sound, and surfType stays -1 unless there is
// something to draw. The leading word decides both, and what it means for a non-rigid record
// depends on whether the walk is over a scene model or an entity.
ModelSurfRecord ReadModelSurfRecord(uint8_t *at, const uint8_t *limit, bool sceneModel)
{
    ModelSurfRecord record{at, 0, -1};
    if (limit - at < 4)
        return record;
    int32_t offset;
    std::memcpy(&offset, at, 4);
    ASSERT_MSG(offset > -256, "(skinnedCachedOffset > (-256))");
    // Besides rejecting garbage, this bound caps the rigid size formula below: the lowest offset
    // that passes, -255, gives 10200 - 616 = 9584 bytes.
    if (offset <= -256)
        return record;
    // A hidden surface takes up just its offset word. It still has a size, so the walk steps over
    // it and the next surface stays aligned with its record.
    if (offset == GFX_SKINNED_SURF_HIDDEN) {
        record.size = 4;
    } else if (offset <= GFX_SKINNED_SURF_RIGID) {
        // Rigid records vary in length and the offset encodes it: the formula gives 680 - 616 = 64
        // bytes for -17 and 40 more for each step down, so 104 for -18.
        record.size = -40 * offset - 616;
        record.surfType = SF_XMODEL_RIGID;
    } else if (!sceneModel) {
        record.size = sizeof(GfxModelSkinnedSurface);
        record.surfType = SF_XMODEL_SKINNED;
    } else {
        // A scene model has no skinned records, so the only other offset it may carry is the
        // unplaced mark; anything else leaves the size at 0 and ends the walk.
        ASSERT_MSG(offset == GFX_SKINNED_SURF_UNPLACED, "((skinnedCachedOffset == (-1)))");
        if (offset != GFX_SKINNED_SURF_UNPLACED)
            return record;
        record.size = 64;
        record.surfType = SF_XMODEL_RIGID_SKINNED_PATH;
    }
    // A record that would run past the used part of the buffer counts as unsound, even though its
    // offset word was readable.
    if (limit - at < record.size)
        record.size = 0;
    return record;
}

// The constness is cast away because the camera pass writes draw flags and lighting into the
// records. Word 16 is byte 64.
uint8_t *SceneSurfsAt(int word)
{
    return const_cast<uint8_t *>(static_cast<const uint8_t *>(R_SceneSurfsBase())) + static_cast<size_t>(word) * 4;
}

// Ends at the bytes used so far rather than at the buffer's capacity, so leftovers beyond them are
// not read as records.
const uint8_t *SceneSurfsLimit()
{
    return static_cast<const uint8_t *>(R_SceneSurfsBase()) + R_GetSceneSurfsUsed();
}

// The inverse of SceneSurfsAt: a record 64 bytes into the buffer has id 16. Records must start on
// a 4-byte boundary, and the id must fit the key's object field.
uint32_t ObjectIdOf(const uint8_t *record)
{
    const ptrdiff_t bytes = record - static_cast<const uint8_t *>(R_SceneSurfsBase());
    ASSERT_MSG(!(bytes & 3), "(!(surfId & 3))");
    ASSERT_MSG(bytes / 4 < (1 << MTL_SORT_OBJECT_ID_BITS),
               "surfId doesn't index 1 << MTL_SORT_OBJECT_ID_BITS\n\t%i not in [0, %i)", int(bytes / 4),
               1 << MTL_SORT_OBJECT_ID_BITS);
    return static_cast<uint32_t>(bytes / 4);
}

// The camera state of one object's surfaces.
struct CameraEmit {
    const GfxSceneSurfRegions &regions;
    int reflectionProbeIndex;
    uint32_t primaryLightIndex;
    int constSetIndex;
    // Ends up in the key's spot light mask field.
    uint32_t topBits;
    bool lit;
    bool regionSeven;
    const char *who;
};

// Returns -1 for a material that has no region to go to, and the caller then emits no key for it.
// The moved region is tested before the unlit one, so an object with the region-seven flag goes
// there whether it is lit or not.
int CameraRegion(const CameraEmit &emit, const Material *material)
{
    int region = material->cameraRegion;
    if (region >= GFX_SCENE_SURF_REGION_COUNT || region == GFX_SCENE_SURF_REGION_NO_STAGE)
        return -1;
    if (region == 0 && emit.regionSeven)
        region = GFX_SCENE_SURF_REGION_MOVED_LIT;
    if (!emit.lit && region == 0)
        region = GFX_SCENE_SURF_REGION_UNLIT_LIT;
    return region;
}

// Relies on the enum placing the type for unlit drawing directly after the rigid and the skinned
// type. The rigid skinned path has no such partner here and keeps its type.
int CameraSurfType(const CameraEmit &emit, int surfType)
{
    if (!emit.lit && (surfType == SF_XMODEL_RIGID || surfType == SF_XMODEL_SKINNED))
        return surfType + 1;
    return surfType;
}

// A key carries the material's sorted index instead of a pointer, so the sorted table has to lead
// back from that index to this same material.
void AssertSorted(const Material *material)
{
    ASSERT(rgp.sortedMaterials[DrawSurf_Get(material->info.drawSurf, DRAWSURF_MATERIAL_SORTED_INDEX)] == material);
}

// One surface's keys: false when a region was full (the object stops there).
bool EmitModelSurfaceCamera(const CameraEmit &emit, const SurfaceMaterials &materials, uint32_t objectId,
                            int surfType)
{
    AssertSorted(materials.main);
    const int type = CameraSurfType(emit, surfType);
    // Stays 0 when the main material has no region; the second key below then gets custom index 0.
    GfxDrawSurf mainKey = 0;
    // The predator material goes to region 1 whatever its own camera region says, and the
    // region-seven and unlit moves do not touch it.
    int region = materials.predator ? 1 : CameraRegion(emit, materials.main);
    if (region >= 0) {
        GfxDrawSurf *slot = TakeRegionSlot(emit.regions, region, emit.who);
        if (!slot)
            return false;
        R_BuildDrawSurf(materials.main, slot, type, objectId, emit.reflectionProbeIndex, 0, emit.primaryLightIndex,
                        emit.constSetIndex, emit.topBits);
        mainKey = *slot;
    }
    // The second surface has its own fixed region, so the material's camera region only serves as
    // a range check. Its custom index repeats bit 16 of the finished main key, and it carries no
    // constant set.
    if (materials.second && materials.second->cameraRegion < GFX_SCENE_SURF_REGION_COUNT) {
        GfxDrawSurf *slot = TakeRegionSlot(emit.regions, GFX_SCENE_SURF_REGION_SECOND, "R_AddDObjSurfacesCamera sonar");
        if (!slot)
            return false;
        R_BuildDrawSurf(materials.second, slot, type, objectId, emit.reflectionProbeIndex,
                        static_cast<uint32_t>(mainKey >> 16) & 1u, emit.primaryLightIndex, 0, emit.topBits);
    }
    // The unreplaced material goes through the same region choice as a normal main surface, so it
    // may land in a different region from its replacement.
    if (materials.normal) {
        region = CameraRegion(emit, materials.normal);
        if (region >= 0) {
            GfxDrawSurf *slot = TakeRegionSlot(emit.regions, region, emit.who);
            if (!slot)
                return false;
            R_BuildDrawSurf(materials.normal, slot, type, objectId, emit.reflectionProbeIndex, 0,
                            emit.primaryLightIndex, emit.constSetIndex, emit.topBits);
        }
    }
    return true;
}

// Hands each surface record of one model from at, with the surface's skin, to visit (false: stop
// the object); the position after the records, null when one is unsound or visit stopped.
template <typename Visit>
uint8_t *WalkModelSurfRecords(uint8_t *at, const XModel *model, int lod, bool sceneModel, Visit visit)
{
    XSurface *surfaces = nullptr;
    const int surfaceCount = XModelGetSurfaces(model, &surfaces, lod);
    Material **materials = XModelGetSkins(model, lod);
    // Taken once for the whole model, so records must be laid out before the walk begins.
    const uint8_t *limit = SceneSurfsLimit();
    for (int s = 0; s < surfaceCount; ++s) {
        const ModelSurfRecord record = ReadModelSurfRecord(at, limit, sceneModel);
        if (!record.size)
            return nullptr;
        // The position moves on before visit runs, so a surface that visit skips is still stepped
        // over.
        at += record.size;
        // A model without skins hands visit a null material, which the visitors skip while the
        // walk goes on. A false result means a list is full, and null then also stops the models
        // that follow.
        if (!visit(record, materials ? materials[s] : nullptr))
            return nullptr;
    }
    return at;
}

// The camera keys of one model's records from at; the position after them (null: stop the object).
uint8_t *EmitModelCamera(const CameraEmit &emit, uint8_t *at, const XModel *model, int lod, int modelIndex,
                         const GfxDrawFlags *flags, uint16_t drawFlagsIndex, uint16_t lightingHandle,
                         bool sceneModel, bool infraredSecond, int *drawn, int *total)
{
    const auto emitSurface = [&](const ModelSurfRecord &record, const Material *material) {
        // Counts hidden and skipped surfaces too, so the readout can show drawn against total.
        ++*total;
        if (record.surfType < 0 || !material)
            return true;
        ASSERT(R_IsModelSurfaceType(record.surfType));
        // The cast is used for rigid records as well; it relies on the kinds sharing the same
        // leading fields, and only those are touched.
        auto *head = reinterpret_cast<GfxModelSkinnedSurface *>(record.at);
        // The field holds the index of the draw flags record, not an entity number. These values
        // are stored before the surface's key is emitted.
        head->info.gfxEntIndex = drawFlagsIndex;
        head->info.lightingHandle = lightingHandle;
        head->info.dobjModelIndex = static_cast<uint8_t>(modelIndex);
        const SurfaceMaterials chosen = ChooseSurfaceMaterials(material, flags, modelIndex, infraredSecond);
        if (!EmitModelSurfaceCamera(emit, chosen, ObjectIdOf(record.at), record.surfType))
            return false;
        ++*drawn;
        return true;
    };
    return WalkModelSurfRecords(at, model, lod, sceneModel, emitSurface);
}

// Whether a shadow list takes the model (models that cast no shadow still advance the walk).
bool ModelCastsShadows(const XModel *model, int technique)
{
    // The no-shadow flag concerns the shadow map only; a depth list still takes the model.
    return technique != TECHNIQUE_BUILD_SHADOWMAP || !(XModelGetFlags(model) & XMODEL_FLAG_NO_SHADOW);
}

// One model's shadow or depth keys from at into [*out, end); the position after the records
// (null: stop the object, the list full or a record unsound).
uint8_t *EmitModelShadow(uint8_t *at, const XModel *model, int lod, int technique, int surfTypeSkinned,
                         bool sceneModel, bool lowerSortKey, int constSetIndex, GfxDrawSurf **out, GfxDrawSurf *end,
                         const char *who)
{
    const bool casts = ModelCastsShadows(model, technique);
    const auto emitSurface = [&](const ModelSurfRecord &record, const Material *material) {
        // Returns true so that the walk continues: stopping at a surface that casts nothing would
        // lose the position for the models after it.
        if (!casts || record.surfType < 0 || !material || !DrawsWithTechnique(material, technique))
            return true;
        // Tested before the write, since end is one past the last usable slot. Keys already added
        // stay in the list.
        if (*out >= end) {
            R_WarnOncePerFrame(R_WARN_MAX_SCENE_DRAWSURFS, who, 0);
            return false;
        }
        const GfxDrawSurf templ = material->info.drawSurf;
        // Keeps the template's upper 32 bits and bits 25 to 31 of the lower word, and clears the
        // rest to make room for the object id.
        GfxDrawSurf key = (templ & 0xFFFFFFFF00000000ull) | (templ & 0xFE000000ull) | ObjectIdOf(record.at);
        // Rigid records keep their type; the others take the caller's, which differs between
        // entities and scene models.
        const int type = record.surfType == SF_XMODEL_RIGID ? SF_XMODEL_RIGID : surfTypeSkinned;
        DrawSurf_Set(&key, DRAWSURF_SURF_TYPE, static_cast<uint32_t>(type));
        if (lowerSortKey) {
            const uint32_t sortKey = DrawSurf_Get(key, DRAWSURF_PRIMARY_SORT_KEY);
            // Zero is left alone because subtracting would wrap the unsigned value: 5 becomes 4,
            // but 0 stays 0.
            if (sortKey)
                DrawSurf_Set(&key, DRAWSURF_PRIMARY_SORT_KEY, sortKey - 1);
        }
        if (constSetIndex > 0)
            R_SetDrawSurfShaderConstantSetIndex(&key, constSetIndex);
        *(*out)++ = key;
        return true;
    };
    return WalkModelSurfRecords(at, model, lod, sceneModel, emitSurface);
}

struct LodColour {
    float rgba[4];
};
// By level of detail (0 .. 3, the rest as 3), and the last level in red.
constexpr LodColour kLodColours[4] = {
    {{0.0f, 1.0f, 0.0f, 1.0f}}, {{1.0f, 1.0f, 0.0f, 1.0f}}, {{1.0f, 0.5f, 0.0f, 1.0f}}, {{1.0f, 0.0f, 1.0f, 1.0f}}};
constexpr LodColour kLastLodColour = {{1.0f, 0.0f, 0.0f, 1.0f}};

} // namespace

// Begins with the material's template key and replaces the per-surface fields. The key is built in
// a local and stored at the end, so the slot may hold anything beforehand.
void R_BuildDrawSurf(const Material *material, GfxDrawSurf *out, int surfType, uint32_t objectId,
                     int reflectionProbeIndex, uint32_t customIndex, uint32_t primaryLightIndex, int constSetIndex,
                     uint32_t topBits)
{
    ASSERT(material && out);
    ASSERT_MSG(static_cast<unsigned>(reflectionProbeIndex) < (1u << MTL_SORT_ENVMAP_BITS),
               "reflectionProbeIndex doesn't index 1 << MTL_SORT_ENVMAP_BITS\n\t%i not in [0, %i)",
               reflectionProbeIndex, 1 << MTL_SORT_ENVMAP_BITS);
    GfxDrawSurf key = material->info.drawSurf;
    DrawSurf_Set(&key, DRAWSURF_OBJECT_ID, objectId & 0xFFFFu);
    // Set before the constant set, which shares this field on model keys and has to win there.
    // Brush keys use it for their lightmap index.
    DrawSurf_Set(&key, DRAWSURF_CUSTOM_INDEX, customIndex);
    DrawSurf_Set(&key, DRAWSURF_REFLECTION_PROBE_INDEX, static_cast<uint32_t>(reflectionProbeIndex));
    DrawSurf_Set(&key, DRAWSURF_PRIMARY_LIGHT_INDEX, primaryLightIndex);
    DrawSurf_Set(&key, DRAWSURF_SURF_TYPE, static_cast<uint32_t>(surfType));
    // Only model keys carry a constant set (in their custom index).
    if (constSetIndex > 0 && constSetIndex < GFX_SHADER_CONSTANT_SET_LIMIT && R_IsModelSurfaceType(surfType))
        R_SetDrawSurfShaderConstantSetIndex(&key, constSetIndex);
    DrawSurf_Set(&key, DRAWSURF_SPOT_LIGHT_MASK, topBits);
    *out = key;
}

// Walks the brush model's surface references, which must already lie in the buffer from firstRefId
// on, one for each surface. Lightmap and primary light come from the surface itself, not from the
// caller.
void R_AddBModelSurfacesCamera(uint16_t firstRefId, const GfxBrushModel *bmodel, const GfxSceneSurfRegions &regions,
                               int reflectionProbeIndex, uint32_t topBits, bool lit)
{
    ASSERT(bmodel);
    ASSERT_MSG(static_cast<unsigned>(reflectionProbeIndex) < (1u << MTL_SORT_ENVMAP_BITS),
               "reflectionProbeIndex doesn't index 1 << MTL_SORT_ENVMAP_BITS\n\t%i not in [0, %i)",
               reflectionProbeIndex, 1 << MTL_SORT_ENVMAP_BITS);
    const GfxBModelSurfRef *refs = BModelRefs(firstRefId);
    for (uint32_t i = 0; i < bmodel->surfaceCount; ++i) {
        const GfxSurface *surface = refs[i].surface;
        const Material *material = surface ? surface->material : nullptr;
        if (!material)
            continue;
        ASSERT(rgp.sortedMaterials[DrawSurf_Get(material->info.drawSurf, DRAWSURF_MATERIAL_SORTED_INDEX)] ==
               material);
        int region = material->cameraRegion;
        // Effect materials belong to effects; a map's brush naming one draws nothing of it.
        if (region >= GFX_SCENE_SURF_REGION_COUNT || region == CAMERA_REGION_EMISSIVE_FX ||
            region == GFX_SCENE_SURF_REGION_NO_STAGE)
            continue;
        if (!lit && region == 0)
            region = GFX_SCENE_SURF_REGION_UNLIT_LIT;
        // A full region ends the whole brush model, even if its later surfaces belong to regions
        // that still have room.
        GfxDrawSurf *slot = TakeRegionSlot(regions, region, "R_AddBModelSurfacesCamera");
        if (!slot)
            return;
        // The object id is the word index of the surface's reference: surface 2 of a model
        // starting at 100 gets 100 + 2 * GFX_BMODEL_SURF_REF_WORDS.
        R_BuildDrawSurf(material, slot, SF_BMODEL, firstRefId + GFX_BMODEL_SURF_REF_WORDS * i, reflectionProbeIndex,
                        surface->lightmapIndex, surface->primaryLightIndex, 0, topBits);
    }
}

// Appends to [out, end) and returns the new end of the list, which the caller passes on for the
// next object. Light and probe fields stay as in the material's template.
GfxDrawSurf *R_AddBModelSurfaces(uint16_t firstRefId, const GfxBrushModel *bmodel, int technique, int lightIndex,
                                 GfxDrawSurf *out, GfxDrawSurf *end)
{
    ASSERT(bmodel);
    const GfxBModelSurfRef *refs = BModelRefs(firstRefId);
    for (uint32_t i = 0; i < bmodel->surfaceCount; ++i) {
        const GfxSurface *surface = refs[i].surface;
        const Material *material = surface ? surface->material : nullptr;
        if (!material || !DrawsWithTechnique(material, technique))
            continue;
        // A shadow map drawn for one light takes only the surfaces whose primary light it is.
        // GFX_NO_LIGHT_INDEX turns this filter off, and other techniques never apply it.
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

// Null means there is nothing to show, and the buffer is then left unwritten. Mode 1 with level 1
// of 4, distance 250 and limit 600 gives 1/4 250/600 followed by an inch mark.
const char *R_LodInfoText(int mode, int lod, int lodCount, float distance, float lodDistance, bool isLast,
                          char *buffer, int size)
{
    switch (mode) {
    case 4:
        // Mode 4 prints the same text as mode 1, but only for a model at its last level of detail.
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

void R_ShowModelCounts(const XModel *model, int lod, const float origin[3], int drawn, int total)
{
    const bool tris = Dvar_GetBool(r_showTriCounts);
    const bool verts = Dvar_GetBool(r_showVertCounts);
    const bool surfs = Dvar_GetBool(r_showSurfCounts);
    if (!tris && !verts && !surfs)
        return;
    XSurface *surfaces = nullptr;
    const int surfaceCount = XModelGetSurfaces(model, &surfaces, lod);
    int triCount = 0, vertCount = 0, flaggedVerts = 0;
    for (int s = 0; s < surfaceCount; ++s) {
        triCount += surfaces[s].triCount;
        vertCount += surfaces[s].vertCount;
        // Vertices of surfaces with any flag set are summed separately and shown in brackets:
        // 1200[300] means 300 of the 1200.
        if (surfaces[s].flags)
            flaggedVerts += surfaces[s].vertCount;
    }
    char text[32];
    // One text is drawn per model, so triangle counts win over vertex counts, and those over
    // surface counts. Surfaces print as 3/5 when some were skipped and as a single number
    // otherwise.
    if (tris)
        std::snprintf(text, sizeof(text), "%i", triCount);
    else if (verts && flaggedVerts)
        std::snprintf(text, sizeof(text), "%i[%i]", vertCount, flaggedVerts);
    else if (verts)
        std::snprintf(text, sizeof(text), "%i", vertCount);
    else if (drawn != total)
        std::snprintf(text, sizeof(text), "%i/%i", drawn, total);
    else
        std::snprintf(text, sizeof(text), "%i", total);
    constexpr float kWhite[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    R_AddDebugString(R_GetFrameDebugGlobals(), origin, kWhite, 0.3f, text);
}

void R_ShowLodInfo(const float origin[3], int lod, int lodCount, float distance, float lodDistance, bool isLast)
{
    char text[64];
    if (!R_LodInfoText(Dvar_GetInt(r_showLodInfo), lod, lodCount, distance, lodDistance, isLast, text,
                       static_cast<int>(sizeof(text))))
        return;
    // The last level is red whatever its number. Otherwise the level is clamped to the table: 5
    // uses entry 3, and a negative one uses entry 0.
    const LodColour &colour = isLast ? kLastLodColour : kLodColours[lod < 0 ? 0 : (lod > 3 ? 3 : lod)];
    R_AddDebugString(R_GetFrameDebugGlobals(), origin, colour.rgba, 0.5f, text);
}

// Until this has run, flagged objects draw without their special second surface, and a missing
// main replacement falls back to the surface's own material.
void R_InitSceneSurfMaterials()
{
    for (int i = 0; i < SPECIAL_MATERIAL_COUNT; ++i)
        s_specialMaterials[i].store(Material_RegisterHandle(kSpecialMaterialNames[i], 0, false, -1),
                                    std::memory_order_release);
}

void R_AddXModelSurfacesCamera(uint32_t drawInfo, const XModel *model, const float origin[3], int drawFlagsIndex,
                               uint16_t lightingHandle, int primaryLightIndex, const GfxSceneSurfRegions &regions,
                               int reflectionProbeIndex, int constSetIndex, uint32_t topBits, bool lit)
{
    ASSERT(lightingHandle);
    ASSERT(model);
    ASSERT_MSG(static_cast<unsigned>(reflectionProbeIndex) < (1u << MTL_SORT_ENVMAP_BITS),
               "reflectionProbeIndex doesn't index 1 << MTL_SORT_ENVMAP_BITS\n\t%i not in [0, %i)",
               reflectionProbeIndex, 1 << MTL_SORT_ENVMAP_BITS);
    if (!Dvar_GetBool(r_drawSceneModels))
        return;
    // The draw info packs the level of detail together with the word index of the model's first
    // surface record.
    const int lod = R_DrawInfoLod(drawInfo);
    ASSERT((lod >= 0));
    if (lod < 0 || lod >= MAX_LODS)
        return;
    const GfxDrawFlags *flags = DrawFlagsOf(drawFlagsIndex);
    const CameraEmit emit{regions,
                          reflectionProbeIndex,
                          static_cast<uint32_t>(primaryLightIndex),
                          constSetIndex,
                          topBits,
                          lit,
                          flags && (flags->renderFlags & GFX_DRAW_FLAG_REGION_SEVEN),
                          "R_AddXModelSurfacesCamera"};
    int drawn = 0, total = 0;
    // A scene model is a single model, so its model index is 0 and the returned position is not
    // needed.
    EmitModelCamera(emit, SceneSurfsAt(R_DrawInfoSurfId(drawInfo)), model, lod, 0, flags,
                    static_cast<uint16_t>(drawFlagsIndex), lightingHandle, true, false, &drawn, &total);
    R_ShowModelCounts(model, lod, origin, drawn, total);
}

GfxDrawSurf *R_AddXModelSurfaces(uint32_t drawInfo, const XModel *model, int technique, GfxDrawSurf *out,
                                 GfxDrawSurf *end)
{
    ASSERT(model);
    if (!Dvar_GetBool(r_drawSceneModels))
        return out;
    const int lod = R_DrawInfoLod(drawInfo);
    if (lod < 0 || lod >= MAX_LODS)
        return out;
    // Advances the local out through its address, so the return below hands back the new end even
    // if the list filled up halfway.
    EmitModelShadow(SceneSurfsAt(R_DrawInfoSurfId(drawInfo)), model, lod, technique, SF_XMODEL_RIGID_SKINNED_PATH, true,
                    false, 0, &out, end, "R_AddXModelSurfaces");
    return out;
}

// Walks the models of an entity's instance that have a drawable level of detail, through the
// surfaces laid out for them in order; `visit` returns where the next model's surfaces start
// (null ends the walk).
template <class Visit>
static void ForEachDrawnModel(const GfxSceneEntity *sceneEnt, const DObj *obj, Visit &&visit)
{
    uint8_t *at = static_cast<uint8_t *>(sceneEnt->cull.firstSurf);
    // The lods array holds one byte per model, so its size is also the number of models that can
    // be walked; models beyond it are not drawn.
    const int modelCount = std::min<int>(obj->numModels, static_cast<int>(sizeof(sceneEnt->cull.lods)));
    for (int m = 0; m < modelCount && at; ++m) {
        const XModel *model = obj->models[m];
        const int lod = sceneEnt->cull.lods[m];
        // A skipped model does not move the position, so whoever lays out the surfaces must leave
        // no records for models without a valid level.
        if (!model || lod < 0 || lod >= MAX_LODS)
            continue;
        at = visit(at, m, model, lod);
    }
}

// The level-of-detail readout of one model of a scene entity, at its distance scaled back to the
// model's own size.
static void ShowSceneEntLodInfo(const GfxSceneEntity *sceneEnt, const XModel *model, int lod)
{
    const float scale = sceneEnt->scale;
    ASSERT((scale));
    if (scale == 0.0f)
        return;
    const float *lodOrigin = rg.lodParms.origin;
    float d[3] = {sceneEnt->placement.origin[0] - lodOrigin[0], sceneEnt->placement.origin[1] - lodOrigin[1],
                  sceneEnt->placement.origin[2] - lodOrigin[2]};
    // Dividing by the scale gives the distance at which an unscaled model would look the same
    // size: 300 units away at scale 2 reads as 150.
    const float distance = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]) / scale;
    const XModelLod *lodInfo = XModelGetLodInfo(model, lod);
    R_ShowLodInfo(sceneEnt->placement.origin, lod, XModelGetNumLods(model), distance, lodInfo ? lodInfo->dist : 0.0f,
                  lod + 1 == XModelGetNumLods(model));
}

void R_AddDObjSurfacesCamera(GfxSceneEntity *sceneEnt, uint16_t lightingHandle, int primaryLightIndex,
                             int reflectionProbeIndex, const GfxSceneSurfRegions &regions, uint32_t topBits, bool lit,
                             bool infraredSecond)
{
    ASSERT(sceneEnt);
    ASSERT_MSG(static_cast<unsigned>(reflectionProbeIndex) < (1u << MTL_SORT_ENVMAP_BITS),
               "reflectionProbeIndex doesn't index 1 << MTL_SORT_ENVMAP_BITS\n\t%i not in [0, %i)",
               reflectionProbeIndex, 1 << MTL_SORT_ENVMAP_BITS);
    if (!sceneEnt->cull.firstSurf || !Dvar_GetBool(r_drawSceneEnts))
        return;
    const DObj *obj = sceneEnt->obj;
    ASSERT((obj));
    if (!obj || (scene.hideSkinnedEntities && DObjIsHidden(obj)))
        return;
    const GfxDrawFlags *primaryFlags = DrawFlagsOf(sceneEnt->drawFlagsIndex);
    // Loaded once, so the flags looked up and the index written into the surface records come from
    // the same value even if another thread changes the atomic meanwhile.
    const int secondaryIndex = sceneEnt->secondaryDrawFlagsIndex.load();
    ForEachDrawnModel(sceneEnt, obj, [&](uint8_t *at, int m, const XModel *model, int lod) {
        // The add keeps the caller's model index plus one (0: none).
        const bool secondary = sceneEnt->secondaryModelIndex && m + 1 == sceneEnt->secondaryModelIndex;
        // One model of the entity can have draw flags of its own. A stored index of 3 picks model
        // 2; with a stored 0 the whole entity uses the primary flags.
        const GfxDrawFlags *flags = secondary ? DrawFlagsOf(secondaryIndex) : primaryFlags;
        const uint16_t flagsIndex = static_cast<uint16_t>(secondary ? secondaryIndex : sceneEnt->drawFlagsIndex);
        const CameraEmit emit{regions,
                              reflectionProbeIndex,
                              static_cast<uint32_t>(primaryLightIndex),
                              sceneEnt->shaderConstantSetIndex,
                              topBits,
                              lit,
                              flags && (flags->renderFlags & GFX_DRAW_FLAG_REGION_SEVEN),
                              "R_AddDObjSurfacesCamera"};
        int drawn = 0, total = 0;
        at = EmitModelCamera(emit, at, model, lod, m, flags, flagsIndex, lightingHandle, false, infraredSecond,
                             &drawn, &total);
        // Shown even when the walk has just stopped, since the readout does not depend on the
        // keys.
        if (Dvar_GetInt(r_showLodInfo))
            ShowSceneEntLodInfo(sceneEnt, model, lod);
        return at;
    });
}

GfxDrawSurf *R_AddDObjSurfaces(const GfxSceneEntity *sceneEnt, int technique, GfxDrawSurf *out, GfxDrawSurf *end)
{
    ASSERT(sceneEnt);
    if (!Dvar_GetBool(r_drawSceneEnts) || !sceneEnt->cull.firstSurf)
        return out;
    const DObj *obj = sceneEnt->obj;
    ASSERT((obj));
    if (!obj)
        return out;
    const GfxDrawFlags *flags = DrawFlagsOf(sceneEnt->drawFlagsIndex);
    // The flag that moves the entity's lit surfaces to another camera region also lowers the
    // primary sort key by one here.
    const bool lower = flags && (flags->renderFlags & GFX_DRAW_FLAG_REGION_SEVEN);
    ForEachDrawnModel(sceneEnt, obj, [&](uint8_t *at, int, const XModel *model, int lod) {
        // The same out is advanced by one model after another, so their keys follow on without
        // gaps. Null from a full list ends the entity's walk.
        return EmitModelShadow(at, model, lod, technique, SF_XMODEL_SKINNED, false, lower,
                               sceneEnt->shaderConstantSetIndex, &out, end, "R_AddDObjSurfaces");
    });
    return out;
}
