#include <cmath>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "gfx_d3d/r_dpvs_test_world.h"
#include "gfx_d3d/r_add_draw_calls.h"
#include "gfx_d3d/r_dpvs_entity.h"
#include "EffectsCore/fx_system.h"
#include "gfx_d3d/r_debug.h"
#include "gfx_d3d/r_draw_method.h"
#include "gfx_d3d/r_drawlist.h"
#include "gfx_d3d/r_primarylights.h"
#include "gfx_d3d/r_render_scene_e2e_fixture.h"
#include "gfx_d3d/r_scene.h"
#include "gfx_d3d/r_scene_surfs.h"
#include "gfx_d3d/r_workercmds.h"
#include "gfx_d3d/r_workercmds_glue.h"
#include "gfx_d3d/r_dvars.h"
#include "gfx_d3d/r_emit_test_world.h"
#include "gfx_d3d/r_extracam.h"
#include "gfx_d3d/r_image.h"
#include "gfx_d3d/rb_rendertarget.h"
#include "gfx_d3d/r_drawsurf.h"
#include "gfx_d3d/r_smodel_settings.h"
#include "gfx_d3d/r_test_support.h"
#include "gfx_d3d/r_view.h"
#include "gfx_d3d/rb_ui3d.h"
#include "gfx_d3d/r_volume_test_world.h"
#include "gfx_d3d/rb_drawlist_cmds.h"
#include "gfx_d3d/rb_scene.h"
#include "gfx_d3d/rb_shadow.h"
#include "qcommon/dvar.h"
#include "qcommon/dvar_table.h"
#include "universal/com_workercmds.h"
#include "win32/win_threads.h"
#include "zk/jobqueue/jobqueue.h"

namespace {

TEST_F(RenderSceneEndToEnd, TheListsHoldWhatThePortalShowsInStageOrderOnWorkersAndInline)
{
    Frame(0x7);
    ASSERT_EQ(frontEndDataOut->viewInfoCount, 1);
    const GfxViewInfo &view = frontEndDataOut->viewInfo[0];
    const auto world = Decode(view.drawList[0]);
    const auto models = Decode(view.drawList[1]);
    ASSERT_EQ(world.size(), 1u);
    EXPECT_EQ(std::vector<uint32_t>(world[0].begin() + 2, world[0].end()), (std::vector<uint32_t>{0, 1, 3}));
    // Instances 0, 1 and 3 at LODs 0, 1 and 2: one key, a run per LOD.
    ASSERT_EQ(models.size(), 1u);
    EXPECT_EQ(std::vector<uint32_t>(models[0].begin() + 2, models[0].end()), (std::vector<uint32_t>{0, 1, 3}));
    // The world's list comes before the static models' in the frame's array.
    EXPECT_LT(view.drawList[0].start, view.drawList[1].start);
    // The view's origin and forward axis are what the code-mesh users (glass) look from.
    float origin[3], forward[3];
    R_GetViewOrigin(0, origin);
    R_GetViewForward(0, forward);
    EXPECT_EQ(origin[0], 10.0f);
    EXPECT_EQ(forward[0], 1.0f);
    Frame(1);
    const GfxViewInfo &again = frontEndDataOut->viewInfo[0];
    EXPECT_EQ(Decode(again.drawList[0]), world);
    EXPECT_EQ(Decode(again.drawList[1]), models);
}

// The refdef's LOD cull-out flag becomes the view's, which the static-model command reads.
TEST_F(RenderSceneEndToEnd, TheRefdefsLodCullOutFlagIsTheViews)
{
    Frame(1);
    EXPECT_FALSE(frontEndDataOut->viewInfo[0].noLodCull);
    m_editRefdef = [](refdef_t *refdef) { refdef->noCullLodOut = true; };
    Frame(1);
    EXPECT_TRUE(frontEndDataOut->viewInfo[0].noLodCull);
}

TEST_F(RenderSceneEndToEnd, ANormalViewDrawsIntoTheSceneTargetAndSetsItsStereoConvergence)
{
    const float saved = Dvar_GetFloat(r_convergence);
    struct Case {
        float asked, expected;
    };
    const Case cases[] = {{2.5f, 2.5f}, {0.0f, 2.5f}, {NAN, 2.5f}, {40.0f, 10.0f}};
    for (const Case &c : cases) {
        m_editRefdef = [&](refdef_t *refdef) { refdef->stereoConvergence = c.asked; };
        Frame(1);
        ASSERT_EQ(frontEndDataOut->viewInfoCount, 1);
        EXPECT_EQ(R_RENDERTARGET_SCENE, frontEndDataOut->viewInfo[0].renderTargetId);
        EXPECT_EQ(R_RENDERTARGET_SCENE, frontEndDataOut->viewInfo[0].resolveTargetId);
        EXPECT_EQ(c.expected, Dvar_GetFloat(r_convergence)) << c.asked << ": 0 and what is not finite keep it";
    }
    m_editRefdef = nullptr;
    Dvar_SetFloat(r_convergence, saved);
}

// A sun over the cells: both partitions take the cells in their frustums, and the sun lists hold
// the world's and the static models' sun casters, the same on workers and inline.
TEST_F(RenderSceneEndToEnd, TheSunListsHoldTheCastersBothPartitionsSeeOnWorkersAndInline)
{
    LightTheCellsWithTheSun();
    GfxWorld &w = m_cells.world;
    m_emit.castsSun[2] = 0;
    Dvar_SetBool(sm_sunAlwaysCastsShadow, true);
    R_SetSunShadowsAllowed(true);
    m_wantSunShadow = true;
    struct Result {
        std::vector<std::vector<uint32_t>> lists[2];
        std::vector<uint8_t> surfaces[2];
        std::vector<uint8_t> models[2];
    };
    auto run = [&](uint32_t processors) {
        Frame(processors);
        Result r;
        const GfxViewInfo &view = frontEndDataOut->viewInfo[0];
        for (int p = 0; p < 2; ++p) {
            r.lists[p] = Decode(view.drawList[DRAW_LIST_SUN_SHADOW_MAP0 + p]);
            r.surfaces[p].assign(w.dpvs.surfaceVisData[1 + p], w.dpvs.surfaceVisData[1 + p] + 4);
            r.models[p].assign(w.dpvs.smodelVisData[1 + p], w.dpvs.smodelVisData[1 + p] + 4);
        }
        EXPECT_TRUE(view.sunShadowActive);
        EXPECT_EQ(frontEndDataOut->sunShadow.partitionCount, 2);
        // The view's shading blocks are the record's.
        EXPECT_EQ(std::memcmp(view.input.consts[CONST_SRC_CODE_SHADOWMAP_SWITCH_PARTITION],
                              frontEndDataOut->sunShadow.switchPartition, 16),
                  0);
        EXPECT_FLOAT_EQ(view.input.consts[CONST_SRC_CODE_SHADOWMAP_SCALE][0], 16.0f);
        return r;
    };
    const Result workers = run(0x7);
    // Partition 0 covers the near cells (x up to 200), partition 1 from cell 1 on; surface 2 casts
    // no sun shadow. Each list holds the world's run, then the static models'.
    const std::vector<uint8_t> seen[2] = {{1, 1, 1, 0}, {0, 1, 1, 1}};
    const std::vector<uint32_t> casters[2] = {{0, 1}, {1, 3}};
    for (int p = 0; p < 2; ++p) {
        EXPECT_EQ(workers.surfaces[p], seen[p]) << p;
        ASSERT_EQ(workers.lists[p].size(), 2u) << p;
        EXPECT_EQ(std::vector<uint32_t>(workers.lists[p][0].begin() + 2, workers.lists[p][0].end()), casters[p]) << p;
    }
    const Result inline_ = run(1);
    for (int p = 0; p < 2; ++p) {
        EXPECT_EQ(inline_.lists[p], workers.lists[p]) << p;
        EXPECT_EQ(inline_.surfaces[p], workers.surfaces[p]) << p;
        EXPECT_EQ(inline_.models[p], workers.models[p]) << p;
    }
    m_wantSunShadow = false;
    R_SetSunShadowsAllowed(false);
    Dvar_Reset(sm_sunAlwaysCastsShadow, DVAR_SOURCE_INTERNAL);
    w.sunLight = nullptr;
    w.sunPrimaryLightIndex = 0;
    w.primaryLightCount = 0;
    R_PrimaryLightsWorldLoaded();
}

// A fullbright view of the sun-lit world with an added light: the same world and static-model
// lists as a lit view, but no dynamic light and no sun shadow; the same on workers and inline.
TEST_F(RenderSceneEndToEnd, AFullbrightViewDrawsTheSameSurfacesWithoutLightsOrShadows)
{
    LightTheCellsWithTheSun();
    GfxWorld &w = m_cells.world;
    Dvar_SetBool(sm_sunAlwaysCastsShadow, true);
    R_SetSunShadowsAllowed(true);
    m_wantSunShadow = true;
    m_addToScene = [] {
        const float origin[3] = {150, 0, 0};
        R_AddOmniLightToScene(origin, 100.0f, 1, 0, 0, 1);
    };
    struct Result {
        std::vector<std::vector<uint32_t>> world, models, sun[2];
        int lights = 0;
    };
    auto run = [&](int drawScene, uint32_t processors) {
        const int saved = gfxDrawMethod.drawScene;
        gfxDrawMethod.drawScene = drawScene;
        Frame(processors);
        gfxDrawMethod.drawScene = saved;
        const GfxViewInfo &view = frontEndDataOut->viewInfo[0];
        Result r;
        r.world = Decode(view.drawList[0]);
        r.models = Decode(view.drawList[1]);
        for (int p = 0; p < 2; ++p)
            r.sun[p] = Decode(view.drawList[DRAW_LIST_SUN_SHADOW_MAP0 + p]);
        r.lights = view.visibleLightCount;
        return r;
    };
    // The light's debug line runs from it to the view while the dynamic lights are shown.
    DebugGlobals *debug = R_GetFrameDebugGlobals();
    if (!debug->lines.limit)
        R_InitDebugGlobals(debug); // as the renderer's start-up does
    auto lightLines = [&] {
        int n = 0;
        for (int i = 0; i < debug->lines.count; ++i) {
            const trDebugLine_t &line = debug->lines.entries[i];
            n += line.start[0] == 150.0f && line.end[0] == 10.0f;
        }
        return n;
    };
    Dvar_SetBool(r_debugShowDynamicLights, true);
    const int linesBefore = lightLines();
    // The effects system takes the frame's particle-cloud count at the end of the view.
    FX_GetSystem(0)->gfxCloudCount = -1;
    const Result lit = run(GFX_DRAW_SCENE_STANDARD, 0x7);
    EXPECT_EQ(FX_GetSystem(0)->gfxCloudCount, Dvar_GetBool(fx_enable) ? R_GetParticleCloudCount() : -1);
    Dvar_Reset(r_debugShowDynamicLights, DVAR_SOURCE_INTERNAL);
    ASSERT_EQ(lit.lights, 1);
    ASSERT_FALSE(lit.sun[0].empty());
    EXPECT_EQ(lightLines(), linesBefore + 1);
    for (uint32_t processors : {0x7u, 1u}) {
        const Result flat = run(GFX_DRAW_SCENE_FULLBRIGHT, processors);
        ASSERT_EQ(flat.world.size(), 1u) << processors;
        EXPECT_EQ(std::vector<uint32_t>(flat.world[0].begin() + 2, flat.world[0].end()),
                  (std::vector<uint32_t>{0, 1, 3}))
            << processors;
        // No light marks the models, so the three share one key.
        ASSERT_EQ(flat.models.size(), 1u) << processors;
        EXPECT_EQ(std::vector<uint32_t>(flat.models[0].begin() + 2, flat.models[0].end()),
                  (std::vector<uint32_t>{0, 1, 3}))
            << processors;
        EXPECT_EQ(flat.lights, 0) << processors;
        EXPECT_TRUE(flat.sun[0].empty() && flat.sun[1].empty()) << processors;
    }
    m_addToScene = nullptr;
    m_wantSunShadow = false;
    R_SetSunShadowsAllowed(false);
    Dvar_Reset(sm_sunAlwaysCastsShadow, DVAR_SOURCE_INTERNAL);
    w.sunLight = nullptr;
    w.sunPrimaryLightIndex = 0;
    w.primaryLightCount = 0;
    R_PrimaryLightsWorldLoaded();
}

// A hidden static model is left out of the view's list until it is shown again.
TEST_F(RenderSceneEndToEnd, AHiddenStaticModelIsNotDrawnUntilShown)
{
    R_HideStaticModel(1);
    Frame(1);
    const auto hidden = Decode(frontEndDataOut->viewInfo[0].drawList[1]);
    ASSERT_EQ(hidden.size(), 1u);
    EXPECT_EQ(std::vector<uint32_t>(hidden[0].begin() + 2, hidden[0].end()), (std::vector<uint32_t>{0, 3}));
    R_UnhideStaticModel(1);
    Frame(1);
    const auto shown = Decode(frontEndDataOut->viewInfo[0].drawList[1]);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(std::vector<uint32_t>(shown[0].begin() + 2, shown[0].end()), (std::vector<uint32_t>{0, 1, 3}));
}

// Entities linked into the cells: a model in cell 1 on the axis (seen through the portal), one
// in cell 1 off to the side (outside the portal's planes), a brush model moved from cell 0 into
// cell 2, and two added lights. Workers and the main thread alone give the same bytes.
TEST_F(RenderSceneEndToEnd, LinkedEntitiesAreCulledByTheCellsTheyAreInOnWorkersAndInline)
{
    std::vector<uint8_t> entBits(size_t(3) * 2048, 0);
    m_cells.world.dpvsPlanes.sceneEntCellBits = entBits.data();
    m_cells.planes[0].type = 2;
    R_InitSceneBuffers();
    R_SetMaxSceneSurfsSize(4096);
    GfxBrushModel bmodel{};
    bmodel.surfaceCount = 1;
    bmodel.startSurfIndex = 0;
    m_cells.world.surfaceCount = 4;
    GfxBrushModelWritable *bounds = R_BrushModelWritable(&bmodel);
    Vec3Set(bounds->mins, 40, -2, -2);
    Vec3Set(bounds->maxs, 44, 2, 2);
    R_LinkBModelEntity(0, 30, &bmodel);
    ASSERT_TRUE(R_DpvsEntityLinkedInCell(0, 30, 0, true));
    Vec3Set(bounds->mins, 240, -2, -2);
    Vec3Set(bounds->maxs, 244, 2, 2);
    R_LinkBModelEntity(0, 30, &bmodel);
    ASSERT_FALSE(R_DpvsEntityLinkedInCell(0, 30, 0, true));
    const float onAxis[3] = {150, 0, 0};
    const float aside[3] = {150, 45, 0};
    R_LinkDObjEntity(0, 20, onAxis, 2.0f);
    R_LinkDObjEntity(0, 21, aside, 2.0f);
    m_addToScene = [&]() {
        for (int entnum : {20, 21}) {
            const int index = R_AllocSceneModel();
            GfxSceneModel &m = scene.sceneModel[index];
            m = GfxSceneModel{};
            m.model = &m_model.model;
            m.scale = 1.0f;
            m.placement.quat[3] = 1.0f;
            Vec3Copy(entnum == 20 ? onAxis : aside, m.placement.origin);
            m.radius = 2.0f;
            m.entnum = static_cast<uint16_t>(entnum);
            scene.dpvs.sceneXModelIndex[entnum] = static_cast<uint16_t>(index);
        }
        const float angles[3] = {0, 0, 0};
        const float origin[3] = {0, 0, 0};
        R_AddBrushModelToScene(&bmodel, origin, angles, 30, 0);
        const float light0[3] = {150, 0, 0};
        const float light1[3] = {155, 0, 0};
        R_AddOmniLightToScene(light0, 100.0f, 1, 0, 0, 1);
        R_AddOmniLightToScene(light1, 105.0f, 0, 1, 0, 1);
    };
    struct Result {
        uint8_t model[2];
        uint8_t brush;
        int lights;
        std::vector<uint8_t> bytes;
        std::vector<GfxDrawSurf> brushKeys; // the brush's surfaces in the view's lists
    };
    auto run = [&](uint32_t processors) {
        Frame(processors);
        Result r{};
        r.model[0] = scene.sceneModelVisData[0][0];
        r.model[1] = scene.sceneModelVisData[0][1];
        r.brush = scene.sceneBrushVisData[0][0];
        r.lights = frontEndDataOut->viewInfo[0].visibleLightCount;
        r.bytes.assign(scene.dpvs.entVisData[0], scene.dpvs.entVisData[0] + 64);
        for (const GfxViewDrawList &list : frontEndDataOut->viewInfo[0].drawList) {
            for (int i = 0; i < list.count; ++i) {
                const GfxDrawSurf key = frontEndDataOut->drawSurfs[list.start + i];
                if (DrawSurf_Get(key, DRAWSURF_SURF_TYPE) == SF_BMODEL)
                    r.brushKeys.push_back(key);
            }
        }
        return r;
    };
    const Result workers = run(0x7);
    EXPECT_EQ(workers.model[0], 1);
    EXPECT_EQ(workers.model[1], 0);
    EXPECT_EQ(workers.brush, 1);
    EXPECT_EQ(workers.lights, 1); // the two omni lights merge
    ASSERT_EQ(workers.brushKeys.size(), 1u) << "the brush's surface, added by its job";
    EXPECT_EQ(DrawSurf_Get(workers.brushKeys[0], DRAWSURF_OBJECT_ID), scene.sceneBrush[0].visState);
    const Result inline_ = run(1);
    EXPECT_EQ(inline_.model[0], workers.model[0]);
    EXPECT_EQ(inline_.model[1], workers.model[1]);
    EXPECT_EQ(inline_.brush, workers.brush);
    EXPECT_EQ(inline_.lights, workers.lights);
    EXPECT_EQ(inline_.bytes, workers.bytes);
    EXPECT_EQ(inline_.brushKeys, workers.brushKeys);
    R_DpvsUnlinkAllEntities(0);
    R_SetMaxSceneSurfsSize(MAX_SCENE_SURFS_SIZE);
    m_cells.world.dpvsPlanes.sceneEntCellBits = nullptr;
}

// The view handed to the draw-list workers: with the worker setting on and a device, the
// client's frame command queues the view's lit lists, a worker records each into its deferred
// context, and the back end executes each recorded list once; the same frame twice replays the
// same calls.
TEST_F(RenderSceneEndToEnd, TheViewsLitListsAreRecordedByWorkersAndExecutedOnceEach)
{
    RendererTest_SetLoadForRenderer(true);
    const bool worker = Dvar_GetBool(r_cmdbuf_worker);
    Dvar_SetBool(r_cmdbuf_worker, true);
    const struct {
        int cmdBuf;
        int list;
        GfxDrawListFunc draw;
    } passes[] = {{CMDBUF_LIT_BSP, DRAW_LIST_LIT_BSP, R_DrawLitBsp},
                  {CMDBUF_LIT_STATIC_MODEL, DRAW_LIST_LIT_STATIC_MODEL, R_DrawLitStaticModel}};
    std::vector<std::string> frames[2];
    for (std::vector<std::string> &calls : frames) {
        jqInit();
        jqSetProcessorMask(0x7);
        jqSetBatchPoolSize(16384, 16);
        jqStart();
        RenderFrame();
        R_QueueAddDrawCalls();
        Com_WaitAllWorkerCmds();
        GfxBackEndData *data = frontEndDataOut;
        const GfxViewInfo *view = &data->viewInfo[0];
        for (const auto &pass : passes) {
            ASSERT_GT(view->drawList[pass.list].count, 0) << pass.list;
            EXPECT_TRUE(data->viewCmdBufs[0].pending[pass.cmdBuf]) << pass.cmdBuf;
        }
        EXPECT_FALSE(data->viewCmdBufs[0].pending[CMDBUF_LIT]) << "an empty list queues nothing";
        EXPECT_TRUE(data->viewCmdBufs[0].pending[CMDBUF_DEPTH_PREPASS]) << "the view's depth prepass";
        dx.context->StartRecording();
        RB_DepthPrepass(data, view);
        for (const auto &pass : passes)
            RB_ExecuteOrDrawCmdBufs(data, view, pass.cmdBuf, 1, pass.draw, pass.list, "lit", pass.list, nullptr);
        EXPECT_EQ(dx.context->RecordedCount("ExecuteCommandList"), 3);
        for (int slot : {int(CMDBUF_LIT_BSP), int(CMDBUF_LIT_STATIC_MODEL), int(CMDBUF_DEPTH_PREPASS)}) {
            EXPECT_EQ(dx.cmdBuf[0].list[slot], nullptr) << "the slot is cleared";
            EXPECT_FALSE(data->viewCmdBufs[0].pending[slot]);
        }
        int count = 0;
        const D3D11NullCall *recorded = dx.context->Recorded(&count);
        for (int i = 0; i < count; ++i)
            calls.emplace_back(recorded[i].name);
        dx.context->StopRecording();
        jqWait(nullptr, 0, 0);
        jqStop();
    }
    EXPECT_EQ(frames[0], frames[1]);
    R_ReleaseDrawCallContexts();
    Dvar_SetBool(r_cmdbuf_worker, worker);
    RendererTest_SetLoadForRenderer(false);
}

} // namespace

namespace {

// The frame of a view in a fog volume and an exposure volume hands the back end the volume's fog,
// the view's exposure and its constants.
TEST_F(RenderSceneEndToEnd, AViewInTheVolumeWorldCarriesItsFogExposureAndConstants)
{
    VolumeTestWorld volumes;
    GfxWorldFogSettings fog{};
    fog.halfDist = 200.0f;
    fog.opacity = 0.5f;
    fog.color[1] = 1.0f;
    volumes.AddFog({{0, -50, -50}, {100, 50, 50}}, 0.001f, fog);
    volumes.AddExposure({{0, -50, -50}, {100, 50, 50}}, 2.0f);
    volumes.AddShadow({{0, -50, -50}, {100, 50, 50}}, SHADOW_VOLUME_SPOT_OFF);
    volumes.Apply(&m_cells.world);
    GfxLight sun{};
    sun.type = GFX_LIGHT_TYPE_DIR;
    sun.dir[0] = 1.0f;
    sun.color[2] = 3.0f;
    m_cells.world.sunLight = &sun;
    m_editRefdef = [](refdef_t *refdef) {
        refdef->cameraCut = true;
        refdef->fov_x = 90.0f;
        R_InitRefdefVolumes(refdef);
    };
    Frame(1);
    const GfxFog &record = frontEndDataOut->fog;
    EXPECT_FLOAT_EQ(record.density, 1.0f / 200.0f);
    EXPECT_FLOAT_EQ(record.colorScale, 0.5f);
    EXPECT_FLOAT_EQ(record.color[1], 1.0f);
    EXPECT_FLOAT_EQ(m_lastRefdef.volumes.exposure, 2.0f);
    EXPECT_FALSE(Dvar_GetBool(sm_spotEnable));
    const GfxViewInfo &view = frontEndDataOut->viewInfo[0];
    EXPECT_EQ(view.input.data, frontEndDataOut);
    EXPECT_FLOAT_EQ(view.postFxInfo.hdrScale, 1.0f / 16.0f);
    EXPECT_FLOAT_EQ(view.input.consts[CONST_SRC_CODE_HDR_CONTROL0][0], 1.0f / 16.0f);
    EXPECT_FLOAT_EQ(view.input.consts[CONST_SRC_CODE_SUN_DIFFUSE][2], 3.0f);
    EXPECT_FLOAT_EQ(view.input.consts[CONST_SRC_CODE_ZNEAR][3], 1.0f);
    Dvar_Reset(sm_spotEnable, DVAR_SOURCE_INTERNAL);
    Dvar_Reset(r_exposureValue, DVAR_SOURCE_INTERNAL);
    for (const dvar_t *dvar : {r_fogBaseDist, r_fogHalfDist, r_fogBaseHeight, r_fogHalfHeight, r_fogColor,
                               r_fogOpacity, r_fogSunColor, r_fogSunOpacity, r_fogSunPitch, r_fogSunYaw,
                               r_fogSunInner, r_fogSunOuter})
        Dvar_Reset(dvar, DVAR_SOURCE_INTERNAL);
}

TEST_F(RenderSceneEndToEnd, AnExtraCameraViewOfTheSameWorldGetsItsOwnDrawLists)
{
    m_afterMainView = [](const refdef_t &main) {
        const GfxExtraCamParms parms{0, R_EXTRACAM_RENDER_FULL};
        R_RenderExtraCamScene(&main, &parms);
    };
    Frame(0x7);
    ASSERT_EQ(frontEndDataOut->viewInfoCount, 2);
    const GfxViewInfo &main = frontEndDataOut->viewInfo[0];
    const GfxViewInfo &extra = frontEndDataOut->viewInfo[1];
    EXPECT_FALSE(main.isExtraCam);
    EXPECT_EQ(main.renderTargetId, R_RENDERTARGET_SCENE);
    EXPECT_TRUE(extra.isExtraCam);
    EXPECT_EQ(extra.renderTargetId, R_RENDERTARGET_MISSILE_CAM);
    EXPECT_EQ(extra.input.consts[CONST_SRC_CODE_EXTRA_CAM_PARAM][0], 1.0f);
    EXPECT_FALSE(extra.sunShadowActive);
    EXPECT_EQ(extra.visibleLightCount, 0);
    // The same surfaces and models through the portal, in lists of the extra view's own.
    const auto world = Decode(extra.drawList[0]);
    const auto models = Decode(extra.drawList[1]);
    ASSERT_EQ(world.size(), 1u);
    EXPECT_EQ(std::vector<uint32_t>(world[0].begin() + 2, world[0].end()), (std::vector<uint32_t>{0, 1, 3}));
    ASSERT_EQ(models.size(), 1u);
    EXPECT_GE(extra.drawList[0].start, main.drawList[0].start + main.drawList[0].count);
    EXPECT_EQ(extra.drawList[0].viewInfo, &extra);
    // Each view carries the camera's four side planes as visibility built them.
    const DpvsViewState &camera = dpvsGlob.views[0][SCENE_VIEW_CAMERA];
    for (int i = 0; i < 4; ++i) {
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(main.frustumPlanes[i][k], camera.frustumPlanes[i].normal[k]) << i;
        EXPECT_EQ(main.frustumPlanes[i][3], camera.frustumPlanes[i].dist) << i;
        // A point down the view axis is inside every side plane.
        EXPECT_GT(main.frustumPlanes[i][0] * 150.0f + main.frustumPlanes[i][3], 0.0f) << i;
    }
}

// Two effect models in front of the camera, one of an effect hidden in the extra camera (render
// flag 0x40): the main view (the client game's visibility mode 0) draws both; the extra camera,
// drawing the scene the main view kept, leaves the hidden one out.
TEST_F(RenderSceneEndToEnd, AModelHiddenInTheExtraCameraIsDrawnByTheMainViewOnly)
{
    m_mainViewMode = 0;
    GfxPackedVertex vert{};
    for (XSurface &surf : m_model.surfaces) {
        surf.verts0 = &vert;
        surf.vertCount = 1;
        surf.partBits[0] = 1;
    }
    R_InitSceneBuffers();
    R_SetMaxSceneSurfsSize(4096);
    m_addToScene = [&]() {
        for (uint32_t flags : {0u, 0x40u}) {
            GfxPlacement placement{};
            placement.quat[3] = 1.0f;
            placement.origin[0] = 150.0f;
            R_AddXModelToScene(&m_model.model, &placement, 1.0f, flags, nullptr, 1.0f);
        }
    };
    m_afterMainView = [](const refdef_t &main) {
        R_ClearScene(0, false, true);
        const GfxExtraCamParms parms{0, R_EXTRACAM_RENDER_FULL};
        R_RenderExtraCamScene(&main, &parms);
    };
    Frame(1);
    m_addToScene = nullptr;
    m_afterMainView = nullptr;
    m_mainViewMode = 65;
    R_SetMaxSceneSurfsSize(MAX_SCENE_SURFS_SIZE);
    ASSERT_EQ(scene.sceneModelCount.load(), 2u);
    ASSERT_EQ(frontEndDataOut->viewInfoCount, 2);
    auto models = [](const GfxViewInfo &view) {
        int count = 0;
        for (const GfxViewDrawList &list : view.drawList) {
            for (int i = 0; i < list.count; ++i)
                count += DrawSurf_Get(frontEndDataOut->drawSurfs[list.start + i], DRAWSURF_SURF_TYPE) >= SF_BEGIN_XMODEL;
        }
        return count;
    };
    EXPECT_EQ(models(frontEndDataOut->viewInfo[0]), 2);
    EXPECT_EQ(models(frontEndDataOut->viewInfo[1]), 1);
    EXPECT_EQ(scene.sceneModelVisData[SCENE_VIEW_CAMERA][0] & 1, 1);
    EXPECT_EQ(scene.sceneModelVisData[SCENE_VIEW_CAMERA][1] & 1, 0) << "hidden from the extra camera";
}

// Every view's record carries the UI texture windows as they stood when the view was built: a
// window moved between the main view and the extra camera shows in each at its own place.
TEST_F(RenderSceneEndToEnd, TheExtraCameraViewCarriesTheUITextureWindowsOfItsBuild)
{
    struct WindowsGuard {
        GfxUI3DTextureWindow saved[UI3D_MAX_NUM_TEXTURE_WINDOWS];
        WindowsGuard()
        {
            for (int i = 0; i < UI3D_MAX_NUM_TEXTURE_WINDOWS; ++i)
                saved[i] = *R_UI3D_GetTextureWindow(i);
        }
        ~WindowsGuard()
        {
            for (int i = 0; i < UI3D_MAX_NUM_TEXTURE_WINDOWS; ++i)
                *R_UI3D_GetTextureWindow(i) = saved[i];
        }
    } guard;
    auto place = [](int index, int x, int y, int w, int h) {
        GfxUI3DTextureWindow *window = R_UI3D_GetTextureWindow(index);
        window->x = x;
        window->y = y;
        window->width = w;
        window->height = h;
    };
    for (int i = 0; i < UI3D_MAX_NUM_TEXTURE_WINDOWS; ++i)
        place(i, 0, 0, 0, 0);
    place(0, 0, 0, 512, 512);
    place(5, 768, 896, 256, 128);
    m_afterMainView = [&](const refdef_t &main) {
        place(5, 16, 32, 64, 48);
        const GfxExtraCamParms parms{0, R_EXTRACAM_RENDER_FULL};
        R_RenderExtraCamScene(&main, &parms);
    };
    Frame(1);
    ASSERT_EQ(frontEndDataOut->viewInfoCount, 2);
    using Rects = std::vector<std::vector<int>>;
    auto rects = [](const GfxViewInfo &view) {
        Rects out;
        for (const int *r : view.ui3dWindows)
            out.push_back({r[0], r[1], r[2], r[3]});
        return out;
    };
    const Rects none(4, std::vector<int>(4, 0));
    // The main view takes no copy; the extra camera's holds the windows as they stood at its build.
    Rects extra{{0, 0, 512, 512}};
    extra.insert(extra.end(), none.begin(), none.end());
    extra.push_back({16, 32, 64, 48});
    EXPECT_EQ(rects(frontEndDataOut->viewInfo[0]), Rects(6, std::vector<int>(4, 0)));
    EXPECT_EQ(rects(frontEndDataOut->viewInfo[1]), extra);
}

} // namespace

namespace {

// The sun over the cells, a model entity in cell 1 on the axis, and a shadowed spot light in
// cell 0 shining down the cells: the sun partitions that see cell 1 take the model among their
// casters, and the spot light's shadow list holds the world surfaces, static models and the model
// in its cone, the same on workers and inline.
TEST_F(RenderSceneEndToEnd, TheSunAndASpotShadowTakeEntityCastersOnWorkersAndInline)
{
    LightTheCellsWithTheSun();
    GfxWorld &w = m_cells.world;
    std::vector<uint8_t> smodelCasts(4, 1);
    w.dpvs.smodelCastsShadow = smodelCasts.data();
    MaterialTechniqueSet techniques{};
    techniques.techniques[TECHNIQUE_BUILD_SHADOWMAP] = reinterpret_cast<MaterialTechnique *>(&techniques);
    m_material.material.techniqueSet = &techniques;
    Dvar_SetBool(sm_sunAlwaysCastsShadow, true);
    R_SetSunShadowsAllowed(true);
    m_wantSunShadow = true;

    // The model's surfaces hold a vertex in every part, so that visibility records them.
    GfxPackedVertex vert{};
    for (XSurface &surf : m_model.surfaces) {
        surf.verts0 = &vert;
        surf.vertCount = 1;
        surf.partBits[0] = 1;
    }
    std::vector<uint8_t> entBits(size_t(3) * 2048, 0);
    w.dpvsPlanes.sceneEntCellBits = entBits.data();
    m_cells.planes[0].type = 2;
    R_InitSceneBuffers();
    R_SetMaxSceneSurfsSize(4096);
    const float onAxis[3] = {150, 0, 0};
    R_LinkDObjEntity(0, 20, onAxis, 2.0f);
    // A brush model entity of the first world surface's material, beside the model in cell 1.
    GfxBrushModel bmodel{};
    bmodel.surfaceCount = 1;
    bmodel.startSurfIndex = 0;
    w.surfaceCount = 4;
    GfxBrushModelWritable *bounds = R_BrushModelWritable(&bmodel);
    Vec3Set(bounds->mins, 160, -2, -2);
    Vec3Set(bounds->maxs, 164, 2, 2);
    R_LinkBModelEntity(0, 30, &bmodel);
    GfxLightDef def{};
    m_addToScene = [&]() {
        const int index = R_AllocSceneModel();
        GfxSceneModel &m = scene.sceneModel[index];
        m = GfxSceneModel{};
        m.model = &m_model.model;
        m.scale = 1.0f;
        m.placement.quat[3] = 1.0f;
        Vec3Copy(onAxis, m.placement.origin);
        Vec3Copy(onAxis, m.lightingOrigin);
        m.radius = 2.0f;
        m.entnum = 20;
        scene.dpvs.sceneXModelIndex[20] = static_cast<uint16_t>(index);
        const float origin[3] = {40, 0, 0};
        const float axis[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
        R_AddSpotLightToScene(origin, axis, 300.0f, 0.5f, 0.0f, 100.0f, 1, 1, 1, 1, &def);
        const float angles[3] = {0, 0, 0};
        const float zero[3] = {0, 0, 0};
        R_AddBrushModelToScene(&bmodel, zero, angles, 30, 0);
    };
    struct Result {
        int spotShadows;
        std::vector<std::vector<uint32_t>> sun[2];
        std::vector<std::vector<uint32_t>> spot;
    };
    auto run = [&](uint32_t processors) {
        R_ResetShadowHistory(0);
        Frame(processors);
        Result r{};
        const GfxViewInfo &view = frontEndDataOut->viewInfo[0];
        r.spotShadows = frontEndDataOut->spotShadowCount;
        // Only world and static-model payloads are runs; the objects' entries keep their keys.
        auto keep = [&](const GfxViewDrawList &list) {
            std::vector<std::vector<uint32_t>> out = Decode(list);
            for (auto &entry : out) {
                const uint32_t type = DrawSurf_Get(GfxDrawSurf(entry[0]) << 32 | entry[1], DRAWSURF_SURF_TYPE);
                if (type == SF_BMODEL || type >= SF_BEGIN_XMODEL)
                    entry.resize(2);
            }
            return out;
        };
        for (int p = 0; p < 2; ++p)
            r.sun[p] = keep(view.drawList[DRAW_LIST_SUN_SHADOW_MAP0 + p]);
        r.spot = keep(view.drawList[DRAW_LIST_SPOT_SHADOW_MAP0]);
        return r;
    };
    const Result workers = run(0x7);
    ASSERT_EQ(workers.spotShadows, 1) << "the spot light's shadow";
    // The surface types in a list, and the run indices of its entry of one type.
    auto types = [](const std::vector<std::vector<uint32_t>> &list) {
        std::vector<uint32_t> out;
        for (const auto &entry : list)
            out.push_back(DrawSurf_Get(GfxDrawSurf(entry[0]) << 32 | entry[1], DRAWSURF_SURF_TYPE));
        return out;
    };
    auto runs = [&](const std::vector<std::vector<uint32_t>> &list, uint32_t type) {
        for (const auto &entry : list) {
            if (DrawSurf_Get(GfxDrawSurf(entry[0]) << 32 | entry[1], DRAWSURF_SURF_TYPE) == type)
                return std::vector<uint32_t>(entry.begin() + 2, entry.end());
        }
        return std::vector<uint32_t>{};
    };
    // Each sun partition: the world's and the static models' casters, then the brush entity's
    // (the model is lit by no sun in a world without a light grid, and so casts none).
    for (int p = 0; p < 2; ++p)
        EXPECT_EQ(types(workers.sun[p]), (std::vector<uint32_t>{SF_TRIANGLES, SF_STATICMODEL_RIGID, SF_BMODEL})) << p;
    // The spot light's shadow: the world surfaces and static models down the axis (not the ones
    // off to the side), the brush and the model.
    EXPECT_EQ(types(workers.spot),
              (std::vector<uint32_t>{SF_TRIANGLES, SF_STATICMODEL_RIGID, SF_BMODEL, SF_XMODEL_RIGID}));
    EXPECT_EQ(runs(workers.spot, SF_TRIANGLES), (std::vector<uint32_t>{0, 1, 3}));
    EXPECT_EQ(runs(workers.spot, SF_STATICMODEL_RIGID), (std::vector<uint32_t>{0, 1, 3}));
    const Result inline_ = run(1);
    EXPECT_EQ(inline_.spotShadows, workers.spotShadows);
    for (int p = 0; p < 2; ++p)
        EXPECT_EQ(inline_.sun[p], workers.sun[p]) << p;
    EXPECT_EQ(inline_.spot, workers.spot);
    // An extra camera drawn after the main view leaves the frame's shadows to the main view.
    m_afterMainView = [](const refdef_t &main) {
        const GfxExtraCamParms parms{0, R_EXTRACAM_RENDER_FULL};
        R_RenderExtraCamScene(&main, &parms);
    };
    const Result withExtraCam = run(1);
    m_afterMainView = nullptr;
    ASSERT_EQ(frontEndDataOut->viewInfoCount, 2);
    EXPECT_EQ(withExtraCam.spotShadows, workers.spotShadows);
    EXPECT_NE(frontEndDataOut->shadowableLightHasShadowMap[1], 0) << "the sun's shadow map";
    // Without shadow maps no light is chosen for a shadow.
    Dvar_SetBool(sm_enable, false);
    EXPECT_EQ(run(1).spotShadows, 0);
    Dvar_Reset(sm_enable, DVAR_SOURCE_INTERNAL);

    R_DpvsUnlinkAllEntities(0);
    R_SetMaxSceneSurfsSize(MAX_SCENE_SURFS_SIZE);
    w.dpvsPlanes.sceneEntCellBits = nullptr;
    w.dpvs.smodelCastsShadow = nullptr;
    m_material.material.techniqueSet = nullptr;
    m_wantSunShadow = false;
    R_SetSunShadowsAllowed(false);
    Dvar_Reset(sm_sunAlwaysCastsShadow, DVAR_SOURCE_INTERNAL);
    w.sunLight = nullptr;
    w.sunPrimaryLightIndex = 0;
    w.primaryLightCount = 0;
    R_PrimaryLightsWorldLoaded();
}

} // namespace

namespace {

bool LineOnBox(const trDebugLine_t &line, const float mins[3], const float maxs[3])
{
    for (const float *p : {line.start, line.end}) {
        for (int k = 0; k < 3; ++k) {
            if (p[k] != mins[k] && p[k] != maxs[k])
                return false;
        }
    }
    return true;
}

} // namespace

// The visibility displays of a frame reach the frame's debug store: the cell labels and portal
// outlines, the cells' tree boxes, the chosen occluder, the locked frustum and the outdoor bounds.
TEST_F(RenderSceneEndToEnd, TheVisibilityDisplaysDrawTheFrameOnTheDebugRoad)
{
    DebugGlobals *debug = R_GetFrameDebugGlobals();
    GfxWorld &w = m_cells.world;
    float outdoor[1][6] = {{-5, -6, -7, 305, 56, 57}};
    w.outdoorBounds = outdoor;
    w.outdoorBoundsCount = 1;
    m_cells.AddOccluder("wall", 250.0f, 0.0f, 0.0f, 10.0f, true);
    struct Counts {
        int labels = 0, portalLines = 0, treeLines = 0, outdoorLines = 0, occluderEdges = 0, occluderPolys = 0;
        int lines = 0;
    };
    auto frameWith = [&](const dvar_t *dvar, int value) {
        R_InitDebugGlobals(debug);
        Dvar_SetBool(r_enableOccluders, true);
        if (dvar->type == DVAR_TYPE_BOOL)
            Dvar_SetBool(dvar, value != 0);
        else
            Dvar_SetInt(dvar, value);
        Frame(1);
        Dvar_Reset(dvar, DVAR_SOURCE_INTERNAL);
        Dvar_Reset(r_enableOccluders, DVAR_SOURCE_INTERNAL);
        Counts c;
        for (int i = 0; i < debug->strings.count; ++i) {
            const std::string text = debug->strings.entries[i].text;
            c.labels += text == "0" || text == "1" || text == "2";
        }
        c.lines = debug->lines.count;
        for (int i = 0; i < debug->lines.count; ++i) {
            const trDebugLine_t &line = debug->lines.entries[i];
            c.portalLines += line.start[0] == 100.0f && line.end[0] == 100.0f;
            for (int cell = 0; cell < 3; ++cell)
                c.treeLines += LineOnBox(line, m_trees[cell].mins, m_trees[cell].maxs);
            c.outdoorLines += LineOnBox(line, outdoor[0], outdoor[0] + 3);
            c.occluderEdges += line.start[0] == 250.0f && line.end[0] == 250.0f;
        }
        c.occluderPolys = debug->polySet.polyCount;
        return c;
    };
    const Counts plain = frameWith(r_showPortals, 0);
    EXPECT_EQ(plain.labels + plain.portalLines + plain.treeLines + plain.outdoorLines + plain.occluderEdges, 0);
    EXPECT_EQ(plain.occluderPolys, 0);

    const Counts portals = frameWith(r_showPortals, 1);
    EXPECT_EQ(portals.labels, 3) << "one label per visible cell";
    EXPECT_GE(portals.portalLines, 4) << "the outline of the portal at x = 100";

    const Counts trees = frameWith(r_showAabbTrees, 1);
    EXPECT_GE(trees.treeLines, 36) << "a box for each cell's leaf";

    const Counts occluders = frameWith(r_showOccluders, 1);
    EXPECT_EQ(occluders.occluderEdges, 4);
    EXPECT_EQ(occluders.occluderPolys, 2) << "the kept occluder in both windings";

    const Counts outdoorBox = frameWith(r_showOutdoorVolumeDebug, 1);
    EXPECT_EQ(outdoorBox.outdoorLines, 12);

    const Counts locked = frameWith(r_lockPvsInCode, 1);
    EXPECT_EQ(locked.lines - plain.lines, 16) << "the frustum's twelve edges and four rays from the eye";
    w.outdoorBounds = nullptr;
    w.outdoorBoundsCount = 0;
}

// A view's full-screen state picks the radius limit of the omni lights added after it.
TEST_F(RenderSceneEndToEnd, TheViewsFullScreenStateLimitsTheNextOmniLights)
{
    const GfxVidConfig saved = vidConfig;
    Dvar_SetFloat(r_dlightMaxFullScreenRadius, 300.0f);
    Dvar_SetFloat(r_dlightMaxNonFullScreenRadius, 100.0f);
    struct Case {
        uint32_t displayWidth, displayHeight;
        float radius;
    } const cases[] = {{640, 480, 300.0f}, {1280, 720, 100.0f}};
    for (const Case &c : cases) {
        vidConfig.words[VIDCONFIG_DISPLAY_WIDTH] = c.displayWidth;
        vidConfig.words[VIDCONFIG_DISPLAY_HEIGHT] = c.displayHeight;
        Frame(1);
        EXPECT_EQ(frontEndDataOut->viewInfo[0].isRenderingFullScreen, c.displayWidth == 640);
        R_ClearScene(0, false, false);
        const float origin[3] = {50, 0, 0};
        R_AddOmniLightToScene(origin, 5000.0f, 1, 1, 1, 1);
        ASSERT_EQ(scene.addedLightCount.load(), 1);
        EXPECT_FLOAT_EQ(scene.addedLight[0].radius, c.radius) << c.displayWidth;
    }
    Dvar_Reset(r_dlightMaxFullScreenRadius, DVAR_SOURCE_INTERNAL);
    Dvar_Reset(r_dlightMaxNonFullScreenRadius, DVAR_SOURCE_INTERNAL);
    vidConfig = saved;
    scene.isFullScreen = false;
}

// The view's input takes the model-lighting lookup scale with its image and the refdef's
// aim-down-the-sights depth scale.
TEST_F(RenderSceneEndToEnd, TheViewsInputCarriesTheLightingLookupAndTheAdsDepthScale)
{
    m_editRefdef = [](refdef_t *refdef) { refdef->adsZScale = 0.25f; };
    Frame(1);
    m_editRefdef = nullptr;
    const GfxCmdBufInput &input = frontEndDataOut->viewInfo[0].input;
    EXPECT_EQ(input.consts[43][0], 0.0029296875f);
    EXPECT_EQ(input.consts[43][2], 0.375f);
    EXPECT_EQ(input.codeImages[3], &g_imageProgs[IMAGE_PROG_MODEL_LIGHTING]);
    EXPECT_EQ(input.consts[157][0], 0.25f) << "adsZScale";
    EXPECT_EQ(input.consts[157][1], 0.0f);
}

// The hero light scale the shaders read is the view's diffuse and specular strength: the client's,
// the tweak dvars' or 1 without hero lighting.
TEST_F(RenderSceneEndToEnd, TheViewsHeroLightScaleCarriesItsPrimaryLightStrengths)
{
    const struct {
        bool heroLighting, useTweaks;
        float diffuse, specular;
    } cases[] = {
        {true, false, 0.5f, 2.0f},
        {true, true, 3.0f, 0.25f},
        {false, false, 1.0f, 1.0f},
    };
    m_editRefdef = [](refdef_t *refdef) {
        refdef->postFx.diffuseStrength = 0.5f;
        refdef->postFx.specularStrength = 2.0f;
    };
    Dvar_SetFloat(r_primaryLightTweakDiffuseStrength, 3.0f);
    Dvar_SetFloat(r_primaryLightTweakSpecularStrength, 0.25f);
    for (const auto &c : cases) {
        Dvar_SetBool(r_heroLighting, c.heroLighting);
        Dvar_SetBool(r_primaryLightUseTweaks, c.useTweaks);
        Frame(1);
        const float *scale = frontEndDataOut->viewInfo[0].input.consts[CONST_SRC_CODE_LIGHT_HERO_SCALE];
        EXPECT_EQ(scale[0], c.diffuse) << c.heroLighting << c.useTweaks;
        EXPECT_EQ(scale[1], c.specular) << c.heroLighting << c.useTweaks;
        EXPECT_EQ(scale[2], 1.0f);
        EXPECT_EQ(scale[3], 1.0f);
    }
    m_editRefdef = nullptr;
    for (const dvar_t *dvar : {r_heroLighting, r_primaryLightUseTweaks, r_primaryLightTweakDiffuseStrength,
                               r_primaryLightTweakSpecularStrength})
        Dvar_Reset(dvar, DVAR_SOURCE_INTERNAL);
}

// A light the effects' non-sprite draw adds while the frame is built lights that frame's view.
TEST_F(RenderSceneEndToEnd, ALightAnEffectAddsBeforeTheViewLightsIt)
{
    R_BindWorkerCmdBody(&fx_draw_nonspriteWorkerCmd, [](void *) {
        const float origin[3] = {50, 0, 0};
        R_AddOmniLightToScene(origin, 40.0f, 1, 1, 1, 1);
    });
    m_addToScene = [] {
        const uint8_t cmd[32] = {};
        Com_AddWorkerCmd(&fx_draw_nonspriteWorkerCmd, cmd, nullptr);
    };
    Frame(1);
    m_addToScene = nullptr;
    R_BindWorkerCmdBody(&fx_draw_nonspriteWorkerCmd, R_ProcessCmd_FxDrawNonSprite);
    const GfxViewInfo &view = frontEndDataOut->viewInfo[0];
    ASSERT_EQ(view.visibleLightCount, 1);
    EXPECT_EQ(view.visibleLights[0].origin[0], 50.0f);
    R_ResetVisibleDLights();
}
