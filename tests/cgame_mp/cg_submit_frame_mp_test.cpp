/*
 * Runs the client game's frame against the renderer's three-cell test world and reads the result
 * from the front end's frame data. One fixture drives the steps by hand (begin, add, set up,
 * submit) from a view record the test can alter; the other feeds snapshots and calls the whole
 * frame. Both start the job queue, clear the view count, swap the frame and wait for the workers
 * before returning, so draw lists are read when finished. Renderer globals and dvars outlive a
 * test, which is why many bodies end by putting values back.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "cgame/cg_local.h"
#include "cgame/cg_main.h"
#include "cgame/cg_screen_effects.h"
#include "cgame/cg_view.h"
#include "cgame_mp/cg_screen_effects_mp.h"
#include "cgame_mp/cg_submit_frame_mp.h"
#include "client/cl_cgame.h"
#include "client/client.h"
#include "gfx_d3d/r_dpvs.h"
#include "gfx_d3d/r_dpvs_entity.h"
#include "gfx_d3d/r_extracam.h"
#include "gfx_d3d/r_drawlist.h"
#include "gfx_d3d/r_dvars.h"
#include "gfx_d3d/r_render_scene_e2e_fixture.h"
#include "gfx_d3d/r_scene.h"
#include "gfx_d3d/r_world.h"
#include "gfx_d3d/rb_postfx.h"
#include "gfx_d3d/r_view.h"
#include "qcommon/dvar.h"
#include "support/cg_mp_state_reset.h"
#include "support/cg_harness.h"
#include "support/cg_snapshot_feed.h"
#include "universal/com_vector.h"
#include "universal/com_workercmds.h"
#include "zk/jobqueue/jobqueue.h"

namespace {

// The client game's side of the renderer's three-cell world: its view record in cell 0 looking
// along +x, its scene cleared, set up and submitted as its frame does.
class ClientGameScene : public RenderSceneEndToEnd {
protected:
    // Points into the records allocated in SetUp and is dead once TearDown frees them.
    CgameGlobals *m_cg = nullptr;
    GfxVidConfig m_savedVidConfig{};
    std::function<void()> m_afterSubmit; // runs after the frame's submit, where the refresh's extra camera would

    void SetUp() override
    {
        RenderSceneEndToEnd::SetUp();
        m_savedVidConfig = vidConfig;
        // The records must exist before CG_GetLocalClientGlobals can give a pointer into them.
        // Scene refdefs and origins kept from an earlier test are dropped here and again in
        // TearDown, so a view built by one test cannot stand in for another's.
        CG_AllocLocalClientRecords();
        CgMpTest_ForgetSceneRefdefs();
        CL_ClearSceneOrigins();
        m_cg = CG_GetLocalClientGlobals(0);
        cg_refdef_t &view = m_cg->refdef;
        view.width = 640;
        view.height = 480;
        // A tangent of 1 is a half angle of 45 degrees, so the view is 90 degrees wide and high.
        view.tanHalfFovX = view.tanHalfFovY = 1.0f;
        Vec3Set(view.vieworg, 10.0f, 0.0f, 0.0f);
        // Writes just the diagonal; the identity axes depend on the other six entries being zero
        // in a newly allocated record.
        view.viewaxis[0][0] = view.viewaxis[1][1] = view.viewaxis[2][2] = 1.0f;
        view.time = 100;
        view.skinnedLodScale = 1.0f;
    }
    void TearDown() override
    {
        Dvar_Reset(r_lockPvsInCode, DVAR_SOURCE_INTERNAL);
        CgMpTest_ForgetSceneRefdefs();
        CL_ClearSceneOrigins();
        CG_FreeLocalClientRecords();
        vidConfig = m_savedVidConfig;
        RenderSceneEndToEnd::TearDown();
    }

    // One client-game frame with the job queue on that processor mask; betweenSetupAndSubmit runs
    // where the frame's 2-D drawing would.
    CgSceneView ClientFrame(uint32_t processors, const std::function<void()> &betweenSetupAndSubmit = {})
    {
        // The queue is started and stopped within a single frame, so that one test can compare
        // different processor masks.
        jqInit();
        jqSetProcessorMask(processors);
        jqSetBatchPoolSize(16384, 16);
        jqStart();
        // Zeroed per frame, so the counts the tests expect are this frame's views and not a
        // running total.
        rg.viewInfoCount = 0;
        R_ToggleSmpFrame();
        // Beginning the scene clears it, so entities are added after this call and before the view
        // is submitted.
        CG_BeginSceneFrame(0);
        if (m_addToScene)
            m_addToScene();
        const CgSceneView view = CG_SetupSceneView(0);
        if (betweenSetupAndSubmit)
            betweenSetupAndSubmit();
        CG_SubmitFrame(0, view);
        if (m_afterSubmit)
            m_afterSubmit();
        // Both waits come before the queue stops. Once they return, the tests may read the draw
        // lists that workers wrote.
        Com_WaitAllWorkerCmds();
        jqWait(nullptr, 0, 0);
        jqStop();
        return view;
    }

};

TEST_F(ClientGameScene, AFrameDrawsTheWorldAndTheBrushItAddedOnWorkersAndInline)
{
    // Room for three cells of 2048 bytes each. The world gets a bare pointer into the vector, so
    // it is set back to null before the vector goes.
    std::vector<uint8_t> entBits(size_t(3) * 2048, 0);
    m_cells.world.dpvsPlanes.sceneEntCellBits = entBits.data();
    R_InitSceneBuffers();
    R_SetMaxSceneSurfsSize(4096);
    GfxBrushModel bmodel{};
    bmodel.surfaceCount = 1;
    bmodel.startSurfIndex = 0;
    m_cells.world.surfaceCount = 4;
    GfxBrushModelWritable *bounds = R_BrushModelWritable(&bmodel);
    // The box spans 40 to 44 on x, ahead of the view at 10, so the brush survives culling. Its
    // bounds hold the world position already, which is why it is added with a zero origin below.
    Vec3Set(bounds->mins, 40, -2, -2);
    Vec3Set(bounds->maxs, 44, 2, 2);
    R_LinkBModelEntity(0, 30, &bmodel);
    // The add the client game's brush entities make.
    m_addToScene = [&]() {
        const float zero[3] = {0, 0, 0};
        R_AddBrushModelToScene(&bmodel, zero, zero, 30, 0);
    };
    // The mask with three bits lets the queue use three processors, the mask with one bit a single
    // one. Both must give the same views and surfaces.
    for (uint32_t processors : {0x7u, 0x1u}) {
        const CgSceneView view = ClientFrame(processors);
        ASSERT_NE(view.draw, nullptr);
        EXPECT_EQ(view.dpvs, view.draw);
        ASSERT_EQ(frontEndDataOut->viewInfoCount, 1) << processors;
        // Each decoded run starts with two words that are not surfaces, so the comparison begins
        // at the third. Surface 2 is missing from the expected list because the portal does not
        // show it.
        const auto world = Decode(frontEndDataOut->viewInfo[0].drawList[0]);
        ASSERT_EQ(world.size(), 1u);
        // What the portal shows of the world, as the renderer's own frame draws it.
        EXPECT_EQ(std::vector<uint32_t>(world[0].begin() + 2, world[0].end()), (std::vector<uint32_t>{0, 1, 3}));
        EXPECT_EQ(RenderSceneTest_ViewKeysOfType(SF_BMODEL).size(), 1u) << "the brush the client game added";
        EXPECT_EQ(frontEndDataOut->viewInfo[0].viewParms.origin[0], 10.0f);
        // The client keeps the origin of the scene it rendered.
        float origin[3];
        CL_GetSceneViewOrigin(origin);
        EXPECT_EQ(origin[0], 10.0f);
    }
    // The limit, the links and the bit pointer belong to the renderer and the world, not to this
    // test, so they are put back by hand.
    R_DpvsUnlinkAllEntities(0);
    R_SetMaxSceneSurfsSize(MAX_SCENE_SURFS_SIZE);
    m_cells.world.dpvsPlanes.sceneEntCellBits = nullptr;
}

TEST_F(ClientGameScene, ALockedVisibleSetIsTheVisibilityView)
{
    // The visibility pass then works from the locked view while drawing keeps the current one,
    // hence two different pointers in the returned pair. TearDown resets the dvar.
    Dvar_SetBool(r_lockPvsInCode, true);
    const CgSceneView view = ClientFrame(1);
    ASSERT_NE(view.draw, nullptr);
    EXPECT_EQ(view.dpvs, R_GetLockedViewParms());
    EXPECT_NE(view.dpvs, view.draw);
    EXPECT_EQ(frontEndDataOut->viewInfoCount, 1);
}

TEST_F(ClientGameScene, AViewTheRendererCannotDrawIsRefusedBeforeItReachesIt)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char *what;
        // Plain function pointers accept lambdas without captures, so the two special values come
        // in as arguments.
        void (*spoil)(cg_refdef_t &view, float nan, float inf);
    } const cases[] = {
        {"origin", [](cg_refdef_t &v, float n, float) { v.vieworg[1] = n; }},
        {"axis", [](cg_refdef_t &v, float, float i) { v.viewaxis[2][0] = i; }},
        {"tangent", [](cg_refdef_t &v, float n, float) { v.tanHalfFovX = n; }},
        {"zero tangent", [](cg_refdef_t &v, float, float) { v.tanHalfFovY = 0.0f; }},
        {"empty", [](cg_refdef_t &v, float, float) { v.width = 0; }},
        {"huge", [](cg_refdef_t &v, float, float) { v.height = 1 << 30; }},
    };
    for (const Case &c : cases) {
        // Kept per case, as the record is spoiled twice: once before the frame and once between
        // set-up and submit.
        const cg_refdef_t good = m_cg->refdef;
        // Bad at the set-up: no views, nothing rendered.
        c.spoil(m_cg->refdef, nan, inf);
        const CgSceneView view = ClientFrame(1);
        EXPECT_EQ(view.draw, nullptr) << c.what;
        EXPECT_EQ(frontEndDataOut->viewInfoCount, 0) << c.what;
        // Turned bad after the set-up (by the 2-D pass): still nothing rendered.
        m_cg->refdef = good;
        // Here CG_SetupSceneView has already accepted the view and returned its pointers, so the
        // refusal has to come from CG_SubmitFrame checking the record again.
        ClientFrame(1, [&]() { c.spoil(m_cg->refdef, nan, inf); });
        EXPECT_EQ(frontEndDataOut->viewInfoCount, 0) << c.what;
        m_cg->refdef = good;
    }
    // A good view afterwards renders again.
    ClientFrame(1);
    EXPECT_EQ(frontEndDataOut->viewInfoCount, 1);
}

TEST_F(ClientGameScene, TheScopeScissorReachesTheSceneParameters)
{
    // The scene is drawn at half the display size, so a scissor given in display pixels is halved:
    // {100, 40, 200, 100} becomes {50, 20, 100, 50}. With the scissor off, or with a zero width or
    // a negative height, the whole 320 by 240 scene is used.
    vidConfig.words[VIDCONFIG_DISPLAY_WIDTH] = 640;
    vidConfig.words[VIDCONFIG_DISPLAY_HEIGHT] = 480;
    vidConfig.words[VIDCONFIG_SCENE_WIDTH] = 320;
    vidConfig.words[VIDCONFIG_SCENE_HEIGHT] = 240;
    struct Case {
        int scissor[4];
        bool use;
        GfxViewport expected; // in scene pixels
    } const cases[] = {
        {{100, 40, 200, 100}, true, {50, 20, 100, 50}},
        {{100, 40, 200, 100}, false, {0, 0, 320, 240}},
        {{100, 40, 0, 100}, true, {0, 0, 320, 240}},   // an empty rectangle is no scissor
        {{100, 40, 200, -5}, true, {0, 0, 320, 240}},
    };
    for (const Case &c : cases) {
        for (int i = 0; i < 4; ++i)
            m_cg->refdef.scissor[i] = c.scissor[i];
        m_cg->refdef.useScissorViewport = c.use;
        const refdef_t *refdef = nullptr;
        ASSERT_TRUE(CG_BuildSceneRefdef(0, &refdef));
        GfxSceneParms parms;
        R_SetSceneParms(refdef, &parms);
        const GfxViewport &got = parms.scissorViewport;
        EXPECT_EQ(got.x, c.expected.x) << c.scissor[2] << " " << c.use;
        EXPECT_EQ(got.y, c.expected.y);
        EXPECT_EQ(got.width, c.expected.width);
        EXPECT_EQ(got.height, c.expected.height);
    }
}

TEST_F(ClientGameScene, TheClientGamesScreenEffectsReachTheView)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    cg_refdef_t &view = m_cg->refdef;
    // The fields are filled by position. The first four are the near and far distances, then come
    // near and far blur; the view model's start and end, 2.0 and 9.0, follow them, although the
    // checks below begin with those two.
    view.dof = cg_dof_t{10.0f, 200.0f, 800.0f, 3000.0f, 5.0f, 1.5f, 2.0f, 9.0f, 0};
    // The 0, 90 and 400 are the fade start, the last update and the duration. With no fade start
    // the 400 must not show up as a fade length, so the renderer's timer has duration 0.
    view.waterSheeting = cg_water_sheeting_t{{0.25f, 0.5f}, 30.0f, 0.75f, 0, 90, 400, 1};
    view.poison = cg_poison_fx_t{1.0f, 0.5f};
    view.burning = cg_distortion_fx_t{{0.1f, 0.2f}, 0.6f, 12.0f, 50, 80, 200, 1};
    // The values are not zero but the active flag is off: the renderer must get a magnitude of 0,
    // not 0.9.
    view.electrified = cg_distortion_fx_t{{0.3f, 0.4f}, 0.9f, 24.0f, 0, 0, 0, 0}; // off
    ClientFrame(1);
    ASSERT_EQ(frontEndDataOut->viewInfoCount, 1);
    const GfxPostFxInfo &fx = frontEndDataOut->viewInfo[0].postFxInfo;
    const GfxDepthOfField &dof = fx.blocks.dof;
    EXPECT_FLOAT_EQ(dof.viewModelStart, 2.0f);
    EXPECT_FLOAT_EQ(dof.viewModelEnd, 9.0f);
    EXPECT_FLOAT_EQ(dof.nearStart, 10.0f);
    EXPECT_FLOAT_EQ(dof.nearEnd, 200.0f);
    EXPECT_FLOAT_EQ(dof.farStart, 800.0f);
    EXPECT_FLOAT_EQ(dof.farEnd, 3000.0f);
    EXPECT_FLOAT_EQ(dof.nearBlur, 5.0f);
    EXPECT_FLOAT_EQ(dof.farBlur, 1.5f);
    EXPECT_TRUE(fx.dofActive);
    const GfxWaterSheeting &w = fx.blocks.waterSheeting;
    EXPECT_TRUE(w.active);
    EXPECT_FLOAT_EQ(w.radius, 30.0f);
    EXPECT_FLOAT_EQ(w.magnitude, 0.75f);
    EXPECT_FLOAT_EQ(w.distortionScale[0], 0.25f);
    EXPECT_FLOAT_EQ(w.distortionScale[1], 0.5f);
    EXPECT_EQ(w.timer.duration, 0) << "not fading yet: the sheeting's own length is no fade";
    EXPECT_FLOAT_EQ(fx.blocks.poisonAmount, 0.5f);
    const GfxFlame &burning = fx.blocks.flame[0];
    EXPECT_FLOAT_EQ(burning.magnitude, 0.6f);
    EXPECT_FLOAT_EQ(burning.distortionScale[0], 0.1f);
    EXPECT_FLOAT_EQ(burning.distortionScale[1], 0.2f);
    EXPECT_FLOAT_EQ(burning.fps, 12.0f);
    EXPECT_EQ(burning.timer.startTime, 50);
    EXPECT_EQ(burning.timer.currentTime, 80);
    EXPECT_EQ(burning.timer.duration, 200);
    EXPECT_FLOAT_EQ(fx.blocks.flame[1].magnitude, 0.0f) << "an electrified effect that is off shows nothing";

    // Fading out: the fade's start, last update and length.
    view.waterSheeting.fadeStartTime = 60;
    // With a fade start of 60 the same duration field now counts as the fade's length: the timer
    // becomes 60, 90, 100.
    view.waterSheeting.duration = 100;
    const refdef_t *refdef = nullptr;
    ASSERT_TRUE(CG_BuildSceneRefdef(0, &refdef));
    EXPECT_EQ(refdef->postFx.waterSheeting.timer.startTime, 60);
    EXPECT_EQ(refdef->postFx.waterSheeting.timer.currentTime, 90);
    EXPECT_EQ(refdef->postFx.waterSheeting.timer.duration, 100);

    // Values the renderer cannot use are made safe before they reach it.
    struct Case {
        const char *what;
        void (*spoil)(cg_refdef_t &view, float nan, float inf);
        void (*check)(const GfxPostFxBlocks &fx);
    } const cases[] = {
        {"dof not finite", [](cg_refdef_t &v, float n, float) { v.dof.farEnd = n; },
         [](const GfxPostFxBlocks &b) {
             // One value that is not finite throws out the whole depth of field, not just that
             // field: nearStart was 10 and farStart 800, yet they come out as the fallback's 0 and
             // 5000.
             EXPECT_FLOAT_EQ(b.dof.nearStart, 0.0f);
             EXPECT_FLOAT_EQ(b.dof.farStart, 5000.0f);
             EXPECT_FLOAT_EQ(b.dof.farEnd, 5000.0f);
             EXPECT_FLOAT_EQ(b.dof.nearBlur, 6.0f);
             EXPECT_FLOAT_EQ(b.dof.farBlur, 0.0f);
         }},
        {"negative blur", [](cg_refdef_t &v, float, float) { v.dof.nearBlur = v.dof.farBlur = -3.0f; },
         [](const GfxPostFxBlocks &b) {
             // A negative blur is finite, so just the two blurs are raised to 0 and farEnd keeps
             // its 3000.
             EXPECT_FLOAT_EQ(b.dof.nearBlur, 0.0f);
             EXPECT_FLOAT_EQ(b.dof.farBlur, 0.0f);
             EXPECT_FLOAT_EQ(b.dof.farEnd, 3000.0f);
         }},
        {"sheeting not finite",
         [](cg_refdef_t &v, float n, float i) {
             // Infinity of either sign and NaN are tried on separate fields, and each becomes 0.
             // The magnitude in the renderer's block comes from value.
             v.waterSheeting.radius = i;
             v.waterSheeting.value = n;
             v.waterSheeting.distortionScale[1] = -i;
         },
         [](const GfxPostFxBlocks &b) {
             EXPECT_FLOAT_EQ(b.waterSheeting.radius, 0.0f);
             EXPECT_FLOAT_EQ(b.waterSheeting.magnitude, 0.0f);
             EXPECT_FLOAT_EQ(b.waterSheeting.distortionScale[1], 0.0f);
         }},
        {"burning not finite", [](cg_refdef_t &v, float n, float) { v.burning.magnitude = n; },
         [](const GfxPostFxBlocks &b) { EXPECT_FLOAT_EQ(b.flame[0].magnitude, 0.0f); }},
        {"poison not finite", [](cg_refdef_t &v, float n, float) { v.poison.current = n; },
         [](const GfxPostFxBlocks &b) { EXPECT_FLOAT_EQ(b.poisonAmount, 0.0f); }},
        {"poison above full", [](cg_refdef_t &v, float, float) { v.poison.current = 2.0f; },
         [](const GfxPostFxBlocks &b) { EXPECT_FLOAT_EQ(b.poisonAmount, 1.0f); }},
    };
    const cg_refdef_t good = view;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        c.spoil(view, nan, inf);
        ClientFrame(1);
        ASSERT_EQ(frontEndDataOut->viewInfoCount, 1);
        c.check(frontEndDataOut->viewInfo[0].postFxInfo.blocks);
        EXPECT_TRUE(std::isfinite(frontEndDataOut->viewInfo[0].postFxInfo.blurRadius));
        view = good;
    }
}

// The shell shock's saved-screen requests of the frame become the back end's saved-screen
// records, and the client scripts' filters its generic filter slots.
TEST_F(ClientGameScene, TheSavedScreenRequestsAndTheScriptFiltersReachTheBackEnd)
{
    m_cg->refdef.x = 0;
    m_cg->refdef.y = 0;
    // An address with no object behind it. The test compares the pointer and does not read through
    // it, so the frame has to carry it along unopened.
    Material *material = reinterpret_cast<Material *>(0x1000);
    ClientFrame(1, [&] {
        CG_RequestSaveScreen(0);
        CG_RequestBlurredBlend(400, 0.0f, 0.0f, 640.0f, 480.0f, 0);
        CG_RequestFlashedBlend(0, 0.25f, 0.75f, 0.0f, 0.0f, 640.0f, 480.0f);
        m_cg->refdef.filterFlags[2] = 0x10;
        m_cg->refdef.filterPasses[2][1].enabled = 1;
        m_cg->refdef.filterPasses[2][1].material = material;
        m_cg->refdef.filterPasses[2][1].quads = 3;
        m_cg->refdef.filterPasses[2][1].constants[5] = 7.0f;
    });
    const GfxBackEndData &data = *frontEndDataOut;
    EXPECT_TRUE(data.saveScreenParam.hasSaveScreen);
    EXPECT_EQ(data.saveScreenParam.screenTimerId, 0u);
    const GfxBlendSaveScreenBlurredParam &blurred = data.blendSaveScreenBlurredParam;
    EXPECT_TRUE(blurred.enabled);
    EXPECT_EQ(blurred.fadeMsec, 400);
    EXPECT_FLOAT_EQ(blurred.ds, 1.0f);
    EXPECT_FLOAT_EQ(blurred.dt, 1.0f);
    const GfxBlendSaveScreenFlashedParam &flashed = data.blendSaveScreenFlashedParam;
    EXPECT_TRUE(flashed.enabled);
    EXPECT_FLOAT_EQ(flashed.intensityWhiteout, 0.25f);
    EXPECT_FLOAT_EQ(flashed.intensityScreengrab, 0.75f);
    ASSERT_EQ(data.viewInfoCount, 1);
    const GfxGenericFilter &slot = data.viewInfo[0].genericFilters[2];
    EXPECT_TRUE(slot.enabled);
    EXPECT_EQ(slot.material, material);
    EXPECT_EQ(slot.value, 0x10u);
    EXPECT_EQ(slot.quadCount, 3);
    // The flat constants are grouped by four: for constant 5, 5 / 4 = 1 with remainder 1, so it
    // lands in params[1][1]. The filter's flags, 0x10, arrive as the slot's value. Slot 0 stays
    // disabled, which shows that slot numbers are kept.
    EXPECT_FLOAT_EQ(slot.params[1][1], 7.0f);
    EXPECT_FALSE(data.viewInfo[0].genericFilters[0].enabled);
    // Left enabled, this pass would still fill slot 2 in the frame below, and its made-up material
    // with it.
    m_cg->refdef.filterPasses[2][1] = CScrFilterPass{};
    m_cg->refdef.filterFlags[2] = 0;

    // A frame without requests draws none.
    CG_ClearScreenEffectRequests(0);
    ClientFrame(1);
    EXPECT_FALSE(frontEndDataOut->saveScreenParam.hasSaveScreen);
    EXPECT_FALSE(frontEndDataOut->blendSaveScreenBlurredParam.enabled);
    EXPECT_FALSE(frontEndDataOut->blendSaveScreenFlashedParam.enabled);
    EXPECT_FALSE(frontEndDataOut->viewInfo[0].genericFilters[2].enabled);
}

// The view record's LOD cull-out flag goes to the renderer with the scene's view.
TEST_F(ClientGameScene, TheScriptsRimIntensityAndSceneValuesReachTheView)
{
    CScrMPState &script = m_cg->scriptMP;
    const CScrMPState saved = script;
    script.rimIntensity = 2.5f;
    // Sixteen flat values become four vectors of four: 6 lands in [1][2] and 15 in [3][3].
    script.genericSceneValues[0] = 1.0f;
    script.genericSceneValues[6] = 3.0f;
    script.genericSceneValues[15] = std::numeric_limits<float>::quiet_NaN();
    ClientFrame(1);
    script = saved;
    ASSERT_EQ(frontEndDataOut->viewInfoCount, 1);
    const GfxPostFxBlocks &fx = frontEndDataOut->viewInfo[0].postFxInfo.blocks;
    EXPECT_FLOAT_EQ(fx.rimIntensity, 2.5f);
    EXPECT_FLOAT_EQ(fx.genericSceneVectors[0][0], 1.0f);
    EXPECT_FLOAT_EQ(fx.genericSceneVectors[1][2], 3.0f) << "value 6 is the second vector's third";
    EXPECT_FLOAT_EQ(fx.genericSceneVectors[3][3], 0.0f) << "no number reaches the renderer as 0";
}

TEST_F(ClientGameScene, TheLodCullOutFlagReachesTheRenderersView)
{
    const refdef_t *refdef = nullptr;
    for (const uint8_t flag : {uint8_t(1), uint8_t(0)}) {
        m_cg->refdef.noCullLodOut = flag;
        ASSERT_TRUE(CG_BuildSceneRefdef(0, &refdef));
        EXPECT_EQ(refdef->noCullLodOut, flag != 0);
    }
}

TEST_F(ClientGameScene, TheVisionSetsLookReachesTheView)
{
    cg_scene_vision_t &vision = m_cg->visionSets.scene;
    vision.mode = -1;
    const refdef_t *refdef = nullptr;
    ASSERT_TRUE(CG_BuildSceneRefdef(0, &refdef));
    EXPECT_FALSE(refdef->postFx.film.enabled) << "no vision set chosen yet";
    EXPECT_FLOAT_EQ(refdef->postFx.colorLevels[0][0], 0.0f);

    vision.mode = VISIONSETMODE_NAKED;
    vision.filmEnable = true;
    // Every component names its own place: vector i, component k holds i + k / 4. The first nine
    // vectors go to colorLevels and the other fourteen to the film, so colorLevels[8][3] is 8.75,
    // film.vectors[0] is vector 9, and film.vectors[13][2] is vector 22 at 22.5.
    for (int i = 0; i < 23; ++i) {
        for (int k = 0; k < 4; ++k)
            vision.colorCorrection[i][k] = float(i) + 0.25f * float(k);
    }
    vision.primaryLightDiffuseStrength = 0.5f;
    vision.primaryLightSpecularStrength = 0.75f;
    ClientFrame(1);
    ASSERT_EQ(frontEndDataOut->viewInfoCount, 1);
    const GfxPostFxBlocks &fx = frontEndDataOut->viewInfo[0].postFxInfo.blocks;
    EXPECT_TRUE(fx.film.enabled);
    EXPECT_FLOAT_EQ(fx.colorLevels[0][0], 0.0f);
    EXPECT_FLOAT_EQ(fx.colorLevels[8][3], 8.75f);
    EXPECT_FLOAT_EQ(fx.film.vectors[0][0], 9.0f) << "the film starts at the tenth vector";
    EXPECT_FLOAT_EQ(fx.film.vectors[13][2], 22.5f);
    ASSERT_TRUE(CG_BuildSceneRefdef(0, &refdef));
    EXPECT_FLOAT_EQ(refdef->postFx.diffuseStrength, 0.5f);
    EXPECT_FLOAT_EQ(refdef->postFx.specularStrength, 0.75f);

    // A vision file's value that is not finite does not reach the renderer.
    vision.colorCorrection[3][1] = std::numeric_limits<float>::quiet_NaN();
    // Vector 20 is the film's 20 - 9 = 11. A bad vector component becomes 0, but a bad diffuse
    // strength becomes 1.0, so the light keeps its full strength instead of going dark.
    vision.colorCorrection[20][0] = std::numeric_limits<float>::infinity();
    vision.primaryLightDiffuseStrength = std::numeric_limits<float>::quiet_NaN();
    ASSERT_TRUE(CG_BuildSceneRefdef(0, &refdef));
    EXPECT_FLOAT_EQ(refdef->postFx.colorLevels[3][1], 0.0f);
    EXPECT_FLOAT_EQ(refdef->postFx.film.vectors[11][0], 0.0f);
    EXPECT_FLOAT_EQ(refdef->postFx.diffuseStrength, 1.0f);
}

// The vision set's film colour table and the scripts' table row reach the view the back end
// looks its colour table up for.
TEST_F(ClientGameScene, TheFilmsColourTableAndTheScriptsRowReachTheView)
{
    cg_scene_vision_t &vision = m_cg->visionSets.scene;
    vision.mode = VISIONSETMODE_NAKED;
    // The film's value picks two neighbouring rows and a weight: 1.25 lies between rows 1 and 2,
    // the lower counting 1 - 0.25 = 0.75 and the upper 0.25. A whole number needs one row, so both
    // entries are the same with weight 1.0; 7.0 is held at row 3, and NaN at row 0.
    struct Case {
        float filmLut;
        int scriptIndex;
        int16_t rows[2];
        float lowerWeight;
        uint16_t index;
    };
    const Case cases[] = {
        {1.25f, 0, {1, 2}, 0.75f, 0xFFFF},  // the scripts named none: the film's rows
        {2.0f, 3, {2, 2}, 1.0f, 2},
        {7.0f, 1, {3, 3}, 1.0f, 0},         // past the dvar's range
        {std::numeric_limits<float>::quiet_NaN(), 1, {0, 0}, 1.0f, 0},
    };
    for (const Case &c : cases) {
        vision.filmLut = c.filmLut;
        // The case's index counts from 1, with 0 for none. Storing index - 1 turns 0 into -1,
        // which the view's 16-bit field holds as 0xFFFF, while 3 becomes 2.
        CG_SetLutScriptIndex(0, c.scriptIndex - 1); // as setlutscriptindex stores it
        ClientFrame(1);
        ASSERT_EQ(frontEndDataOut->viewInfoCount, 1);
        const GfxPostFxBlocks &fx = frontEndDataOut->viewInfo[0].postFxInfo.blocks;
        EXPECT_EQ(fx.film.lutRows[0], c.rows[0]) << c.filmLut;
        EXPECT_EQ(fx.film.lutRows[1], c.rows[1]) << c.filmLut;
        EXPECT_FLOAT_EQ(fx.film.lutBlend[0], c.lowerWeight) << c.filmLut;
        EXPECT_FLOAT_EQ(fx.film.lutBlend[1], 1.0f - c.lowerWeight) << c.filmLut;
        EXPECT_EQ(fx.lutScriptIndex, c.index) << c.filmLut;
    }
    CG_SetLutScriptIndex(0, 0);
}

// The vision set's revive look reaches the view: its switch and amount choose the effect, its
// per-channel values stay per channel, and a value that is not finite counts 0.
TEST_F(ClientGameScene, TheVisionSetsReviveLookReachesTheView)
{
    cg_scene_vision_t &vision = m_cg->visionSets.scene;
    vision.mode = VISIONSETMODE_NAKED;
    vision.reviveEnable = true;
    vision.reviveEdgeColorTemp = 5000.0f;
    vision.reviveEdgeSaturation = 0.5f;
    const vec3_t scale = {1.0f, 2.0f, 3.0f};
    // Just the middle channel is infinite. It must become 0 while its neighbours keep 0.5 and 1.5,
    // which rules out dropping the whole vector.
    const vec3_t contrast = {0.5f, std::numeric_limits<float>::infinity(), 1.5f};
    const vec3_t offset = {-0.25f, 0.0f, 0.75f};
    std::copy(scale, scale + 3, vision.reviveEdgeScale);
    std::copy(contrast, contrast + 3, vision.reviveEdgeContrast);
    std::copy(offset, offset + 3, vision.reviveEdgeOffset);
    vision.reviveEdgeMaskAdjust = 0.4f;
    vision.reviveEdgeAmount = 0.8f;
    ClientFrame(1);
    ASSERT_EQ(frontEndDataOut->viewInfoCount, 1);
    const GfxViewInfo &view = frontEndDataOut->viewInfo[0];
    const GfxRevive &r = view.postFxInfo.blocks.revive;
    EXPECT_EQ(r.enabled, 1.0f);
    EXPECT_EQ(r.edgeColorTemp, 5000.0f);
    EXPECT_EQ(r.edgeSaturation, 0.5f);
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(r.edgeScale[k], scale[k]) << k;
        EXPECT_EQ(r.edgeContrast[k], k == 1 ? 0.0f : contrast[k]) << k;
        EXPECT_EQ(r.edgeOffset[k], offset[k]) << k;
    }
    EXPECT_EQ(r.edgeMaskAdjust, 0.4f);
    EXPECT_EQ(r.edgeAmount, 0.8f);
    EXPECT_EQ(R_GetPostFxFlags(&view) & GFX_POSTFX_REVIVE, GFX_POSTFX_REVIVE);

    // The amount stays at 0.8, so it is the switch alone that takes the revive flag away.
    vision.reviveEnable = false;
    ClientFrame(1);
    ASSERT_EQ(frontEndDataOut->viewInfoCount, 1);
    EXPECT_EQ(R_GetPostFxFlags(&frontEndDataOut->viewInfo[0]) & GFX_POSTFX_REVIVE, 0u);
}

TEST_F(ClientGameScene, AnExtraCameraTargetOutsideTheRendererIsNotRendered)
{
    // R_EXTRACAM_QUARTER_VIEWS is the count, so as an index it is one past the last target; 3 is a
    // valid one. A refused camera leaves the view count at the main view's 1, an accepted one
    // makes it 2.
    struct Case {
        GfxExtraCamParms parms;
        bool rendered;
    } const cases[] = {
        {{0, R_EXTRACAM_RENDER_NONE}, false},
        {{R_EXTRACAM_QUARTER_VIEWS, R_EXTRACAM_RENDER_QUARTER}, false},
        {{0, 7}, false},
        {{3, R_EXTRACAM_RENDER_QUARTER}, true},
    };
    for (const Case &c : cases) {
        bool rendered = false;
        // The hook captures rendered, a local of this loop turn, by reference, so it is cleared
        // right after the frame.
        m_afterSubmit = [&]() { rendered = CG_SubmitExtraCamFrame(0, c.parms); };
        ClientFrame(1);
        m_afterSubmit = nullptr;
        EXPECT_EQ(rendered, c.rendered) << c.parms.renderMode;
        EXPECT_EQ(frontEndDataOut->viewInfoCount, c.rendered ? 2 : 1);
    }
}

// Each frame's view set-up gives the renderer the client's permissions: sun shadows allowed, and
// instances marked hidden passed over by the camera.
TEST_F(ClientGameScene, TheViewSetUpStoresTheClientsPermissions)
{
    // Both start as false, so finding them true must be the work of this frame's set-up.
    R_SetSunShadowsAllowed(false);
    R_SetHideSkinnedEntities(false);
    ClientFrame(1);
    EXPECT_TRUE(scene.sunShadowsAllowed);
    EXPECT_TRUE(scene.hideSkinnedEntities);
    // With shadow maps on, the view takes the sun-shadow road.
    ASSERT_EQ(frontEndDataOut->viewInfoCount, 1);
    EXPECT_TRUE(frontEndDataOut->viewInfo[0].sunShadowActive);
    R_SetSunShadowsAllowed(false);
    R_SetHideSkinnedEntities(false);
}

// An extra camera keeps the main view's entities but sees the world afresh: turned away from what
// the main view sees through the portal ahead, it draws none of it.
TEST_F(ClientGameScene, AnExtraCameraLookingAwayDrawsNotWhatTheMainViewSaw)
{
    bool rendered = false;
    m_afterSubmit = [&]() {
        cg_refdef_t &view = m_cg->refdef;
        const cg_refdef_t saved = view;
        // Negating the first two axes turns the view half round about the third, and the axes keep
        // their handedness, so this is a rotation and not a mirror image.
        view.viewaxis[0][0] = -1.0f;
        view.viewaxis[1][1] = -1.0f;
        rendered = CG_SubmitExtraCamFrame(0, {0, R_EXTRACAM_RENDER_FULL});
        view = saved;
    };
    ClientFrame(1);
    m_afterSubmit = nullptr;
    ASSERT_TRUE(rendered);
    ASSERT_EQ(frontEndDataOut->viewInfoCount, 2);
    const auto mainWorld = Decode(frontEndDataOut->viewInfo[0].drawList[0]);
    ASSERT_EQ(mainWorld.size(), 1u);
    EXPECT_EQ(std::vector<uint32_t>(mainWorld[0].begin() + 2, mainWorld[0].end()), (std::vector<uint32_t>{0, 1, 3}));
    // Surface 3 is the one asked about: the main view draws it and the turned camera must not.
    // Other surfaces in the second view are not ruled out.
    for (const auto &run : Decode(frontEndDataOut->viewInfo[1].drawList[0])) {
        const std::vector<uint32_t> surfaces(run.begin() + 2, run.end());
        EXPECT_EQ(std::find(surfaces.begin(), surfaces.end(), 3u), surfaces.end());
    }
}

TEST_F(ClientGameScene, NothingReachesARendererThatIsNotRegistered)
{
    rg.registered = false;
    const CgSceneView view = ClientFrame(1);
    rg.registered = true;
    EXPECT_EQ(view.draw, nullptr);
    EXPECT_EQ(frontEndDataOut->viewInfoCount, 0);
}

} // namespace

namespace {

// The whole client-game frame, from a snapshot of the local player standing in cell 0 looking
// along +x, over the renderer's three-cell world.
class ClientGameFrameOverTheWorld : public RenderSceneEndToEnd {
protected:
    CgHarness m_harness;
    CgSnapshotFeed m_feed;
    bool m_extraCam = false; // the refresh draws the extra camera after the main frame

    void SetUp() override
    {
        RenderSceneEndToEnd::SetUp();
        CgMpTest_ForgetSceneRefdefs();
    }
    void TearDown() override
    {
        CgMpTest_ForgetSceneRefdefs();
        RenderSceneEndToEnd::TearDown();
    }
    // Returns the number of views drawn: 0 when the client game draws nothing, 1 for the main
    // view, 2 with the extra camera. The extra pass runs after the main one has drawn and before
    // the wait, because it adds its view to the same frame data.
    int ClientFrame(int serverTime)
    {
        jqInit();
        jqSetProcessorMask(1);
        jqSetBatchPoolSize(16384, 16);
        jqStart();
        rg.viewInfoCount = 0;
        R_ToggleSmpFrame();
        int drawn = CG_DrawActiveFrame(0, serverTime, 0, 0, 0, 1);
        if (drawn && m_extraCam)
            drawn += CG_DrawExtraCamFrame(0, serverTime, 0, 0, 0, 1);
        Com_WaitAllWorkerCmds();
        jqWait(nullptr, 0, 0);
        jqStop();
        return drawn;
    }
};

TEST_F(ClientGameFrameOverTheWorld, ASnapshotFrameDrawsWhatThePortalShowsAndTheBrushMoverItAdded)
{
    // A brush script mover ahead of the player in cell 0: brush model 1 of the loaded world.
    std::vector<uint8_t> entBits(size_t(3) * 2048, 0);
    m_cells.world.dpvsPlanes.sceneEntCellBits = entBits.data();
    R_InitSceneBuffers();
    R_SetMaxSceneSurfsSize(4096);
    m_cells.world.surfaceCount = 4;
    // A guard rather than lines at the end, because a failed ASSERT returns early. It is declared
    // after entBits, so it is destroyed first and clears the world's pointer while the vector
    // still exists. Restoring s_world also drops its pointer to the local models array below.
    struct Restore {
        GfxWorld *world;
        GfxWorld saved;
        ~Restore()
        {
            s_world = saved;
            R_DpvsUnlinkAllEntities(0);
            R_SetMaxSceneSurfsSize(MAX_SCENE_SURFS_SIZE);
            world->dpvsPlanes.sceneEntCellBits = nullptr;
        }
    } restore{&m_cells.world, s_world};
    // Model 0 stays the world itself, so the mover's index of 1 picks the brush.
    GfxBrushModel models[2] = {m_emit.worldModel, GfxBrushModel{}};
    models[1].surfaceCount = 1;
    // These bounds lie around zero, because the mover's own position in the snapshot places the
    // brush.
    Vec3Set(models[1].mins, -2, -2, -2);
    Vec3Set(models[1].maxs, 2, 2, 2);
    s_world.models = models;
    s_world.modelCount = 2;
    // Two snapshots, so the frame at 120 has one behind it and one ahead to move between.
    for (int t : {100, 150}) {
        CgFedSnapshot &snap = m_feed.Add(t);
        Vec3Set(snap.ps.origin, 10.0f, 0.0f, 0.0f);
        entity_state_t &mover = m_feed.AddEntity(snap, 30, ET_SCRIPTMOVER, 42.0f);
        mover.solid = 0xFFFFFF;
        mover.index = 1;
    }
    // The view rectangle the client game's start-up takes from the screen.
    CgameStatic *cgs = CG_GetLocalClientStatics(0);
    cgs->viewWidth = 640;
    cgs->viewHeight = 480;
    ASSERT_EQ(ClientFrame(100), 1);
    ASSERT_EQ(ClientFrame(120), 1);
    const CgameGlobals *cg = CG_GetLocalClientGlobals(0);
    ASSERT_EQ(frontEndDataOut->viewInfoCount, 1)
        << cg->refdef.vieworg[0] << " " << cg->refdef.vieworg[1] << " " << cg->refdef.vieworg[2] << " size "
        << cg->refdef.width << "x" << cg->refdef.height << " tan " << cg->refdef.tanHalfFovX;
    const GfxViewInfo &view = frontEndDataOut->viewInfo[0];
    // Compared with the client game's view record and not with the 10 fed in, since the frame
    // itself works out where the eye is.
    EXPECT_EQ(view.viewParms.origin[0], cg->refdef.vieworg[0]);
    EXPECT_EQ(RenderSceneTest_ViewKeysOfType(SF_BMODEL).size(), 1u) << "the script mover's brush";
    const auto world = Decode(view.drawList[0]);
    ASSERT_EQ(world.size(), 1u);
    EXPECT_EQ(std::vector<uint32_t>(world[0].begin() + 2, world[0].end()), (std::vector<uint32_t>{0, 1, 3}));
}

// A scripted extra camera in cell 0 further along +x: the refresh's second pass renders its view
// into the camera's own quarter target beside the main view, which stays as it was.
TEST_F(ClientGameFrameOverTheWorld, AnExtraCameraViewIsRenderedBesideTheUnchangedMainView)
{
    for (int t : {100, 150})
        Vec3Set(m_feed.Add(t).ps.origin, 10.0f, 0.0f, 0.0f);
    CgameStatic *cgs = CG_GetLocalClientStatics(0);
    cgs->viewWidth = 640;
    cgs->viewHeight = 480;
    ASSERT_EQ(ClientFrame(100), 1);
    // The main view alone, for comparison.
    ASSERT_EQ(ClientFrame(120), 1);
    ASSERT_EQ(frontEndDataOut->viewInfoCount, 1);
    // Copies, since the next frame swaps and refills the frame data.
    const GfxViewParms mainAlone = frontEndDataOut->viewInfo[0].viewParms;
    const auto worldAlone = Decode(frontEndDataOut->viewInfo[0].drawList[0]);
    CgameGlobals *cg = CG_GetLocalClientGlobals(0);
    const cg_refdef_t refdefAlone = cg->refdef;
    uint8_t visibilityAlone[sizeof(dpvsGlob.views[0])];
    // Keeps the visibility views as raw bytes, to show later that the extra camera's pass put them
    // back.
    R_DpvsSaveViews(0, visibilityAlone, sizeof(visibilityAlone));

    cg_script_extra_cams_t &cams = cg->scriptExtraCam;
    cams.active = 1;
    // The current camera's number also picks its target, so camera 2 must render into the first
    // quarter target + 2.
    cams.curCameraIndex = 2;
    Vec3Set(cams.origins[2], 20.0f, 0.0f, 0.0f);
    Vec3Set(cams.angles[2], 0.0f, 0.0f, 0.0f);
    cams.fovs[2] = 40.0f;
    m_extraCam = true;
    // Drawn at the same time as the frame kept for comparison, so that the added camera is the one
    // thing that differs.
    ASSERT_EQ(ClientFrame(120), 2);
    // Switched off before the next ASSERT, so an early return there does not leave the camera on.
    cams = cg_script_extra_cams_t{};
    ASSERT_EQ(frontEndDataOut->viewInfoCount, 2);
    const GfxViewInfo &mainView = frontEndDataOut->viewInfo[0];
    const GfxViewInfo &extra = frontEndDataOut->viewInfo[1];
    EXPECT_FALSE(mainView.isExtraCam);
    EXPECT_EQ(mainView.renderTargetId, R_RENDERTARGET_SCENE);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(mainView.viewParms.origin[i], mainAlone.origin[i]);
    EXPECT_EQ(0, std::memcmp(mainView.viewParms.viewProjectionMatrix, mainAlone.viewProjectionMatrix,
                             sizeof(mainAlone.viewProjectionMatrix)));
    EXPECT_EQ(Decode(mainView.drawList[0]), worldAlone);
    EXPECT_TRUE(extra.isExtraCam);
    EXPECT_EQ(extra.renderTargetId, int(R_RENDERTARGET_MISSILE_CAM_MULTI_0) + 2);
    EXPECT_EQ(extra.viewParms.origin[0], 20.0f);
    EXPECT_EQ(extra.sceneViewport[2], R_ExtraCamGetWidth(true));
    EXPECT_EQ(extra.sceneViewport[3], R_ExtraCamGetHeight(true));
    const auto world = Decode(extra.drawList[0]);
    ASSERT_EQ(world.size(), 1u);
    // The second view's surfaces begin where the first view's end or later, so neither list
    // overwrites the other.
    EXPECT_GE(extra.drawList[0].start, mainView.drawList[0].start + mainView.drawList[0].count);
    // The client game's view and the renderer's visibility views are the main view's again.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(cg->refdef.vieworg[i], refdefAlone.vieworg[i]);
        for (int j = 0; j < 3; ++j)
            EXPECT_EQ(cg->refdef.viewaxis[i][j], refdefAlone.viewaxis[i][j]);
    }
    EXPECT_EQ(cg->refdef.width, refdefAlone.width);
    EXPECT_EQ(cg->refdef.tanHalfFovX, refdefAlone.tanHalfFovX);
    uint8_t visibility[sizeof(dpvsGlob.views[0])];
    R_DpvsSaveViews(0, visibility, sizeof(visibility));
    EXPECT_EQ(0, std::memcmp(visibility, visibilityAlone, sizeof(visibility)));
}

} // namespace

namespace {

// While the client waits for the server's next map the extra camera draws nothing either.
TEST_F(ClientGameFrameOverTheWorld, TheExtraCameraDrawsNothingWhileTheServerLoadsTheNextMap)
{
    for (int t : {100, 150})
        Vec3Set(m_feed.Add(t).ps.origin, 10.0f, 0.0f, 0.0f);
    ASSERT_EQ(ClientFrame(100), 1);
    CgameGlobals *cg = CG_GetLocalClientGlobals(0);
    cg_script_extra_cams_t &cams = cg->scriptExtraCam;
    // The camera is switched on and placed, so a result of 0 has to come from the waiting state.
    cams.active = 1;
    cams.curCameraIndex = 2;
    Vec3Set(cams.origins[2], 20.0f, 0.0f, 0.0f);
    cams.fovs[2] = 40.0f;
    cl_waitingForMapLoad = 1;
    LocalClientState *client = CL_GetLocalClientState(0);
    const int state = client->connectionState;
    client->connectionState = CA_CONNECTED;
    // Called directly, because the fixture's frame makes this call only after the main view has
    // drawn.
    EXPECT_EQ(CG_DrawExtraCamFrame(0, 120, 0, 0, 0, 1), 0);
    client->connectionState = state;
    cl_waitingForMapLoad = 0;
    cams = cg_script_extra_cams_t{};
}

} // namespace

namespace {

// The scripted extra cameras the frame has in use count as views for the level of detail of the
// main view: their origins go to the renderer with the view.
TEST_F(ClientGameScene, TheScriptedExtraCamerasCountForTheLevelOfDetail)
{
    const refdef_t *refdef = nullptr;
    ASSERT_TRUE(CG_BuildSceneRefdef(0, &refdef));
    EXPECT_EQ(refdef->extraCamMask, 0u);
    cg_script_extra_cams_t &cams = m_cg->scriptExtraCam;
    cams.active = 1;
    cams.curCameraIndex = 1;
    // The slots are set to ENTITYNUM_NONE because a zeroed one would name entity 0 and could count
    // as in use.
    for (int32_t &entity : cams.entityNums)
        entity = ENTITYNUM_NONE;
    cams.entityNums[1] = 30;
    cams.entityNums[3] = 31;
    Vec3Set(cams.origins[1], 300.0f, 0.0f, 0.0f);
    Vec3Set(cams.origins[3], 0.0f, 400.0f, 0.0f);
    ASSERT_TRUE(CG_BuildSceneRefdef(0, &refdef));
    // Cameras 1 and 3 give 2 + 8 = 10. Camera 3 counts although curCameraIndex is 1, so the mask
    // follows the entity slots and not the current camera.
    EXPECT_EQ(refdef->extraCamMask, (1u << 1) | (1u << 3));
    EXPECT_EQ(refdef->extraCamOrigins[1][0], 300.0f);
    EXPECT_EQ(refdef->extraCamOrigins[3][1], 400.0f);
    // The renderer's detail parameters take them from the view.
    R_SetupRefdef(refdef);
    EXPECT_EQ(rg.lodParms.extraCamMask, (1u << 1) | (1u << 3));
    EXPECT_EQ(rg.lodParms.extraCamOrigins[3][1], 400.0f);
    cams = cg_script_extra_cams_t{};
}

} // namespace
