// The scene objects' camera surfaces added by their jobs into the scene-object stages, counted
// and sorted once the group is done; the lightmap-only choice; the shadow casters of a sun
// partition.
#include <gtest/gtest.h>

#include <cstring>

#include "DynEntity/dynent.h"
#include "gfx_d3d/r_add_sceneent.h"
#include "gfx_d3d/r_dlight_shadow.h"
#include "gfx_d3d/r_dpvs.h"
#include "gfx_d3d/r_dpvs_entity.h"
#include "gfx_d3d/r_dvars.h"
#include "gfx_d3d/r_primarylight_lines.h"
#include "gfx_d3d/r_emit_test_world.h"
#include "gfx_d3d/r_hero_lights.h"
#include "gfx_d3d/r_light.h"
#include "gfx_d3d/r_lightgrid_test_world.h"
#include "gfx_d3d/r_model_lighting.h"
#include "gfx_d3d/r_xsurface.h"
#include "gfx_d3d/r_dynent.h"
#include <cmath>
#include "gfx_d3d/r_skin_records.h"
#include "support/engine_env.h"
#include "gfx_d3d/r_rendercmds.h"
#include "gfx_d3d/r_scene.h"
#include "universal/com_vector.h"
#include "gfx_d3d/rb_shader_constants.h"
#include "gfx_d3d/r_debug.h"
#include "qcommon/cm_local.h"
#include "qcommon/dvar.h"
#include "qcommon/dvar_table.h"
#include "universal/com_workercmds.h"
#include "zk/jobqueue/jobqueue.h"

namespace {

TEST(SceneEntJobs, TheLightmapOnlyFlagFollowsTheSettingTheViewAndTheSunViews)
{
    // Indexed by the record's number: record 1 is marked in the first partition's row, record 0 in
    // neither row.
    const uint8_t shadow0[2] = {0, 1};
    const uint8_t shadow1[2] = {0, 0};
    const struct {
        uint8_t lightmapOnlyEnts;
        uint8_t isExtraCam;
        int index; // 0: seen by the camera only, 1: also by sun partition 0
        bool allowsLit;
    } cases[] = {
        {0, 0, 0, true}, {1, 0, 0, false}, {1, 0, 1, true}, {1, 1, 0, true},
    };
    // With lightmapOnlyEnts set, record 0 loses its lit surfaces, since no sun row marks it.
    // Record 1 keeps them through visShadow0[1] = 1, and an extra camera keeps them even for
    // record 0.
    for (const auto &c : cases) {
        SceneEntSurfCmd cmd{};
        cmd.lightmapOnlyEnts = c.lightmapOnlyEnts;
        cmd.isExtraCam = c.isExtraCam;
        cmd.visShadow0 = shadow0;
        cmd.visShadow1 = shadow1;
        EXPECT_EQ(R_SceneEntAllowsLit(cmd, c.index), c.allowsLit)
            << int(c.lightmapOnlyEnts) << int(c.isExtraCam) << c.index;
    }
}

// Two scene brushes of a lit and a decal surface each, the second not seen by the camera.
class SceneEntSurfaces : public EmitTest {
protected:
    // The two materials sort into different stages, 2 and 9 in the camera pass, so a single brush
    // shows up in two counts.
    EmitTestMaterial m_lit{6, 0, 0x40, 8};
    EmitTestMaterial m_decal{8, 1, 0x40, 20};
    MaterialTechniqueSet m_techniques{};
    GfxSurface m_surfaces[2]{};
    GfxBrushModel m_bmodel{};
    GfxViewInfo m_viewInfo{};

    void SetUp() override
    {
        EmitTest::SetUp();
        for (EmitTestMaterial *m : {&m_lit, &m_decal}) {
            m->Register();
            m->material.techniqueSet = &m_techniques;
        }
        // Serves as a non-null entry for the shadow-map technique. It points at the set itself, so
        // anything reading it as a real technique would read the set's own bytes.
        m_techniques.techniques[TECHNIQUE_BUILD_SHADOWMAP] = reinterpret_cast<MaterialTechnique *>(&m_techniques);
        R_ResetSceneSurfs();
        R_SetMaxSceneSurfsSize(SCENE_SURFS_CAPACITY);
        m_surfaces[0].material = &m_lit.material;
        m_surfaces[1].material = &m_decal.material;
        m_bmodel.surfaceCount = 2;
        for (uint32_t i = 0; i < 2; ++i) {
            GfxSceneBrush &brush = scene.sceneBrush[i];
            brush = GfxSceneBrush{};
            brush.bmodel = &m_bmodel;
            brush.entnum = static_cast<uint16_t>(10 + i);
            int start = 0;
            // Room for two references of 12 bytes, one for each surface of the brush.
            uint8_t *at = R_ReserveSceneSurfs(24, &start);
            ASSERT_NE(at, nullptr);
            for (int s = 0; s < 2; ++s) {
                // Three pointers with the surface in the middle. Copying 12 bytes takes all three
                // when a pointer has 4 bytes, which this layout presumes.
                const void *ref[3] = {nullptr, &m_surfaces[s], nullptr};
                std::memcpy(at + 12 * s, ref, 12);
            }
            // The offset is kept in 4-byte units: a reservation at byte 24 is stored as 6. The
            // draw keys carry this number as their object id, so the tests compare against it.
            brush.visState = static_cast<uint16_t>(start / 4);
            // The scene is global and may hold marks of an earlier test, so each row is cleared
            // before the two wanted marks are set.
            for (int v = 0; v < GFX_SCENE_BRUSH_VIS_ROWS; ++v)
                scene.sceneBrushVisData[v][i] = 0;
        }
        // Brush 0 is seen by the camera alone and brush 1 by sun partition 1 alone, so a key in
        // the wrong stage shows which row was read.
        scene.sceneBrushVisData[SCENE_VIEW_CAMERA][0] = 1;
        scene.sceneBrushVisData[SCENE_VIEW_SUNSHADOW_1][1] = 1;
        scene.sceneBrushCount = 2;
        m_viewInfo.localClientNum = 0;
    }
    void TearDown() override
    {
        // The scene's brushes point at m_bmodel, which dies with the fixture; a count of zero
        // keeps later walks of the scene away from them.
        scene.sceneBrushCount = 0;
        R_SetMaxSceneSurfsSize(MAX_SCENE_SURFS_SIZE);
        R_ResetSceneSurfs();
        EmitTest::TearDown();
    }
    // The cursors are set to their starts before jobs advance them, and the wait turns the cursor
    // positions into stage counts. The job queue has to be running already; the callers start and
    // stop it.
    void RunCamera()
    {
        R_InitSceneEntSurfLists(R_SceneEntSurfBegin(), R_SceneEntSurfEnd());
        R_AddAllSceneEntSurfacesCamera(&m_viewInfo, R_SceneEntSurfBegin(), R_SceneEntSurfEnd());
        R_WaitSceneEntSurfaces(R_SceneEntSurfBegin());
    }
    // Copies the counted keys, so it tells something about a pass only after the wait has set the
    // counts.
    std::vector<GfxDrawSurf> Stage(int stage) const
    {
        return {g_sceneDrawSurfs.drawSurfs[stage], g_sceneDrawSurfs.drawSurfs[stage] + Count(stage)};
    }
};

TEST_F(SceneEntSurfaces, TheBrushJobFillsTheStagesOfItsRegionsOnWorkersAndInline)
{
    std::vector<GfxDrawSurf> results[2];
    // The masks are binary 1 and 11: one processor, where waiting has to do the work, then two.
    // Both runs must give the same keys whichever thread ran the job.
    for (uint32_t processors : {1u, 3u}) {
        jqInit();
        jqSetProcessorMask(processors);
        jqSetBatchPoolSize(16384, 16);
        jqStart();
        // Empties the stages, so that the counts of 1 in the second pass are its own and not added
        // to the first.
        R_InitSceneDrawSurfStages();
        RunCamera();
        Com_WaitAllWorkerCmds();
        jqStop();
        // Region 0 is stage 2, region 1 stage 9; the unseen brush adds nothing.
        ASSERT_EQ(Count(2), 1) << processors;
        ASSERT_EQ(Count(9), 1) << processors;
        // The object id leads back to the brush's reserved references, which proves that the key
        // came from brush 0.
        EXPECT_EQ(DrawSurf_Get(Surf(2, 0), DRAWSURF_OBJECT_ID), scene.sceneBrush[0].visState);
        EXPECT_EQ(DrawSurf_Get(Surf(2, 0), DRAWSURF_SURF_TYPE), uint32_t(SF_BMODEL));
        results[processors == 1 ? 0 : 1] = {Surf(2, 0), Surf(9, 0)};
    }
    EXPECT_EQ(results[0], results[1]);
}

// A seen brush with a shader constant set shows the set's display while the view is in range.
TEST_F(SceneEntSurfaces, ASeenBrushWithAShaderConstantSetShowsItWithinTheDebugRange)
{
    ASSERT_NE(frontEndDataOut, nullptr);
    const int savedCount = frontEndDataOut->shaderConstantSetCount;
    // Index 0 means that a brush has no set, so the count starts at 1 and the first set added gets
    // an index above 0.
    frontEndDataOut->shaderConstantSetCount = 1;
    GfxShaderConstantSet set = {};
    R_ShaderConstantSetSetFloat4(&set, R_ShaderConstantSetAddConstant(&set, "scriptVector0"), 1, 2, 3, 4);
    scene.sceneBrush[0].shaderConstantSetIndex = R_AddShaderConstantSet(&set);
    ASSERT_GT(scene.sceneBrush[0].shaderConstantSetIndex, 0);
    Vec3Set(scene.sceneBrush[0].placement.origin, 40, 0, 0);
    Vec3Set(scene.def.viewOffset, 0, 0, 0);
    DebugGlobals *debug = R_GetFrameDebugGlobals();
    // A zero limit tells that the debug lists have no storage yet; lists already set up are left
    // as they are.
    if (!debug->strings.limit)
        R_InitDebugGlobals(debug); // as the renderer's start-up does
    // Counts exact matches in the whole list. Strings of earlier passes stay in it, so the loop
    // compares the count before and after a run.
    auto shown = [&] {
        int n = 0;
        for (int i = 0; i < debug->strings.count; ++i)
            n += !std::strcmp(debug->strings.entries[i].text, "scriptVector0 1.0 2.0 3.0 4.0");
        return n;
    };
    // The brush stands at x = 40 and the view at the origin. A range of 100 therefore covers the
    // distance and adds one string, while a range of 10 adds none.
    for (const float range : {100.0f, 10.0f}) {
        Dvar_SetFloat(r_shader_constant_set_debug_range, range);
        const int before = shown();
        jqInit();
        jqSetProcessorMask(1);
        jqSetBatchPoolSize(16384, 16);
        jqStart();
        R_InitSceneDrawSurfStages();
        RunCamera();
        Com_WaitAllWorkerCmds();
        jqStop();
        EXPECT_EQ(shown() - before, range > 40.0f ? 1 : 0) << range;
    }
    // The setting, the brush's index and the set count are all global, so each is put back for the
    // tests that follow.
    Dvar_Reset(r_shader_constant_set_debug_range, DVAR_SOURCE_INTERNAL);
    scene.sceneBrush[0].shaderConstantSetIndex = 0;
    frontEndDataOut->shaderConstantSetCount = savedCount;
}

TEST_F(SceneEntSurfaces, WaitingCountsAndSortsWhatTheCursorsPassed)
{
    // No job queue is started here: the test plays the job's part by writing keys through the
    // cursor itself.
    R_InitSceneDrawSurfStages();
    R_InitSceneEntSurfLists(R_SceneEntSurfBegin(), R_SceneEntSurfEnd());
    std::atomic<GfxDrawSurf *> *begin = R_SceneEntSurfBegin();
    // fetch_add returns the old position and moves the cursor on by one key, so 30, 10 and 20 land
    // in places 0, 1 and 2. The wait takes the cursor's distance from its start, 3, as the count
    // and then sorts.
    for (GfxDrawSurf key : {GfxDrawSurf(30), GfxDrawSurf(10), GfxDrawSurf(20)})
        *begin[GFX_SCENE_SURF_REGION_SECOND].fetch_add(1) = key;
    R_WaitSceneEntSurfaces(begin);
    EXPECT_EQ(Stage(49), (std::vector<GfxDrawSurf>{10, 20, 30})) << "the second surfaces' stage";
    // A region whose cursor did not move ends with an empty stage.
    EXPECT_EQ(Count(2), 0);
}

TEST_F(SceneEntSurfaces, ASunPartitionTakesTheBrushesItSees)
{
    R_InitSceneDrawSurfStages();
    // Reads the sun rows of the visibility data, so no camera pass is needed first. Brush 0,
    // marked for the camera alone, must not turn up here.
    R_AddAllSceneEntSurfacesSunShadow();
    EXPECT_EQ(Count(31), 0) << "partition 0 sees no brush";
    ASSERT_EQ(Count(35), 2) << "partition 1 sees the second, both its surfaces cast";
    EXPECT_EQ(DrawSurf_Get(Surf(35, 0), DRAWSURF_OBJECT_ID), scene.sceneBrush[1].visState);
    // The stage is sorted.
    EXPECT_LT(Surf(35, 0), Surf(35, 1));
}

// Two scene models of one rigid surface each in a lit world whose model-lighting cache has one
// slot left.
class SceneModelJob : public EmitTest {
protected:
    // rgp.world points into this member while a test runs, so TearDown clears the pointer before
    // the fixture goes away.
    LightGridTestWorld m_grid;
    EmitTestMaterial m_lit{6, 0, 0x40, 8};
    XModel m_model{};
    XSurface m_surf{};
    // One material for one surface: surfMaterials is read by surface number, so it needs as many
    // entries as numsurfs.
    Material *m_materials[1] = {&m_lit.material};
    GfxViewInfo m_viewInfo{};

    void SetUp() override
    {
        EmitTest::SetUp();
        m_lit.Register();
        R_InitPointLightBasis();
        rgp.world = &m_grid.world;
        R_AllocModelLightingGlobal();
        R_ResetModelLighting();
        // The surface buffer is emptied and given its capacity before the loop below reserves from
        // it; a reset after the loop would leave the models' offsets pointing at free space.
        R_ResetSceneSurfs();
        R_SetMaxSceneSurfsSize(SCENE_SURFS_CAPACITY);
        m_model.name = "job_model";
        m_model.numsurfs = 1;
        m_model.surfs = &m_surf;
        m_model.surfMaterials = m_materials;
        m_model.numLods = 1;
        m_model.lodInfo[0].numsurfs = 1;
        for (uint32_t i = 0; i < 2; ++i) {
            GfxSceneModel &model = scene.sceneModel[i];
            model = GfxSceneModel{};
            model.model = &m_model;
            model.entnum = static_cast<uint16_t>(gfxCfg.entnumNone);
            model.radius = 8.0f;
            model.scale = 1.0f;
            // With w = 1 and the rest zero the quaternion is the identity; all zeros would be no
            // rotation at all.
            model.placement.quat[3] = 1.0f;
            // The models stand one unit apart and each has its lighting origin at its own place,
            // so they do not share one position.
            model.placement.origin[0] = model.lightingOrigin[0] = float(i);
            int start = 0;
            uint8_t *at = R_ReserveSceneSurfs(64, &start);
            ASSERT_NE(at, nullptr);
            std::memset(at, 0, 64);
            const int32_t rigid = -17;
            // The record starts with this number and is otherwise zero, which is the form the test
            // takes for a rigid surface.
            std::memcpy(at, &rigid, 4);
            // The state says that the surface record is finished, so the job can use it without
            // preparing the model first. As with the brushes, the offset is stored in 4-byte
            // units.
            model.info = R_MakeDrawInfo(DRAW_INFO_STATE_DONE, 0, start / 4);
            scene.sceneModelVisData[SCENE_VIEW_CAMERA][i] = 1;
        }
        scene.sceneModelCount = 2;
    }
    void TearDown() override
    {
        // The scene's models keep pointers to m_model, so the count goes to zero and their camera
        // marks are cleared before the fixture ends.
        scene.sceneModelCount = 0;
        for (uint32_t i = 0; i < 2; ++i)
            scene.sceneModelVisData[SCENE_VIEW_CAMERA][i] = 0;
        R_ResetModelLighting();
        R_SetMaxSceneSurfsSize(MAX_SCENE_SURFS_SIZE);
        R_ResetSceneSurfs();
        rgp.world = nullptr;
        EmitTest::TearDown();
    }
};

TEST_F(SceneModelJob, ARefusedLightingHandleDropsOnlyThatModelWithWarning5)
{
    const float far[3] = {1000.0f, 0.0f, 0.0f};
    // Takes all handles but one, so the job's first model gets the last and the second is refused.
    // A fresh cached value of 0 on each turn makes each call ask for a handle of its own.
    for (int i = 0; i < MODEL_LIGHTING_XMODEL_LIMIT - 1; ++i) {
        uint16_t cached = 0;
        GfxModelLightingInfo info{};
        ASSERT_NE(R_GetXModelLightingHandle(far, 0.0f, 0, &cached, &info), 0) << i;
    }
    EnginePrintCapture prints;
    NextWarningFrame();
    R_InitSceneEntSurfLists(R_SceneEntSurfBegin(), R_SceneEntSurfEnd());
    SceneEntSurfCmd cmd{};
    cmd.begin = R_SceneEntSurfBegin();
    cmd.end = R_SceneEntSurfEnd();
    cmd.records = scene.sceneModel;
    cmd.visCamera = scene.sceneModelVisData[SCENE_VIEW_CAMERA];
    cmd.count = 2;
    // Called directly on the test's thread, so the two models are handled in order and it is
    // certain which one is refused. No job queue is needed.
    R_AddSceneModelSurfacesJob(&cmd);
    R_WaitSceneEntSurfaces(R_SceneEntSurfBegin());
    ASSERT_EQ(Count(2), 1) << "the first model is drawn";
    EXPECT_EQ(DrawSurf_Get(Surf(2, 0), DRAWSURF_OBJECT_ID), uint32_t(R_DrawInfoSurfId(scene.sceneModel[0].info)));
    EXPECT_EQ(scene.sceneModelVisData[SCENE_VIEW_CAMERA][0], 1);
    // The refusal is written back into the visibility row, so a later reader of that row skips the
    // model as well.
    EXPECT_EQ(scene.sceneModelVisData[SCENE_VIEW_CAMERA][1], 0) << "the refused one is no longer seen";
    EXPECT_EQ(prints.Count("model lighting handle alloc failed - not drawing model\n"), 1);
}

// A drawn scene model shows its shader constant set and its primary-light lines like a scene
// entity.
TEST_F(SceneModelJob, ADrawnSceneModelShowsItsConstantSetAndPrimaryLightLines)
{
    ASSERT_NE(frontEndDataOut, nullptr);
    const int savedCount = frontEndDataOut->shaderConstantSetCount;
    // As with the brushes, a set at index 0 would count as none.
    frontEndDataOut->shaderConstantSetCount = 1;
    GfxShaderConstantSet set = {};
    R_ShaderConstantSetSetFloat4(&set, R_ShaderConstantSetAddConstant(&set, "scriptVector0"), 1, 2, 3, 4);
    scene.sceneModel[0].shaderConstantSetIndex = R_AddShaderConstantSet(&set);
    Vec3Set(scene.def.viewOffset, 0, 0, 0);
    DebugGlobals *debug = R_GetFrameDebugGlobals();
    // Set up afresh and not just when unused, so the lists start empty and the totals below can be
    // checked without a count taken before.
    R_InitDebugGlobals(debug);
    Dvar_SetFloat(r_shader_constant_set_debug_range, 100.0f);
    Dvar_SetInt(r_debugShowPrimaryLightLines, PRIMARY_LIGHT_LINES_SCENE_ENT);
    R_InitSceneEntSurfLists(R_SceneEntSurfBegin(), R_SceneEntSurfEnd());
    SceneEntSurfCmd cmd{};
    cmd.begin = R_SceneEntSurfBegin();
    cmd.end = R_SceneEntSurfEnd();
    cmd.records = scene.sceneModel;
    cmd.visCamera = scene.sceneModelVisData[SCENE_VIEW_CAMERA];
    // One record, though the scene holds two models: the string can then come from model 0 alone.
    // It stands at the view's own position, well within the range of 100.
    cmd.count = 1;
    R_AddSceneModelSurfacesJob(&cmd);
    R_WaitSceneEntSurfaces(R_SceneEntSurfBegin());
    Dvar_Reset(r_shader_constant_set_debug_range, DVAR_SOURCE_INTERNAL);
    Dvar_Reset(r_debugShowPrimaryLightLines, DVAR_SOURCE_INTERNAL);
    int shown = 0;
    for (int i = 0; i < debug->strings.count; ++i)
        shown += !std::strcmp(debug->strings.entries[i].text, "scriptVector0 1.0 2.0 3.0 4.0");
    EXPECT_EQ(shown, 1);
    EXPECT_GT(debug->lines.count, 0) << "the model's primary-light lines";
    scene.sceneModel[0].shaderConstantSetIndex = 0;
    frontEndDataOut->shaderConstantSetCount = savedCount;
}

} // namespace

namespace {

// One client dynamic model of one rigid surface, posed at x = 5, in a lit world; its three view
// rows are the test's.
class DynamicModelSurfaces : public EmitTest {
protected:
    LightGridTestWorld m_grid;
    EmitTestMaterial m_lit{6, 0, 0x40, 8};
    MaterialTechniqueSet m_techniques{};
    XModel m_model{};
    XSurface m_surf{};
    GfxPackedVertex m_vert{};
    Material *m_materials[1] = {&m_lit.material};
    DynEntityDef m_def{};
    DynEntityPose m_pose{};
    DynEntityClient m_client{};
    // The world's visibility pointers lead straight to these rows, so a test marks the entity as
    // seen by writing a byte here. Four bytes make up the single word the world is told of.
    uint8_t m_rows[GFX_DYNENT_VIEW_SETS][4]{};
    GfxViewInfo m_viewInfo{};
    int m_savedCount = 0;

    void SetUp() override
    {
        EmitTest::SetUp();
        m_lit.Register();
        m_lit.material.techniqueSet = &m_techniques;
        m_techniques.techniques[TECHNIQUE_BUILD_SHADOWMAP] = reinterpret_cast<MaterialTechnique *>(&m_techniques);
        R_InitPointLightBasis();
        rgp.world = &m_grid.world;
        R_AllocModelLightingGlobal();
        R_ResetModelLighting();
        R_ResetSceneSurfs();
        R_SetMaxSceneSurfsSize(SCENE_SURFS_CAPACITY);
        // The level of detail is picked from these parameters, so they are marked valid here and
        // invalid again in TearDown.
        rg.lodParms.valid = true;
        m_model.name = "dynent_model";
        // One rigid vertex in every part: the surface is recorded for its placement.
        m_surf.verts0 = &m_vert;
        m_surf.vertCount = 1;
        m_surf.partBits[0] = 1;
        m_model.numsurfs = 1;
        m_model.surfs = &m_surf;
        m_model.surfMaterials = m_materials;
        m_model.numLods = 1;
        m_model.lodInfo[0].numsurfs = 1;
        // A far limit, so the model at x = 5 stays within its single level of detail.
        m_model.lodInfo[0].dist = 100000.0f;
        m_def.xModel = &m_model;
        m_pose.quat[3] = 1.0f;
        m_pose.origin[0] = 5.0f;
        m_pose.radius = 8.0f;
        // Saved because the count belongs to the collision map and not to this fixture. The lists
        // set next are not saved; TearDown leaves them null.
        m_savedCount = cm.dynEntCount[DYNENT_COLL_CLIENT_MODEL];
        cm.dynEntCount[DYNENT_COLL_CLIENT_MODEL] = 1;
        cm.dynEntDefList[DYNENT_DRAW_MODEL] = &m_def;
        cm.dynEntPoseList[DYNENT_DRAW_MODEL] = &m_pose;
        cm.dynEntClientList[DYNENT_DRAW_MODEL] = &m_client;
        GfxWorld &world = m_grid.world;
        // The world's count has to agree with the collision map's count of one client model, as
        // both describe the same entity.
        world.dynEntClientCount[0] = 1;
        world.dynEntClientWordCount[0] = 1;
        for (int v = 0; v < GFX_DYNENT_VIEW_SETS; ++v)
            world.dynEntVisData[0][v] = m_rows[v];
    }
    void TearDown() override
    {
        // The count goes back first, then the pointers into this fixture are cleared, in the
        // collision map as well as in the world's visibility table.
        cm.dynEntCount[DYNENT_COLL_CLIENT_MODEL] = m_savedCount;
        cm.dynEntDefList[DYNENT_DRAW_MODEL] = nullptr;
        cm.dynEntPoseList[DYNENT_DRAW_MODEL] = nullptr;
        cm.dynEntClientList[DYNENT_DRAW_MODEL] = nullptr;
        GfxWorld &world = m_grid.world;
        world.dynEntClientCount[0] = world.dynEntClientWordCount[0] = 0;
        for (int v = 0; v < GFX_DYNENT_VIEW_SETS; ++v)
            world.dynEntVisData[0][v] = nullptr;
        rg.lodParms.valid = false;
        R_ResetModelLighting();
        R_SetMaxSceneSurfsSize(MAX_SCENE_SURFS_SIZE);
        R_ResetSceneSurfs();
        rgp.world = nullptr;
        EmitTest::TearDown();
    }
    // Runs a whole camera pass with its own job queue. R_DpvsFinishDynEnts comes first, since it
    // builds the list of dynamic models from the rows and the surface jobs read that list. The
    // list stays after the queue stops, which Draw() and the shadow passes rely on.
    void RunCamera()
    {
        jqInit();
        jqSetProcessorMask(3);
        jqSetBatchPoolSize(16384, 16);
        jqStart();
        R_DpvsFinishDynEnts(&m_viewInfo);
        R_InitSceneEntSurfLists(R_SceneEntSurfBegin(), R_SceneEntSurfEnd());
        R_AddAllSceneEntSurfacesCamera(&m_viewInfo, R_SceneEntSurfBegin(), R_SceneEntSurfEnd());
        R_WaitSceneEntSurfaces(R_SceneEntSurfBegin());
        Com_WaitAllWorkerCmds();
        jqStop();
    }
    // Hands out a reference into the renderer's list, not a copy, so use it before the list is
    // built again or emptied. RunCamera must have listed the model first.
    const GfxDynEntModelDraw &Draw() const
    {
        const GfxDynEntModelDraw *draws = nullptr;
        EXPECT_EQ(R_GetDynEntModelDraws(&draws), 1);
        return draws[0];
    }
};

TEST_F(DynamicModelSurfaces, ASeenDynamicModelIsLitDrawnAndCastsIntoTheSunPartitionThatSeesIt)
{
    // Seen by the camera and by sun partition 1, but not by partition 0, whose stage must stay
    // empty.
    m_rows[SCENE_VIEW_CAMERA][0] = 1;
    m_rows[SCENE_VIEW_SUNSHADOW_1][0] = 1;
    RunCamera();
    const GfxDynEntModelDraw &draw = Draw();
    ASSERT_EQ(R_DrawInfoState(draw.drawInfo), DRAW_INFO_STATE_DONE);
    ASSERT_EQ(Count(2), 1) << "the model's lit surface in region 0's stage";
    EXPECT_EQ(DrawSurf_Get(Surf(2, 0), DRAWSURF_OBJECT_ID), uint32_t(R_DrawInfoSurfId(draw.drawInfo)));
    // The low byte of lightingBytes is the primary light, and the draw key has to carry the same
    // number.
    const uint8_t light = uint8_t(draw.lightingBytes & 0xFF);
    EXPECT_EQ(uint32_t(DrawSurf_Get(Surf(2, 0), DRAWSURF_PRIMARY_LIGHT_INDEX)), uint32_t(light));

    // Works on the list left by the camera pass, so it has to come before the list is emptied at
    // the end of the test.
    R_AddAllSceneEntSurfacesSunShadow();
    EXPECT_EQ(Count(31), 0) << "partition 0 does not see it";
    // The light grid picks the light, so the expected count is worked out from the result: 255 (no
    // light) or 1 (the sun) casts once, a light of 2 would not cast.
    const bool sunCaster = light == 255 || light == 1;
    EXPECT_EQ(Count(35), sunCaster ? 1 : 0) << "partition 1 takes it when the sun or no light lights it: "
                                             << int(light);

    // A new world starts with no dynamic entities listed.
    R_DpvsWorldLoaded();
    const GfxDynEntModelDraw *draws = nullptr;
    EXPECT_EQ(R_GetDynEntModelDraws(&draws), 0);
}

TEST_F(DynamicModelSurfaces, AnUnseenModelAddsNothingAndTheCharredOverrideTakesADrawFlagsRecord)
{
    m_rows[SCENE_VIEW_SUNSHADOW_0][0] = 1; // in the list, not seen by the camera
    RunCamera();
    // 255 is 0xFF: the low byte says no primary light and the bits above it, the probe, are zero.
    // The model is listed for the sun's sake, yet it is given no lighting.
    EXPECT_EQ(Draw().lightingBytes, 255) << "no primary light, probe 0";
    EXPECT_EQ(Count(2), 0);

    m_rows[SCENE_VIEW_CAMERA][0] = 1;
    R_InitSceneDrawSurfStages();
    // Records are added at the end, so the count taken before the run is also the index of the
    // first new record.
    const int before = R_GetDrawFlagsCount();
    Dvar_SetBool(r_lmcf_override_enable, true);
    Dvar_SetFloat(r_lmcf_override_characterCharredAmount, 0.5f);
    RunCamera();
    // The override is global and would char the models of later tests, so it is switched off as
    // soon as the pass is done.
    Dvar_SetBool(r_lmcf_override_enable, false);
    Dvar_SetFloat(r_lmcf_override_characterCharredAmount, 0.0f);
    EXPECT_EQ(Count(2), 1);
    ASSERT_EQ(R_GetDrawFlagsCount(), before + 1);
    EXPECT_EQ(R_GetDrawFlags(before)->charredAmount, 0.5f);
}

// Without the override a burnt dynamic model is charred by its own shader fraction (its 16-bit
// value times 0.0002, at most 1); an unburnt one needs no draw-flags record.
TEST_F(DynamicModelSurfaces, ABurntDynamicModelTakesItsOwnCharredAmount)
{
    m_rows[SCENE_VIEW_CAMERA][0] = 1;
    const struct {
        uint16_t fraction;
        float charred; // 0: no record
    } cases[] = {{0, 0.0f}, {2500, 0.5f}, {60000, 1.0f}};
    // 2500 times 0.0002 gives 0.5, and 60000 gives 12, which is cut to 1. For 0 no record is made,
    // so the count must stand still.
    for (const auto &c : cases) {
        m_client.shaderFraction = c.fraction;
        R_InitSceneDrawSurfStages();
        const int before = R_GetDrawFlagsCount();
        RunCamera();
        EXPECT_EQ(Count(2), 1) << c.fraction;
        if (c.charred == 0.0f) {
            EXPECT_EQ(R_GetDrawFlagsCount(), before) << c.fraction;
            // Without a new record there is nothing at index before to read.
            continue;
        }
        ASSERT_EQ(R_GetDrawFlagsCount(), before + 1) << c.fraction;
        EXPECT_FLOAT_EQ(R_GetDrawFlags(before)->charredAmount, c.charred) << c.fraction;
    }
    m_client.shaderFraction = 0;
}

TEST_F(DynamicModelSurfaces, ADynamicModelInTheConeCastsIntoTheDynamicSpotShadowsTile)
{
    m_rows[SCENE_VIEW_CAMERA][0] = 1;
    // The model is listed once, here; the loop then changes just its mark and its position, and
    // the spot pass has to follow both.
    RunCamera();
    GfxLight light{};
    light.type = GFX_LIGHT_TYPE_SPOT;
    light.origin[0] = -50.0f;
    // The direction points from the lit side back to the light: the cone opens towards positive x.
    // A model at x = 5 is 55 units in front, inside the radius of 100, and one at x = -80 is 30
    // units behind.
    light.dir[0] = -1.0f;
    light.radius = 100.0f;
    light.cosHalfFovOuter = 0.9f;
    GfxBackEndData *data = frontEndDataOut;
    data->shadowableLightCount = 1;
    data->shadowableLights[0] = light;
    data->shadowableLights[0].spotShadowIndex = 0;
    // Light 0 is named as the owner of spot shadow 0, the single tile in use; -1 at the end of the
    // test means no light.
    data->spotShadowLightIndex = 0;
    data->spotShadowCount = 1;
    const int stage = DRAW_SURF_SPOTSHADOW_ENT;
    for (const bool marked : {false, true}) {
        for (const float x : {5.0f, -80.0f}) {
            R_InitSceneDrawSurfStages();
            // The value 4 is the mark for the spot shadow and 1 the camera's own. A marked entity
            // holds 5, and one with 1 alone must not cast even inside the cone.
            m_rows[SCENE_VIEW_CAMERA][0] = marked ? (1 | 4) : 1;
            m_pose.origin[0] = x;
            // The entities are tested against these planes, so they are worked out before the
            // entities are added.
            R_GetSpotLightCullPlanes(&light, 0.0f, scene.spotLightPlanes);
            R_AddDynamicSpotShadowEntities(&light, 1);
            EXPECT_EQ(Count(stage), marked && x > 0.0f ? 1 : 0)
                << "marked " << marked << ", at x = " << x << " (behind the light when negative)";
        }
    }
    data->shadowableLightCount = 0;
    data->spotShadowLightIndex = -1;
    data->spotShadowCount = 0;
}

TEST_F(DynamicModelSurfaces, ABrushDynamicEntityTakesItsDefinitionsBrushModelAndPose)
{
    GfxBrushModel models[3]{};
    GfxWorld &world = m_grid.world;
    world.models = models;
    world.modelCount = 3;
    DynEntityDef defs[5]{};
    DynEntityPose poses[5]{};
    // Brush numbers index the world's models and valid ones run from 1 to modelCount - 1, here 1
    // and 2. Entity 3 has a valid number too, but its xModel rules it out.
    defs[0].brushModel = 2;
    defs[1].brushModel = 0; // the world itself
    defs[2].brushModel = 3; // past the world's brushes
    defs[3].brushModel = 1;
    defs[3].xModel = &m_model; // a model entity
    defs[4].brushModel = 1;
    for (DynEntityPose &pose : poses) {
        pose.quat[3] = 1.0f;
        pose.origin[1] = 7.0f;
    }
    // One bad component is enough to have the placement refused. The brush model is still found,
    // because that lookup does not depend on the pose.
    poses[4].origin[2] = NAN;
    const int saved = cm.dynEntCount[DYNENT_COLL_CLIENT_BRUSH];
    cm.dynEntCount[DYNENT_COLL_CLIENT_BRUSH] = 5;
    cm.dynEntDefList[DYNENT_DRAW_BRUSH] = defs;
    cm.dynEntPoseList[DYNENT_DRAW_BRUSH] = poses;
    const GfxBrushModel *const expected[] = {&models[2], nullptr, nullptr, nullptr, &models[1]};
    for (int id = 0; id < 5; ++id)
        EXPECT_EQ(expected[id], R_DynEntBrushModel(id)) << id;
    // Ids run from 0 to 4, so 5 is the first one past the count and gives null.
    EXPECT_EQ(nullptr, R_DynEntBrushModel(5)) << "past the client brushes";
    GfxPlacement placement{};
    ASSERT_TRUE(R_DynEntBrushPlacement(0, &placement));
    EXPECT_EQ(7.0f, placement.origin[1]);
    EXPECT_EQ(1.0f, placement.quat[3]);
    EXPECT_FALSE(R_DynEntBrushPlacement(4, &placement)) << "a pose that is not finite";
    // The definitions, poses and models are locals of this test, so the global lists have to let
    // go of them before it returns.
    cm.dynEntCount[DYNENT_COLL_CLIENT_BRUSH] = saved;
    cm.dynEntDefList[DYNENT_DRAW_BRUSH] = nullptr;
    cm.dynEntPoseList[DYNENT_DRAW_BRUSH] = nullptr;
    world.models = nullptr;
    world.modelCount = 0;
}

} // namespace
