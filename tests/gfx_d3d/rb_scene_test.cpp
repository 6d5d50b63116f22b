// A 3-D view's passes in their order, recorded by the lit worker commands into deferred contexts
// and executed, or drawn on the immediate context when no job ran, over the recording null device.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "gfx_d3d/r_dvars.h"
#include "gfx_d3d/r_init.h"
#include "gfx_d3d/rb_drawlist_cmds.h"
#include "gfx_d3d/rb_drawmethods.h"
#include "gfx_d3d/rb_drawsurf.h"
#include "gfx_d3d/rb_resolve.h"
#include "gfx_d3d/rb_setstate.h"
#include "gfx_d3d/rb_tech.h"
#include "gfx_d3d/rb_scene.h"
#include "gfx_d3d/rb_timers.h"
#include "gfx_d3d/r_workercmds.h"
#include "qcommon/dvar.h"
#include "universal/com_workercmds.h"
#include "support/rb_backend_data.h"
#include "gfx_d3d/r_image.h"
#include "gfx_d3d/rb_screenfx.h"
#include "support/engine_env.h"
#include "support/rb_frame_fixture.h"

namespace {

// Draws one view built by m_frame, with the back end's global pointers aimed at that frame's data.
// Keys from Mesh pick the material in slot 0 of the sorted table, so a test changes how its
// surfaces draw by replacing that slot. A list reaches the device either through a command list,
// which RecordLit or a queued job leaves in dx.cmdBuf, or straight on the immediate context.
class RbSceneTest : public RbFrameTest {
protected:
    void SetUp() override
    {
        RbFrameTest::SetUp();
        // The sorted material count is global and is put back in TearDown; tests that add a second
        // material raise it.
        m_savedCount = rgp.materialCount;
        m_superflare = Dvar_GetInt(r_superflare_drawlist);
        m_builder.push_back(std::make_unique<RbMaterialBuilder>("scene"));
        rgp.sortedMaterials[0] = m_builder.back()->Technique(TECHNIQUE_UNLIT).Pass(0x18000000, 0, 0xFFFFFFFFu).Build();
        rgp.materialCount = 1;
        gfxRenderTargets[R_RENDERTARGET_SCENE] = {nullptr, {kView, nullptr}, 640, 480, 0};
        gfxRenderTargets[R_RENDERTARGET_FLOAT_Z] = {nullptr, {kView, nullptr}, 640, 480, 0};
        RB_ResetGpuTimers();
        // The frame draws through the base fixture's dynamic buffers, so meshes and full-screen
        // draws have somewhere to put their vertices and indices.
        m_frame.Data()->dynamicVb = m_data.dynamicVb;
        m_frame.Data()->dynamicIb = m_data.dynamicIb;
        // The back end and the command buffer input each keep a pointer to the data, and both have
        // to name the same frame.
        backEnd.data = m_frame.Data();
        gfxCmdBufInput.data = m_frame.Data();
        // The float-Z resolve every camera view makes draws one full-screen triangle.
        Unlit("pc_resolve_floatz1");
        // The sample count goes with the resolve material registered above; with a count that has
        // no material the float-Z resolve would draw nothing and the expected draw counts would be
        // one too high.
        dx.multiSampleCount = 1;
    }
    void TearDown() override
    {
        Dvar_SetFromString(r_superflare_drawlist, std::to_string(m_superflare).c_str());
        dx.multiSampleCount = 0;
        rgp.materialCount = m_savedCount;
        RB_ResetGpuTimers();
        RbFrameTest::TearDown();
    }
    // Wraps an object id from CodeMesh in a sort key and leaves the key's other fields at their
    // defaults.
    static GfxDrawSurf Mesh(int objectId)
    {
        RbKey key;
        key.objectId = static_cast<uint32_t>(objectId);
        return RbMakeKey(key);
    }
    // Runs the lit command of a type as the job queue would, recording into its deferred context.
    void RecordLit(int cmdBufType, int drawListType, uint8_t part = 0, uint8_t parts = 1,
                   void (*command)(void *) = R_DrawLitCmd)
    {
        GfxDrawListCmd cmd = {m_frame.Data(), m_frame.Data()->viewCmdBufs[0].cmdBufs, m_frame.View(), 0,
                              part, parts, static_cast<uint8_t>(cmdBufType), static_cast<uint8_t>(drawListType)};
        // The command runs on this thread and has finished on return, so the argument block may
        // live on the stack. Its result is then in the list slot of the given command buffer type.
        command(&cmd);
    }
    std::vector<std::string> Calls(ID3D11DeviceContext *context) const
    {
        // The names are copied into strings because a later StartRecording begins the context's
        // recording anew, and tests compare two frames.
        std::vector<std::string> names;
        int count = 0;
        const D3D11NullCall *calls = context->Recorded(&count);
        for (int i = 0; i < count; ++i)
            names.emplace_back(calls[i].name);
        return names;
    }

    RbBackEndDataBuilder m_frame;
    // Owns the materials that the sorted table points to, so they stay alive for as long as the
    // test draws.
    std::vector<std::unique_ptr<RbMaterialBuilder>> m_builder;
    int m_savedCount = 0;
    bool m_superflare = true;
};

TEST_F(RbSceneTest, SplittingAListGivesEqualPartsAndTheRestToTheLast)
{
    struct Case {
        int count;
        int parts;
        std::vector<std::pair<int, int>> ranges; // start, count of each part
    };
    // The division rounds down and the last part takes the remainder. 11 in 2 gives 5 and then 6;
    // 2 in 3 gives 0 for each of the first two parts, and the last part draws both surfaces.
    const Case cases[] = {
        {10, 2, {{0, 5}, {5, 5}}},
        {11, 2, {{0, 5}, {5, 6}}},
        {2, 3, {{0, 0}, {0, 0}, {0, 2}}},
    };
    for (const Case &c : cases) {
        for (int part = 0; part < c.parts; ++part) {
            // The split narrows the list it is given, so each part starts from a whole one.
            GfxViewDrawList list = {};
            list.count = c.count;
            R_SplitDrawList(&list, part, c.parts);
            EXPECT_EQ(c.ranges[static_cast<size_t>(part)], std::make_pair(list.start, list.count))
                << c.count << " in " << c.parts << ", part " << part;
        }
    }
}

TEST_F(RbSceneTest, AnUnsupportedTypeIsReportedAndStillFinishesAnEmptyCommandList)
{
    m_frame.DeferredContexts();
    struct Case {
        void (*command)(void *);
        int drawListType;
        const char *report;
    };
    // Each command gets a list type that belongs to another one. The list holds a surface, so a
    // command that drew it in spite of the report would leave a DrawIndexed behind.
    const Case cases[] = {
        {R_DrawLitCmd, DRAW_LIST_LIT_BSP, "R_DrawLitCmd: unsupported drawListType LIT_BSP (0)"},
        {R_DrawLitBspCmd, DRAW_LIST_LIT, "R_DrawLitBspCmd: unsupported drawListType LIT (2)"},
        {R_DrawLitStaticModelCmd, DRAW_LIST_SONAR, "R_DrawLitStaticModelCmd: unsupported drawListType SONAR (6)"},
    };
    for (const Case &c : cases) {
        m_frame.List(c.drawListType, {Mesh(m_frame.CodeMesh(0, 2))});
        // Made anew for each case, so a report from an earlier command cannot satisfy this one.
        EnginePrintCapture prints;
        RecordLit(CMDBUF_LIT, c.drawListType, 0, 1, c.command);
        EXPECT_TRUE(prints.Saw(c.report)) << prints.Text();
        ID3D11CommandList *list = dx.cmdBuf[0].list[CMDBUF_LIT];
        // The command list has to exist even though nothing was drawn; an unsupported type does
        // not leave the slot null.
        ASSERT_NE(nullptr, list) << c.report;
        for (int i = 0; i < list->callCount; ++i)
            EXPECT_STRNE("DrawIndexed", list->calls[i].name) << c.report;
        // Nobody executes it: the next recording needs the slot free.
        list->Release();
        dx.cmdBuf[0].list[CMDBUF_LIT] = nullptr;
    }
}

TEST_F(RbSceneTest, ShowTrisOutlinesEveryListButModeThreeOnlyTheEmissiveEffects)
{
    Material *saved = rgp.sortedMaterials[0];
    RbMaterialBuilder wire("scene_wire");
    // The outline is a second draw of the same surface with the wireframe technique, so the
    // material needs both techniques. An outlined list of one surface gives 2 draws, a plain one
    // 1.
    rgp.sortedMaterials[0] = wire.Technique(TECHNIQUE_UNLIT)
                                 .Pass(0x18000000, 0, 0xFFFFFFFFu)
                                 .Technique(TECHNIQUE_WIREFRAME_SOLID)
                                 .Pass(0x18000000, 0, 0xFFFFFFFFu)
                                 .Build();
    m_frame.DeferredContexts();
    struct Case {
        int mode;
        int drawListType;
        bool outlined;
    };
    // Mode 1 outlines the lit list while mode 3 leaves it plain, and the effects list is plain at
    // 0 and outlined at 3, so each list is seen both ways.
    const Case cases[] = {
        {0, DRAW_LIST_LIT, false},        {1, DRAW_LIST_LIT, true},        {3, DRAW_LIST_LIT, false},
        {0, DRAW_LIST_EMISSIVE_FX, false}, {3, DRAW_LIST_EMISSIVE_FX, true},
    };
    for (const Case &c : cases) {
        m_frame.List(c.drawListType, {Mesh(m_frame.CodeMesh(0, 2))});
        Dvar_SetInt(r_showTris, c.mode);
        RecordLit(CMDBUF_LIT, c.drawListType);
        ID3D11CommandList *list = dx.cmdBuf[0].list[CMDBUF_LIT];
        ASSERT_NE(nullptr, list);
        int draws = 0;
        for (int i = 0; i < list->callCount; ++i)
            draws += !std::strcmp(list->calls[i].name, "DrawIndexed");
        EXPECT_EQ(draws, c.outlined ? 2 : 1) << "mode " << c.mode << ", list " << c.drawListType;
        list->Release();
        dx.cmdBuf[0].list[CMDBUF_LIT] = nullptr;
    }
    Dvar_SetInt(r_showTris, 0);
    // The wire material is local to this test, so the table must stop pointing to it before the
    // test returns.
    rgp.sortedMaterials[0] = saved;
}

TEST_F(RbSceneTest, APartRecordsOnlyItsSurfaces)
{
    m_frame.DeferredContexts();
    std::vector<GfxDrawSurf> keys;
    for (int i = 0; i < 4; ++i)
        keys.push_back(Mesh(m_frame.CodeMesh(i * 12, 2)));
    m_frame.List(DRAW_LIST_LIGHT_MAP, keys);
    // Part 0 of 2 and part 1 of 2 go to neighbouring command buffers. With four surfaces, 4 / 2 =
    // 2 land in each, and neither part sees the other's.
    RecordLit(CMDBUF_LIGHT_MAP_0, DRAW_LIST_LIGHT_MAP, 0, 2);
    RecordLit(CMDBUF_LIGHT_MAP_0 + 1, DRAW_LIST_LIGHT_MAP, 1, 2);
    for (int type : {int(CMDBUF_LIGHT_MAP_0), CMDBUF_LIGHT_MAP_0 + 1}) {
        const ID3D11CommandList *list = dx.cmdBuf[0].list[type];
        ASSERT_NE(nullptr, list);
        int draws = 0;
        for (int i = 0; i < list->callCount; ++i)
            draws += !std::strcmp(list->calls[i].name, "DrawIndexed");
        EXPECT_EQ(2, draws) << type;
    }
    // The parts share the view, so each command has to narrow a copy; otherwise the second would
    // split a list of 2 instead of 4.
    EXPECT_EQ(4, m_frame.View()->drawList[DRAW_LIST_LIGHT_MAP].count) << "the view's own list is not narrowed";
}

TEST_F(RbSceneTest, ARecordedPassIsExecutedOnceAndDrawsWhatTheImmediatePassDraws)
{
    const int a = m_frame.CodeMesh(0, 2);
    const int b = m_frame.CodeMesh(12, 3);
    m_frame.List(DRAW_LIST_LIT, {Mesh(a), Mesh(b)});
    // Only the lit pass gets a deferred context, so a single ExecuteCommandList is expected.
    m_frame.DeferredContexts({CMDBUF_LIT});
    // The job queue runs inline here: the pass's wait runs the batch.
    struct JobQueue {
        // The queue lives as long as this object. Its destructor waits for outstanding commands
        // before stopping, so none is left in a stopped queue.
        JobQueue()
        {
            jqInit();
            jqSetProcessorMask(1);
            jqSetBatchPoolSize(16384, 16);
            jqStart();
        }
        ~JobQueue()
        {
            Com_WaitAllWorkerCmds();
            jqStop();
        }
    } jobQueue;
    // Queued as the front end queues it; the pass waits for its batch group.
    GfxDrawListCmd cmd = {m_frame.Data(), m_frame.Data()->viewCmdBufs[0].cmdBufs, m_frame.View(), 0, 0, 1, CMDBUF_LIT,
                          DRAW_LIST_LIT};
    Com_AddWorkerCmdEx(&r_draw_litWorkerCmd, &cmd, &m_frame.Data()->viewCmdBufs[0].batches[CMDBUF_LIT], nullptr);
    dx.context->StartRecording();
    RB_StandardDrawCommands(m_frame.View());
    EXPECT_EQ(1, Count("ExecuteCommandList"));
    EXPECT_EQ(nullptr, dx.cmdBuf[0].list[CMDBUF_LIT]) << "the slot is cleared";
    const std::vector<int> recorded = DrawSizes();
    // Two triangles give 6 indices, three give 9, and the full-screen triangle of the resolve
    // gives 3. The order shows that the recorded list is executed before the resolve.
    EXPECT_EQ((std::vector<int>{6, 9, 3}), recorded) << "the lit pass, then the float-Z resolve";

    // No job this time: the same routine draws on the immediate context, twice the same.
    m_frame.Data()->viewCmdBufs[0].pending[CMDBUF_LIT] = 0;
    // Two immediate frames are drawn so that their whole call sequences can be compared, not just
    // their draws. State left over from the first would let the second skip calls, hence the reset
    // before each.
    std::vector<std::string> frames[2];
    for (std::vector<std::string> &frame : frames) {
        // Each frame starts from the same immediate device state.
        RB_InitBackendCmdBufState(dx.context, m_frame.Data());
        dx.context->StartRecording();
        RB_StandardDrawCommands(m_frame.View());
        EXPECT_EQ(0, Count("ExecuteCommandList"));
        EXPECT_EQ(recorded, DrawSizes());
        frame = Calls(dx.context);
    }
    EXPECT_EQ(frames[0], frames[1]);
}

TEST_F(RbSceneTest, AViewWithEmptyListsStillClearsResolvesDrawsTheSkyAndEndsTheScene)
{
    // The end of the scene issues a query, so the queries have to exist before the view is drawn;
    // the End call and the fence stored in the frame data are checked below.
    RB_CreateEndFrameQueries();
    dx.context->StartRecording();
    RB_StandardDrawCommands(m_frame.View());
    EXPECT_EQ(1, Count("ClearRenderTargetView"));
    EXPECT_EQ(1, Draws()) << "the float-Z resolve only: no depth resolve without post-resolve lists";
    EXPECT_EQ(1, RB_GpuTimerCount("Sun+corona"));
    EXPECT_EQ(1, RB_GpuTimerCount("Bloom"));
    EXPECT_EQ(1, Count("End"));
    EXPECT_NE(nullptr, m_frame.Data()->endFenceQuery);
    // The timer count shows that the pass was left out altogether, which a missing draw alone
    // would not prove.
    EXPECT_EQ(0, RB_GpuTimerCount("Lit")) << "an empty pass costs nothing";
}

TEST_F(RbSceneTest, AnExtraCameraViewSkipsItsOwnPassesAndChargesAllToExtraCam)
{
    m_frame.View()->isExtraCam = true;
    m_frame.List(DRAW_LIST_LIT, {Mesh(m_frame.CodeMesh(0, 2))});
    m_frame.List(DRAW_LIST_TRANS, {Mesh(m_frame.CodeMesh(6, 2))});
    RB_StandardDrawCommands(m_frame.View());
    // One charge for the lit list and one for the transparent list. Their own timers stay at 0, so
    // an extra camera's cost does not mix with the main view's.
    EXPECT_EQ(2, RB_GpuTimerCount("ExtraCam"));
    for (const char *name : {"Lit", "Trans", "Sun+corona", "Bloom"})
        EXPECT_EQ(0, RB_GpuTimerCount(name)) << name;
    EXPECT_EQ((std::vector<int>{6, 6}), DrawSizes()) << "no float-Z resolve";
}

TEST_F(RbSceneTest, AnExtraCameraDrawsEveryPassIntoItsOwnTarget)
{
    // A made-up handle that differs from the scene's kView and is only compared, so a pass that
    // bound the scene target by mistake would show up.
    ID3D11RenderTargetView *const camView = reinterpret_cast<ID3D11RenderTargetView *>(0x200);
    gfxRenderTargets[R_RENDERTARGET_MISSILE_CAM] = {nullptr, {camView, nullptr}, 320, 240, 0};
    m_frame.View()->isExtraCam = true;
    m_frame.View()->renderTargetId = R_RENDERTARGET_MISSILE_CAM;
    m_frame.List(DRAW_LIST_LIT, {Mesh(m_frame.CodeMesh(0, 2))});
    m_frame.List(DRAW_LIST_TRANS, {Mesh(m_frame.CodeMesh(6, 2))});
    m_frame.List(DRAW_LIST_EMISSIVE_FX, {Mesh(m_frame.CodeMesh(12, 2))});
    RB_CreateEndFrameQueries();
    dx.context->StartRecording();
    RB_StandardDrawCommands(m_frame.View());
    EXPECT_EQ((std::vector<int>{6, 6, 6}), DrawSizes());
    int count = 0;
    const D3D11NullCall *calls = dx.context->Recorded(&count);
    int targets = 0, clears = 0;
    for (int i = 0; i < count; ++i) {
        if (!std::strcmp(calls[i].name, "OMSetRenderTargets")) {
            ++targets;
            EXPECT_EQ(calls[i].objects[0], camView) << "call " << i;
        } else if (!std::strcmp(calls[i].name, "ClearRenderTargetView")) {
            ++clears;
            EXPECT_EQ(calls[i].objects[0], camView) << "call " << i;
        }
    }
    // Without this the check inside the loop would also pass if no target had been bound at all.
    EXPECT_GT(targets, 0);
    EXPECT_EQ(clears, 1);
    // The target table is global, so the made-up view is taken out again.
    gfxRenderTargets[R_RENDERTARGET_MISSILE_CAM] = {};
}

TEST_F(RbSceneTest, TheSuperflareListIsDrawnAtTheStageItsSettingNames)
{
    m_frame.List(DRAW_LIST_SUPERFLARE, {Mesh(m_frame.CodeMesh(0, 2))});
    // Off leaves the flares to the effects lists; "post blur" draws them from the additional post effects.
    for (int stage : {0, 1, 2, 3}) {
        Dvar_SetFromString(r_superflare_drawlist, std::to_string(stage).c_str());
        // Timers add up over draws, so they are reset to count the flares of this stage alone.
        RB_ResetGpuTimers();
        dx.context->StartRecording();
        RB_StandardDrawCommands(m_frame.View());
        const bool drawn = stage != 0;
        EXPECT_EQ(drawn ? 1 : 0, RB_GpuTimerCount("Superflare")) << stage;
        // The flares add one draw to the float-Z resolve at stages 1 to 3. A second one at any
        // stage would mean that two places drew the list.
        EXPECT_EQ(drawn ? 2 : 1, Draws()) << stage << ": the list and the float-Z resolve";
    }
    // The loop leaves the last stage set; the reset brings back the default, whose name is checked
    // next.
    Dvar_Reset(r_superflare_drawlist, DVAR_SOURCE_INTERNAL);
    EXPECT_STREQ("post viewmodel", Dvar_EnumToString(r_superflare_drawlist));
}

TEST_F(RbSceneTest, TheSonarPassClearsItsTargetDrawsItsListAndBlursIt)
{
    ID3D11RenderTargetView *const sonarView = reinterpret_cast<ID3D11RenderTargetView *>(0x300);
    ID3D11RenderTargetView *const blurView = reinterpret_cast<ID3D11RenderTargetView *>(0x301);
    GfxImage sonarImage = {};
    sonarImage.width = 320;
    sonarImage.height = 240;
    sonarImage.name = "$sonar";
    // A copy gives the blur target the same size but an image of its own, so reading one and
    // drawing into the other are separate.
    GfxImage blurImage = sonarImage;
    gfxRenderTargets[R_RENDERTARGET_SONAR] = {&sonarImage, {sonarView, nullptr}, 320, 240, 0};
    gfxRenderTargets[R_RENDERTARGET_SONAR_BLUR] = {&blurImage, {blurView, nullptr}, 320, 240, 0};
    // The blur's draws need their materials registered first.
    for (const char *name : {"postfx_gaussian_1", "postfx_gaussian_2", "postfx_gaussian_3", "postfx_gaussian_4",
                             "postfx_gaussian_5", "postfx_gaussian_6", "postfx_gaussian_7", "postfx_gaussian_8",
                             "postfx_gaussian_2d"})
        Unlit(name);
    // Counts the calls whose first object is the given view, which keeps work on the sonar target
    // apart from work on the blur target.
    auto ViewCalls = [&](const char *call, ID3D11RenderTargetView *view) {
        int count = 0, found = 0;
        const D3D11NullCall *calls = dx.context->Recorded(&count);
        for (int i = 0; i < count; ++i)
            found += !std::strcmp(calls[i].name, call) && calls[i].objects[0] == view;
        return found;
    };
    struct Case {
        bool active;
        bool listed;
        float radius;
        int clears;    // of the sonar target
        bool blurred;  // drew into the blur target
        int listDraws; // the list's surfaces
    };
    // The pass runs if sonar is on or its list has surfaces, and it clears once. The blur is
    // expected only with a positive radius: 10 draws into the blur target, while 0 and -1 leave it
    // alone.
    const Case cases[] = {
        {false, false, 10.0f, 0, false, 0}, // no sonar: nothing, whatever the radius
        {true, false, 0.0f, 1, false, 0},   // on without a list: cleared only
        {false, true, 0.0f, 1, false, 1},   // a list alone runs the pass
        {true, true, 10.0f, 1, true, 1},
        {true, false, -1.0f, 1, false, 0},
    };
    for (const Case &c : cases) {
        m_frame.View()->sonarActive = c.active;
        m_frame.View()->sonarBlurRadius = c.radius;
        // The list keeps its surface from an earlier round, so it is emptied before each case.
        m_frame.View()->drawList[DRAW_LIST_SONAR].count = 0;
        if (c.listed)
            m_frame.List(DRAW_LIST_SONAR, {Mesh(m_frame.CodeMesh(0, 2))});
        RB_ResetGpuTimers();
        dx.context->StartRecording();
        RB_DrawSonar(m_frame.Data(), m_frame.View());
        const int draws = Draws();
        EXPECT_EQ(c.clears, ViewCalls("ClearRenderTargetView", sonarView)) << c.active << c.listed << c.radius;
        EXPECT_EQ(c.blurred, ViewCalls("OMSetRenderTargets", blurView) > 0) << c.active << c.listed << c.radius;
        EXPECT_EQ(c.clears, RB_GpuTimerCount("sonar"));
        // Without a blur the list's draws are the only ones, so the count must match exactly. With
        // it the number of blur passes is left open and only has to add to the list's.
        if (!c.blurred)
            EXPECT_EQ(c.listDraws, draws) << c.active << c.listed << c.radius;
        else
            EXPECT_GT(draws, c.listDraws) << "the blur passes after the list";
        dx.context->StopRecording();
    }
    gfxRenderTargets[R_RENDERTARGET_SONAR] = {};
    gfxRenderTargets[R_RENDERTARGET_SONAR_BLUR] = {};
}

// The view-model lists draw with the view model's projection, the sonar list with the sonar's into
// the sonar target, and the view-model and post-blur lists bind the sonar images while sonar is on.
TEST_F(RbSceneTest, EachLitListDrawsWithItsOwnProjectionTargetAndSonarImages)
{
    using B = RbMaterialBuilder;
    // The material makes both choices visible: its vertex constants take the projection matrix in
    // use, and pixel slot 1 takes the sonar colour image.
    m_builder.push_back(std::make_unique<B>("projected"));
    rgp.sortedMaterials[0] = m_builder.back()
                                 ->Technique(TECHNIQUE_UNLIT)
                                 .Pass(0x18000000, 0, 0xFFFFFFFFu)
                                 .Arg(2, B::CodeConst(MTL_ARG_CODE_VERTEX_CONST, 0, 0, CONST_SRC_CODE_PROJECTION_MATRIX, 0, 4))
                                 .Arg(1, B::Sampler(MTL_ARG_CODE_PIXEL_SAMPLER, 1, 1, TEXTURE_SRC_CODE_SONAR_COLOR))
                                 .Build();
    GfxViewInfo *view = m_frame.View();
    // The three projections differ in one element, 1 for the scene, 2 for the view model and 3 for
    // the sonar, so that one float in the constant buffer tells which was used.
    view->viewParms.projectionMatrix[0][0] = 1.0f;
    view->viewModelParms[0].projectionMatrix[0][0] = 2.0f;
    view->sonarViewParms.projectionMatrix[0][0] = 3.0f;
    auto *const plainView = reinterpret_cast<ID3D11ShaderResourceView *>(0x501);
    auto *const sonarImageView = reinterpret_cast<ID3D11ShaderResourceView *>(0x502);
    GfxImage plain = {};
    plain.texture.basemap = plainView;
    // This is a reference to the shared built-in image, not a copy, so the whole image is saved
    // here and put back at the end.
    GfxImage &sonarImage = *R_GetBuiltinImage(GFX_BUILTIN_IMAGE_SONAR);
    const GfxImage savedSonarImage = sonarImage;
    sonarImage.texture.basemap = sonarImageView;
    view->input.codeImages[TEXTURE_SRC_CODE_SONAR_COLOR] = &plain;
    view->input.codeImageSamplerStates[TEXTURE_SRC_CODE_SONAR_COLOR] = 0x62;
    view->input.codeImageSamplerStates[TEXTURE_SRC_CODE_SONAR_DEPTH] = 0x62;
    view->sonarActive = true;
    auto *const sonarTarget = reinterpret_cast<ID3D11RenderTargetView *>(0x300);
    gfxRenderTargets[R_RENDERTARGET_SONAR] = {nullptr, {sonarTarget, nullptr}, 320, 240, 0};
    using Draw = void (*)(GfxBackEndData *, const GfxViewInfo *, GfxCmdBuf *, int);
    struct Road {
        int drawListType;
        Draw draw;
        float projection;
        ID3D11RenderTargetView *target;
        ID3D11ShaderResourceView *sonarColor;
    };
    // Projection and sonar image are chosen separately: the depth-hack list takes the view model's
    // projection but keeps the plain image, while the post-blur list takes the sonar image with
    // the scene's projection.
    const Road roads[] = {
        {DRAW_LIST_LIT, R_DrawLit, 1.0f, kView, plainView},
        {DRAW_LIST_DEPTH_HACK, R_DrawLit, 2.0f, kView, plainView},
        {DRAW_LIST_VIEWMODEL_TRANS, R_DrawViewModelTrans, 2.0f, kView, sonarImageView},
        {DRAW_LIST_SONAR, R_DrawSonar, 3.0f, sonarTarget, plainView},
        {DRAW_LIST_POST_BLUR,
         [](GfxBackEndData *data, const GfxViewInfo *viewInfo, GfxCmdBuf *cmdBuf, int) {
             // R_DrawPostBlur expects a render target where the other routines take a list type,
             // so a lambda fits it to the common signature.
             R_DrawPostBlur(data, viewInfo, cmdBuf, R_RENDERTARGET_SCENE);
         },
         1.0f, kView, sonarImageView},
    };
    auto lastCall = [](const char *name) {
        int count = 0;
        const D3D11NullCall *calls = dx.context->Recorded(&count);
        D3D11NullCall last = {};
        for (int i = 0; i < count; ++i) {
            // Shader resources are bound at several slots, so only a bind that starts at slot 1,
            // where the material samples the sonar colour, counts. If nothing matches, the
            // returned call is all zero.
            if (!std::strcmp(calls[i].name, name) && (std::strcmp(name, "PSSetShaderResources") || calls[i].start == 1))
                last = calls[i];
        }
        return last;
    };
    for (const Road &road : roads) {
        m_frame.List(road.drawListType, {Mesh(m_frame.CodeMesh(0, 2))});
        dx.context->StartRecording();
        GfxCmdBuf cmdBuf = RB_ImmediateCmdBuf(m_frame.Data(), view, 0);
        road.draw(m_frame.Data(), view, &cmdBuf, road.drawListType);
        const char *name = R_DrawListTypeName(road.drawListType);
        EXPECT_EQ(1, Draws()) << name;
        D3D11_MAPPED_SUBRESOURCE mapped = {};
        // Mapping without overwrite keeps what the draw uploaded, so it can be read back. The
        // element is on the matrix diagonal and stays first even if the matrix is transposed.
        ASSERT_EQ(S_OK, dx.context->Map(gfxConstantBuffers[0], 0, D3D11_MAP_WRITE_NO_OVERWRITE, 0, &mapped));
        dx.context->Unmap(gfxConstantBuffers[0], 0);
        EXPECT_EQ(road.projection, static_cast<const float *>(mapped.pData)[0]) << name;
        EXPECT_EQ(road.target, lastCall("OMSetRenderTargets").objects[0]) << name;
        EXPECT_EQ(road.sonarColor, lastCall("PSSetShaderResources").objects[0]) << name;
        dx.context->StopRecording();
    }
    sonarImage = savedSonarImage;
    gfxRenderTargets[R_RENDERTARGET_SONAR] = {};
}

TEST_F(RbSceneTest, APostBlurMovedBehindTheAdditionalEffectsIsDrawnThereOnce)
{
    m_frame.List(DRAW_LIST_POST_BLUR, {Mesh(m_frame.CodeMesh(0, 2))});
    for (bool after : {false, true}) {
        m_frame.View()->postBlurAfterPostFx = after;
        dx.context->StartRecording();
        RB_StandardDrawCommands(m_frame.View());
        const std::vector<int> draws = DrawSizes();
        // The list's mesh draws 6 indices and the float-Z resolve 3, so counting the sixes finds
        // the post-blur list. The standard commands draw it once under either setting; only its
        // place changes.
        EXPECT_EQ(1, std::count(draws.begin(), draws.end(), 6)) << after << ": once, in one place";
        // A new recording holds the additional effects alone. They draw the list when it was moved
        // behind them and must not draw it otherwise, or it would appear twice in a frame.
        dx.context->StartRecording();
        RB_AdditionalPostFX(m_frame.View(), 0);
        const std::vector<int> late = DrawSizes();
        EXPECT_EQ(after ? 1 : 0, std::count(late.begin(), late.end(), 6)) << after << ": behind the effects";
        dx.context->StopRecording();
    }
}

} // namespace

namespace {

TEST_F(RbSceneTest, EmissivePassesSampleTheMissileCamerasTheResolvedSceneAndTheSceneDepth)
{
    using B = RbMaterialBuilder;
    // Pixel slot 1 samples the missile camera 2, slot 2 the resolved scene, slot 3 the depth.
    m_builder.push_back(std::make_unique<B>("emissive_screens"));
    // Slot 0 of the table serves the opaque list, whose key keeps the default material; slot 1
    // serves the effects key, which sets its material to 1.
    rgp.sortedMaterials[0] = m_builder.back()
                                 ->Technique(TECHNIQUE_EMISSIVE)
                                 .Pass(0x18000000, 0, 0xFFFFFFFFu)
                                 .Arg(1, B::Sampler(MTL_ARG_CODE_PIXEL_SAMPLER, 1, 1, 37))
                                 .Build();
    m_builder.push_back(std::make_unique<B>("emissive_refraction"));
    rgp.sortedMaterials[1] = m_builder.back()
                                 ->Technique(TECHNIQUE_EMISSIVE)
                                 .Pass(0x18000000, 0, 0xFFFFFFFFu)
                                 .Arg(1, B::Sampler(MTL_ARG_CODE_PIXEL_SAMPLER, 2, 2, 10))
                                 .Arg(1, B::Sampler(MTL_ARG_CODE_PIXEL_SAMPLER, 3, 3, 18))
                                 .Build();
    rgp.materialCount = 2;
    auto *const camView = reinterpret_cast<ID3D11ShaderResourceView *>(0x402);
    // The distortion resolve copies the scene into the post-sun image: both are real here.
    D3D11_TEXTURE2D_DESC desc = {};
    desc.Width = 640;
    desc.Height = 480;
    desc.MipLevels = desc.ArraySize = 1;
    desc.Format = DXGI_FORMAT_R8G8B8A8_UNORM;
    desc.SampleDesc = {1, 0};
    // Made-up handles will not do here, because a copy has to reach the textures behind the
    // scene's target view and the image's shader view.
    ID3D11Texture2D *sceneTexture = nullptr, *postSunTexture = nullptr;
    dx.device->CreateTexture2D(&desc, nullptr, &sceneTexture);
    dx.device->CreateTexture2D(&desc, nullptr, &postSunTexture);
    ID3D11RenderTargetView *sceneView = nullptr;
    ID3D11ShaderResourceView *postSunView = nullptr;
    dx.device->CreateRenderTargetView(sceneTexture, nullptr, &sceneView);
    dx.device->CreateShaderResourceView(postSunTexture, nullptr, &postSunView);
    gfxRenderTargets[R_RENDERTARGET_SCENE].surface.color = sceneView;
    GfxImage cam = {}, postSun = {};
    postSun.width = 640;
    postSun.height = 480;
    cam.texture.basemap = camView;
    postSun.texture.basemap = postSunView;
    // The offset 2 selects the third of the numbered missile cameras, the one the first material
    // samples through code 37.
    gfxRenderTargets[R_RENDERTARGET_MISSILE_CAM_MULTI_0 + 2] = {&cam, {}, 64, 64, 0};
    gfxRenderTargets[R_RENDERTARGET_RESOLVED_POST_SUN] = {&postSun, {}, 640, 480, 0};
    for (int code : {37, 10, 18})
        m_frame.View()->input.codeImageSamplerStates[code] = 0x62;
    RbKey refraction;
    refraction.objectId = static_cast<uint32_t>(m_frame.CodeMesh(3, 1));
    refraction.material = 1;
    // Both lists name the emissive technique because these two materials have no unlit one.
    m_frame.List(DRAW_LIST_EMISSIVE_OPAQUE, {Mesh(m_frame.CodeMesh(0, 1))}, TECHNIQUE_EMISSIVE)
        .List(DRAW_LIST_EMISSIVE_FX, {RbMakeKey(refraction)}, TECHNIQUE_EMISSIVE);
    dx.context->StartRecording();
    RB_StandardDrawCommands(m_frame.View());
    // Looks through the whole recording instead of at the final state, since a later pass may bind
    // something else to the slot.
    auto bound = [&](uint32_t slot, const void *view) {
        int count = 0;
        const D3D11NullCall *calls = dx.context->Recorded(&count);
        for (int i = 0; i < count; ++i) {
            if (!std::strcmp(calls[i].name, "PSSetShaderResources") && calls[i].start == slot &&
                calls[i].objects[0] == view)
                return true;
        }
        return false;
    };
    EXPECT_TRUE(bound(1, camView)) << "the opaque pass's missileCam2Sampler";
    EXPECT_TRUE(bound(2, postSunView)) << "the effects' resolvedScene is the post-sun resolve";
    // If there is no built-in depth image, a null view is expected in slot 3; the test still
    // requires the bind call.
    const GfxImage *depth = R_GetBuiltinImage(GFX_BUILTIN_IMAGE_SCENE_DEPTH);
    EXPECT_TRUE(bound(3, depth ? depth->texture.basemap : nullptr)) << "floatZSampler";
    // The table entries point to images on this test's stack and to a view about to be released,
    // so they are reset before the releases below.
    gfxRenderTargets[R_RENDERTARGET_MISSILE_CAM_MULTI_0 + 2] = {};
    gfxRenderTargets[R_RENDERTARGET_RESOLVED_POST_SUN] = {};
    gfxRenderTargets[R_RENDERTARGET_SCENE].surface.color = kView;
    for (ID3D11DeviceChild *object : std::initializer_list<ID3D11DeviceChild *>{sceneView, postSunView, sceneTexture,
                                                                               postSunTexture})
        object->Release();
}

} // namespace
