/*
 * Turns the static models each view sees into sorted draw surface keys in the scene's stage lists.
 * Each pass walks its models, picks a LOD by distance and collects indices in buckets by surface
 * type and LOD; a bucket is written as one run per model surface when it fills or when the owning
 * model changes. The list's end then gives the stage count, which sorting reads, so adding must
 * finish before a stage is sorted. Buckets are shared per kind of pass, so two passes of one kind
 * must not overlap. The rest keeps cull distances and writes the static model report.
 */
#include "gfx_d3d/r_add_staticmodel.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "database/db_registry.h"
#include "gfx_d3d/r_dvars.h"
#include "gfx_d3d/r_init.h"
#include "gfx_d3d/r_material.h"
#include "gfx_d3d/r_rendercmds.h"
#include "gfx_d3d/r_debug.h"
#include "gfx_d3d/r_drawsurf.h"
#include "gfx_d3d/r_primarylight_lines.h"
#include "gfx_d3d/r_scene_surfs.h"
#include "gfx_d3d/r_model_lighting.h"
#include "gfx_d3d/r_xsurface.h"
#include "gfx_d3d/r_smodel_settings.h"
#include "gfx_d3d/r_warn.h"
#include "gfx_d3d/r_workercmds.h"
#include "qcommon/com_print.h"
#include "qcommon/files.h"
#include "universal/assertive.h"
#include "universal/com_filters.h"
#include "xanim/xmodel_utils.h"

namespace {

// Sun shadow passes take only models whose primary light index is this one.
constexpr int SUN_PRIMARY_LIGHT = 1;
constexpr int CAMERA_REGION_NOT_DRAWN = 10; // CAMERA_REGION_NONE of the material loader
constexpr int XMODEL_MAX_SURFS = 80;
constexpr int CAMERA_LIST_COUNT = 7;
// Indexed by the material's camera region, 0 to 5. The last entry, 6, is no material region:
// region 0 surfaces are moved there when their model has the no-sun-shadow type.
constexpr int CAMERA_STAGES[CAMERA_LIST_COUNT] = {DRAW_SURF_SMODEL_LIT,       DRAW_SURF_SMODEL_DECAL,
                                                  DRAW_SURF_SMODEL_REGION2,   DRAW_SURF_SMODEL_EMISSIVE,
                                                  DRAW_SURF_SMODEL_EMISSIVE_TRANS, 22,
                                                  DRAW_SURF_SMODEL_LIGHTMAP};
// Parallel to CAMERA_STAGES. Each value must equal the scene's maxDrawSurfCount for that stage,
// which StageList asserts, so change both together.
constexpr int CAMERA_CAPACITIES[CAMERA_LIST_COUNT] = {4608, 512, 2048, 1024, 1024, 0, 3584};

// The first subscript is the surface type less SF_STATICMODEL_RIGID, the second the LOD. An index
// and its distance share a slot; shadow passes fill no distances. Only slots below count hold live
// data, so setting a count to 0 empties its bucket.
struct Buckets {
    uint16_t count[SMODEL_SURF_TYPE_COUNT][MAX_LODS];
    uint16_t indices[SMODEL_SURF_TYPE_COUNT][MAX_LODS][SMODEL_BUCKET_LIMIT];
    float distances[SMODEL_SURF_TYPE_COUNT][MAX_LODS][SMODEL_BUCKET_LIMIT];
};

// One set per pass: a frame runs one camera, one sun and one spot pass at a time, and views
// follow one another. (Thread-local sets would grow every thread's static TLS, which small stacks lack.)
Buckets s_cameraBuckets;
Buckets s_sunBuckets;
Buckets s_spotBuckets;

// The bucket set's owner: the model, primary light and spot mask its buckets are for.
struct BucketOwner {
    // Null until the first model is accepted, which makes the first flush do nothing.
    const XModel *model = nullptr;
    uint32_t light = 0xFFFFFFFFu;
    uint32_t mask = 0xFFFFFFFFu;
};

// Scales below 1 count as 1, so a shrunken model keeps the LOD and cull distances of a full-size
// one. Cull distances are multiplied by this value and LOD distances divided by it, so both sides
// must use the same function.
float ModelScale(const GfxStaticModelDrawInst &inst)
{
    return std::max(inst.scale, 1.0f);
}

float LodDistance(const GfxLodParms &lod, const GfxStaticModelDrawInst &inst)
{
    const float d[3] = {lod.origin[0] - inst.origin[0], lod.origin[1] - inst.origin[1], lod.origin[2] - inst.origin[2]};
    return std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
}

// The model's LOD for the instance, or -1 when it is not drawn (beyond its cull distance, vertex
// lit while those are off, or past the model's last LOD).
int ChooseLod(const GfxLodParms &lod, const GfxStaticModelDrawInst &inst, bool ignoreCullDist, float *distOut,
              bool vertexLitTest = true)
{
    // The ramp is applied to the distance once here: a distance of 1000 with scale 0.5 and bias
    // 100 gives 600. Both values go on to the LOD choice, and the unscaled one is handed to the
    // caller even when the model is then rejected.
    const float dist = LodDistance(lod, inst);
    const float scaled = dist * lod.ramp[0].rigid.scale + lod.ramp[0].rigid.bias;
    *distOut = dist;
    // A placement or scale that is no number gives no distance to choose by: never drawn.
    if (!std::isfinite(scaled) || !std::isfinite(inst.scale))
        return -1;
    // Equality culls too, so a cull distance of 0 rejects the model at any scaled distance of 0 or
    // more.
    if (!ignoreCullDist && inst.cullDist <= scaled)
        return -1;
    if (inst.flags & STATIC_MODEL_FLAG_HIDDEN)
        return -1;
    if (vertexLitTest && (inst.flags & STATIC_MODEL_FLAG_VERTEX_LIT) && !Dvar_GetBool(r_drawSModelsLV))
        return -1;
    if (!inst.model)
        return -1;
    // A model of scale 2 at distance 1000 picks its LOD as a full-size one at 500 would.
    const float s = ModelScale(inst);
    return XModelGetLodForDists(inst.model, scaled / s, dist / s, ignoreCullDist);
}

bool SurfaceInRange(int surfaceCount)
{
    return surfaceCount >= 1 && surfaceCount <= XMODEL_MAX_SURFS;
}

// Lights past the end of the visibility array are ignored.
void MarkLightVisible(uint32_t light)
{
    if (light < GFX_SHADOWABLE_LIGHT_LIMIT)
        frontEndDataOut->shadowableLightIsVisible[light] = 1;
}

// One run per model surface of the bucket into the stage of each material's camera region.
void AddLodSurfacesCamera(int lod, const XModel *model, uint32_t light, uint16_t *indices, float *distances, int count,
                          int type, GfxDelayedCmdBuf *buffer, uint32_t mask, GfxDrawSurfList *lists)
{
    // A model without surfaces, with more than 80, or without materials at this LOD adds nothing;
    // the caller still empties the bucket.
    XSurface *surfaces = nullptr;
    const int surfaceCount = XModelGetSurfaces(model, &surfaces, lod);
    Material **materials = XModelGetSkins(model, lod);
    if (!SurfaceInRange(surfaceCount) || !surfaces || !materials)
        return;
    // Sorts the bucket in place before the surface loop, so the runs of all its surfaces share the
    // same far-to-near order.
    if (Dvar_GetBool(r_sortBackToFront) && (model->flags & XMODEL_FLAG_BACK_TO_FRONT))
        R_SortStaticModelsBackToFront(indices, distances, count);
    // One unit for every two 16-bit indices, rounded up, plus two more: 5 indices give 3 + 2 = 5.
    // The reservation and the write below must be given the same size.
    const int size = (count + 1) / 2 + 2;
    for (int s = 0; s < surfaceCount; ++s) {
        const Material *material = materials[s];
        if (!material)
            continue;
        int region = material->cameraRegion;
        // Besides the undrawn region this drops anything above 5, which keeps the subscript into
        // lists in range and leaves 6 to the redirect below.
        if (region == CAMERA_REGION_NOT_DRAWN || region > 5)
            continue;
        if (type == SF_STATICMODEL_RIGID_NO_SUN_SHADOW && region == 0)
            region = 6;
        const GfxDrawSurf templ = material->info.drawSurf;
        // Clears bits 30 and 31 of the material's key and puts the spot light mask there: mask 1
        // sets 0x40000000 and mask 3 sets 0xC0000000. The mask is widened before the shift. Only
        // masks 0 to 3 stay inside the cleared bits; a larger one would mix into the upper half.
        GfxDrawSurf key = (static_cast<GfxDrawSurf>(mask) << 30) | (templ & 0xFFFFFFFF00000000ull) |
                          (static_cast<uint32_t>(templ) & 0x3FFFFFFFu);
        DrawSurf_Set(&key, DRAWSURF_SURF_TYPE, static_cast<uint32_t>(type));
        DrawSurf_Set(&key, DRAWSURF_PRIMARY_LIGHT_INDEX, light);
        // A failed reservation ends the whole bucket, so its remaining surfaces are not added
        // either.
        if (!R_AllocDrawSurf(buffer, key, &lists[region], size))
            return;
        R_AddStaticModelDrawSurfRun(buffer, &surfaces[s], indices, count, size);
    }
}

// Bit 0x40 is required to cast at all. Materials that also have bit 0x01 cast only while
// r_drawModelsGobo is on.
bool CastsShadowHere(const Material *material)
{
    if (!material || !(material->info.gameFlags & 0x40))
        return false;
    return !(material->info.gameFlags & 0x01) || Dvar_GetBool(r_drawModelsGobo);
}

void AddLodSurfacesShadow(int lod, GfxDelayedCmdBuf *buffer, const XModel *model, const uint16_t *indices, int count,
                          int type, GfxDrawSurfList *list)
{
    XSurface *surfaces = nullptr;
    const int surfaceCount = XModelGetSurfaces(model, &surfaces, lod);
    Material **materials = XModelGetSkins(model, lod);
    if (!SurfaceInRange(surfaceCount) || !surfaces || !materials)
        return;
    const int size = (count + 1) / 2 + 2;
    for (int s = 0; s < surfaceCount; ++s) {
        if (!CastsShadowHere(materials[s]))
            continue;
        // Unlike the camera key, this one gets neither a primary light nor a spot mask, which is
        // why shadow buckets need splitting by model only.
        GfxDrawSurf key = materials[s]->info.drawSurf;
        DrawSurf_Set(&key, DRAWSURF_SURF_TYPE, static_cast<uint32_t>(type));
        if (!R_AllocDrawSurf(buffer, key, list, size))
            return;
        R_AddStaticModelDrawSurfRun(buffer, &surfaces[s], indices, count, size);
    }
}

// Writes out what the owner has gathered and leaves the buckets empty for the next one. It must
// run before the owner changes, because the stored indices carry no model, light or mask of their
// own.
void FlushCameraBuckets(Buckets &b, const BucketOwner &owner, GfxDrawSurfList *lists, GfxDelayedCmdBuf *buffer)
{
    if (!owner.model)
        return;
    // For back-to-front models the LODs are visited from last to first, so the coarser, farther
    // ones are added before the near ones. Within a bucket, AddLodSurfacesCamera does the
    // ordering.
    const bool reversed = Dvar_GetBool(r_sortBackToFront) && (owner.model->flags & XMODEL_FLAG_BACK_TO_FRONT);
    for (int t = 0; t < SMODEL_SURF_TYPE_COUNT; ++t) {
        for (int i = 0; i < MAX_LODS; ++i) {
            const int lod = reversed ? MAX_LODS - 1 - i : i;
            if (!b.count[t][lod])
                continue;
            AddLodSurfacesCamera(lod, owner.model, owner.light, b.indices[t][lod], b.distances[t][lod],
                                 b.count[t][lod], SF_STATICMODEL_RIGID + t, buffer, owner.mask, lists);
            b.count[t][lod] = 0;
        }
    }
}

void FlushShadowBuckets(Buckets &b, const XModel *model, GfxDrawSurfList *list, GfxDelayedCmdBuf *buffer)
{
    if (!model)
        return;
    for (int t = 0; t < SMODEL_SURF_TYPE_COUNT; ++t) {
        for (int lod = 0; lod < MAX_LODS; ++lod) {
            if (!b.count[t][lod])
                continue;
            AddLodSurfacesShadow(lod, buffer, model, b.indices[t][lod], b.count[t][lod],
                                 SF_STATICMODEL_RIGID + t, list);
            b.count[t][lod] = 0;
        }
    }
}

// Starts at the beginning of the stage, so whatever it held is overwritten. Passes that append to
// a stage build their list by hand from the stored count instead.
GfxDrawSurfList StageList(int stage, int capacity)
{
    ASSERT_MSG(capacity == g_sceneDrawSurfs.maxDrawSurfCount[stage],
               "((int)maxDrawSurfCount == scene.maxDrawSurfCount[stage])");
    GfxDrawSurfList list;
    list.current = g_sceneDrawSurfs.drawSurfs[stage];
    list.end = list.current + capacity;
    return list;
}

void StoreStageCount(int stage, const GfxDrawSurfList &list)
{
    // The count is the distance the list's cursor has moved from the start of the stage. The
    // release store makes the keys written before it visible to a thread that acquires the count.
    const int count = static_cast<int>(list.current - g_sceneDrawSurfs.drawSurfs[stage]);
    g_sceneDrawSurfs.drawSurfCount[stage].store(count, std::memory_order_release);
}

const GfxLodParms &LodParms(int slot)
{
    ASSERT(static_cast<unsigned>(slot) < static_cast<unsigned>(GFX_MAX_CLIENT_VIEWS));
    const GfxLodParms &parms = rg.correctedLodParms[slot];
    ASSERT(parms.valid);
    return parms;
}

// The report of one request: open on first use; a failed open writes nothing more.
struct StaticModelReport {
    // 0 means that no report is open.
    fileHandle_t file = 0;
    bool failed = false;
    int rows = 0;
};
StaticModelReport s_report;

// Ends one request: it switches the dvar off so that the next camera pass does not write the
// report again, and closes the file if one was opened. The reset also clears the failed flag, so a
// later request tries to open the file anew.
void FinishStaticModelReport()
{
    Dvar_SetBoolIfChanged(r_staticModelDumpLodInfo, false);
    if (s_report.file) {
        FS_FCloseFile(s_report.file);
        const dvar_t *homePath = Dvar_FindVar("fs_homepath");
        Com_Printf(CON_CHANNEL_GFX, "^7Successfully wrote static model info [%s\\%s].\n",
                   homePath ? Dvar_GetString(homePath) : "", "staticModelInfo.csv");
    }
    s_report = StaticModelReport{};
}

// The developer displays of a static model the camera draws.
void StaticModelDebug(uint32_t index, const GfxStaticModelDrawInst &inst, const GfxStaticModelInst &bounds, int lod,
                      float dist)
{
    // Runs before lighting is allocated, so a model that then gets no lighting still shows its
    // displays.
    DebugGlobals *debug = R_GetFrameDebugGlobals();
    if (Dvar_GetBool(r_showCullSModels)) {
        static const float seen[4] = {0.0f, 1.0f, 0.0f, 1.0f};
        R_AddDebugBox(debug, bounds.mins, bounds.maxs, seen);
    }
    const float namesDist = Dvar_GetFloat(r_showSModelNames);
    if (namesDist > 0.0f && dist < namesDist) {
        static const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
        char text[256];
        std::snprintf(text, sizeof(text), "%u:%s", index, inst.model->name ? inst.model->name : "");
        R_AddDebugString(debug, inst.origin, white, 0.5f, text);
    }
    if (Dvar_GetInt(r_showLodInfo)) {
        const int lodCount = XModelGetNumLods(inst.model);
        const XModelLod *lodInfo = XModelGetLodInfo(inst.model, lod);
        R_ShowLodInfo(inst.origin, lod, lodCount, dist / ModelScale(inst), lodInfo ? lodInfo->dist : 0.0f,
                      lod + 1 == lodCount);
    }
    XSurface *surfaces = nullptr;
    const int surfaceCount = XModelGetSurfaces(inst.model, &surfaces, lod);
    R_ShowModelCounts(inst.model, lod, inst.origin, surfaceCount, surfaceCount);
}

void AddStaticModelSurfacesCamera(const GfxVisibleLights &lights, int lodSlot, int lodByteSlot, bool ignoreCullDist,
                                  GfxDelayedCmdBuf *buffer, bool lightmapOnly, GfxDrawSurfList *lists)
{
    ASSERT(static_cast<unsigned>(lodByteSlot) < GFX_SMODEL_LOD_SLOTS);
    uint8_t *lodBytes = frontEndDataOut->smodelLods[lodByteSlot];
    // A byte left at 0 looks the same as LOD 0, so the byte alone does not tell whether the model
    // was drawn.
    std::memset(lodBytes, 0, GFX_SMODEL_LOD_BYTES);
    const GfxLodParms &lod = LodParms(lodSlot);
    const GfxWorldDpvs &dpvs = rgp.world->dpvs;
    const uint8_t *vis = dpvs.smodelVisData[SCENE_VIEW_CAMERA];
    // The camera pass reads the sun views' visibility as well, so with lightmapOnly set those
    // bytes must be filled in before it runs.
    const uint8_t *sun0 = dpvs.smodelVisData[SCENE_VIEW_SUNSHADOW_0];
    const uint8_t *sun1 = dpvs.smodelVisData[SCENE_VIEW_SUNSHADOW_1];
    // Models past the LOD byte array are left out, because each drawn model writes its own byte
    // there.
    const uint32_t count = std::min<uint32_t>(dpvs.smodelCount, GFX_SMODEL_LOD_BYTES);
    const bool dump = Dvar_GetBool(r_staticModelDumpLodInfo);
    Buckets &b = s_cameraBuckets;
    // The buckets are shared between passes, so the counts are cleared before anything is added.
    // Old indices may stay, as nothing reads beyond a count.
    std::memset(b.count, 0, sizeof(b.count));
    BucketOwner owner;
    for (uint32_t i = 0; vis && dpvs.smodelDrawInsts && i < count; ++i) {
        if (!vis[i])
            continue;
        const GfxStaticModelDrawInst &inst = dpvs.smodelDrawInsts[i];
        float dist;
        const int modelLod = ChooseLod(lod, inst, ignoreCullDist, &dist);
        if (modelLod < 0 || modelLod >= MAX_LODS)
            continue;
        const GfxStaticModelInst &bounds = dpvs.smodelInsts[i];
        float centre[3];
        for (int k = 0; k < 3; ++k)
            centre[k] = (bounds.mins[k] + bounds.maxs[k]) * 0.5f;
        R_ShowPrimaryLightLinesForObject(inst.origin, inst.axis, bounds.lightingOrigin, inst.primaryLightIndex,
                                         PRIMARY_LIGHT_LINES_STATIC_MODEL);
        R_ShowReflectionProbeSelection(centre, inst.reflectionProbeIndex);
        const uint32_t mask = R_GetBspSurfSpotLightMask(lights, bounds.mins, bounds.maxs);
        // The upper half of the result holds the model index, so only the low 16 bits are the
        // type.
        uint32_t type = R_GetStaticModelSurfType(i, modelLod) & 0xFFFF;
        // Only rigid models change type, and only when neither sun partition sees them. Their
        // region 0 surfaces then go to the lightmap stage.
        if (lightmapOnly && type == SF_STATICMODEL_RIGID && !(sun0 && sun0[i]) && !(sun1 && sun1[i]))
            type = SF_STATICMODEL_RIGID_NO_SUN_SHADOW;
        // A run has one model, one light and one mask, so any change flushes first. Neighbouring
        // instances that match share runs, while the order A, A, B, A gives three separate groups.
        if (inst.model != owner.model || inst.primaryLightIndex != owner.light || mask != owner.mask) {
            FlushCameraBuckets(b, owner, lists, buffer);
            owner = {inst.model, inst.primaryLightIndex, mask};
            if (owner.light != SUN_PRIMARY_LIGHT || type != SF_STATICMODEL_RIGID_NO_SUN_SHADOW)
                MarkLightVisible(owner.light);
        }
        StaticModelDebug(i, inst, bounds, modelLod, dist);
        if (dump)
            R_DumpStaticModelInfo(&inst, dist);
        // Without lighting the model is left out of the buckets and its LOD byte stays 0. The
        // owner has already been set, which does no harm to the models after it.
        if (!R_AllocStaticModelLighting(&dpvs.smodelDrawInsts[i], i)) {
            R_WarnOncePerFrame(R_WARN_SMODEL_LIGHTING);
            continue;
        }
        lodBytes[i] = static_cast<uint8_t>(modelLod);
        const int t = static_cast<int>(type) - SF_STATICMODEL_RIGID;
        uint16_t &n = b.count[t][modelLod];
        // Indices are stored in 16 bits, so model indices must stay below 65536.
        b.indices[t][modelLod][n] = static_cast<uint16_t>(i);
        b.distances[t][modelLod][n] = dist;
        // Emptying the bucket the moment it fills keeps n below the limit, so the next write is in
        // bounds.
        if (++n == SMODEL_BUCKET_LIMIT) {
            AddLodSurfacesCamera(modelLod, owner.model, owner.light, b.indices[t][modelLod], b.distances[t][modelLod],
                                 n, static_cast<int>(type), buffer, owner.mask, lists);
            n = 0;
        }
    }
    if (dump)
        FinishStaticModelReport();
    // The last owner has no successor to trigger its flush, so what it gathered is written here,
    // before the delayed draw surfaces are flushed.
    FlushCameraBuckets(b, owner, lists, buffer);
    R_FlushDelayedDrawSurf(buffer);
}

// The shadow pass over the static models the walk offers (count of them, indexAt(k) the k-th):
// cull and LOD as for the camera, buckets per model, one run per bucket and casting surface.
template <typename IndexAt, typename Accept>
void EmitShadowModels(uint32_t count, IndexAt indexAt, Accept accept, const GfxLodParms &lod, Buckets &b,
                      GfxDelayedCmdBuf *buffer, GfxDrawSurfList *list)
{
    const GfxWorldDpvs &dpvs = rgp.world->dpvs;
    std::memset(b.count, 0, sizeof(b.count));
    const XModel *current = nullptr;
    for (uint32_t k = 0; dpvs.smodelDrawInsts && k < count; ++k) {
        const uint32_t i = indexAt(k);
        // Indices may come from a stored caster list as well as from counting up, so each one is
        // checked against the model count.
        if (i >= dpvs.smodelCount)
            continue;
        const GfxStaticModelDrawInst &inst = dpvs.smodelDrawInsts[i];
        // The caller's accept adds the pass's own test, such as visibility in a sun partition.
        if ((inst.flags & STATIC_MODEL_FLAG_NO_SHADOW) || !accept(i, inst))
            continue;
        float dist;
        const int modelLod = ChooseLod(lod, inst, false, &dist);
        if (modelLod < 0 || modelLod >= MAX_LODS)
            continue;
        // Shadow keys hold no light, so instances of one model with different primary lights can
        // share a bucket.
        if (inst.model != current) {
            FlushShadowBuckets(b, current, list, buffer);
            current = inst.model;
        }
        const int type = static_cast<int>(R_GetStaticModelSurfType(i, modelLod) & 0xFFFF);
        const int t = type - SF_STATICMODEL_RIGID;
        uint16_t &n = b.count[t][modelLod];
        b.indices[t][modelLod][n] = static_cast<uint16_t>(i);
        if (++n == SMODEL_BUCKET_LIMIT) {
            AddLodSurfacesShadow(modelLod, buffer, current, b.indices[t][modelLod], n, type, list);
            n = 0;
        }
    }
    FlushShadowBuckets(b, current, list, buffer);
    R_FlushDelayedDrawSurf(buffer);
}

void AddStaticModelSunShadowSurfaces(int partition, int lodSlot, int capacity, const GfxViewParms *viewParms)
{
    // The model stages of the two partitions lie four apart.
    const int stage = DRAW_SURF_SUNSHADOW_0_SMODEL + 4 * partition;
    GfxDelayedCmdBuf buffer;
    R_InitDelayedCmdBuf(&buffer, viewParms);
    GfxDrawSurfList list = StageList(stage, capacity);
    const GfxWorldDpvs &dpvs = rgp.world->dpvs;
    const uint8_t *vis = dpvs.smodelVisData[SCENE_VIEW_SUNSHADOW_0 + partition];
    if (vis)
        EmitShadowModels(
            dpvs.smodelCount, [](uint32_t k) { return k; },
            [&](uint32_t i, const GfxStaticModelDrawInst &inst) {
                return vis[i] && inst.primaryLightIndex == SUN_PRIMARY_LIGHT;
            },
            LodParms(lodSlot), s_sunBuckets, &buffer, &list);
    // Stored even when there is no visibility data, so the stage then reads 0 instead of keeping
    // an earlier count.
    StoreStageCount(stage, list);
}

// Sorts only as many keys as the stored count says, so StoreStageCount must have run for the
// stage.
void SortStage(int stage)
{
    R_SortStageDrawSurfKeys(g_sceneDrawSurfs.drawSurfs[stage], g_sceneDrawSurfs.drawSurfCount[stage].load());
}


} // namespace

float R_StaticModelInfoPixelScale()
{
    static const float s_scale = 720.0f / std::tan(22.5f);
    return s_scale;
}

// Returns the index in the upper 16 bits and the type in the lower 16, so index 3 gives 0x30000 |
// type. One surface with flag 0x80 makes the whole model skinned at that LOD; without fast files,
// so does having any surface. A null model stays rigid.
uint32_t R_GetStaticModelSurfType(uint32_t smodelIndex, int lod)
{
    const GfxStaticModelDrawInst &inst = rgp.world->dpvs.smodelDrawInsts[smodelIndex];
    uint32_t type = SF_STATICMODEL_RIGID;
    XSurface *surfaces = nullptr;
    const int surfaceCount = inst.model ? XModelGetSurfaces(inst.model, &surfaces, lod) : 0;
    for (int s = 0; s < surfaceCount && type == SF_STATICMODEL_RIGID; ++s) {
        if ((surfaces[s].flags & 0x80) || !IsFastFileLoad())
            type = SF_STATICMODEL_SKINNED;
    }
    return smodelIndex << 16 | type;
}

// Run this once the world's models and their LOD distances are known. A LOD-out distance of 1000
// gives 2000 at scale 2 but still 1000 at scale 0.5. An instance without a model gets 0.
void R_InitStaticModelCullDists()
{
    ASSERT(rgp.world);
    GfxWorldDpvs &dpvs = rgp.world->dpvs;
    for (uint32_t i = 0; i < dpvs.smodelCount; ++i) {
        GfxStaticModelDrawInst &inst = dpvs.smodelDrawInsts[i];
        inst.cullDist = inst.model ? XModelGetLodOutDist(inst.model) * ModelScale(inst) : 0.0f;
    }
}

// With an origin only the first matching instance near it changes; with a null origin every
// instance of the model does. A distance of 0 or less sets the cull distance from the model's LODs
// again.
void R_SetStaticModelCullDist(const XModel *model, const float *origin, float distance)
{
    ASSERT(rgp.world);
    GfxWorldDpvs &dpvs = rgp.world->dpvs;
    for (uint32_t i = 0; i < dpvs.smodelCount; ++i) {
        GfxStaticModelDrawInst &inst = dpvs.smodelDrawInsts[i];
        if (inst.model != model)
            continue;
        if (origin) {
            const float d[3] = {inst.origin[0] - origin[0], inst.origin[1] - origin[1], inst.origin[2] - origin[2]};
            // Compares squared lengths, so an instance matches within about 1.73 units of the
            // origin.
            if (d[0] * d[0] + d[1] * d[1] + d[2] * d[2] > 3.0f)
                continue;
        }
        if (distance > 0.0f) {
            inst.cullDist = distance;
            XModelLod *lods = inst.model->lodInfo;
            // Finds the last LOD with a positive distance and ends it where the instance is now
            // culled: distance 1200 at scale 2 stores 600. The LOD table belongs to the model, so
            // this reaches every instance that uses it.
            for (int lod = std::min<int>(inst.model->numLods, MAX_LODS) - 1; lod >= 0; --lod) {
                if (lods[lod].dist > 0.0f) {
                    lods[lod].dist = distance / ModelScale(inst);
                    break;
                }
            }
        } else {
            inst.cullDist = XModelGetLodOutDist(inst.model) * ModelScale(inst);
        }
        if (origin)
            return;
    }
}

// An exchange sort that swaps both arrays together, so each index keeps its distance. Distances
// 10, 30, 20 become 30, 10, 20 and then 30, 20, 10. The work grows with the square of count, which
// the callers here hold to one bucket.
void R_SortStaticModelsBackToFront(uint16_t *indices, float *distances, int count)
{
    for (int i = 0; i + 1 < count; ++i) {
        for (int j = i + 1; j < count; ++j) {
            if (distances[j] > distances[i]) {
                std::swap(distances[i], distances[j]);
                std::swap(indices[i], indices[j]);
            }
        }
    }
}

void R_DumpStaticModelInfo(const GfxStaticModelDrawInst *smodel, float distance)
{
    // After a failed open the remaining models of the request are skipped, so the error is printed
    // once and not for each model.
    if (s_report.failed)
        return;
    if (!s_report.file) {
        s_report.file = FS_FOpenTextFileWrite("staticModelInfo.csv");
        if (!s_report.file) {
            Com_PrintError(CON_CHANNEL_GFX, "Could not dump model info.\n");
            s_report.failed = true;
            return;
        }
        FS_Printf(s_report.file, "index,name,radius,numLods,lodDist,lodPixels720p,1PixelDist720p,scaledDist,posx,posy,"
                                 "posz,pixels\n");
        s_report.rows = 0;
    }
    const XModel *model = smodel->model;
    // These checks also protect the divisions and the last-LOD lookup below. A model that fails
    // them gets a blank line and uses up no row number.
    if (!model || !model->name || model->numLods <= 0 || smodel->scale <= 0.0f || distance <= 0.0f) {
        FS_Printf(s_report.file, "\n");
        return;
    }
    const float k = R_StaticModelInfoPixelScale();
    const float radius = XModelGetRadius(model);
    const float lodDist = XModelGetLodInfo(model, model->numLods - 1)->dist;
    const float scaledDist = distance / smodel->scale;
    // The index column is the row number counted from 1, not the static model index.
    FS_Printf(s_report.file, "%d,%s,%.1f,%d,%.1f,%.1f,%.1f,%.1f,%.1f,%.1f,%.1f,%.1f\n", ++s_report.rows, model->name,
              double(radius), int(model->numLods), double(lodDist), double(lodDist > 0.0f ? radius * k / lodDist : 0.0f),
              double(radius * k), double(scaledDist), double(smodel->origin[0]), double(smodel->origin[1]),
              double(smodel->origin[2]), double(radius * k / scaledDist));
}

void R_AddAllStaticModelSurfacesCamera(int lodSlot, int lodByteSlot, const GfxVisibleLights &lights,
                                       bool ignoreCullDist, bool allowLightmapOnly, const GfxViewParms *viewParms)
{
    const PixNamedEventScope event("R_AddAllStaticModelSurfacesCamera");
    ASSERT(viewParms);
    ASSERT(rgp.world);
    GfxDelayedCmdBuf buffer;
    R_InitDelayedCmdBuf(&buffer, viewParms);
    GfxDrawSurfList lists[CAMERA_LIST_COUNT];
    // Must cover every list, as any camera region from 0 to 5 may be used as a subscript.
    for (int l = 0; l < CAMERA_LIST_COUNT; ++l)
        lists[l] = StageList(CAMERA_STAGES[l], CAMERA_CAPACITIES[l]);
    AddStaticModelSurfacesCamera(lights, lodSlot, lodByteSlot, ignoreCullDist, &buffer,
                                 allowLightmapOnly && Dvar_GetBool(r_lightmapOnlySModelSurfs), lists);
    // Counts are stored for all the stages, empty ones included, since the sort that follows reads
    // them.
    for (int l = 0; l < CAMERA_LIST_COUNT; ++l)
        StoreStageCount(CAMERA_STAGES[l], lists[l]);
}

void R_SortAllStaticModelSurfacesCamera()
{
    const PixNamedEventScope event("R_SortAllStaticModelSurfacesCamera");
    // The dvar governs only these three stages; those below are sorted whatever its value.
    if (Dvar_GetBool(r_sortDrawSurfsStaticModel)) {
        SortStage(DRAW_SURF_SMODEL_LIT);
        SortStage(DRAW_SURF_SMODEL_LIGHTMAP);
        SortStage(DRAW_SURF_SMODEL_EMISSIVE);
    }
    SortStage(DRAW_SURF_SMODEL_REGION2);
    SortStage(DRAW_SURF_SMODEL_DECAL);
    SortStage(DRAW_SURF_SMODEL_EMISSIVE_TRANS);
    SortStage(22);
}

void R_AddAllStaticModelSurfacesSunShadow(int lodSlot, const GfxSunShadow *sunShadow)
{
    ASSERT(rgp.world);
    // The two capacities must match the scene's limits for the stages, as StageList asserts.
    AddStaticModelSunShadowSurfaces(0, lodSlot, 4096, &sunShadow->partition[0].shadowViewParms);
    AddStaticModelSunShadowSurfaces(1, lodSlot, 8192, &sunShadow->partition[1].shadowViewParms);
}

void R_AddAllStaticModelSurfacesSpotShadow(int lodSlot, int spotShadowIndex, uint32_t primaryLight,
                                           const GfxViewParms *viewParms)
{
    const PixNamedEventScope event("R_AddAllStaticModelSurfacesSpotShadow");
    ASSERT(rg.lodParms.valid);
    ASSERT(viewParms);
    ASSERT(spotShadowIndex >= 0 && spotShadowIndex < GFX_SPOT_SHADOW_TILES);
    const GfxWorld &world = *rgp.world;
    // Each spot shadow tile has its own model stage, three apart: tile 2 uses the base stage plus
    // 6.
    const int stage = DRAW_SURF_SPOTSHADOW_SMODEL + 3 * spotShadowIndex;
    GfxDelayedCmdBuf buffer;
    R_InitDelayedCmdBuf(&buffer, viewParms);
    GfxDrawSurfList list;
    // Starts after the keys already in the stage, so casters are appended. The stage count must
    // therefore have been reset earlier in the frame.
    list.current = g_sceneDrawSurfs.drawSurfs[stage] + g_sceneDrawSurfs.drawSurfCount[stage].load();
    list.end = g_sceneDrawSurfs.drawSurfs[stage] + g_sceneDrawSurfs.maxDrawSurfCount[stage];
    // The casters come from the light's own stored list, not from a visibility pass. A light index
    // past the world's lights adds nothing and leaves the count as it was.
    if (world.shadowGeom && primaryLight < world.primaryLightCount) {
        const GfxShadowGeometry &geom = world.shadowGeom[primaryLight];
        if (geom.smodelIndex)
            EmitShadowModels(
                geom.smodelCount, [&](uint32_t k) { return uint32_t(geom.smodelIndex[k]); },
                [](uint32_t, const GfxStaticModelDrawInst &) { return true; }, LodParms(lodSlot), s_spotBuckets,
                &buffer, &list);
    }
    StoreStageCount(stage, list);
    if (Dvar_GetBool(r_sortDrawSurfsStaticModel))
        SortStage(stage);
}

// Appends the given models to a tile's stage without sorting it; R_SortStaticModelStage does that
// as a separate step.
void R_AddStaticModelListSpotShadow(int lodSlot, int spotShadowIndex, const uint16_t *indices, int count,
                                    const GfxViewParms *viewParms)
{
    ASSERT(viewParms);
    ASSERT(spotShadowIndex >= 0 && spotShadowIndex < GFX_SPOT_SHADOW_TILES);
    const int stage = DRAW_SURF_SPOTSHADOW_SMODEL + 3 * spotShadowIndex;
    GfxDelayedCmdBuf buffer;
    R_InitDelayedCmdBuf(&buffer, viewParms);
    GfxDrawSurfList list;
    list.current = g_sceneDrawSurfs.drawSurfs[stage] + g_sceneDrawSurfs.drawSurfCount[stage].load();
    list.end = g_sceneDrawSurfs.drawSurfs[stage] + g_sceneDrawSurfs.maxDrawSurfCount[stage];
    // Each model's casting surfaces as runs of that one model: the dynamic light's casters are
    // few, and consecutive models of one key still share a draw surface.
    const GfxWorldDpvs &dpvs = rgp.world->dpvs;
    const GfxLodParms &lod = LodParms(lodSlot);
    for (int k = 0; k < count && dpvs.smodelDrawInsts; ++k) {
        const uint16_t index = indices[k];
        ASSERT_MSG(index < dpvs.smodelCount, "(unsigned)(smodelIndex) < (unsigned)(g_worldDpvs->smodelCount)");
        if (index >= dpvs.smodelCount)
            continue;
        const GfxStaticModelDrawInst &inst = dpvs.smodelDrawInsts[index];
        float dist;
        // The last argument turns off the vertex-lit test, so these models cast whatever
        // r_drawSModelsLV says.
        const int modelLod = ChooseLod(lod, inst, false, &dist, false);
        if (modelLod < 0 || modelLod >= MAX_LODS)
            continue;
        XSurface *surfaces = nullptr;
        const int surfaceCount = XModelGetSurfaces(inst.model, &surfaces, modelLod);
        Material **materials = XModelGetSkins(inst.model, modelLod);
        if (!SurfaceInRange(surfaceCount) || !surfaces || !materials)
            continue;
        const uint32_t type = R_GetStaticModelSurfType(index, modelLod) & 0xFFFF;
        // The usual run size for a single index: 1 + 2 = 3.
        constexpr int kRunSize = (1 + 1) / 2 + 2;
        for (int s = 0; s < surfaceCount; ++s) {
            const Material *material = materials[s];
            if (!material || !(material->info.gameFlags & 0x40))
                continue;
            GfxDrawSurf key = material->info.drawSurf;
            DrawSurf_Set(&key, DRAWSURF_SURF_TYPE, type);
            // Ends this model only; the loop goes on to the next one.
            if (!R_AllocDrawSurf(&buffer, key, &list, kRunSize))
                break;
            R_AddStaticModelDrawSurfRun(&buffer, &surfaces[s], &index, 1, kRunSize);
        }
    }
    R_FlushDelayedDrawSurf(&buffer);
    StoreStageCount(stage, list);
}

void R_SortStaticModelStage(int stage)
{
    SortStage(stage);
}

void R_SortAllStaticModelSurfacesSunShadow()
{
    const PixNamedEventScope event("R_SortAllStaticModelSurfacesSunShadow");
    if (!Dvar_GetBool(r_sortDrawSurfsStaticModel))
        return;
    SortStage(DRAW_SURF_SUNSHADOW_0_SMODEL);
    SortStage(DRAW_SURF_SUNSHADOW_1_SMODEL);
}

void R_AddStaticModelCmd(void *data)
{
    const GfxWorkerCmdEmit *cmd = static_cast<const GfxWorkerCmdEmit *>(data);
    const GfxViewInfo *viewInfo = cmd->viewInfo;
    const int slot = viewInfo->localClientNum;
    // The client slot picks both the LOD parameters and the LOD byte array, so each client view
    // writes its own bytes.
    R_AddAllStaticModelSurfacesCamera(slot, slot, R_ViewVisibleLights(viewInfo), viewInfo->noLodCull,
                                      cmd->allowLightmapOnly != 0, &viewInfo->viewParms);
    // Sorting comes second because it relies on the counts the add has just stored.
    R_SortAllStaticModelSurfacesCamera();
}

void R_AddStaticModelSunCmd(void *data)
{
    const GfxWorkerCmdEmit *cmd = static_cast<const GfxWorkerCmdEmit *>(data);
    R_AddAllStaticModelSurfacesSunShadow(cmd->viewInfo->localClientNum,
                                         static_cast<const GfxSunShadow *>(cmd->sunShadow));
    R_SortAllStaticModelSurfacesSunShadow();
}
