/*
 * Collects the draw surfaces of a frame's moving objects: animated entities, models, brushes,
 * glass and dynamic entities. For the camera, R_InitSceneEntSurfLists sets a cursor per region,
 * R_AddAllSceneEntSurfacesCamera queues jobs that share those cursors, and R_WaitSceneEntSurfaces
 * waits, then turns the cursors into stage counts and sorts. The shadow passes instead fill one
 * stage directly through a StageCursor. They read the primary lights that the camera jobs store in
 * the records, so those jobs have to be finished first.
 */
#include "gfx_d3d/r_add_sceneent.h"

#include <algorithm>
#include <cstring>

#include "DynEntity/dynent.h"
#include "DynEntity/dynent_client.h"
#include "gfx_d3d/r_debug.h"
#include "gfx_d3d/r_dpvs.h"
#include "gfx_d3d/r_dpvs_entity.h"
#include "gfx_d3d/r_dpvs_sceneent.h"
#include "gfx_d3d/r_drawflags.h"
#include "gfx_d3d/r_dvars.h"
#include "gfx_d3d/r_init.h"
#include "gfx_d3d/r_model_lighting.h"
#include "gfx_d3d/r_model_lod.h"
#include "gfx_d3d/r_primarylight_lines.h"
#include "gfx_d3d/r_primarylights.h"
#include "gfx_d3d/r_rendercmds.h"
#include "gfx_d3d/r_scene.h"
#include "gfx_d3d/r_drawsurf.h"
#include "gfx_d3d/r_dynent.h"
#include "gfx_d3d/r_skin_records.h"
#include "gfx_d3d/r_sky.h"
#include "gfx_d3d/r_warn.h"
#include "gfx_d3d/r_workercmds.h"
#include "gfx_d3d/rb_shader_constants.h"
#include "qcommon/dvar.h"
#include "qcommon/dvar_table.h"
#include "universal/assertive.h"
#include "universal/com_filters.h"
#include "universal/com_vector.h"
#include "xanim/dobj.h"
#include "xanim/xmodel_utils.h"

namespace {

// Declared ahead because the module table below needs its address.
int SceneEntJob(jqBatch *batch);

} // namespace

// clang-format off
jqModule r_sceneents_dobjModule = {"r_sceneents_dobj", 0, SceneEntJob, 0, {}};
// The six modules share SceneEntJob, which tells them apart by the address of the module that a
// batch carries.
jqModule r_sceneents_modelModule = {"r_sceneents_model", 0, SceneEntJob, 0, {}};
jqModule r_sceneents_dynentModule = {"r_sceneents_dynent", 0, SceneEntJob, 0, {}};
jqModule r_sceneents_brushModule = {"r_sceneents_brush", 0, SceneEntJob, 0, {}};
jqModule r_sceneents_glassbrushModule = {"r_sceneents_glassbrush", 0, SceneEntJob, 0, {}};
jqModule r_sceneents_dynbrushModule = {"r_sceneents_dynbrush", 0, SceneEntJob, 0, {}};

// 52 is the size of the command data and has to follow SceneEntSurfCmd, which the assertion below
// checks.
WorkerCmdType r_sceneents_dobjWorkerCmd = {&r_sceneents_dobjModule, 52, {0}, 0, nullptr, nullptr};
WorkerCmdType r_sceneents_modelWorkerCmd = {&r_sceneents_modelModule, 52, {0}, 0, nullptr, nullptr};
WorkerCmdType r_sceneents_dynentWorkerCmd = {&r_sceneents_dynentModule, 52, {0}, 0, nullptr, nullptr};
WorkerCmdType r_sceneents_brushWorkerCmd = {&r_sceneents_brushModule, 52, {0}, 0, nullptr, nullptr};
WorkerCmdType r_sceneents_glassbrushWorkerCmd = {&r_sceneents_glassbrushModule, 52, {0}, 0, nullptr, nullptr};
WorkerCmdType r_sceneents_dynbrushWorkerCmd = {&r_sceneents_dynbrushModule, 52, {0}, 0, nullptr, nullptr};
// clang-format on

static_assert(sizeof(SceneEntSurfCmd) == 52);

namespace {

// The draw surface stage that each region fills; -1 marks a region without a stage, whose cursor
// and end stay null.
constexpr int kRegionStages[GFX_SCENE_ENT_SURF_SLOTS] = {2, 9, 11, 18, 21, 23, 5, 6, -1, 49};
// Sun partition 0 fills stage 31 and partition 1 stage 31 + 4 = 35.
constexpr int SUN_SHADOW_ENT_STAGE = 31;
constexpr int SUN_SHADOW_STAGE_STEP = 4;
// Spot shadow tiles lie three stages apart, so tile 2 fills DRAW_SURF_SPOTSHADOW_ENT + 6.
constexpr int SPOT_SHADOW_ENT_STAGE = DRAW_SURF_SPOTSHADOW_ENT;
constexpr int SPOT_SHADOW_STAGE_STEP = 3;
// The visibility row of a spot shadow tile is 3 + tile; the entity and model tests use it.
constexpr int SPOT_SHADOW_VIEW_FIRST = 3;
// A bit within the camera row's bytes, next to bit 1 for camera visibility. It does not name a
// tile, so its users also ask whether the light reaches the object.
constexpr uint8_t SPOT_SHADOW_CASTER_BYTE = 4;
// Marks an object without a primary light; CasterLight lets it into any light's shadow pass.
constexpr uint8_t NO_PRIMARY_LIGHT = 255;
constexpr uint8_t SUN_PRIMARY_LIGHT = 1;
// Dynamic entities are lit with this fixed radius, whatever their real size.
constexpr float DYNENT_LIGHTING_RADIUS = 16.0f;
// Ids from here on have no kept handle and are sampled afresh each frame.
constexpr int DYNENT_LIGHTING_HANDLE_SLOTS = 4096;
constexpr float DYNENT_NAME_SCALE = 0.3f;
constexpr float kDynEntNameColour[4] = {1.0f, 1.0f, 1.0f, 1.0f};

// Ties a module to the function that does its work and to the label shown for it in a profile.
struct JobEntry {
    const jqModule *module;
    void (*body)(void *data);
    const char *label;
};
const JobEntry kJobs[] = {
    {&r_sceneents_dobjModule, R_AddSceneDObjSurfacesJob, "sceneDobj addsurfaces"},
    {&r_sceneents_modelModule, R_AddSceneModelSurfacesJob, "sceneModel addsurfaces"},
    {&r_sceneents_dynentModule, R_AddSceneDynEntSurfacesJob, "sceneDynEnt addsurfaces"},
    {&r_sceneents_brushModule, R_AddSceneBrushSurfacesJob, "sceneBrush addsurfaces"},
    {&r_sceneents_glassbrushModule, R_AddGlassBrushSurfacesJob, "glassBrush addsurfaces"},
    {&r_sceneents_dynbrushModule, R_AddSceneDynBrushSurfacesJob, "sceneDynBrush addsurfaces"},
};

// The common entry of the six modules: fetches the command data, runs the body whose module
// matches the batch and ends the command. A module missing from kJobs would end its command
// without doing any work.
int SceneEntJob(jqBatch *batch)
{
    void *data = Com_WorkerCmdBegin(batch, batch->Module->Name);
    for (const JobEntry &job : kJobs) {
        if (job.module == batch->Module) {
            const PixNamedEventScope event(job.label);
            job.body(data);
            break;
        }
    }
    Com_WorkerCmdEnd(batch, data, true);
    return JQ_BATCH_DONE;
}

// One write cursor per region, atomic because several jobs add to the same region at once.
std::atomic<GfxDrawSurf *> s_begin[GFX_SCENE_ENT_SURF_SLOTS];
// The end of each region; it is set before the jobs start and only read by them.
GfxDrawSurf *s_end[GFX_SCENE_ENT_SURF_SLOTS];

// The lighting handles kept between frames by entity number (scene entities and entity models
// apart); objects without an entity number sample afresh each frame.
uint16_t s_dobjLightingHandles[MAX_TOTAL_ENT_COUNT];
uint16_t s_modelLightingHandles[MAX_TOTAL_ENT_COUNT];
// Dynamic models' handles by dynamic-entity id.
uint16_t s_dynEntLightingHandles[DYNENT_LIGHTING_HANDLE_SLOTS];

// Gives the kept handle of an entity number, or the caller's local one when the number is absent
// or outside the table. A local handle starts at 0, so nothing carries over from the last frame.
uint16_t *CachedHandle(uint16_t *table, int entnum, uint16_t *local)
{
    if (entnum == gfxCfg.entnumNone || entnum < 0 || entnum >= MAX_TOTAL_ENT_COUNT)
        return local;
    return &table[entnum];
}

GfxSceneSurfRegions Regions(const SceneEntSurfCmd &cmd)
{
    return {cmd.begin, cmd.end};
}

// A missing row means not visible. Only the lowest bit is looked at: a byte of 4 is not visible
// here, while 5 is.
bool Visible(const uint8_t *row, int index)
{
    return row && (row[index] & 1);
}

// The lighting of one object; 0 with warning 5 (its camera byte cleared) when no handle is left.
uint16_t LightObject(const SceneEntSurfCmd &cmd, int index, const float origin[3], float radius, int flagged,
                     uint16_t *cached, GfxModelLightingInfo *info)
{
    const uint16_t handle = R_GetXModelLightingHandle(origin, radius, flagged, cached, info);
    if (!handle) {
        // The index must address the camera row: scene objects pass their record number, dynamic
        // entities their id.
        const_cast<uint8_t *>(cmd.visCamera)[index] = 0;
        R_WarnOncePerFrame(R_WARN_MODEL_LIGHTING_HANDLE);
    }
    return handle;
}

// The stage a shadow pass fills: its cursor after what is there and its end.
struct StageCursor {
    int stage;
    // The start of the stage, kept to work out the count and to tell a real stage from the
    // placeholder.
    GfxDrawSurf *base;
    // The next free entry; each add call returns its new value.
    GfxDrawSurf *out;
    GfxDrawSurf *end;
};

// Opens a stage for appending: with 40 entries present, out starts at base + 40, so earlier work
// in the stage is kept.
StageCursor OpenStage(int stage)
{
    StageCursor c{stage, g_sceneDrawSurfs.drawSurfs[stage], nullptr, nullptr};
    if (!c.base) {
        // A stage without an array gets a cursor with no room, where out equals end, so callers
        // need no test of their own. CloseStage knows it by its base.
        static GfxDrawSurf none;
        c.base = c.out = c.end = &none;
        return c;
    }
    c.out = c.base + g_sceneDrawSurfs.drawSurfCount[stage].load();
    c.end = c.base + g_sceneDrawSurfs.maxDrawSurfCount[stage];
    return c;
}

void CloseStage(const StageCursor &c)
{
    if (c.base != g_sceneDrawSurfs.drawSurfs[c.stage])
        return;
    // Counted from the base, so entries present before OpenStage are included, and the whole stage
    // is sorted again.
    const int count = static_cast<int>(c.out - c.base);
    g_sceneDrawSurfs.drawSurfCount[c.stage].store(count);
    R_SortStageDrawSurfKeys(c.base, count);
}

// An object lit by light 3 casts only in the pass of light 3, while one marked 255 casts in
// whichever pass sees it.
bool CasterLight(uint8_t light, uint8_t wanted)
{
    return light == NO_PRIMARY_LIGHT || light == wanted;
}

uint32_t DObjCount()
{
    // The counter is clamped to the record limit, so loops over the records stay inside the array
    // even if it has gone beyond.
    return std::min<uint32_t>(scene.sceneDObjCount.load(), GFX_SCENE_ENTITY_LIMIT);
}

uint32_t ModelCount()
{
    return std::min<uint32_t>(scene.sceneModelCount.load(), GFX_SCENE_ENTITY_LIMIT);
}

uint32_t BrushCount()
{
    return std::min<uint32_t>(scene.sceneBrushCount.load(), GFX_SCENE_ENTITY_LIMIT);
}

bool DrawInfoDrawable(uint32_t info)
{
    // Two conditions: the draw info must be finished, and its level of detail must not be
    // negative.
    return R_DrawInfoState(info) == DRAW_INFO_STATE_DONE && R_DrawInfoLod(info) >= 0;
}

bool ModelDrawable(const GfxSceneModel &model)
{
    return model.model && DrawInfoDrawable(model.info);
}

uint8_t DynEntPrimaryLight(const GfxDynEntModelDraw &draw)
{
    // The low byte holds the light and the high byte the reflection probe, as the dynamic entity
    // job packs them.
    return static_cast<uint8_t>(draw.lightingBytes & 0xFF);
}

// The frame's dynamic models a shadow pass may take: drawn (model and draw info) and lit by the
// pass's light or by none.
const XModel *DynEntCaster(const GfxDynEntModelDraw &draw, uint8_t light)
{
    if (!DrawInfoDrawable(draw.drawInfo) || !CasterLight(DynEntPrimaryLight(draw), light))
        return nullptr;
    return R_DynEntModel(draw.dynEntId);
}

// Shows the chosen level of detail next to the distance it is judged by. The distance is divided
// by the model's scale: at scale 2 a distance of 800 shows as 400. The caller must not pass a
// scale of 0.
void ShowLodInfo(const XModel *model, uint32_t drawInfo, const float origin[3], float scale)
{
    const int lod = R_DrawInfoLod(drawInfo);
    const int lodCount = XModelGetNumLods(model);
    const float distance =
        R_LodDistanceFromDistance(R_DistanceToNearestView(origin), XModelGetLodScaleClass(model));
    const XModelLod *lodInfo = XModelGetLodInfo(model, lod);
    R_ShowLodInfo(origin, lod, lodCount, distance / scale, lodInfo ? lodInfo->dist : 0.0f, lod + 1 == lodCount);
}

// Splits the records into jobs of at most run each: 100 records in runs of 32 give jobs of 32, 32,
// 32 and 4. The command is taken by value, so changing first and count leaves the caller's copy
// alone. A count of 0 queues nothing, and run must be positive when there are records.
void QueueRuns(WorkerCmdType *type, SceneEntSurfCmd cmd, int count, int run)
{
    for (int first = 0; first < count; first += run) {
        cmd.first = first;
        cmd.count = std::min(run, count - first);
        Com_AddWorkerCmdEx(type, &cmd, &r_sceneEntJobGroup, nullptr);
    }
}

} // namespace

int R_SceneEntRegionStage(int region)
{
    ASSERT(static_cast<unsigned>(region) < GFX_SCENE_ENT_SURF_SLOTS);
    return kRegionStages[region];
}

// Sets the cursors behind what the stages already hold, so the jobs append. Must be called before
// the camera jobs are queued, since they advance these cursors.
void R_InitSceneEntSurfLists(std::atomic<GfxDrawSurf *> *begin, GfxDrawSurf **end)
{
    R_InitSceneSurfMaterials();
    for (int slot = 0; slot < GFX_SCENE_ENT_SURF_SLOTS; ++slot) {
        const int stage = kRegionStages[slot];
        GfxDrawSurf *base = stage >= 0 ? g_sceneDrawSurfs.drawSurfs[stage] : nullptr;
        if (!base) {
            // A region without storage gets a null cursor, which R_WaitSceneEntSurfaces passes
            // over.
            begin[slot].store(nullptr);
            end[slot] = nullptr;
            continue;
        }
        begin[slot].store(base + g_sceneDrawSurfs.drawSurfCount[stage].load());
        end[slot] = base + g_sceneDrawSurfs.maxDrawSurfCount[stage];
    }
}

std::atomic<GfxDrawSurf *> *R_SceneEntSurfBegin()
{
    return s_begin;
}

GfxDrawSurf **R_SceneEntSurfEnd()
{
    return s_end;
}

// Queues the camera jobs of each kind of object and returns without waiting. The lights, cursors
// and flags are common to the jobs; the records and visibility rows are replaced for each kind.
void R_AddAllSceneEntSurfacesCamera(const GfxViewInfo *viewInfo, std::atomic<GfxDrawSurf *> *begin,
                                    GfxDrawSurf *const *end)
{
    const PixNamedEventScope event("R_AddAllSceneEntSurfacesCamera");
    ASSERT(viewInfo);
    SceneEntSurfCmd cmd{};
    cmd.lights = viewInfo->visibleLights;
    // Without a light array the count is forced to 0, so no job walks a null list.
    cmd.lightCount = viewInfo->visibleLights ? viewInfo->visibleLightCount : 0;
    cmd.spotPlanes = viewInfo->visibleLightPlanes;
    cmd.begin = begin;
    cmd.end = end;
    cmd.isExtraCam = viewInfo->isExtraCam ? 1 : 0;
    cmd.viewFlag = 0;
    cmd.lightmapOnlyEnts = Dvar_GetBool(r_lightmapOnlyEntSurfs) ? 1 : 0;

    // A working copy; cmd keeps the common values, from which the glass step restores its flag.
    SceneEntSurfCmd kind = cmd;
    kind.records = scene.sceneDObj;
    kind.visCamera = scene.sceneDObjVisData[SCENE_VIEW_CAMERA];
    kind.visShadow0 = scene.sceneDObjVisData[SCENE_VIEW_SUNSHADOW_0];
    kind.visShadow1 = scene.sceneDObjVisData[SCENE_VIEW_SUNSHADOW_1];
    // Entities and models can be many, so they are split into runs; the kinds below go into a
    // single job each.
    QueueRuns(&r_sceneents_dobjWorkerCmd, kind, static_cast<int>(DObjCount()), GFX_SCENE_ENT_SURF_RUN);

    kind.records = scene.sceneModel;
    kind.visCamera = scene.sceneModelVisData[SCENE_VIEW_CAMERA];
    kind.visShadow0 = scene.sceneModelVisData[SCENE_VIEW_SUNSHADOW_0];
    kind.visShadow1 = scene.sceneModelVisData[SCENE_VIEW_SUNSHADOW_1];
    QueueRuns(&r_sceneents_modelWorkerCmd, kind, static_cast<int>(ModelCount()), GFX_SCENE_ENT_SURF_RUN);

    GfxWorld *world = rgp.world;
    const GfxDynEntModelDraw *models = nullptr;
    const int modelDraws = R_GetDynEntModelDraws(&models);
    if (modelDraws && world) {
        // The constness is cast away because the job writes each draw's light and probe back into
        // its record.
        kind.records = const_cast<GfxDynEntModelDraw *>(models);
        // Row 0 of dynEntVisData holds dynamic models and row 1 dynamic brushes. Both are indexed
        // by dynamic entity id, not by position in the draw list.
        kind.visCamera = world->dynEntVisData[0][SCENE_VIEW_CAMERA];
        kind.visShadow0 = world->dynEntVisData[0][SCENE_VIEW_SUNSHADOW_0];
        kind.visShadow1 = world->dynEntVisData[0][SCENE_VIEW_SUNSHADOW_1];
        QueueRuns(&r_sceneents_dynentWorkerCmd, kind, modelDraws, modelDraws);
    }

    const int brushes = static_cast<int>(BrushCount());
    if (brushes) {
        kind.records = scene.sceneBrush;
        kind.visCamera = scene.sceneBrushVisData[SCENE_VIEW_CAMERA];
        kind.visShadow0 = scene.sceneBrushVisData[SCENE_VIEW_SUNSHADOW_0];
        kind.visShadow1 = scene.sceneBrushVisData[SCENE_VIEW_SUNSHADOW_1];
        QueueRuns(&r_sceneents_brushWorkerCmd, kind, brushes, brushes);
    }

    const int glass = std::min(scene.sceneGlassBrushCount, static_cast<int>(GFX_SCENE_ENTITY_LIMIT));
    if (glass > 0) {
        kind.records = scene.sceneGlassBrush;
        kind.visCamera = scene.sceneGlassBrushVisData;
        // Glass has no sun rows. The lightmap-only flag must therefore be off, or
        // R_SceneEntAllowsLit would refuse every pane outside an extra camera.
        kind.visShadow0 = kind.visShadow1 = nullptr;
        kind.lightmapOnlyEnts = 0;
        QueueRuns(&r_sceneents_glassbrushWorkerCmd, kind, glass, glass);
        // Restored, as the dynamic brushes below do have sun rows and follow the dvar.
        kind.lightmapOnlyEnts = cmd.lightmapOnlyEnts;
    }

    const GfxDynEntBrushDraw *brushDraws = nullptr;
    const int dynBrushes = R_GetDynEntBrushDraws(&brushDraws);
    if (dynBrushes && world) {
        kind.records = const_cast<GfxDynEntBrushDraw *>(brushDraws);
        kind.visCamera = world->dynEntVisData[1][SCENE_VIEW_CAMERA];
        kind.visShadow0 = world->dynEntVisData[1][SCENE_VIEW_SUNSHADOW_0];
        kind.visShadow1 = world->dynEntVisData[1][SCENE_VIEW_SUNSHADOW_1];
        QueueRuns(&r_sceneents_dynbrushWorkerCmd, kind, dynBrushes, dynBrushes);
    }
}

// Ends the camera pass. Until it returns, the stage counts do not include what the jobs added, as
// those moved only the cursors.
void R_WaitSceneEntSurfaces(std::atomic<GfxDrawSurf *> *begin)
{
    const PixNamedEventScope event("wait r_sceneents_*");
    Com_FinishWorkerCmdsOfGroup(&r_sceneEntJobGroup);
    Com_WaitForGroup(&r_sceneEntJobGroup, 0);
    for (int slot = 0; slot < GFX_SCENE_ENT_SURF_SLOTS; ++slot) {
        const int stage = kRegionStages[slot];
        GfxDrawSurf *cursor = begin[slot].load();
        if (stage < 0 || !cursor || !g_sceneDrawSurfs.drawSurfs[stage])
            continue;
        // The cursor began behind the older entries, so 40 old and 25 new ones give a count of 65.
        const int count = static_cast<int>(cursor - g_sceneDrawSurfs.drawSurfs[stage]);
        g_sceneDrawSurfs.drawSurfCount[stage].store(count);
        R_SortStageDrawSurfKeys(g_sceneDrawSurfs.drawSurfs[stage], count);
    }
}

// With the lightmap-only option on, an object keeps its lit surfaces only if a sun-shadow
// partition sees it; an extra camera ignores the option. The index must fit the rows: a record
// number or a dynamic entity id.
bool R_SceneEntAllowsLit(const SceneEntSurfCmd &cmd, int index)
{
    if (!cmd.lightmapOnlyEnts || cmd.isExtraCam)
        return true;
    return Visible(cmd.visShadow0, index) || Visible(cmd.visShadow1, index);
}

// Lights each visible animated entity, stores the result in its record and adds its surfaces.
// Records outside first to first + count belong to other jobs and are not touched.
void R_AddSceneDObjSurfacesJob(void *data)
{
    const SceneEntSurfCmd &cmd = *static_cast<const SceneEntSurfCmd *>(data);
    auto *records = static_cast<GfxSceneEntity *>(cmd.records);
    for (int i = cmd.first; i < cmd.first + cmd.count; ++i) {
        GfxSceneEntity *ent = &records[i];
        uint16_t local = 0;
        uint16_t *cached = CachedHandle(s_dobjLightingHandles, ent->entnum, &local);
        // An unseen entity drops its kept handle, so it is sampled anew when it comes back into
        // view.
        if (!Visible(cmd.visCamera, i)) {
            *cached = 0;
            continue;
        }
        ASSERT_MSG(ent->cull.state.load() >= CULL_STATE_BOUNDED, "(sceneEnt->cull.state >= CULL_STATE_BOUNDED)");
        // The spot light test below needs the entity's box, which is not ready before this state.
        if (ent->cull.state.load() < CULL_STATE_BOUNDED)
            continue;
        GfxModelLightingInfo info{};
        const uint16_t handle =
            LightObject(cmd, i, ent->lightingOrigin, ent->radius, ent->hasFlaggedModel, cached, &info);
        if (!handle)
            continue;
        const uint32_t mask = R_DpvsSpotLightMaskBox(cmd.lights, cmd.spotPlanes, cmd.lightCount, ent->cull.mins,
                                                     ent->cull.maxs);
        R_ShowPrimaryLightLinesForObject(ent->placement.origin, nullptr, ent->lightingOrigin, info.primaryLightIndex,
                                         PRIMARY_LIGHT_LINES_SCENE_ENT);
        // Kept in the record because the shadow passes choose their casters by primaryLightIndex.
        ent->lightingHandle = handle;
        ent->primaryLightIndex = info.primaryLightIndex;
        ent->reflectionProbeIndex = info.reflectionProbeIndex;
        const float radius = ent->obj ? DObjGetRadius(ent->obj) : 0.0f;
        R_ShaderConstantSetDebugShow(scene.def.viewOffset, ent->placement.origin, radius,
                                     R_GetShaderConstantSet(ent->shaderConstantSetIndex));
        R_AddDObjSurfacesCamera(ent, handle, info.primaryLightIndex, info.reflectionProbeIndex, Regions(cmd), mask,
                                R_SceneEntAllowsLit(cmd, i), cmd.viewFlag != 0);
    }
}

// The counterpart for single models. Unlike an animated entity, a model is tested against the spot
// lights as a sphere, and the sky model gets special treatment.
void R_AddSceneModelSurfacesJob(void *data)
{
    const SceneEntSurfCmd &cmd = *static_cast<const SceneEntSurfCmd *>(data);
    auto *records = static_cast<GfxSceneModel *>(cmd.records);
    const XModel *sky = R_GetSkyModel();
    for (int i = cmd.first; i < cmd.first + cmd.count; ++i) {
        GfxSceneModel *model = &records[i];
        uint16_t local = 0;
        // A model without an entity number may bring its own place for the handle; with neither, a
        // local one is used and the lighting is sampled afresh.
        uint16_t *cached = model->entnum == gfxCfg.entnumNone
                               ? (model->lightingHandle ? model->lightingHandle : &local)
                               : CachedHandle(s_modelLightingHandles, model->entnum, &local);
        if (!Visible(cmd.visCamera, i)) {
            *cached = 0;
            continue;
        }
        const bool isSky = sky && model->model == sky;
        // The sky model is left out of extra cameras.
        if ((isSky && cmd.isExtraCam) || !ModelDrawable(*model))
            continue;
        GfxModelLightingInfo info{};
        const uint16_t handle =
            LightObject(cmd, i, model->lightingOrigin, model->radius, model->hasFlaggedModel, cached, &info);
        if (!handle)
            continue;
        // The sky takes no spot lights, so the test against its sphere is skipped.
        const uint32_t mask = isSky ? 0u
                                    : R_DpvsSpotLightMaskSphere(cmd.lights, cmd.spotPlanes, cmd.lightCount,
                                                                model->placement.origin, model->radius);
        R_ShowPrimaryLightLinesForObject(model->placement.origin, nullptr, model->lightingOrigin,
                                         info.primaryLightIndex, PRIMARY_LIGHT_LINES_SCENE_ENT);
        model->primaryLightIndex = info.primaryLightIndex;
        model->reflectionProbeIndex = info.reflectionProbeIndex;
        R_ShaderConstantSetDebugShow(scene.def.viewOffset, model->placement.origin, model->radius,
                                     R_GetShaderConstantSet(model->shaderConstantSetIndex));
        R_AddXModelSurfacesCamera(model->info, model->model, model->placement.origin, model->drawFlagsIndex, handle,
                                  info.primaryLightIndex, Regions(cmd), info.reflectionProbeIndex,
                                  model->shaderConstantSetIndex, mask, R_SceneEntAllowsLit(cmd, i));
        if (!Dvar_GetInt(r_showLodInfo))
            continue;
        ASSERT(model->scale != 0.0f);
        // The scale divides the distance in ShowLodInfo, so a scale of 0 is turned away first.
        if (model->scale == 0.0f)
            continue;
        ShowLodInfo(model->model, model->info, model->placement.origin, model->scale);
    }
}

// Handles the frame's dynamic models. The draw list is walked by position, but visibility and kept
// handles go by dynEntId.
void R_AddSceneDynEntSurfacesJob(void *data)
{
    const SceneEntSurfCmd &cmd = *static_cast<const SceneEntSurfCmd *>(data);
    auto *records = static_cast<GfxDynEntModelDraw *>(cmd.records);
    for (int i = cmd.first; i < cmd.first + cmd.count; ++i) {
        GfxDynEntModelDraw &draw = records[i];
        // Reset before any of the early exits, so a model that is not lit this frame reads as
        // having no primary light in the shadow passes and not as having last frame's.
        draw.lightingBytes = NO_PRIMARY_LIGHT;
        const int id = draw.dynEntId;
        uint16_t local = 0;
        uint16_t *cached = id < DYNENT_LIGHTING_HANDLE_SLOTS ? &s_dynEntLightingHandles[id] : &local;
        if (!Visible(cmd.visCamera, id)) {
            *cached = 0;
            continue;
        }
        float centre[3];
        float radius = 0.0f;
        const XModel *model = R_DynEntModel(id);
        if (!model || !DrawInfoDrawable(draw.drawInfo) || !R_DynEntPoseSphere(id, 0, centre, &radius))
            continue;
        // The lighting is sampled above the centre by half the radius: a sphere of radius 40 is
        // sampled 20 units up.
        float origin[3] = {centre[0], centre[1], centre[2] + radius * 0.5f};
        GfxModelLightingInfo info{};
        const uint16_t handle = LightObject(cmd, id, origin, DYNENT_LIGHTING_RADIUS, 0, cached, &info);
        if (!handle)
            continue;
        // Light 3 with probe 5 packs to 0x0503; DynEntPrimaryLight takes the low byte back out.
        draw.lightingBytes = static_cast<uint16_t>(info.primaryLightIndex | (info.reflectionProbeIndex << 8));
        // A burnt dynamic entity keeps its charred amount in its shader fraction.
        const float charred = Dvar_GetBool(r_lmcf_override_enable)
                                  ? Dvar_GetFloat(r_lmcf_override_characterCharredAmount)
                                  : DynEntCl_GetShaderFraction(id, DYNENT_DRAW_MODEL);
        // A draw flags entry is taken only for a charred entity; the others use index 0.
        const uint16_t drawFlags = charred != 0.0f ? R_AllocDrawFlags(0, 0, charred, -1) : 0;
        const uint32_t mask = R_DpvsSpotLightMaskSphere(cmd.lights, cmd.spotPlanes, cmd.lightCount, centre, radius);
        R_ShowPrimaryLightLinesForObject(centre, nullptr, origin, info.primaryLightIndex, PRIMARY_LIGHT_LINES_DYNENT);
        R_AddXModelSurfacesCamera(draw.drawInfo, model, centre, drawFlags, handle, info.primaryLightIndex,
                                  Regions(cmd), info.reflectionProbeIndex, 0, mask, R_SceneEntAllowsLit(cmd, id));
        if (Dvar_GetInt(r_showLodInfo))
            ShowLodInfo(model, draw.drawInfo, centre, 1.0f);
    }
}

// Brush models need no lighting handle here. Each gets a spot light mask from its box and a
// reflection probe from its origin.
void R_AddSceneBrushSurfacesJob(void *data)
{
    const SceneEntSurfCmd &cmd = *static_cast<const SceneEntSurfCmd *>(data);
    auto *records = static_cast<GfxSceneBrush *>(cmd.records);
    for (int i = cmd.first; i < cmd.first + cmd.count; ++i) {
        GfxSceneBrush &brush = records[i];
        if (!Visible(cmd.visCamera, i) || !brush.bmodel)
            continue;
        // The bounds come from the writable record and are used as they stand, while the glass job
        // has to add the origin first.
        const GfxBrushModelWritable *bounds = R_BrushModelWritable(brush.bmodel);
        const uint32_t mask =
            R_DpvsSpotLightMaskBox(cmd.lights, cmd.spotPlanes, cmd.lightCount, bounds->mins, bounds->maxs);
        const int probe = R_DpvsReflectionProbeForPoint(brush.placement.origin);
        ASSERT(probe >= 0 && probe <= 0xFF);
        brush.reflectionProbeIndex = static_cast<uint8_t>(probe);
        R_AddBModelSurfacesCamera(brush.visState, brush.bmodel, Regions(cmd), probe, mask,
                                  R_SceneEntAllowsLit(cmd, i));
        if (brush.shaderConstantSetIndex) {
            float half[3];
            // The length of the half extents serves as a radius: sides of 60, 80 and 0 give 30, 40
            // and 0, so 50.
            for (int k = 0; k < 3; ++k)
                half[k] = 0.5f * (brush.bmodel->maxs[k] - brush.bmodel->mins[k]);
            R_ShaderConstantSetDebugShow(scene.def.viewOffset, brush.placement.origin, Vec3Length(half),
                                         R_GetShaderConstantSet(brush.shaderConstantSetIndex));
        }
    }
}

// Does for glass what the brush job does for scene brushes, with surfId in place of a visState.
void R_AddGlassBrushSurfacesJob(void *data)
{
    const SceneEntSurfCmd &cmd = *static_cast<const SceneEntSurfCmd *>(data);
    auto *records = static_cast<GfxSceneGlassBrush *>(cmd.records);
    for (int i = cmd.first; i < cmd.first + cmd.count; ++i) {
        GfxSceneGlassBrush &glass = records[i];
        if (!Visible(cmd.visCamera, i) || !glass.bmodel)
            continue;
        float mins[3], maxs[3];
        for (int k = 0; k < 3; ++k) {
            // The model's bounds are relative to the pane, so the origin moves them into the world
            // for the spot light test.
            mins[k] = glass.bmodel->mins[k] + glass.origin[k];
            maxs[k] = glass.bmodel->maxs[k] + glass.origin[k];
        }
        const uint32_t mask = R_DpvsSpotLightMaskBox(cmd.lights, cmd.spotPlanes, cmd.lightCount, mins, maxs);
        const int probe = R_DpvsReflectionProbeForPoint(glass.origin);
        glass.reflectionProbeIndex = static_cast<uint8_t>(probe);
        R_AddBModelSurfacesCamera(glass.surfId, glass.bmodel, Regions(cmd), probe, mask, R_SceneEntAllowsLit(cmd, i));
    }
}

// Dynamic brushes use the pose's bounding sphere for the light test and its centre to choose the
// probe; nothing is written back to the draw.
void R_AddSceneDynBrushSurfacesJob(void *data)
{
    const SceneEntSurfCmd &cmd = *static_cast<const SceneEntSurfCmd *>(data);
    auto *records = static_cast<GfxDynEntBrushDraw *>(cmd.records);
    for (int i = cmd.first; i < cmd.first + cmd.count; ++i) {
        const GfxDynEntBrushDraw &draw = records[i];
        if (!Visible(cmd.visCamera, draw.dynEntId))
            continue;
        const GfxBrushModel *bmodel = R_DynEntBrushModel(draw.dynEntId);
        float centre[3];
        float radius = 0.0f;
        if (!bmodel || !R_DynEntPoseSphere(draw.dynEntId, 1, centre, &radius))
            continue;
        const uint32_t mask =
            R_DpvsSpotLightMaskSphere(cmd.lights, cmd.spotPlanes, cmd.lightCount, centre, radius);
        R_AddBModelSurfacesCamera(draw.surfId, bmodel, Regions(cmd), R_DpvsReflectionProbeForPoint(centre), mask,
                                  R_SceneEntAllowsLit(cmd, draw.dynEntId));
    }
}

void R_AddAllSceneEntSurfacesSunShadow()
{
    R_AddAllSceneEntSurfacesRangeSunShadow(0);
    R_AddAllSceneEntSurfacesRangeSunShadow(1);
}

// Appends the shadow casters of one sun partition to its stage, kind by kind through a single
// cursor, then publishes and sorts once at the end.
void R_AddAllSceneEntSurfacesRangeSunShadow(int partition)
{
    const PixNamedEventScope event("R_AddAllSceneEntSurfacesRangeSunShadow");
    ASSERT(partition == 0 || partition == 1);
    if (partition != 0 && partition != 1)
        return;
    // Used for scene objects and dynamic entities alike, as each has a row of its own for every
    // sun partition.
    const int view = SCENE_VIEW_SUNSHADOW_0 + partition;
    StageCursor c = OpenStage(SUN_SHADOW_ENT_STAGE + SUN_SHADOW_STAGE_STEP * partition);
    for (uint32_t i = 0; i < DObjCount(); ++i) {
        const GfxSceneEntity &ent = scene.sceneDObj[i];
        // Being seen by the partition is not enough: an entity lit by another primary light casts
        // no sun shadow.
        if ((scene.sceneDObjVisData[view][i] & 1) && CasterLight(ent.primaryLightIndex, SUN_PRIMARY_LIGHT))
            c.out = R_AddDObjSurfaces(&ent, TECHNIQUE_BUILD_SHADOWMAP, c.out, c.end);
    }
    for (uint32_t i = 0; i < ModelCount(); ++i) {
        const GfxSceneModel &model = scene.sceneModel[i];
        if ((scene.sceneModelVisData[view][i] & 1) && ModelDrawable(model) &&
            CasterLight(model.primaryLightIndex, SUN_PRIMARY_LIGHT))
            c.out = R_AddXModelSurfaces(model.info, model.model, TECHNIQUE_BUILD_SHADOWMAP, c.out, c.end);
    }
    const GfxWorld *world = rgp.world;
    const GfxDynEntModelDraw *modelDraws = nullptr;
    const int dynModels = R_GetDynEntModelDraws(&modelDraws);
    // Without a world there are no dynamic entity rows, and the null row ends the loop before it
    // starts.
    const uint8_t *dynModelRow = world ? world->dynEntVisData[0][view] : nullptr;
    for (int i = 0; i < dynModels && dynModelRow; ++i) {
        const GfxDynEntModelDraw &draw = modelDraws[i];
        if (!(dynModelRow[draw.dynEntId] & 1))
            continue;
        const XModel *model = DynEntCaster(draw, SUN_PRIMARY_LIGHT);
        if (!model)
            continue;
        // A debug name is drawn at the sphere's centre, and only for models that really cast in
        // this partition.
        if (Dvar_GetBool(r_showDynEntModelNames)) {
            float centre[3];
            float radius;
            if (R_DynEntPoseSphere(draw.dynEntId, 0, centre, &radius) && model->name)
                R_AddDebugString(R_GetFrameDebugGlobals(), centre, kDynEntNameColour, DYNENT_NAME_SCALE, model->name);
        }
        c.out = R_AddXModelSurfaces(draw.drawInfo, model, TECHNIQUE_BUILD_SHADOWMAP, c.out, c.end);
    }
    for (uint32_t i = 0; i < BrushCount(); ++i) {
        const GfxSceneBrush &brush = scene.sceneBrush[i];
        // A brush's surfaces carry their own primary lights: every seen brush casts.
        if ((scene.sceneBrushVisData[view][i] & 1) && brush.bmodel)
            c.out = R_AddBModelSurfaces(brush.visState, brush.bmodel, TECHNIQUE_BUILD_SHADOWMAP, GFX_NO_LIGHT_INDEX,
                                        c.out, c.end);
    }
    const GfxDynEntBrushDraw *brushDraws = nullptr;
    const int dynBrushes = R_GetDynEntBrushDraws(&brushDraws);
    const uint8_t *dynRow = world ? world->dynEntVisData[1][view] : nullptr;
    for (int i = 0; i < dynBrushes && dynRow; ++i) {
        const GfxBrushModel *bmodel = R_DynEntBrushModel(brushDraws[i].dynEntId);
        // As with scene brushes, there is no light test for the object, and no light index is
        // handed on.
        if (bmodel && (dynRow[brushDraws[i].dynEntId] & 1))
            c.out = R_AddBModelSurfaces(brushDraws[i].surfId, bmodel, TECHNIQUE_BUILD_SHADOWMAP, GFX_NO_LIGHT_INDEX,
                                        c.out, c.end);
    }
    CloseStage(c);
}

// Appends the casters of one spot light to its tile's stage. Entities and models have a visibility
// row per tile; dynamic entities and brushes have one caster bit in the camera row and are then
// asked about this light by number.
void R_AddAllSceneEntSurfacesSpotShadow(const GfxViewInfo *viewInfo, int tile, int primaryLightIndex)
{
    ASSERT(viewInfo);
    ASSERT((R_IsPrimaryLight(primaryLightIndex)));
    ASSERT(tile >= 0 && tile < R_SPOTSHADOW_TILE_COUNT);
    // Repeats the assertions as a real test, because a bad tile would index past the stages and
    // visibility rows.
    if (tile < 0 || tile >= R_SPOTSHADOW_TILE_COUNT || !R_IsPrimaryLight(primaryLightIndex))
        return;
    const int view = SPOT_SHADOW_VIEW_FIRST + tile;
    const uint8_t light = static_cast<uint8_t>(primaryLightIndex);
    StageCursor c = OpenStage(SPOT_SHADOW_ENT_STAGE + SPOT_SHADOW_STAGE_STEP * tile);
    for (uint32_t i = 0; i < DObjCount(); ++i) {
        const GfxSceneEntity &ent = scene.sceneDObj[i];
        if ((scene.sceneDObjVisData[view][i] & 1) && CasterLight(ent.primaryLightIndex, light))
            c.out = R_AddDObjSurfaces(&ent, TECHNIQUE_BUILD_SHADOWMAP, c.out, c.end);
    }
    for (uint32_t i = 0; i < ModelCount(); ++i) {
        const GfxSceneModel &model = scene.sceneModel[i];
        if ((scene.sceneModelVisData[view][i] & 1) && ModelDrawable(model) &&
            CasterLight(model.primaryLightIndex, light))
            c.out = R_AddXModelSurfaces(model.info, model.model, TECHNIQUE_BUILD_SHADOWMAP, c.out, c.end);
    }
    const GfxWorld *world = rgp.world;
    const GfxDynEntModelDraw *modelDraws = nullptr;
    const int dynModels = R_GetDynEntModelDraws(&modelDraws);
    // The camera row is right here: it carries the spot shadow caster bit beside the camera's own
    // bit.
    const uint8_t *dynModelRow = world ? world->dynEntVisData[0][SCENE_VIEW_CAMERA] : nullptr;
    for (int i = 0; i < dynModels && dynModelRow; ++i) {
        const GfxDynEntModelDraw &draw = modelDraws[i];
        // The bit alone could stem from another spot light, so the second test ties the entity to
        // this one.
        if (!(dynModelRow[draw.dynEntId] & SPOT_SHADOW_CASTER_BYTE) ||
            !R_IsDynEntLitByPrimaryLight(0, draw.dynEntId, primaryLightIndex))
            continue;
        // DynEntCaster also compares the light chosen by the camera job, so a model that was given
        // another primary light is left out.
        if (const XModel *model = DynEntCaster(draw, light))
            c.out = R_AddXModelSurfaces(draw.drawInfo, model, TECHNIQUE_BUILD_SHADOWMAP, c.out, c.end);
    }
    for (uint32_t i = 0; i < BrushCount(); ++i) {
        const GfxSceneBrush &brush = scene.sceneBrush[i];
        // Scene brushes are matched by entity number for this client. The light index goes along
        // with the surfaces, where the sun pass hands on GFX_NO_LIGHT_INDEX.
        if ((scene.sceneBrushVisData[SCENE_VIEW_CAMERA][i] & SPOT_SHADOW_CASTER_BYTE) && brush.bmodel &&
            R_IsEntityLitByPrimaryLight(viewInfo->localClientNum, brush.entnum, primaryLightIndex))
            c.out = R_AddBModelSurfaces(brush.visState, brush.bmodel, TECHNIQUE_BUILD_SHADOWMAP, primaryLightIndex,
                                        c.out, c.end);
    }
    const GfxDynEntBrushDraw *brushDraws = nullptr;
    const int dynBrushes = R_GetDynEntBrushDraws(&brushDraws);
    const uint8_t *dynRow = world ? world->dynEntVisData[1][SCENE_VIEW_CAMERA] : nullptr;
    for (int i = 0; i < dynBrushes && dynRow; ++i) {
        const int id = brushDraws[i].dynEntId;
        const GfxBrushModel *bmodel = R_DynEntBrushModel(id);
        if (bmodel && (dynRow[id] & SPOT_SHADOW_CASTER_BYTE) && R_IsDynEntLitByPrimaryLight(1, id, primaryLightIndex))
            c.out = R_AddBModelSurfaces(brushDraws[i].surfId, bmodel, TECHNIQUE_BUILD_SHADOWMAP, primaryLightIndex,
                                        c.out, c.end);
    }
    // Called after all five kinds, so the count covers the whole tile and the sort runs once.
    CloseStage(c);
}
