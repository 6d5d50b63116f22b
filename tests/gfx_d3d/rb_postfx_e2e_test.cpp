// A frame of one 3-D view over several frames on the recording null device: a menu drawn into a
// UI texture window, the scene passes, the post-effect chain with bloom, grading and the world's
// look-up table, and an emblem job riding the same frames to its slug. First over a view built
// for the back end, then over the view the front end builds of a small world, with its coronas.
#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "client/cl_emblem.h"
#include "gfx_d3d/r_bsp_load_small.h"
#include "gfx_d3d/r_draw_method.h"
#include "gfx_d3d/r_dvars.h"
#include "gfx_d3d/r_gfxworld.h"
#include "gfx_d3d/r_init.h"
#include "gfx_d3d/r_material.h"
#include "gfx_d3d/r_render_scene_e2e_fixture.h"
#include "gfx_d3d/r_rendercmds_2d.h"
#include "gfx_d3d/r_world.h"
#include "gfx_d3d/r_waypoint.h"
#include "gfx_d3d/rb_corona.h"
#include "gfx_d3d/rb_postfx.h"
#include "gfx_d3d/rb_postfx_fixture.h"
#include "gfx_d3d/rb_timers.h"
#include "gfx_d3d/rb_ui3d.h"
#include "gtest/gtest.h"
#include "support/rb_backend_data.h"
#include "ui/ui_emblem_editor.h"

namespace {

const char *const kMaterials[] = {
    "pc_resolve_floatz1", "ui3d_clear", "menu_pic", "main_pic", "postfx_copy", "postfx_bloom_downsample",
    "postfx_bloom_hblur", "postfx_bloom_vblur", "postfx_bloom_combine", "postfx_composite",
};
// Two pictures of one material merge into one batch; the clear is the other draw.

class RbPostFxFrameTest : public RbPostFxTest {
protected:
    void SetUp() override
    {
        RbPostFxTest::SetUp();
        // The scene passes draw only over a loaded world.
        m_world = std::make_unique<GfxWorld>();
        rgp.world = m_world.get();
        for (const char *name : kMaterials)
            Unlit(name);
        m_lutMaterial = Unlit("world_lut");
        m_lutImage.height = 128;
        m_lutEntry.image = &m_lutImage;
        m_lutMaterial->textureTable = &m_lutEntry;
        m_lutMaterial->textureCount = 1;
        R_SetWorldLutMaterial(m_lutMaterial);
        RB_ResetGpuTimers();
        dx.multiSampleCount = 1;
        GfxBackEndData *data = m_frame.Data();
        data->dynamicVb = m_data.dynamicVb;
        data->dynamicIb = m_data.dynamicIb;
        data->commands = &m_array;
        data->issueFlags = 3;
        data->viewInfo = m_frame.View();
        data->viewInfoCount = 1;
        m_frame.View()->viewParms.zNear = 4.0f;
        m_frame.View()->isRenderingFullScreen = true;
        RB_CreateEndFrameQueries();
        R_UI3D_Init(640, 480, 0, nullptr);
        CL_ResetEmblemCompositing();
    }
    void TearDown() override
    {
        CL_ResetEmblemCompositing();
        R_UI3D_Shutdown();
        R_SetWorldLutMaterial(nullptr);
        rgp.world = nullptr;
        dx.multiSampleCount = 0;
        RB_ResetGpuTimers();
        RbPostFxTest::TearDown();
    }
    // One frame as the back end runs it: the view's passes, then the main pass of the list.
    void Frame(const GfxCmdArray &list)
    {
        m_array.cmds = list.cmds;
        m_array.byteSize = list.byteSize;
        GfxBackEndData *data = m_frame.Data();
        R_UI3D_CopyToBackEnd(&data->ui3d);
        R_CopyOffscreenCmdsToBackEnd(data);
        RB_BeginBackEndFrame(data);
        RB_Draw3D();
        RB_CallExecuteRenderCommands();
        RB_EndFrame(data->issueFlags);
    }
    const Material *Pic(const char *name) { return Material_RegisterHandle(name, 0, false, -1); }

    RbBackEndDataBuilder m_frame;
    std::unique_ptr<GfxWorld> m_world;
    Material *m_lutMaterial = nullptr;
    GfxImage m_lutImage = {};
    MtlTextureEntry m_lutEntry = {};
};

TEST_F(RbPostFxFrameTest, MenuWindowSceneAndChainOverSeveralFrames)
{
    RendererTest_OpenFrame();
    R_UI3D_SetupTextureWindow(1, 0.5f, 0.0f, 0.5f, 0.5f);
    EmblemLayer layer = {};
    layer.icon = 1;
    const int job = CL_RequestEmblemComposite(&layer, 1);
    int lastState = s_jobs[job].state;
    static const float kWhite[4] = {1, 1, 1, 1};
    for (int frame = 0; frame < 5; ++frame) {
        CL_UpdateEmblemCompositing();
        // The menu of window 1 (two pictures) and one picture of the main pass.
        GfxUI3DWindowStack *stack = R_UI3D_GetWindowStack();
        R_UI3D_PushWindow(stack, 1);
        R_AddCmdDrawStretchPic(0, 0, 1, 32, 32, 0, 0, 1, 1, kWhite, Pic("menu_pic"));
        R_AddCmdDrawStretchPic(0, 0, 1, 32, 32, 0, 0, 1, 1, kWhite, Pic("menu_pic"));
        R_UI3D_PopWindow(stack);
        R_AddCmdDrawStretchPic(0, 0, 1, 32, 32, 0, 0, 1, 1, kWhite, Pic("main_pic"));
        R_EndFrame();
        dx.context->StopRecording();
        dx.context->StartRecording();
        Frame(s_frontEndCmds);
        R_BeginFrame();

        const std::vector<int> targets = BoundTargets();
        ASSERT_FALSE(targets.empty());
        EXPECT_EQ(targets.front(), R_RENDERTARGET_UI3D) << "the windows render before the scene";
        const std::vector<int> chain = {R_RENDERTARGET_BLOOM_MIP2_PING, R_RENDERTARGET_BLOOM_MIP3_PING,
                                        R_RENDERTARGET_BLOOM_MIP4_PING, R_RENDERTARGET_BLOOM_MIP4_PONG,
                                        R_RENDERTARGET_BLOOM_MIP4_PING, R_RENDERTARGET_BLOOM_MIP3_PONG,
                                        R_RENDERTARGET_BLOOM_MIP3_PING, R_RENDERTARGET_BLOOM_MIP3_PONG,
                                        R_RENDERTARGET_LUT2D,           R_RENDERTARGET_FRAME_BUFFER};
        const auto at = std::search(targets.begin(), targets.end(), chain.begin(), chain.end());
        EXPECT_NE(at, targets.end()) << frame;
        EXPECT_LT(std::find(targets.begin(), targets.end(), R_RENDERTARGET_SCENE), at) << frame;
        // The menu's pictures draw while the window's target is bound, the main one never there.
        int menuDraws = 0;
        int count = 0;
        const D3D11NullCall *calls = dx.context->Recorded(&count);
        bool inWindow = false;
        for (int i = 0; i < count; ++i) {
            if (!std::strcmp(calls[i].name, "OMSetRenderTargets") && calls[i].count)
                inWindow = calls[i].objects[0] == ViewOf(R_RENDERTARGET_UI3D);
            if (!std::strcmp(calls[i].name, "DrawIndexed") && inWindow)
                ++menuDraws;
        }
        EXPECT_EQ(menuDraws, 2) << "the window's clear and its two pictures in one batch";
        EXPECT_GE(s_jobs[job].state, lastState) << "the emblem job only moves forward";
        lastState = s_jobs[job].state;
    }
    EXPECT_EQ(s_jobs[job].state, EMBLEM_JOB_DONE);
    EXPECT_NE(CL_GetEmblemCompositeImage(job), nullptr);
    RendererTest_CloseFrame();
}

} // namespace

namespace {

const char *const kCoronaMaterials[] = {"$additive", "$additive_nodepth", "white", "light_corona"};

// The view the front end builds from the fixed camera of the three-cell world, drawn by the back
// end frame after frame on the recording null device, with the targets of the post effects, the
// world's look-up table and two coronas ahead of the camera.
class RbSceneViewFrameTest : public RenderSceneEndToEnd, public RbFrameDevice, public RbPostFxTargets {
protected:
    void SetUp() override
    {
        RenderSceneEndToEnd::SetUp();
        RendererTest_SetLoadForRenderer(true);
        OpenFrameDevice();
        OpenTargets();
        for (const char *name : kMaterials)
            Unlit(name);
        for (const char *name : kCoronaMaterials)
            Unlit(name);
        m_lutMaterial = Unlit("world_lut");
        m_lutImage.height = 128;
        m_lutEntry.image = &m_lutImage;
        m_lutMaterial->textureTable = &m_lutEntry;
        m_lutMaterial->textureCount = 1;
        R_SetWorldLutMaterial(m_lutMaterial);
        for (int i = 0; i < 2; ++i)
            m_coronas[i] = {{50.0f, i * 10.0f - 5.0f, 0.0f}, 4.0f, {1, 1, 1}, 1};
        m_cells.world.spans[GFX_SPAN_CORONAS] = {2, m_coronas};
        R_CreateCoronaQueries();
        R_ClearCoronas();
        RB_ResetGpuTimers();
        dx.multiSampleCount = 1;
        RB_CreateEndFrameQueries();
        R_InitCmdBuffer();
        R_UpdateDrawMethod();
        R_UI3D_Init(640, 480, 0, nullptr);
        CL_ResetEmblemCompositing();
        m_editRefdef = [this](refdef_t *refdef) { refdef->time = m_time; };
    }
    void TearDown() override
    {
        CL_ResetEmblemCompositing();
        R_UI3D_Shutdown();
        R_ClearCoronas();
        R_ReleaseCoronaQueries();
        R_SetWorldLutMaterial(nullptr);
        m_cells.world.spans[GFX_SPAN_CORONAS] = {};
        dx.multiSampleCount = 0;
        RB_ResetGpuTimers();
        CloseTargets();
        CloseFrameDevice();
        s_frontEndCmds.usedTotal = s_frontEndCmds.usedCritical = 0;
        s_frontEndCmds.lastCmd = nullptr;
        rg.inFrame = true;
        RenderSceneEndToEnd::TearDown();
    }
    // Every corona query answers these pixel counts from now on.
    static void CoronaQueries(uint64_t passed, uint64_t max)
    {
        for (GfxCorona *slots : {s_coronaStates[0].visible, s_coronaStates[0].probes}) {
            for (int i = 0; i < GFX_CORONA_SLOT_COUNT; ++i) {
                for (int q = 0; q < GFX_CORONA_QUERY_SLOTS; ++q) {
                    slots[i].query[q]->value = passed;
                    slots[i].queryMax[q]->value = max;
                }
            }
        }
    }
    // The fades of the coronas' slots, in the world's order (-1: in no visible slot).
    std::vector<float> CoronaFades() const
    {
        std::vector<float> fades(2, -1.0f);
        for (const GfxCorona &slot : s_coronaStates[0].visible) {
            for (int i = 0; i < 2; ++i) {
                if (slot.inUse && slot.corona == &m_coronas[i])
                    fades[i] = slot.fade;
            }
        }
        return fades;
    }
    // One client frame: the menu of window 1 and a picture of the main pass, the emblem jobs, the
    // 3-D view; then the back end runs the list.
    void ClientFrame()
    {
        static const float kWhite[4] = {1, 1, 1, 1};
        R_BeginFrame();
        CL_UpdateEmblemCompositing();
        m_states.push_back(s_jobs[m_job].state);
        GfxUI3DWindowStack *stack = R_UI3D_GetWindowStack();
        R_UI3D_SetupTextureWindow(1, 0.5f, 0.0f, 0.5f, 0.5f);
        R_UI3D_PushWindow(stack, 1);
        R_AddCmdDrawStretchPic(0, 0, 1, 32, 32, 0, 0, 1, 1, kWhite, Pic("menu_pic"));
        R_AddCmdDrawStretchPic(0, 0, 1, 32, 32, 0, 0, 1, 1, kWhite, Pic("menu_pic"));
        R_UI3D_PopWindow(stack);
        R_AddCmdDrawStretchPic(0, 0, 1, 32, 32, 0, 0, 1, 1, kWhite, Pic("main_pic"));
        Frame(1);
        frontEndDataOut->dynamicVb = m_data.dynamicVb;
        frontEndDataOut->dynamicIb = m_data.dynamicIb;
        R_EndFrame();
        dx.context->StopRecording();
        dx.context->StartRecording();
        R_IssueRenderCommands(3);
        m_states.push_back(s_jobs[m_job].state);
        m_time += 50;
    }
    static const Material *Pic(const char *name) { return Material_RegisterHandle(name, 0, false, -1); }

    Material *m_lutMaterial = nullptr;
    GfxImage m_lutImage = {};
    MtlTextureEntry m_lutEntry = {};
    GfxLightCorona m_coronas[2] = {};
    int m_time = 1000;
    int m_job = 0;
    std::vector<int> m_states;
};

TEST_F(RbSceneViewFrameTest, TheViewWithItsChainCoronasMenuWindowAndAnEmblemOverSeveralFrames)
{
    rg.inFrame = false;
    EmblemLayer layer = {};
    layer.icon = 1;
    m_job = CL_RequestEmblemComposite(&layer, 1);
    ASSERT_GE(m_job, 0);
    m_states.push_back(s_jobs[m_job].state);
    const std::vector<int> chain = {R_RENDERTARGET_BLOOM_MIP2_PING, R_RENDERTARGET_BLOOM_MIP3_PING,
                                    R_RENDERTARGET_BLOOM_MIP4_PING, R_RENDERTARGET_BLOOM_MIP4_PONG,
                                    R_RENDERTARGET_BLOOM_MIP4_PING, R_RENDERTARGET_BLOOM_MIP3_PONG,
                                    R_RENDERTARGET_BLOOM_MIP3_PING, R_RENDERTARGET_BLOOM_MIP3_PONG,
                                    R_RENDERTARGET_LUT2D,           R_RENDERTARGET_FRAME_BUFFER};
    CoronaQueries(40, 40);
    std::vector<std::vector<float>> fades;
    int mipsOfTheSlug = 0;
    for (int frame = 0; frame < 14; ++frame) {
        // The GPU has not passed the emblem's fence the first time it is asked; the coronas go
        // behind a wall after ten frames.
        for (ID3D11Query *query : backEnd.endFrameQueries)
            query->value = s_jobs[m_job].state == EMBLEM_JOB_RENDERED ? 0 : 1;
        if (frame == 10)
            CoronaQueries(0, 40);
        ClientFrame();
        fades.push_back(CoronaFades());

        const std::vector<int> targets = BoundTargets();
        ASSERT_FALSE(targets.empty()) << frame;
        EXPECT_EQ(targets.front(), R_RENDERTARGET_UI3D) << "the windows render before the scene";
        const auto at = std::search(targets.begin(), targets.end(), chain.begin(), chain.end());
        EXPECT_NE(at, targets.end()) << frame;
        EXPECT_LT(std::find(targets.begin(), targets.end(), R_RENDERTARGET_SCENE), at) << frame;
        int menuDraws = 0;
        int count = 0;
        const D3D11NullCall *calls = dx.context->Recorded(&count);
        bool inWindow = false;
        const GfxImage *slug = s_jobs[m_job].resultImage;
        for (int i = 0; i < count; ++i) {
            if (!std::strcmp(calls[i].name, "OMSetRenderTargets") && calls[i].count)
                inWindow = calls[i].objects[0] == ViewOf(R_RENDERTARGET_UI3D);
            if (!std::strcmp(calls[i].name, "DrawIndexed") && inWindow)
                ++menuDraws;
            if (!std::strcmp(calls[i].name, "GenerateMips") && slug && calls[i].objects[0] == slug->texture.basemap)
                ++mipsOfTheSlug;
        }
        EXPECT_EQ(menuDraws, 2) << "the window's clear and its two pictures in one batch, only in its pass";
    }
    // Measured visibility: both coronas fade in to full, then out to nothing within 100 ms.
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(fades[9][i], 1.0f) << i;
        EXPECT_GT(fades[11][i], 0.0f) << i;
        EXPECT_LT(fades[11][i], 1.0f) << i;
        EXPECT_EQ(fades[13][i], 0.0f) << i;
        for (size_t f = 1; f < 10; ++f)
            EXPECT_GE(fades[f][i], fades[f - 1][i]) << f;
    }
    // The emblem job: every state once, in order, to a slug whose mips were built.
    CL_ReleaseEmblemComposite(m_job);
    CL_UpdateEmblemCompositing();
    m_states.push_back(s_jobs[m_job].state);
    m_states.erase(std::unique(m_states.begin(), m_states.end()), m_states.end());
    EXPECT_EQ(m_states, (std::vector<int>{EMBLEM_JOB_QUEUED, EMBLEM_JOB_RENDERING, EMBLEM_JOB_RENDERED,
                                          EMBLEM_JOB_WAITING_FOR_GPU, EMBLEM_JOB_COPYING, EMBLEM_JOB_DONE,
                                          EMBLEM_JOB_FREE}));
    EXPECT_EQ(mipsOfTheSlug, 1);
    rg.inFrame = true;
}

} // namespace

