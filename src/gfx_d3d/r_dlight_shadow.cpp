/*
 * Fills and sorts the shadow-map draw surfaces of the frame's dynamic spot light. The add
 * functions gather casters from the BSP, static models and entities, and each first asks
 * DynamicSpotShadow for the light's tile, which selects the draw-surface stage and, for entities,
 * the visibility view. The casters are tested against scene.spotLightPlanes or visibility bits, so
 * both must be filled before the adds run. Surfaces are appended to g_sceneDrawSurfs, and a stage
 * must be sorted only after its adds have finished. The worker commands pass in the view's first
 * visible light.
 */
#include "gfx_d3d/r_dlight_shadow.h"

#include <algorithm>

#include "gfx_d3d/r_add_bsp.h"
#include "gfx_d3d/r_add_staticmodel.h"
#include "gfx_d3d/r_dpvs.h"
#include "gfx_d3d/r_dpvs_entity.h"
#include "gfx_d3d/r_drawsurf.h"
#include "gfx_d3d/r_dvars.h"
#include "gfx_d3d/r_init.h"
#include "gfx_d3d/r_light_def.h"
#include "gfx_d3d/r_primarylights.h"
#include "gfx_d3d/r_rendercmds.h"
#include "gfx_d3d/r_scene.h"
#include "gfx_d3d/r_scene_surfs.h"
#include "gfx_d3d/r_dynent.h"
#include "gfx_d3d/r_skin_records.h"
#include "gfx_d3d/r_view.h"
#include "gfx_d3d/r_workercmds.h"
#include "qcommon/dvar.h"
#include "universal/assertive.h"
#include "universal/com_bounds.h"

namespace {

enum : int {
    DLIGHT_SHADOW_SURF_LIMIT = 1024,
    DLIGHT_SHADOW_SMODEL_LIMIT = 1024,
    // Each tile has its own BSP, static model and entity stage, and stages of one kind lie 3
    // apart: tile 2 puts its BSP surfaces in DRAW_SURF_SPOTSHADOW_BSP + 6.
    SPOT_SHADOW_STAGE_STEP = 3,
    // Tile 0 reads row 3 of the DObj and model visibility data, tile 2 reads row 5.
    SPOT_SHADOW_VIEW_FIRST = 3,
};

// Tested as a bit mask against camera visibility bytes that carry other bits too: a byte of 5
// passes, a byte of 3 does not.
constexpr uint8_t SPOT_SHADOW_CASTER_BYTE = 4;

// The tile of the frame's dynamic spot shadow when the light is a spot light that has one. Only
// the light the frame chose as its dynamic spot-shadow light is taken: a leading spot light that
// may not cast shadows leaves the primary lights' tiles alone.
bool DynamicSpotShadow(const GfxLight *light, int visibleCount, const GfxSpotShadow **shadowOut)
{
    // On every false return *shadowOut is left as it was, so callers must not use it then.
    ASSERT_MSG(visibleCount > 0, "(visibleCount > 0)");
    if (visibleCount <= 0 || !light || light->type != GFX_LIGHT_TYPE_SPOT || !rgp.world)
        return false;
    // A frame without shadowable lights (a world without primary lights whose leading spot light
    // may not cast) has no dynamic spot shadow either.
    const GfxBackEndData *data = frontEndDataOut;
    // The light passed in is only checked for its type; the tile comes from the index the frame
    // recorded, which is negative or beyond the count when there is no such light.
    const int index = data->spotShadowLightIndex;
    if (index < 0 || index >= data->shadowableLightCount)
        return false;
    // A negative tile means the light has none. The tile must lie below both the frame's count and
    // the array size, because it later indexes stages and visibility rows as well.
    const int tile = data->shadowableLights[index].spotShadowIndex;
    if (tile < 0 || tile >= data->spotShadowCount || tile >= R_SPOTSHADOW_TILE_COUNT)
        return false;
    *shadowOut = &data->spotShadows[tile];
    return true;
}

// Valid only for a pointer into the current frontEndDataOut's spotShadows, as DynamicSpotShadow
// returns; the address of element 1 gives 1.
int TileOf(const GfxSpotShadow *shadow)
{
    return static_cast<int>(shadow - frontEndDataOut->spotShadows);
}

// A model can be drawn once its draw info has reached the done state with a level of detail of 0
// or more; a negative one means nothing is to be drawn.
bool DrawableModel(uint32_t info, const XModel *model)
{
    return model && R_DrawInfoState(info) == DRAW_INFO_STATE_DONE && R_DrawInfoLod(info) >= 0;
}

// The stage the entity pass appends to: each object's surfaces are published as they are added.
struct EntityStage {
    int stage;
    GfxDrawSurf *base;
    GfxDrawSurf *out;
    GfxDrawSurf *end;

    void Store() const
    {
        // Stores the total since base, not the number just added: 10 surfaces already there plus 4
        // new ones store 14. The release order makes the surfaces visible to a thread that
        // acquires the count.
        g_sceneDrawSurfs.drawSurfCount[stage].store(static_cast<int>(out - base), std::memory_order_release);
    }
};

} // namespace

void R_AddDynamicSpotShadowBsp(const GfxLight *light, int visibleCount)
{
    const GfxSpotShadow *shadow = nullptr;
    if (!DynamicSpotShadow(light, visibleCount, &shadow) || !Dvar_GetBool(r_spotLightShadows))
        return;
    const GfxWorld &world = *rgp.world;
    const int stage = DRAW_SURF_SPOTSHADOW_BSP + SPOT_SHADOW_STAGE_STEP * TileOf(shadow);
    if (!g_sceneDrawSurfs.drawSurfs[stage] || !world.dpvs.surfaces)
        return;
    GfxSurface *surfs[DLIGHT_SHADOW_SURF_LIMIT];
    const int count = R_DynamicSpotShadowSurfaces(light, scene.spotLightPlanes, surfs, DLIGHT_SHADOW_SURF_LIMIT);
    // The pointers all lie in the world's surface array, so sorting by address puts them in
    // ascending surface index.
    std::sort(surfs, surfs + count);
    GfxDelayedCmdBuf buffer;
    R_InitDelayedCmdBuf(&buffer, &shadow->shadowViewParms);
    GfxDrawSurfList list;
    // Appending starts behind what the stage already holds. The count is read here and written
    // back at the end, so no other thread may add to this stage in between.
    list.current = g_sceneDrawSurfs.drawSurfs[stage] + g_sceneDrawSurfs.drawSurfCount[stage].load();
    list.end = g_sceneDrawSurfs.drawSurfs[stage] + g_sceneDrawSurfs.maxDrawSurfCount[stage];
    for (int k = 0; k < count; ++k) {
        const uint32_t surfIndex = static_cast<uint32_t>(surfs[k] - world.dpvs.surfaces);
        ASSERT_MSG(surfIndex < world.dpvs.staticSurfaceCount,
                   "(unsigned)(surfIndex) < (unsigned)(g_worldDpvs->staticSurfaceCount)");
        if (surfIndex >= world.dpvs.staticSurfaceCount)
            continue;
        // Runs take 16-bit indices, so static surface indices have to stay within 65535.
        const uint16_t index = static_cast<uint16_t>(surfIndex);
        R_AddBspDrawSurfRun(R_WorldSurfKey(surfIndex), &index, 1, &buffer, &list);
    }
    // All runs share one delayed buffer, so it is flushed once, after the last run and before the
    // new count is published.
    R_FlushDelayedDrawSurf(&buffer);
    g_sceneDrawSurfs.drawSurfCount[stage].store(static_cast<int>(list.current - g_sceneDrawSurfs.drawSurfs[stage]),
                                                std::memory_order_release);
}

void R_AddDynamicSpotShadowStaticModels(int lodSlot, const GfxLight *light, int visibleCount)
{
    const GfxSpotShadow *shadow = nullptr;
    if (!DynamicSpotShadow(light, visibleCount, &shadow) || !Dvar_GetBool(r_spotLightShadows) ||
        !Dvar_GetBool(r_spotLightSModelShadows))
        return;
    const int tile = TileOf(shadow);
    if (!g_sceneDrawSurfs.drawSurfs[DRAW_SURF_SPOTSHADOW_SMODEL + SPOT_SHADOW_STAGE_STEP * tile])
        return;
    uint16_t smodels[DLIGHT_SHADOW_SMODEL_LIMIT];
    const int count =
        R_DynamicSpotShadowStaticModels(light, scene.spotLightPlanes, smodels, DLIGHT_SHADOW_SMODEL_LIMIT);
    std::sort(smodels, smodels + count);
    // The stage's count is not touched here; the called function gets the tile and does the
    // appending.
    R_AddStaticModelListSpotShadow(lodSlot, tile, smodels, count, &shadow->shadowViewParms);
}

void R_AddDynamicSpotShadowEntities(const GfxLight *light, int visibleCount)
{
    const GfxSpotShadow *shadow = nullptr;
    if (!DynamicSpotShadow(light, visibleCount, &shadow) || !Dvar_GetBool(r_spotLightShadows) ||
        !Dvar_GetBool(r_spotLightEntityShadows))
        return;
    const int tile = TileOf(shadow);
    const int view = SPOT_SHADOW_VIEW_FIRST + tile;
    EntityStage s{DRAW_SURF_SPOTSHADOW_ENT + SPOT_SHADOW_STAGE_STEP * tile, nullptr, nullptr, nullptr};
    s.base = g_sceneDrawSurfs.drawSurfs[s.stage];
    if (!s.base)
        return;
    s.out = s.base + g_sceneDrawSurfs.drawSurfCount[s.stage].load();
    s.end = s.base + g_sceneDrawSurfs.maxDrawSurfCount[s.stage];
    const float(*planes)[4] = scene.spotLightPlanes;

    // The counter is clamped to the array size, so a count above GFX_SCENE_ENTITY_LIMIT still
    // reads only valid entries.
    const uint32_t dobjCount = std::min<uint32_t>(scene.sceneDObjCount.load(), GFX_SCENE_ENTITY_LIMIT);
    for (uint32_t i = 0; i < dobjCount; ++i) {
        // Scene DObjs and models have a visibility row for this spot view, so bit 0 decides alone,
        // without a plane test.
        if (!(scene.sceneDObjVisData[view][i] & 1))
            continue;
        s.out = R_AddDObjSurfaces(&scene.sceneDObj[i], TECHNIQUE_BUILD_SHADOWMAP, s.out, s.end);
        s.Store();
    }
    const uint32_t modelCount = std::min<uint32_t>(scene.sceneModelCount.load(), GFX_SCENE_ENTITY_LIMIT);
    for (uint32_t i = 0; i < modelCount; ++i) {
        const GfxSceneModel &model = scene.sceneModel[i];
        if (!(scene.sceneModelVisData[view][i] & 1) || !DrawableModel(model.info, model.model))
            continue;
        s.out = R_AddXModelSurfaces(model.info, model.model, TECHNIQUE_BUILD_SHADOWMAP, s.out, s.end);
        s.Store();
    }
    const GfxWorld &world = *rgp.world;
    const GfxDynEntModelDraw *modelDraws = nullptr;
    const int dynModels = R_GetDynEntModelDraws(&modelDraws);
    const uint8_t *modelRow = world.dynEntVisData[0][SCENE_VIEW_CAMERA];
    // Dynamic entities have no row of their own for the spot view: the camera row's caster bit
    // preselects them and the light's planes decide. A null row skips the pass.
    for (int i = 0; i < dynModels && modelRow; ++i) {
        const int id = modelDraws[i].dynEntId;
        if (!(modelRow[id] & SPOT_SHADOW_CASTER_BYTE))
            continue;
        float centre[3];
        float radius = 0.0f;
        const XModel *model = R_DynEntModel(id);
        // The order matters: the pose call fills centre and radius, which the plane test then
        // reads.
        if (!DrawableModel(modelDraws[i].drawInfo, model) || !R_DynEntPoseSphere(id, 0, centre, &radius) ||
            !SphereInPlanes(planes, GFX_SPOT_LIGHT_PLANES, centre, radius))
            continue;
        s.out = R_AddXModelSurfaces(modelDraws[i].drawInfo, model, TECHNIQUE_BUILD_SHADOWMAP, s.out, s.end);
        s.Store();
    }
    const uint32_t brushCount = std::min<uint32_t>(scene.sceneBrushCount.load(), GFX_SCENE_ENTITY_LIMIT);
    for (uint32_t i = 0; i < brushCount; ++i) {
        const GfxSceneBrush &brush = scene.sceneBrush[i];
        if (!(scene.sceneBrushVisData[SCENE_VIEW_CAMERA][i] & SPOT_SHADOW_CASTER_BYTE) || !brush.bmodel)
            continue;
        const GfxBrushModelWritable *bounds = R_BrushModelWritable(brush.bmodel);
        // Brush models are tested with the bounds from their writable part, not with a sphere as
        // the dynamic models are.
        if (!BoxInPlanes(planes, GFX_SPOT_LIGHT_PLANES, bounds->mins, bounds->maxs))
            continue;
        s.out = R_AddBModelSurfaces(brush.visState, brush.bmodel, TECHNIQUE_BUILD_SHADOWMAP, GFX_NO_LIGHT_INDEX, s.out,
                                    s.end);
        s.Store();
    }
    const GfxDynEntBrushDraw *brushDraws = nullptr;
    const int dynBrushes = R_GetDynEntBrushDraws(&brushDraws);
    const uint8_t *brushRow = world.dynEntVisData[1][SCENE_VIEW_CAMERA];
    for (int i = 0; i < dynBrushes && brushRow; ++i) {
        const int id = brushDraws[i].dynEntId;
        const GfxBrushModel *bmodel = R_DynEntBrushModel(id);
        if (!(brushRow[id] & SPOT_SHADOW_CASTER_BYTE) || !bmodel)
            continue;
        float mins[3];
        float maxs[3];
        if (!R_DynEntBrushBounds(id, bmodel, mins, maxs) || !BoxInPlanes(planes, GFX_SPOT_LIGHT_PLANES, mins, maxs))
            continue;
        s.out = R_AddBModelSurfaces(brushDraws[i].surfId, bmodel, TECHNIQUE_BUILD_SHADOWMAP, GFX_NO_LIGHT_INDEX,
                                    s.out, s.end);
        s.Store();
    }
    // When no pass added anything, this writes back the count read at the start.
    s.Store();
}

void R_SortDynamicSpotShadowStaticModels(const GfxLight *light, int visibleCount)
{
    const GfxSpotShadow *shadow = nullptr;
    if (DynamicSpotShadow(light, visibleCount, &shadow))
        R_SortStaticModelStage(DRAW_SURF_SPOTSHADOW_SMODEL + SPOT_SHADOW_STAGE_STEP * TileOf(shadow));
}

// Sorts as many keys as the count published by the entity pass, so it must run after that pass.
// The shadow dvars are not consulted here.
void R_SortDynamicSpotShadowEntities(const GfxLight *light, int visibleCount)
{
    const GfxSpotShadow *shadow = nullptr;
    if (!DynamicSpotShadow(light, visibleCount, &shadow))
        return;
    const int stage = DRAW_SURF_SPOTSHADOW_ENT + SPOT_SHADOW_STAGE_STEP * TileOf(shadow);
    if (g_sceneDrawSurfs.drawSurfs[stage])
        R_SortStageDrawSurfKeys(g_sceneDrawSurfs.drawSurfs[stage], g_sceneDrawSurfs.drawSurfCount[stage].load());
}

void R_AddBspDLightCmd(void *data)
{
    const GfxViewInfo *viewInfo = static_cast<const GfxWorkerCmdEmit *>(data)->viewInfo;
    if (viewInfo->visibleLights && viewInfo->visibleLightCount > 0)
        R_AddDynamicSpotShadowBsp(&viewInfo->visibleLights[0], viewInfo->visibleLightCount);
}

void R_AddSModelsDLightCmd(void *data)
{
    const GfxViewInfo *viewInfo = static_cast<const GfxWorkerCmdEmit *>(data)->viewInfo;
    if (!viewInfo->visibleLights || viewInfo->visibleLightCount <= 0)
        return;
    R_AddDynamicSpotShadowStaticModels(viewInfo->localClientNum, &viewInfo->visibleLights[0],
                                       viewInfo->visibleLightCount);
    // Sorting in the same command, right after the add, guarantees that it sees the finished list.
    R_SortDynamicSpotShadowStaticModels(&viewInfo->visibleLights[0], viewInfo->visibleLightCount);
}

void R_InitDefaultLightDefs()
{
    // Without "mrt" or the default that stands for it the renderer still starts: the slots stay
    // empty and the scene takes no spot or flash light.
    if (!R_LightDefAvailable("mrt") && !R_LightDefAvailable("light_dynamic")) {
        R_SetSceneLightDefs(nullptr, nullptr);
        return;
    }
    // One definition fills both slots, so the scene's spot and flash lights share it.
    GfxLightDef *def = R_RegisterLightDefCached("mrt");
    R_SetSceneLightDefs(def, def);
}
