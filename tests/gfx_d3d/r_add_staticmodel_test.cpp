/*
 * Fills a small world with instances of one test model, emits its static models as draw surfaces
 * and checks what lands in each stage. Build creates the instances and marks them visible, a test
 * then bends positions, scales, flags or limits, and Emit runs the camera path; the shadow tests
 * call their own entry points instead. Count and Surf look into a stage's list, and RunCounts
 * gives the instances per run behind a key. World, lighting limit, dvars and debug lists are
 * global, so changes to them are undone.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

#include "database/db_registry.h"
#include "gfx_d3d/r_add_staticmodel.h"
#include "gfx_d3d/r_debug.h"
#include "gfx_d3d/r_dvars.h"
#include "gfx_d3d/r_primarylight_lines.h"
#include "gfx_d3d/r_workercmds.h"
#include "gfx_d3d/r_emit_test_world.h"
#include "gfx_d3d/r_model_lighting.h"
#include "qcommon/dvar.h"

namespace {

class StaticModelEmission : public EmitTest {
protected:
    EmitTestMaterial m_material{6};
    // Takes the material's address, so m_material must stay declared above it: members are
    // constructed in declaration order.
    EmitTestModel m_model{&m_material.material};
    EmitTestWorld m_world;

    void Build(int count)
    {
        m_world.Build(0, &m_material.material, count, &m_model.model);
        // With every visibility byte of view 0 set, an instance missing from the result was
        // dropped by the emission itself.
        std::fill(m_world.smodelVis[0].begin(), m_world.smodelVis[0].end(), 1);
    }
    // The fourth argument ignores cull distances; it is false here, and the LOD test passes true
    // itself.
    void Emit() { R_AddAllStaticModelSurfacesCamera(0, 0, {}, false, false, &m_viewParms); }
    void TearDown() override
    {
        // The limit is global and one test lowers it to 2, so it goes back before the next test
        // runs.
        smodelLightGlob.local.entryLimit = MODEL_LIGHTING_STATIC_LIMIT;
        EmitTest::TearDown();
    }
};

TEST_F(StaticModelEmission, A128thInstanceEmitsItsBucketAndThe129thStartsAnother)
{
    Build(129);
    Emit();
    ASSERT_EQ(Count(DRAW_SURF_SMODEL_LIT), 1);
    const GfxDrawSurf key = Surf(DRAW_SURF_SMODEL_LIT, 0);
    EXPECT_EQ(RunCounts(key), (std::vector<uint32_t>{128, 1}));
    EXPECT_EQ(DrawSurf_Get(key, DRAWSURF_PRIMARY_LIGHT_INDEX), 2u);
    // Rigid surfaces are drawn skinned when fast files are off.
    EXPECT_EQ(DrawSurf_Get(key, DRAWSURF_SURF_TYPE),
              uint32_t(IsFastFileLoad() ? SF_STATICMODEL_RIGID : SF_STATICMODEL_SKINNED));
    // The run names the LOD's model surface, then its instances packed two to a dword.
    const uint32_t *prim = R_GetPrimDrawSurfBuffer() + DrawSurf_Get(key, DRAWSURF_OBJECT_ID);
    // The run stores the surface's address in one dword, so the expected pointer is cut to its low
    // 32 bits in the same way.
    EXPECT_EQ(prim[1], static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&m_model.surfaces[0])));
    // Instance 0 sits in the low half and instance 1 in the high half, giving 0x00010000.
    EXPECT_EQ(prim[2], 0u | 1u << 16);
}

TEST_F(StaticModelEmission, DistanceChoosesTheLodAndTheCullDistanceDropsFarOnes)
{
    Build(3);
    m_world.smodelDrawInsts[1].origin[0] = 250.0f; // LOD 2
    m_world.smodelDrawInsts[2].origin[0] = 250.0f;
    m_world.smodelDrawInsts[2].cullDist = 200.0f; // beyond it
    Emit();
    EXPECT_EQ(frontEndDataOut->smodelLods[0][0], 0);
    EXPECT_EQ(frontEndDataOut->smodelLods[0][1], 2);
    // Both LODs' surfaces share the key: one draw surface, a run per LOD.
    ASSERT_EQ(Count(DRAW_SURF_SMODEL_LIT), 1);
    EXPECT_EQ(RunCounts(Surf(DRAW_SURF_SMODEL_LIT, 0)), (std::vector<uint32_t>{1, 1}));
    // Ignoring the cull distance draws the far one too.
    R_ResetDrawSurfFrame();
    R_AddAllStaticModelSurfacesCamera(0, 0, {}, true, false, &m_viewParms);
    // Instance 0 is alone in the LOD 0 run; instance 2, at 250 with a cull distance of 200, now
    // joins instance 1 in the LOD 2 run.
    EXPECT_EQ(RunCounts(Surf(DRAW_SURF_SMODEL_LIT, 0)), (std::vector<uint32_t>{1, 2}));
}

// An instance whose scale is no number has no distance to choose a LOD by: it is not drawn, the
// others are.
TEST_F(StaticModelEmission, AnInstanceWhoseScaleIsNoNumberIsNotDrawn)
{
    Build(2);
    // Ordered comparisons with NaN are false, so a cull test of the form "distance > limit" would
    // let this instance through.
    m_world.smodelDrawInsts[1].scale = std::numeric_limits<float>::quiet_NaN();
    Emit();
    ASSERT_EQ(Count(DRAW_SURF_SMODEL_LIT), 1);
    EXPECT_EQ(RunCounts(Surf(DRAW_SURF_SMODEL_LIT, 0)), (std::vector<uint32_t>{1}));
}

// The developer displays of drawn static models: the name within the names distance, the LOD
// text, the bounds while culling shows, and the primary-light lines in their own mode.
TEST_F(StaticModelEmission, DeveloperDisplaysShowNamesLodsBoundsAndLightLines)
{
    DebugGlobals *debug = R_GetFrameDebugGlobals();
    if (!debug->lines.limit)
        R_InitDebugGlobals(debug);
    Build(2);
    m_world.smodelDrawInsts[1].origin[0] = 250.0f; // LOD 2, beyond the names distance
    // The debug lists are shared, so the checks compare against these starting counts instead of
    // zero.
    const int lines = debug->lines.count;
    const int strings = debug->strings.count;
    Emit();
    EXPECT_EQ(debug->lines.count, lines);
    EXPECT_EQ(debug->strings.count, strings);

    // Collects the strings added since the baseline and rewinds the count, so the next display
    // starts from the same point.
    auto texts = [&] {
        std::vector<std::string> out;
        for (int i = strings; i < debug->strings.count; ++i)
            out.push_back(debug->strings.entries[i].text);
        debug->strings.count = strings;
        return out;
    };
    R_ResetDrawSurfFrame();
    Dvar_SetFloatFromSource(r_showSModelNames, 100.0f, DVAR_SOURCE_INTERNAL);
    Dvar_SetIntFromSource(r_showLodInfo, 2, DVAR_SOURCE_INTERNAL);
    Emit();
    // At a names distance of 100 only instance 0 is named; the LOD text covers both, with the
    // chosen LOD before the slash.
    EXPECT_EQ(texts(), (std::vector<std::string>{"0:emit_test_model", "0/4", "2/4"}));
    Dvar_Reset(r_showSModelNames, DVAR_SOURCE_INTERNAL);
    Dvar_Reset(r_showLodInfo, DVAR_SOURCE_INTERNAL);

    R_ResetDrawSurfFrame();
    Dvar_SetBoolFromSource(r_showCullSModels, true, DVAR_SOURCE_INTERNAL);
    Emit();
    Dvar_Reset(r_showCullSModels, DVAR_SOURCE_INTERNAL);
    EXPECT_EQ(debug->lines.count - lines, 2 * 12) << "a box of each drawn model's bounds";
    debug->lines.count = lines;

    R_ResetDrawSurfFrame();
    Dvar_SetIntFromSource(r_debugShowPrimaryLightLines, PRIMARY_LIGHT_LINES_WORLD, DVAR_SOURCE_INTERNAL);
    Emit();
    EXPECT_EQ(debug->lines.count, lines) << "the world surfaces' mode shows no static model";
    Dvar_SetIntFromSource(r_debugShowPrimaryLightLines, PRIMARY_LIGHT_LINES_STATIC_MODEL, DVAR_SOURCE_INTERNAL);
    Emit();
    Dvar_Reset(r_debugShowPrimaryLightLines, DVAR_SOURCE_INTERNAL);
    EXPECT_GT(debug->lines.count, lines);
    debug->lines.count = lines;
    EXPECT_EQ(Count(DRAW_SURF_SMODEL_LIT), 1) << "the displays change nothing drawn";
}

// The view's no-LOD-cull flag reaches the worker command: a model past its cull distance is drawn.
TEST_F(StaticModelEmission, TheViewsNoLodCullFlagKeepsModelsPastTheirCullDistance)
{
    Build(1);
    m_world.smodelDrawInsts[0].origin[0] = 250.0f;
    m_world.smodelDrawInsts[0].cullDist = 200.0f;
    GfxViewInfo view{};
    view.localClientNum = 0;
    GfxWorkerCmdEmit cmd{};
    // The command holds a pointer to the view, so setting noLodCull below reaches the second call
    // without rebuilding the command.
    cmd.viewInfo = &view;
    R_AddStaticModelCmd(&cmd);
    EXPECT_EQ(Count(DRAW_SURF_SMODEL_LIT), 0);
    R_ResetDrawSurfFrame();
    view.noLodCull = true;
    R_AddStaticModelCmd(&cmd);
    EXPECT_EQ(Count(DRAW_SURF_SMODEL_LIT), 1);
}

TEST_F(StaticModelEmission, CameraRegionsPickStagesAndRegionFiveHasNoRoom)
{
    EnginePrintCapture prints;
    Build(1);
    // Stage 22 marks the case where the surface is refused for lack of room, and -1 the one where
    // nothing is emitted; both expect a total of zero.
    const struct {
        uint8_t region;
        int stage;
    } cases[] = {{1, DRAW_SURF_SMODEL_DECAL}, {2, DRAW_SURF_SMODEL_REGION2}, {3, DRAW_SURF_SMODEL_EMISSIVE},
                 {4, DRAW_SURF_SMODEL_EMISSIVE_TRANS}, {5, 22}, {10, -1}};
    for (const auto &c : cases) {
        SCOPED_TRACE(int(c.region));
        R_ResetDrawSurfFrame();
        NextWarningFrame();
        m_material.material.cameraRegion = c.region;
        Emit();
        // Summing over the listed stages also catches a surface that went to a wrong one.
        int total = 0;
        for (int stage : {1, 8, 10, 17, 20, 22, 4})
            total += Count(stage);
        EXPECT_EQ(total, c.stage >= 0 && c.stage != 22 ? 1 : 0);
        if (c.stage >= 0 && c.stage != 22) {
            EXPECT_EQ(Count(c.stage), 1);
        }
    }
    // One print over all the cases: region 5 warns, while region 10 is skipped silently.
    EXPECT_EQ(prints.Count("Max scene drawsurfs exceed from R_AllocDrawSurf 0 - not drawing surface\n"), 1);
}

TEST_F(StaticModelEmission, ARefusedLightingSlotSkipsTheInstanceWithWarning14)
{
    EnginePrintCapture prints;
    Build(3);
    // Two slots for three instances: the first two are drawn and the third is refused.
    smodelLightGlob.local.entryLimit = 2;
    Emit();
    ASSERT_EQ(Count(DRAW_SURF_SMODEL_LIT), 1);
    EXPECT_EQ(RunCounts(Surf(DRAW_SURF_SMODEL_LIT, 0)), (std::vector<uint32_t>{2}));
    EXPECT_TRUE(prints.Saw("Too many visible static models - not drawing static model\n"));
}

TEST_F(StaticModelEmission, SunPartitionsTakeSunLitCastersOnly)
{
    Build(3);
    m_world.smodelVis[SCENE_VIEW_SUNSHADOW_0].assign(4, 1);
    m_world.smodelVis[SCENE_VIEW_SUNSHADOW_1].assign(4, 0);
    // Set after the assigns above, which may reallocate the vectors and leave earlier raw pointers
    // dangling.
    m_world.world.dpvs.smodelVisData[1] = m_world.smodelVis[1].data();
    m_world.world.dpvs.smodelVisData[2] = m_world.smodelVis[2].data();
    // Build leaves the instances on another light, as the first test's key shows with index 2;
    // index 1 is the sun here.
    for (auto &inst : m_world.smodelDrawInsts)
        inst.primaryLightIndex = 1;
    m_world.smodelDrawInsts[2].flags = STATIC_MODEL_FLAG_NO_SHADOW;
    GfxSunShadow views{};
    // Both partitions get the same view, so their results differ through visibility alone:
    // partition 1 has no visible model.
    views.partition[0].shadowViewParms = views.partition[1].shadowViewParms = m_viewParms;
    R_AddAllStaticModelSurfacesSunShadow(0, &views);
    ASSERT_EQ(Count(DRAW_SURF_SUNSHADOW_0_SMODEL), 1);
    EXPECT_EQ(RunCounts(Surf(DRAW_SURF_SUNSHADOW_0_SMODEL, 0)), (std::vector<uint32_t>{2}));
    EXPECT_EQ(Count(DRAW_SURF_SUNSHADOW_1_SMODEL), 0);
}

TEST_F(StaticModelEmission, BackToFrontSortsFarthestFirstAndCullDistsFollowTheLastLod)
{
    uint16_t indices[3] = {0, 1, 2};
    float distances[3] = {5.0f, 30.0f, 10.0f};
    // Both arrays describe the same models by position: distances 30, 10 and 5 belong to indices
    // 1, 2 and 0.
    R_SortStaticModelsBackToFront(indices, distances, 3);
    EXPECT_EQ(indices[0], 1);
    EXPECT_EQ(indices[1], 2);
    EXPECT_EQ(indices[2], 0);
    Build(1);
    m_world.smodelDrawInsts[0].scale = 2.0f;
    // Reads the scale written above, so it must run after it; 800 at scale 2 corresponds to 400 at
    // scale 1.
    R_InitStaticModelCullDists();
    EXPECT_FLOAT_EQ(m_world.smodelDrawInsts[0].cullDist, 800.0f);
}

TEST_F(StaticModelEmission, TheReportsPixelConstantTakesTheAngleInRadians)
{
    EXPECT_NEAR(R_StaticModelInfoPixelScale(), 1290.67f, 0.01f);
}

} // namespace

namespace {

TEST_F(StaticModelEmission, SpotShadowsTakeTheLightsCastingModels)
{
    Build(3);
    rg.lodParms.valid = true;
    GfxShadowGeometry geom[3] = {};
    // Light 2 lists models 0 and 2, so model 1 stays out although Build made it visible, and the
    // run holds two.
    uint16_t models[2] = {0, 2};
    geom[2].smodelCount = 2;
    geom[2].smodelIndex = models;
    m_world.world.shadowGeom = geom;
    m_world.world.primaryLightCount = 3;
    std::vector<GfxDrawSurf> storage(4);
    const int stage = DRAW_SURF_SPOTSHADOW_SMODEL;
    // The stage writes straight into this vector, which is why the key is read from storage[0].
    g_sceneDrawSurfs.drawSurfs[stage] = storage.data();
    g_sceneDrawSurfs.maxDrawSurfCount[stage] = 4;
    R_AddAllStaticModelSurfacesSpotShadow(0, 0, 2, &m_viewParms);
    ASSERT_EQ(Count(stage), 1);
    EXPECT_EQ(RunCounts(storage[0]), (std::vector<uint32_t>{2}));
    // The geometry is a local array, so the world must drop its pointer before the test returns.
    m_world.world.shadowGeom = nullptr;
    rg.lodParms.valid = false;
}

} // namespace
