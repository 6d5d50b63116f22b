/*
 * Checks how world surfaces become draw surfaces: the sort keys and shadow caster bytes computed
 * ahead, the camera, sun shadow and spot shadow lists filled from them, and the sorting of those
 * lists. A typical test builds a small world, marks surfaces visible per view in surfaceVis, runs
 * one of the add calls, then reads the stage's count and the lengths of its runs. Index 0 of
 * surfaceVis is the camera, and the sun partitions have indices of their own. Tests that change a
 * surface's light or flags, or its material's, rebuild the keys before looking at them. Dvars and
 * renderer globals are shared between tests, so a test that changes one puts it back.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "gfx_d3d/r_add_bsp.h"
#include "gfx_d3d/r_debug.h"
#include "gfx_d3d/r_dpvs_static.h"
#include "gfx_d3d/r_dvars.h"
#include "gfx_d3d/r_emit_test_world.h"
#include "gfx_d3d/r_drawsurf.h"
#include "gfx_d3d/r_scene.h"
#include "qcommon/dvar.h"

namespace {

class WorldEmission : public EmitTest {
protected:
    // The 5 is the material's sorted index, which the keys carry. The material is declared before
    // the world that points to it, so it is destroyed after it.
    EmitTestMaterial m_material{5};
    EmitTestWorld m_world;
};

TEST_F(WorldEmission, WorldKeysCarryTheSurfacesLightAndTheMaterialsShadowFlags)
{
    m_world.Build(3, &m_material.material);
    m_world.surfaces[1].flags = 0; // not a sun-shadow caster by its own flag
    R_InitWorldDrawSurfs();
    const GfxDrawSurf key = R_WorldSurfKey(0);
    EXPECT_EQ(DrawSurf_Get(key, DRAWSURF_PRIMARY_LIGHT_INDEX), 2u);
    // The material's 5, next to the primary light 2 that Build gives the surfaces.
    EXPECT_EQ(DrawSurf_Get(key, DRAWSURF_MATERIAL_SORTED_INDEX), 5u);
    EXPECT_EQ(DrawSurf_Get(key, DRAWSURF_CUSTOM_INDEX), 0u);
    // The first byte follows the material alone, while the sun byte also needs the surface's own
    // flag. That is why surface 1 has a sun byte of 0 although its material casts.
    EXPECT_EQ(m_world.casts[0], 1);
    EXPECT_EQ(m_world.castsSun[0], 1);
    EXPECT_EQ(m_world.castsSun[1], 0);
    // A material that casts no shadow clears both bytes.
    m_material.material.info.gameFlags = 0;
    // The bytes are stored, not looked up when drawing, so the new flags show only after a
    // rebuild.
    R_InitWorldDrawSurfs();
    EXPECT_EQ(m_world.casts[0], 0);
    EXPECT_EQ(m_world.castsSun[0], 0);
}

TEST_F(WorldEmission, TheFrameStartRebuildsWorldKeysWhenMaterialsAskForASort)
{
    m_world.Build(1, &m_material.material);
    rg.inFrame = false;
    // The material moves from sorted index 5 to 9 and is entered in the table at the same place,
    // so that key and table agree when the frame start sorts.
    DrawSurf_Set(&m_material.material.info.drawSurf, DRAWSURF_MATERIAL_SORTED_INDEX, 9);
    rgp.sortedMaterials[9] = &m_material.material;
    rg.needSortMaterials = true;
    R_BeginFrame();
    EXPECT_FALSE(rg.needSortMaterials);
    EXPECT_EQ(DrawSurf_Get(R_WorldSurfKey(0), DRAWSURF_MATERIAL_SORTED_INDEX), 9u);
    // The table outlives this test's material, so the slot must not keep pointing at it.
    rgp.sortedMaterials[9] = nullptr;
    DrawSurf_Set(&m_material.material.info.drawSurf, DRAWSURF_MATERIAL_SORTED_INDEX, 5);
}

TEST_F(WorldEmission, ConsecutiveSurfacesOfOneKeyShareADrawSurfaceInRunsOf128)
{
    // One surface more than a run can hold: the 129 share a key, so they stay one draw surface,
    // but the last of them opens a second run.
    m_world.Build(129, &m_material.material);
    std::fill(m_world.surfaceVis[0].begin(), m_world.surfaceVis[0].end(), 1);
    R_AddAllBspDrawSurfacesCamera(ADD_ALL_BSP_SURFACES_LIT, {}, false, &m_viewParms);
    ASSERT_EQ(Count(DRAW_SURF_BSP_LIT), 1);
    EXPECT_EQ(Count(DRAW_SURF_BSP_LIGHTMAP), 0);
    EXPECT_EQ(RunCounts(Surf(DRAW_SURF_BSP_LIT, 0)), (std::vector<uint32_t>{128, 1}));
    // Emitting a surface marks its primary light, here 2, as visible.
    EXPECT_EQ(frontEndDataOut->shadowableLightIsVisible[2], 1);
    // Invisible surfaces split nothing and add nothing.
    R_ResetDrawSurfFrame();
    std::fill(m_world.surfaceVis[0].begin(), m_world.surfaceVis[0].end(), 0);
    // Surface 4 alone is visible, so the skipped ones before and after it must leave a single run
    // of one.
    m_world.surfaceVis[0][4] = 1;
    R_AddAllBspDrawSurfacesCamera(ADD_ALL_BSP_SURFACES_LIT, {}, false, &m_viewParms);
    ASSERT_EQ(Count(DRAW_SURF_BSP_LIT), 1);
    EXPECT_EQ(RunCounts(Surf(DRAW_SURF_BSP_LIT, 0)), (std::vector<uint32_t>{1}));
}

TEST_F(WorldEmission, ALitSurfaceNoSunPartitionSeesGoesLightmapOnlyWhenAsked)
{
    m_world.Build(2, &m_material.material);
    // Both surfaces are seen by the camera, but only surface 1 by a sun partition, so surface 0
    // can do without the sun's shadow.
    m_world.surfaceVis[0][0] = m_world.surfaceVis[0][1] = 1;
    m_world.surfaceVis[SCENE_VIEW_SUNSHADOW_1][1] = 1; // surface 1 is seen by the sun
    for (bool on : {false, true}) {
        SCOPED_TRACE(on);
        // Clears the counts of the pass before, which would otherwise add to this one's.
        R_ResetDrawSurfFrame();
        Dvar_SetBoolFromSource(r_lightmapOnlyBspSurfs, on, DVAR_SOURCE_INTERNAL);
        R_AddAllBspDrawSurfacesCamera(ADD_ALL_BSP_SURFACES_LIT, {}, true, &m_viewParms);
        // With the dvar on, surface 0 leaves for the lightmap stage under its own surface type and
        // surface 1 stays lit in a run of one. With it off, the two share one lit run of two.
        if (on) {
            ASSERT_EQ(Count(DRAW_SURF_BSP_LIGHTMAP), 1);
            EXPECT_EQ(DrawSurf_Get(Surf(DRAW_SURF_BSP_LIGHTMAP, 0), DRAWSURF_SURF_TYPE),
                      uint32_t(SF_TRIANGLES_NO_SUN_SHADOW));
            EXPECT_EQ(Count(DRAW_SURF_BSP_LIT), 1);
            EXPECT_EQ(RunCounts(Surf(DRAW_SURF_BSP_LIT, 0)), (std::vector<uint32_t>{1}));
        } else {
            EXPECT_EQ(Count(DRAW_SURF_BSP_LIGHTMAP), 0);
            ASSERT_EQ(Count(DRAW_SURF_BSP_LIT), 1);
            EXPECT_EQ(RunCounts(Surf(DRAW_SURF_BSP_LIT, 0)), (std::vector<uint32_t>{2}));
        }
    }
    Dvar_SetBoolFromSource(r_lightmapOnlyBspSurfs, false, DVAR_SOURCE_INTERNAL);
}

TEST_F(WorldEmission, TheSunIsNotMarkedByNoSunShadowKeysAndNoDrawSurfacesAreSkipped)
{
    m_world.Build(2, &m_material.material);
    // Surface 0 is lit by light 1, the sun, and no sun partition sees it, so with the dvar on it
    // takes a key without sun shadow.
    m_world.surfaces[0].primaryLightIndex = 1;
    m_world.surfaces[0].flags |= 0x04; // lit by the sun only: still drawn
    m_world.surfaces[1].flags |= GFX_SURFACE_NO_DRAW;
    // The key holds the light index, so the change above needs a rebuild before the surfaces are
    // added.
    R_InitWorldDrawSurfs();
    m_world.surfaceVis[0][0] = m_world.surfaceVis[0][1] = 1;
    Dvar_SetBoolFromSource(r_lightmapOnlyBspSurfs, true, DVAR_SOURCE_INTERNAL);
    R_AddAllBspDrawSurfacesCamera(ADD_ALL_BSP_SURFACES_LIT, {}, true, &m_viewParms);
    Dvar_SetBoolFromSource(r_lightmapOnlyBspSurfs, false, DVAR_SOURCE_INTERNAL);
    EXPECT_EQ(Count(DRAW_SURF_BSP_LIGHTMAP), 1);
    EXPECT_EQ(Count(DRAW_SURF_BSP_LIT), 0);
    // The run test finds its light marked after emission; here surface 0 is emitted too, yet its
    // light stays unmarked because the key needs no shadow from it.
    EXPECT_EQ(frontEndDataOut->shadowableLightIsVisible[1], 0);
}

// With the probe display on, a lit surface near the view draws a line from its reflection probe to
// its centre and the probe's index there; one 1024 units away or more draws nothing.
TEST_F(WorldEmission, TheProbeDisplayLinksNearSurfacesToTheirProbe)
{
    DebugGlobals *debug = R_GetFrameDebugGlobals();
    // A limit of zero means that the lists have not been set up yet; set up ones are left as they
    // are.
    if (!debug->lines.limit)
        R_InitDebugGlobals(debug);
    m_world.Build(2, &m_material.material);
    GfxReflectionProbe probes[2]{};
    probes[1].origin[2] = 50.0f;
    m_world.world.draw.reflectionProbes = probes;
    m_world.world.draw.reflectionProbeCount = 2;
    // Surface 0 uses the probe at height 50. Surface 1 is moved to x = 2000, beyond the 1024 limit
    // from a view at the origin.
    m_world.surfaces[0].reflectionProbeIndex = 1;
    m_world.surfaces[1].mins[0] = 2000.0f;
    m_world.surfaces[1].maxs[0] = 2001.0f;
    m_world.surfaceVis[0][0] = m_world.surfaceVis[0][1] = 1;
    float savedView[3];
    // The view is put at the origin so that the distances are known, and the scene's own offset is
    // restored after the call.
    std::memcpy(savedView, scene.def.viewOffset, sizeof(savedView));
    std::memset(scene.def.viewOffset, 0, sizeof(savedView));
    // The debug lists are shared and may already hold entries, so the test compares against these
    // counts and rewinds to them at the end.
    const int lines = debug->lines.count;
    const int strings = debug->strings.count;
    Dvar_SetFromStringFromSource(r_showReflectionProbeSelection, "surfaces", DVAR_SOURCE_INTERNAL);
    R_AddAllBspDrawSurfacesCamera(ADD_ALL_BSP_SURFACES_LIT, {}, false, &m_viewParms);
    Dvar_Reset(r_showReflectionProbeSelection, DVAR_SOURCE_INTERNAL);
    std::memcpy(scene.def.viewOffset, savedView, sizeof(savedView));
    ASSERT_EQ(debug->lines.count - lines, 1);
    ASSERT_EQ(debug->strings.count - strings, 1);
    const trDebugLine_t &line = debug->lines.entries[lines];
    // The line starts at the probe's height of 50 and ends at the surface's centre, 0.5 in x; the
    // text is the probe's index.
    EXPECT_FLOAT_EQ(line.start[2], 50.0f);
    EXPECT_FLOAT_EQ(line.end[0], 0.5f);
    EXPECT_STREQ(debug->strings.entries[strings].text, "1");
    EXPECT_EQ(Count(DRAW_SURF_BSP_LIT), 1) << "the display changes nothing drawn";
    debug->lines.count = lines;
    debug->strings.count = strings;
}

TEST_F(WorldEmission, SpotMaskBitsComeFromLightsReachingTheBounds)
{
    GfxLight lights[2]{};
    lights[0].type = GFX_LIGHT_TYPE_OMNI;
    lights[0].radius = 2.0f;
    // The omni light is 2 from the box's nearest face at x = 1 and has radius 2, so a light that
    // just touches the bounds counts.
    lights[0].origin[0] = 3.0f;
    lights[1].type = GFX_LIGHT_TYPE_SPOT;
    lights[1].radius = 1.0f;
    lights[1].origin[0] = -5.0f;
    const float mins[3] = {0, 0, 0};
    const float maxs[3] = {1, 1, 1};
    EXPECT_EQ(R_GetBspSurfSpotLightMask({lights, nullptr, 2}, mins, maxs), 1u); // the spot is 5 away
    lights[1].radius = 6.0f;
    // Each light sets the bit of its index. A radius of 6 covers the spot's distance of 5, so the
    // mask becomes 1 + 2 = 3.
    EXPECT_EQ(R_GetBspSurfSpotLightMask({lights, nullptr, 2}, mins, maxs), 3u);
}

TEST_F(WorldEmission, SunPartitionsTakeOnlyCastersTheyShow)
{
    m_world.Build(3, &m_material.material);
    m_world.surfaceVis[SCENE_VIEW_SUNSHADOW_0][0] = 1;
    m_world.surfaceVis[SCENE_VIEW_SUNSHADOW_0][1] = 1;
    // Partition 0 sees surfaces 0 and 1, but surface 1 no longer casts, which leaves a run of one.
    // The byte is written directly, so no rebuild may follow.
    m_world.castsSun[1] = 0;
    m_world.surfaceVis[SCENE_VIEW_SUNSHADOW_1][2] = 1;
    GfxSunShadow views{};
    views.partition[0].shadowViewParms = views.partition[1].shadowViewParms = m_viewParms;
    R_AddAllBspSurfacesSunShadow(&views);
    ASSERT_EQ(Count(DRAW_SURF_SUNSHADOW_0_BSP), 1);
    EXPECT_EQ(RunCounts(Surf(DRAW_SURF_SUNSHADOW_0_BSP, 0)), (std::vector<uint32_t>{1}));
    EXPECT_EQ(Count(DRAW_SURF_SUNSHADOW_1_BSP), 1);
}

// The surface lists are ranges of the sorted surfaces themselves; the tree's slot map
// (sortedSurfIndex) has no part in walking them. A map whose sort moved surfaces must still
// emit each list's own surfaces, camera and sun alike.
TEST_F(WorldEmission, ListsWalkTheSortedSurfacesNotTheTreeSlotMap)
{
    m_world.Build(4, &m_material.material);
    GfxWorldDpvs &dpvs = m_world.world.dpvs;
    // The ends are exclusive: surfaces 0 and 1 are lit, 2 and 3 are decals.
    dpvs.litSurfsEnd = 2;
    dpvs.litDecalSurfsBegin = 2;
    dpvs.litDecalSurfsEnd = 4;
    // A map that swaps the two halves: a walk through it would give the lit list surfaces 2 and 3
    // instead of 0 and 1.
    m_world.sortedSurfIndex = {2, 3, 0, 1};
    dpvs.sortedSurfIndex = m_world.sortedSurfIndex.data();
    // Everything is visible to the camera and both sun partitions, so only the list ranges decide
    // what is emitted.
    for (int v = 0; v < 3; ++v)
        std::fill(m_world.surfaceVis[v].begin(), m_world.surfaceVis[v].end(), 1);
    std::fill(m_world.castsSun.begin(), m_world.castsSun.end(), 1);
    // The indices of a draw surface's single run.
    auto runIndices = [](GfxDrawSurf key) {
        // The key's object id is the offset of its run in the primitive buffer. Word 0 holds the
        // count and the indices start at word 2, two to a word with the low half first: index 3 is
        // the high half of word 3.
        const uint32_t *prim = R_GetPrimDrawSurfBuffer() + DrawSurf_Get(key, DRAWSURF_OBJECT_ID);
        std::vector<uint32_t> indices;
        for (uint32_t i = 0; i < prim[0]; ++i)
            indices.push_back((prim[2 + i / 2] >> (16 * (i & 1))) & 0xFFFF);
        return indices;
    };
    R_AddAllBspDrawSurfacesCamera(ADD_ALL_BSP_SURFACES_LIT, {}, false, &m_viewParms);
    R_AddAllBspDrawSurfacesCamera(ADD_ALL_BSP_SURFACES_DECAL, {}, false, &m_viewParms);
    ASSERT_EQ(Count(DRAW_SURF_BSP_LIT), 1);
    EXPECT_EQ(runIndices(Surf(DRAW_SURF_BSP_LIT, 0)), (std::vector<uint32_t>{0, 1}));
    ASSERT_EQ(Count(DRAW_SURF_BSP_DECAL), 1);
    EXPECT_EQ(runIndices(Surf(DRAW_SURF_BSP_DECAL, 0)), (std::vector<uint32_t>{2, 3}));
    GfxSunShadow views{};
    views.partition[0].shadowViewParms = views.partition[1].shadowViewParms = m_viewParms;
    R_AddAllBspSurfacesSunShadow(&views);
    ASSERT_EQ(Count(DRAW_SURF_SUNSHADOW_0_BSP), 1);
    EXPECT_EQ(runIndices(Surf(DRAW_SURF_SUNSHADOW_0_BSP, 0)), (std::vector<uint32_t>{0, 1}));
}

TEST_F(WorldEmission, DecalAndEmissiveTransparentStagesAreAlwaysSorted)
{
    GfxDrawSurf *decal = g_sceneDrawSurfs.drawSurfs[DRAW_SURF_BSP_DECAL];
    GfxDrawSurf *lit = g_sceneDrawSurfs.drawSurfs[DRAW_SURF_BSP_LIT];
    // Both stages get the same unsorted pair, 5 then 2. With the dvar off only the decal stage is
    // reordered, so its first entry becomes 2 while the lit one stays 5.
    decal[0] = lit[0] = 5;
    decal[1] = lit[1] = 2;
    g_sceneDrawSurfs.drawSurfCount[DRAW_SURF_BSP_DECAL] = 2;
    g_sceneDrawSurfs.drawSurfCount[DRAW_SURF_BSP_LIT] = 2;
    Dvar_SetBoolFromSource(r_sortDrawSurfsBsp, false, DVAR_SOURCE_INTERNAL);
    R_SortAllBspSurfacesCamera(ADD_ALL_BSP_SURFACES_DECAL);
    R_SortAllBspSurfacesCamera(ADD_ALL_BSP_SURFACES_LIT);
    Dvar_SetBoolFromSource(r_sortDrawSurfsBsp, true, DVAR_SOURCE_INTERNAL);
    EXPECT_EQ(decal[0], 2u);
    EXPECT_EQ(lit[0], 5u);
}

} // namespace

namespace {

TEST_F(WorldEmission, SpotShadowsTakeTheLightsShadowSurfacesAfterWhatTheStageHolds)
{
    m_world.Build(3, &m_material.material);
    GfxShadowGeometry geom[3] = {};
    // The shadow geometry is indexed by primary light, so light 2 casts surfaces 0 and 2. They are
    // not neighbours, yet they share one run, as a run lists its indices.
    uint16_t surfaces[2] = {0, 2};
    geom[2].surfaceCount = 2;
    geom[2].sortedSurfIndex = surfaces;
    m_world.world.shadowGeom = geom;
    m_world.world.primaryLightCount = 3;
    std::vector<GfxDrawSurf> storage(9);
    // The spot shadow index 1 passed below selects the stage three after the first.
    const int stage = DRAW_SURF_SPOTSHADOW_BSP + 3;
    g_sceneDrawSurfs.drawSurfs[stage] = storage.data();
    g_sceneDrawSurfs.maxDrawSurfCount[stage] = 8;
    // Slot 0 counts as taken, so the new draw surface has to land in storage[1] and raise the
    // count to 2.
    g_sceneDrawSurfs.drawSurfCount[stage] = 1; // an earlier caster
    R_AddBspSpotShadowSurfaces(1, 2, &m_viewParms);
    ASSERT_EQ(Count(stage), 2);
    EXPECT_EQ(RunCounts(storage[1]), (std::vector<uint32_t>{2}));
    // The geometry is a local array, so the world drops its pointer before the array goes out of
    // scope.
    m_world.world.shadowGeom = nullptr;
}

} // namespace
