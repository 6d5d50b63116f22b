/*
 * Turns the world's static surfaces into draw surfaces for the camera, sun-shadow and spot-shadow
 * stages. A pass clears a BspRegion, points it at a stage of g_sceneDrawSurfs, walks a surface
 * range and gathers neighbours with equal keys into a run; a changed key or a full run is written
 * through R_AddBspDrawSurfRun. CloseStage then writes the last run, flushes the delayed buffer and
 * publishes the count that SortStage reads, so adding comes before sorting. Regions live on the
 * caller's stack, while the stage arrays, their counts and the light visibility flags are shared.
 */
#include "gfx_d3d/r_add_bsp.h"

#include <atomic>

#include "gfx_d3d/r_dvars.h"
#include "gfx_d3d/r_primarylight_lines.h"
#include "gfx_d3d/r_init.h"
#include "gfx_d3d/r_rendercmds.h"
#include "gfx_d3d/r_drawsurf.h"
#include "gfx_d3d/r_workercmds.h"
#include "universal/assertive.h"
#include "universal/com_filters.h"

namespace {

// Fills both key halves of a region that has no key yet, so that the first surface's key is taken
// as a change.
constexpr uint32_t NO_KEY = 0xFFFFFFFFu;
constexpr int SUN_PRIMARY_LIGHT = 1;

// One stage being filled. The pending surfaces share the key held here, list is the write position
// in the stage, and delayedCmdBuf carries payload from run to run until CloseStage flushes it.
struct BspRegion {
    uint16_t triSurfList[BSP_RUN_LIMIT];
    GfxDelayedCmdBuf delayedCmdBuf;
    GfxDrawSurfList list;
    int triSurfCount;
    // The 64-bit key in two halves, low word first: 0x0000000500000007 is stored as {7, 5}.
    uint32_t drawSurfKey[2];
    int stage;
    uint8_t isUsed;
};

// Pairs a region slot with the stage it fills; capacity repeats the scene's own limit so that
// OpenStage can check it.
struct BspRegionConfig {
    int slot;
    int stage;
    int capacity;
};

GfxDrawSurf CurrentKey(const BspRegion &r)
{
    return (static_cast<GfxDrawSurf>(r.drawSurfKey[1]) << 32) | r.drawSurfKey[0];
}

void SetCurrentKey(BspRegion &r, GfxDrawSurf key)
{
    r.drawSurfKey[0] = static_cast<uint32_t>(key);
    r.drawSurfKey[1] = static_cast<uint32_t>(key >> 32);
}

// Must run before any other use, as a BspRegion is declared without initial values. triSurfList
// stays unset because triSurfCount says how much of it is valid.
void ClearRegion(BspRegion &r, const GfxViewParms *viewParms)
{
    R_InitDelayedCmdBuf(&r.delayedCmdBuf, viewParms);
    r.drawSurfKey[0] = r.drawSurfKey[1] = NO_KEY;
    r.triSurfCount = 0;
    r.isUsed = 0;
    r.list = {};
    r.stage = 0;
}

// Writing starts at the base of the stage, so what the stage held is replaced. The spot-shadow
// pass sets up its region by hand instead, because it appends.
void OpenStage(BspRegion &r, int stage, int capacity)
{
    ASSERT_MSG(capacity == g_sceneDrawSurfs.maxDrawSurfCount[stage],
               "((int)maxDrawSurfCount == scene.maxDrawSurfCount[stage])");
    r.stage = stage;
    r.isUsed = 1;
    r.list.current = g_sceneDrawSurfs.drawSurfs[stage];
    r.list.end = r.list.current + capacity;
}

// Both regions are cleared even when count is 1: the unopened one keeps isUsed at 0, and the
// closing loop of AddBspDrawSurfs passes over it.
void InitBspRegions(BspRegion *regions, const BspRegionConfig *configs, int count, const GfxViewParms *viewParms)
{
    ClearRegion(regions[0], viewParms);
    ClearRegion(regions[1], viewParms);
    for (int i = 0; i < count; ++i)
        OpenStage(regions[configs[i].slot], configs[i].stage, configs[i].capacity);
}

// Writes the pending surfaces under the region's present key, so it has to be called before
// SetCurrentKey. An empty run writes nothing, which covers the first key change of a pass.
void WriteRun(BspRegion &r)
{
    if (!r.triSurfCount)
        return;
    R_AddBspDrawSurfRun(CurrentKey(r), r.triSurfList, r.triSurfCount, &r.delayedCmdBuf, &r.list);
    r.triSurfCount = 0;
}

void AppendSurface(BspRegion &r, uint32_t surface)
{
    ASSERT_MSG(surface == static_cast<uint16_t>(surface), "(bspRegion->triSurfList[triSurfCount]) == (sortedSurfIndex)");
    r.triSurfList[r.triSurfCount++] = static_cast<uint16_t>(surface);
    // A full run is written at once and the key stays, so 300 neighbours with one key become runs
    // of 128, 128 and 44.
    if (r.triSurfCount == BSP_RUN_LIMIT)
        WriteRun(r);
}

// The pending run written, the payload closed and the stage's count published.
void CloseStage(BspRegion &r)
{
    WriteRun(r);
    R_FlushDelayedDrawSurf(&r.delayedCmdBuf);
    const int count = static_cast<int>(r.list.current - g_sceneDrawSurfs.drawSurfs[r.stage]);
    // Release order lets a thread that reads this count with acquire order also see the entries
    // written before it.
    g_sceneDrawSurfs.drawSurfCount[r.stage].store(count, std::memory_order_release);
}

// Light indices from GFX_SHADOWABLE_LIGHT_LIMIT up are ignored; a lower one gets its flag in the
// frame's front-end data.
void MarkLightVisible(uint32_t light)
{
    if (light < GFX_SHADOWABLE_LIGHT_LIMIT)
        frontEndDataOut->shadowableLightIsVisible[light] = 1;
}

// The surface at a position of the world's surface lists, or -1 past what the world holds. The
// lists are ranges of the sorted surfaces themselves (the tree's slot map is not walked here).
int SortedSurface(const GfxWorldDpvs &dpvs, uint32_t position)
{
    return position < dpvs.staticSurfaceCount ? static_cast<int>(position) : -1;
}

// The range clipped to the world's static surfaces: map data may give any bounds.
void ClipRange(uint32_t *begin, uint32_t *end)
{
    // With 600 static surfaces, 50 to 900 becomes 50 to 600, and 700 to 900 becomes the empty
    // range 600 to 600.
    const uint32_t count = rgp.world->dpvs.staticSurfaceCount;
    *end = std::min(*end, count);
    *begin = std::min(*begin, *end);
}

void ShowSurfaceDebug(const GfxSurface &surface)
{
    float centre[3];
    for (int k = 0; k < 3; ++k)
        centre[k] = (surface.mins[k] + surface.maxs[k]) * 0.5f;
    R_ShowReflectionProbeSelection(centre, surface.reflectionProbeIndex);
    R_ShowPrimaryLightLinesForSurface(&surface, surface.primaryLightIndex);
}

// Walks the camera-visible surfaces of a range into one or two regions. Slot 0 takes the ordinary
// surfaces and slot 1 the lightmap-only ones, so a caller that sets lightmapOnly must have opened
// both.
void AddBspDrawSurfs(const GfxVisibleLights &lights, uint32_t begin, uint32_t end, BspRegion *regions,
                     bool lightmapOnly)
{
    ASSERT(rgp.world);
    ClipRange(&begin, &end);
    const GfxWorldDpvs &dpvs = rgp.world->dpvs;
    const uint8_t *cameraVis = dpvs.surfaceVisData[SCENE_VIEW_CAMERA];
    const uint8_t *sun0 = dpvs.surfaceVisData[SCENE_VIEW_SUNSHADOW_0];
    const uint8_t *sun1 = dpvs.surfaceVisData[SCENE_VIEW_SUNSHADOW_1];
    if (!cameraVis)
        return;
    for (uint32_t position = begin; position < end; ++position) {
        const int s = SortedSurface(dpvs, position);
        if (s < 0 || !cameraVis[s])
            continue;
        const GfxSurface &surface = dpvs.surfaces[s];
        // A map may list a surface that must not be drawn: it is skipped. (The sky bit shares its
        // value with the loader's sun-only bit, so it cannot tell a sky surface here.)
        if (surface.flags & GFX_SURFACE_NO_DRAW)
            continue;
        GfxDrawSurf key = R_WorldSurfKey(static_cast<uint32_t>(s));
        int slot = 0;
        // A triangle surface that neither sun-shadow view sees is retyped and goes to slot 1. A
        // missing sun row counts as not seen.
        if (lightmapOnly && !(sun0 && sun0[s]) && !(sun1 && sun1[s]) &&
            DrawSurf_Get(key, DRAWSURF_SURF_TYPE) == SF_TRIANGLES) {
            DrawSurf_Set(&key, DRAWSURF_SURF_TYPE, SF_TRIANGLES_NO_SUN_SHADOW);
            slot = 1;
        }
        BspRegion &region = regions[slot];
        ASSERT_MSG(region.isUsed, "((bspRegion->isUsed))\n\t((int)bspRegionType) = %i", slot);
        ShowSurfaceDebug(surface);
        // The mask is part of the key, so it is set before the comparison: neighbours that differ
        // only in masks 1 and 3 must end up in separate runs.
        DrawSurf_Set(&key, DRAWSURF_SPOT_LIGHT_MASK, R_GetBspSurfSpotLightMask(lights, surface.mins, surface.maxs));
        if (key != CurrentKey(region)) {
            WriteRun(region);
            // Looked at once per key change, since the surfaces of a run share their light. A run
            // typed as having no sun shadow leaves the sun unmarked; other lights are marked
            // whatever the type.
            const uint32_t light = DrawSurf_Get(key, DRAWSURF_PRIMARY_LIGHT_INDEX);
            if (light != SUN_PRIMARY_LIGHT || DrawSurf_Get(key, DRAWSURF_SURF_TYPE) != SF_TRIANGLES_NO_SUN_SHADOW)
                MarkLightVisible(light);
            SetCurrentKey(region, key);
        }
        AppendSurface(region, static_cast<uint32_t>(s));
    }
    for (int slot = 0; slot < 2; ++slot) {
        if (regions[slot].isUsed)
            CloseStage(regions[slot]);
    }
}

// Runs of one stage over [begin, end) of the sorted list whose surfaces pass the test.
template <typename Visible>
void AddSimpleRuns(BspRegion &region, uint32_t begin, uint32_t end, Visible visible)
{
    ClipRange(&begin, &end);
    const GfxWorldDpvs &dpvs = rgp.world->dpvs;
    for (uint32_t position = begin; position < end; ++position) {
        const int s = SortedSurface(dpvs, position);
        // A surface that fails the test does not end the run, so those on either side of it still
        // join when their keys match.
        if (s < 0 || !visible(s))
            continue;
        const GfxDrawSurf key = R_WorldSurfKey(static_cast<uint32_t>(s));
        if (key != CurrentKey(region)) {
            WriteRun(region);
            SetCurrentKey(region, key);
        }
        AppendSurface(region, static_cast<uint32_t>(s));
    }
    // Nothing stays pending on return, so a caller may reset the key or walk another range with
    // the same region.
    WriteRun(region);
}

// For each plane one corner decides, the one R_DpvsFarCorner picks: on or behind any of the six
// planes the box is out, otherwise it counts as touching.
bool BoxTouchesPlanes(const DpvsClipPlane *planes, const float mins[3], const float maxs[3])
{
    for (int p = 0; p < 6; ++p) {
        float corner[3];
        R_DpvsFarCorner(&planes[p], mins, maxs, corner);
        if (planes[p].normal[0] * corner[0] + planes[p].normal[1] * corner[1] + planes[p].normal[2] * corner[2] +
                planes[p].dist <=
            0.0f)
            return false;
    }
    return true;
}

// Reads the published count, so the stage has to be closed first.
void SortStage(int stage)
{
    R_SortStageDrawSurfKeys(g_sceneDrawSurfs.drawSurfs[stage], g_sceneDrawSurfs.drawSurfCount[stage].load());
}

} // namespace

GfxVisibleLights R_ViewVisibleLights(const GfxViewInfo *viewInfo)
{
    return {viewInfo->visibleLights, viewInfo->visibleLightPlanes, viewInfo->visibleLightCount};
}

// Value 1 means that an omni light reaches the box and value 2 a light of another type; at 3 the
// search ends, as nothing more can be added. It tells kinds, not numbers: three omni lights still
// give 1.
uint32_t R_GetBspSurfSpotLightMask(const GfxVisibleLights &lights, const float mins[3], const float maxs[3])
{
    uint32_t mask = 0;
    for (int i = 0; i < lights.count && mask != 3; ++i) {
        const GfxLight &light = lights.lights[i];
        // Both sides are squared, which avoids a square root. A light of radius 100 keeps a box
        // exactly 100 away, since 10000 is not greater than 10000.
        if (R_PointBoxDistanceSq(light.origin, mins, maxs) > light.radius * light.radius)
            continue;
        if (light.type == GFX_LIGHT_TYPE_OMNI)
            mask |= 1;
        else if (!lights.planes || BoxTouchesPlanes(lights.planes[i], mins, maxs))
            mask |= 2;
    }
    return mask;
}

// Lit and decal surfaces get a spot light mask in their keys; the two emissive lists take the
// simple path, which ignores the lights.
void R_AddAllBspDrawSurfacesCamera(int surfaceList, const GfxVisibleLights &lights, bool allowLightmapOnly,
                                   const GfxViewParms *viewParms)
{
    const PixNamedEventScope event("R_AddAllBspDrawSurfacesCamera");
    ASSERT(rgp.world);
    const GfxWorldDpvs &dpvs = rgp.world->dpvs;
    BspRegion regions[2];
    switch (surfaceList) {
    case ADD_ALL_BSP_SURFACES_LIT: {
        // The capacities have to equal the scene's limits for these stages, which OpenStage
        // asserts.
        const BspRegionConfig configs[2] = {{0, DRAW_SURF_BSP_LIT, 4608}, {1, DRAW_SURF_BSP_LIGHTMAP, 3584}};
        InitBspRegions(regions, configs, 2, viewParms);
        AddBspDrawSurfs(lights, dpvs.litSurfsBegin, dpvs.litSurfsEnd, regions,
                        allowLightmapOnly && Dvar_GetBool(r_lightmapOnlyBspSurfs));
        break;
    }
    case ADD_ALL_BSP_SURFACES_DECAL: {
        const BspRegionConfig config = {0, DRAW_SURF_BSP_DECAL, 512};
        InitBspRegions(regions, &config, 1, viewParms);
        AddBspDrawSurfs(lights, dpvs.litDecalSurfsBegin, dpvs.litDecalSurfsEnd, regions, false);
        break;
    }
    case ADD_ALL_BSP_SURFACES_EMISSIVE:
        R_AddBspDrawSurfsSimple(dpvs.unlitSurfsBegin, dpvs.unlitSurfsEnd, DRAW_SURF_BSP_EMISSIVE, 1024, viewParms);
        break;
    default:
        ASSERT_MSG(surfaceList == ADD_ALL_BSP_SURFACES_EMISSIVE_TRANS, "(addAllList == ADD_ALL_BSP_SURFACES_EMISSIVE_TRANS)");
        R_AddBspDrawSurfsSimple(dpvs.unlitDecalSurfsBegin, dpvs.unlitDecalSurfsEnd, DRAW_SURF_BSP_EMISSIVE_TRANS, 1024,
                                viewParms);
        break;
    }
}

// The decal and transparent emissive stages are sorted whatever r_sortDrawSurfsBsp says; the dvar
// governs the lit, lightmap and plain emissive stages.
void R_SortAllBspSurfacesCamera(int surfaceList)
{
    const PixNamedEventScope event("R_SortAllBspSurfacesCamera");
    const bool sortBsp = Dvar_GetBool(r_sortDrawSurfsBsp);
    switch (surfaceList) {
    case ADD_ALL_BSP_SURFACES_LIT:
        if (sortBsp) {
            SortStage(DRAW_SURF_BSP_LIT);
            SortStage(DRAW_SURF_BSP_LIGHTMAP);
        }
        break;
    case ADD_ALL_BSP_SURFACES_DECAL:
        SortStage(DRAW_SURF_BSP_DECAL);
        break;
    case ADD_ALL_BSP_SURFACES_EMISSIVE:
        if (sortBsp)
            SortStage(DRAW_SURF_BSP_EMISSIVE);
        break;
    default:
        ASSERT_MSG(surfaceList == ADD_ALL_BSP_SURFACES_EMISSIVE_TRANS, "(addAllList == ADD_ALL_BSP_SURFACES_EMISSIVE_TRANS)");
        SortStage(DRAW_SURF_BSP_EMISSIVE_TRANS);
        break;
    }
}

// Without a camera visibility row no surface is added, yet the stage is still closed so that a new
// count replaces the earlier one.
void R_AddBspDrawSurfsSimple(uint32_t begin, uint32_t end, int stage, int capacity, const GfxViewParms *viewParms)
{
    ASSERT(rgp.world);
    BspRegion region;
    ClearRegion(region, viewParms);
    OpenStage(region, stage, capacity);
    const GfxWorldDpvs &dpvs = rgp.world->dpvs;
    const uint8_t *cameraVis = dpvs.surfaceVisData[SCENE_VIEW_CAMERA];
    if (cameraVis)
        AddSimpleRuns(region, begin, end, [&](int s) {
            if (!cameraVis[s])
                return false;
            const GfxSurface &surface = dpvs.surfaces[s];
            R_ShowPrimaryLightLinesForSurface(&surface, surface.primaryLightIndex);
            return !(surface.flags & GFX_SURFACE_NO_DRAW);
        });
    CloseStage(region);
}

void R_AddAllBspSurfacesSunShadow(const GfxSunShadow *sunShadow)
{
    ASSERT(rgp.world);
    const GfxWorldDpvs &dpvs = rgp.world->dpvs;
    const int stages[R_SUNSHADOW_PARTITION_COUNT] = {DRAW_SURF_SUNSHADOW_0_BSP, DRAW_SURF_SUNSHADOW_1_BSP};
    const int capacities[R_SUNSHADOW_PARTITION_COUNT] = {4096, 8192};
    for (int p = 0; p < R_SUNSHADOW_PARTITION_COUNT; ++p) {
        // Each partition is a view of its own, with its own parameters, stage and visibility row,
        // so it starts from a fresh region.
        BspRegion region;
        ClearRegion(region, &sunShadow->partition[p].shadowViewParms);
        OpenStage(region, stages[p], capacities[p]);
        const uint8_t *vis = dpvs.surfaceVisData[SCENE_VIEW_SUNSHADOW_0 + p];
        const uint8_t *casts = dpvs.surfaceCastsSunShadow;
        if (vis && casts) {
            auto visible = [&](int s) { return vis[s] && casts[s]; };
            AddSimpleRuns(region, dpvs.litSurfsBegin, dpvs.litSurfsEnd, visible);
            // The lit runs are already written; clearing the key makes the first unlit surface set
            // its own.
            region.drawSurfKey[0] = region.drawSurfKey[1] = NO_KEY;
            AddSimpleRuns(region, dpvs.unlitSurfsBegin, dpvs.unlitSurfsEnd, visible);
        }
        CloseStage(region);
    }
}

void R_SortAllBspSurfacesSunShadow()
{
    const PixNamedEventScope event("R_SortAllBspSurfacesSunShadow");
    if (!Dvar_GetBool(r_sortDrawSurfsBsp))
        return;
    SortStage(DRAW_SURF_SUNSHADOW_0_BSP);
    SortStage(DRAW_SURF_SUNSHADOW_1_BSP);
}

// Takes its surfaces from the light's own shadow list, not from a visibility row.
void R_AddBspSpotShadowSurfaces(int spotShadowIndex, uint32_t primaryLight, const GfxViewParms *viewParms)
{
    ASSERT(rgp.world);
    ASSERT(viewParms);
    ASSERT(spotShadowIndex >= 0 && spotShadowIndex < GFX_SPOT_SHADOW_TILES);
    const GfxWorld &world = *rgp.world;
    // The stages of neighbouring tiles lie 3 apart: tile 2 uses DRAW_SURF_SPOTSHADOW_BSP + 6.
    const int stage = DRAW_SURF_SPOTSHADOW_BSP + 3 * spotShadowIndex;
    BspRegion region;
    ClearRegion(region, viewParms);
    // With 40 entries present, writing starts at entry 40, and CloseStage, which counts from the
    // base, publishes 40 plus the new ones.
    const int before = g_sceneDrawSurfs.drawSurfCount[stage].load();
    region.stage = stage;
    region.isUsed = 1;
    region.list.current = g_sceneDrawSurfs.drawSurfs[stage] + before;
    region.list.end = g_sceneDrawSurfs.drawSurfs[stage] + g_sceneDrawSurfs.maxDrawSurfCount[stage];
    if (world.shadowGeom && primaryLight < world.primaryLightCount) {
        const GfxShadowGeometry &geom = world.shadowGeom[primaryLight];
        for (uint32_t i = 0; geom.sortedSurfIndex && i < geom.surfaceCount; ++i) {
            const uint16_t s = geom.sortedSurfIndex[i];
            if (s >= world.dpvs.staticSurfaceCount)
                continue;
            const GfxDrawSurf key = R_WorldSurfKey(s);
            if (key != CurrentKey(region)) {
                WriteRun(region);
                SetCurrentKey(region, key);
            }
            AppendSurface(region, s);
        }
    }
    CloseStage(region);
    if (Dvar_GetBool(r_sortDrawSurfsBsp))
        SortStage(stage);
}

// Adds and sorts within one job, so the sort reads the counts that its own add published.
void R_AddBspCmd(void *data)
{
    const GfxWorkerCmdEmit *cmd = static_cast<const GfxWorkerCmdEmit *>(data);
    const GfxViewInfo *viewInfo = cmd->viewInfo;
    R_AddAllBspDrawSurfacesCamera(cmd->surfaceList, R_ViewVisibleLights(viewInfo), cmd->allowLightmapOnly != 0,
                                  &viewInfo->viewParms);
    R_SortAllBspSurfacesCamera(cmd->surfaceList);
}

// sunShadow is cast here, so the code that queues the command must have stored a GfxSunShadow in
// it.
void R_AddBspSunCmd(void *data)
{
    const GfxWorkerCmdEmit *cmd = static_cast<const GfxWorkerCmdEmit *>(data);
    R_AddAllBspSurfacesSunShadow(static_cast<const GfxSunShadow *>(cmd->sunShadow));
    R_SortAllBspSurfacesSunShadow();
}
