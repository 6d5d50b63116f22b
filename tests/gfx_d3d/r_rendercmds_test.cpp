#include <gtest/gtest.h>

#include <cstring>

#include "gfx_d3d/r_buffers.h"
#include "gfx_d3d/r_drawsurf.h"
#include "gfx_d3d/r_debug.h"
#include "gfx_d3d/r_dvars.h"
#include "gfx_d3d/r_gfxworld.h"
#include "gfx_d3d/r_image.h"
#include "gfx_d3d/r_init.h"
#include "gfx_d3d/r_material.h"
#include "gfx_d3d/r_rendercmds.h"
#include "gfx_d3d/r_scene.h"
#include "gfx_d3d/r_test_support.h"
#include "gfx_d3d/r_view_constants.h"
#include "gfx_d3d/rb_state.h"
#include "qcommon/dvar.h"
#include "gfx_d3d/rb_ui3d.h"
#include "qcommon/dvar_table.h"
#include "support/engine_env.h"
#include "universal/blackbox.h"
#include "support/xmodel_in_memory.h"
#include "win32/win_threads.h"
#include "xanim/xmodel_utils.h"

namespace {

// A frame open on the command list with the list's counters as a test sets them.
class RenderCommands : public RendererFrameTest {};

TEST_F(RenderCommands, NonCriticalCommandsLeaveTheUntakenCriticalReserve)
{
    // 1,000 critical bytes are in use: the reserve still holds 7,192 bytes for critical commands.
    s_frontEndCmds.usedCritical = 1000;
    s_frontEndCmds.usedTotal = 0x60000 - 8192;
    EXPECT_EQ(R_GetCommandBuffer(RC_STRETCH_PIC, 1004), nullptr);
    EXPECT_EQ(s_frontEndCmds.lastCmd, nullptr);
    EXPECT_NE(R_GetCommandBuffer(RC_STRETCH_PIC, 1000), nullptr);
    GfxCmdHeader *critical = R_GetCommandBuffer(RC_SET_VIEWPORT, 1004);
    ASSERT_NE(critical, nullptr);
    EXPECT_EQ(critical->byteCount, 1004);
    EXPECT_EQ(critical->id, RC_SET_VIEWPORT);
    EXPECT_EQ(s_frontEndCmds.usedCritical, 2004);
}

// A critical command that no longer fits is a programming error, and is dropped like any other.
TEST_F(RenderCommands, ACriticalCommandPastTheBufferIsReportedAndDropped)
{
    s_frontEndCmds.usedTotal = 0x60000 - 8;
    EngineAssertCapture asserts;
    EXPECT_EQ(R_GetCommandBuffer(RC_SET_VIEWPORT, 20), nullptr);
    EXPECT_TRUE(asserts.Saw("(renderCmd >= RC_FIRST_NONCRITICAL) rc 7 used 393208 critical 0 bytes 20")) << asserts.Text();
    EXPECT_EQ(s_frontEndCmds.lastCmd, nullptr);
}

TEST_F(RenderCommands, WarnSizeIsReportedOncePerCrossing)
{
    s_frontEndCmds.usedTotal = 0x48000 - 8;
    EnginePrintCapture prints;
    ASSERT_NE(R_GetCommandBuffer(RC_STRETCH_PIC, 8), nullptr);
    ASSERT_NE(R_GetCommandBuffer(RC_STRETCH_PIC, 8), nullptr);
    EXPECT_EQ(prints.Count("RENDERCOMMAND_WARN_SIZE (288 KB) reached\n"), 1) << prints.Text();
    R_EndFrame();
    R_BeginFrame();
    s_frontEndCmds.usedTotal = 0x48000 - 4;
    ASSERT_NE(R_GetCommandBuffer(RC_STRETCH_PIC, 8), nullptr);
    EXPECT_EQ(prints.Count("RENDERCOMMAND_WARN_SIZE (288 KB) reached\n"), 2);
}

TEST_F(RenderCommands, HeaderCarriesTheUi3dWindowOnTop)
{
    GfxUI3DWindowStack *stack = R_UI3D_GetWindowStack();
    GfxCmdHeader *plain = R_GetCommandBuffer(RC_STRETCH_PIC, 16);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->ui3dWindowId, 0);
    R_UI3D_PushWindow(stack, 3);
    GfxCmdHeader *inWindow = R_GetCommandBuffer(RC_STRETCH_PIC, 16);
    ASSERT_NE(inWindow, nullptr);
    EXPECT_EQ(inWindow->ui3dWindowId, 0x83);
    R_GetCommandBuffer(RC_PROJECTION_SET, 16);
    R_GetCommandBuffer(RC_DRAW_FRAMED, 16);
    EXPECT_EQ(R_UI3D_GetTextureWindow(3)->commandCount, 3);
    EXPECT_EQ(R_UI3D_GetTextureWindow(3)->drawCommandCount, 2);
}

TEST_F(RenderCommands, EndFrameClosesTheListAndRewinds)
{
    R_GetCommandBuffer(RC_STRETCH_PIC, 16);
    uint8_t *const cmds = s_frontEndCmds.cmds;
    R_EndFrame();
    const GfxCmdHeader *end = reinterpret_cast<const GfxCmdHeader *>(cmds + 16);
    EXPECT_EQ(end->id, RC_END_OF_LIST);
    EXPECT_EQ(end->byteCount, 4);
    EXPECT_EQ(s_frontEndCmds.usedTotal, 0);
    EXPECT_FALSE(rg.inFrame);
}

} // namespace

namespace {

TEST_F(RenderCommands, ANewShadowOffsetRebuildsTheRasterizerStates)
{
    rg.inFrame = false;
    RendererTest_SetLoadForRenderer(true);
    MtlStateBits state = {{0x10, 0x20}, nullptr, nullptr, nullptr};
    Load_CreateStateObjects(&state);
    Material material = {};
    material.info.name = "offset_material";
    material.stateEntryCount = 1;
    material.stateTable = &state;
    rgp.sortedMaterials[0] = &material;
    rgp.materialCount = 1;
    // A shadow-map quality another test changed would remake those targets in the same frame.
    Dvar_ClearModified(sm_sunQuality);
    Dvar_ClearModified(sm_spotQuality);
    const int live = D3D11Null_LiveObjectCount();
    const int calls = D3D11Null_CallCount();
    Dvar_SetIntFromSource(sm_polygonOffsetBias, 4096, DVAR_SOURCE_EXTERNAL);
    ASSERT_TRUE(Dvar_HasLatchedValue(sm_polygonOffsetBias));
    R_BeginFrame();
    EXPECT_EQ(Dvar_GetInt(sm_polygonOffsetBias), 4096);
    EXPECT_NE(state.rasterizerState, nullptr);
    EXPECT_EQ(D3D11Null_CallCount(), calls + 1);
    EXPECT_EQ(D3D11Null_LiveObjectCount(), live);
    Material_ReleaseStateBits(&material);
    Dvar_Reset(sm_polygonOffsetBias, DVAR_SOURCE_INTERNAL);
    Dvar_MakeLatchedValueCurrent(sm_polygonOffsetBias);
}

// Without a render thread the threaded back end's setting cannot take the frame away: it is
// executed here. Woken, a render thread is handed the frame data and the next frame begins.
TEST_F(RenderCommands, TheFrameGoesToTheRenderThreadOnlyWhenOneExists)
{
    ASSERT_TRUE(Dvar_GetBool(r_smp_backend));
    ASSERT_EQ(Sys_GetThreadIdForContext(THREAD_CONTEXT_BACKEND), 0u);
    RendererTest_SetLoadForRenderer(true);
    Sys_SetSmpData(nullptr);
    R_EndFrame();
    const int frame = rg.frontEndFrameCount;
    R_IssueRenderCommands(0);
    EXPECT_EQ(Sys_GetSmpData(), nullptr);
    EXPECT_EQ(rg.frontEndFrameCount, frame + 1);

    R_BeginFrame();
    R_EndFrame();
    GfxBackEndData *const handed = frontEndDataOut;
    R_WakeRenderer();
    EXPECT_EQ(Sys_GetSmpData(), handed);
    EXPECT_EQ(rg.frontEndFrameCount, frame + 2);
    EXPECT_EQ(s_cmdList, &s_frontEndCmds);
    Sys_SetSmpData(nullptr);
    RendererTest_SetLoadForRenderer(false);
    R_BeginFrame();
}

// The next frame starts with no texture overrides and one constant set; the peaks of the frame
// before stay in the statistics.
TEST_F(RenderCommands, TheFramesOverrideAndConstantSetPeaksAreReportedWhenItEnds)
{
    // Overrides an earlier test added in the frame it left open do not count here.
    R_ResetSceneFrameData();
    for (const char *name : {"textureOverrideCount", "shaderConstantSetCount"})
        Blackbox_ResetHighWater(name);
    Material from = {}, to = {};
    int head = -1;
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(R_AddMaterialOverride(0x1, &from, &to, &head));
    frontEndDataOut->shaderConstantSetCount = 5;
    R_EndFrame();
    R_ToggleSmpFrame();
    EXPECT_EQ(Blackbox_GetHighWater(Blackbox_RegisterHighWater("textureOverrideCount")), 3u);
    EXPECT_EQ(Blackbox_GetHighWater(Blackbox_RegisterHighWater("shaderConstantSetCount")), 5u);
    EXPECT_EQ(frontEndDataOut->shaderConstantSetCount, 1);
    head = -1;
    ASSERT_TRUE(R_AddMaterialOverride(0x1, &from, &to, &head));
    EXPECT_EQ(head, 0) << "the first override of the new frame";
    R_BeginFrame();
}

// A changed light tweak re-lights the loaded world's sun at the next frame; with the sun taken
// from the dvars the world's sun record follows them every frame.
TEST_F(RenderCommands, ChangedSunTweaksAndTheSunDvarsReachTheLoadedWorld)
{
    GfxLight sun = {};
    GfxWorld world = {};
    world.sunLight = &sun;
    GfxWorld *const savedWorld = rgp.world;
    rgp.world = &world;
    R_EndFrame();
    Dvar_SetFloat(r_lightTweakSunLight, 2.0f);
    R_BeginFrame();
    EXPECT_FLOAT_EQ(sun.shadingColor[3], 2.0f);
    sun.shadingColor[3] = 0.0f;
    R_EndFrame();
    R_BeginFrame();
    EXPECT_EQ(sun.shadingColor[3], 0.0f) << "unchanged tweaks are not applied again";
    EXPECT_FALSE(world.sun.hasValidData);
    R_EndFrame();
    Dvar_SetBool(r_sun_from_dvars, true);
    R_BeginFrame();
    EXPECT_TRUE(world.sun.hasValidData);
    for (const dvar_t *dvar : {r_lightTweakSunLight, r_sun_from_dvars}) {
        Dvar_Reset(dvar, DVAR_SOURCE_INTERNAL);
        Dvar_ClearModified(dvar);
    }
    rgp.world = savedWorld;
}

// The next frame's debug record starts empty, and no view has a worker list waiting.
TEST_F(RenderCommands, TheNextFrameStartsWithNoDebugPrimitivesOrPendingWorkerLists)
{
    DebugGlobals *debug = R_GetFrameDebugGlobals();
    const float at[3] = {0, 0, 0};
    const float white[4] = {1, 1, 1, 1};
    const float triangle[3][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    R_AddDebugString(debug, at, white, 1.0f, "x");
    R_AddDebugLine(debug, at, white, white, 1);
    R_AddDebugPolygon(&debug->polySet, 3, triangle, white, true, white, true);
    frontEndDataOut->viewCmdBufs[1].pending[5] = 1;
    frontEndDataOut->drawSurfCount = 2;
    frontEndDataOut->drawSurfs[1] = 5;
    frontEndDataOut->drawSurfs[2] = 7;
    R_EndFrame();
    R_ToggleSmpFrame();
    EXPECT_EQ(frontEndDataOut->drawSurfs[1], 0xB0B0B0B0B0B0B0B0ull) << "the last frame's lists are marked";
    EXPECT_EQ(frontEndDataOut->drawSurfs[2], 7u) << "what no list took is left";
    EXPECT_EQ(frontEndDataOut->drawSurfCount, 0);
    EXPECT_EQ(frontEndDataOut->viewCmdBufs[1].pending[5], 0) << "no worker list outlives its frame";
    EXPECT_EQ(debug->strings.count, 0);
    EXPECT_EQ(debug->lines.count, 0);
    EXPECT_EQ(debug->polySet.polyCount, 0);
    EXPECT_EQ(debug->polySet.vertCount, 0);
    R_BeginFrame();
}

TEST_F(RenderCommands, AChangedOutdoorFeatherReachesTheFramesShaderInputs)
{
    rg.inFrame = false;
    // Applied on the first frame after registration and after each change, never in between.
    Dvar_SetFloat(r_outdoorFeather, 3.0f);
    R_BeginFrame();
    for (int k = 0; k < 4; ++k)
        EXPECT_FLOAT_EQ(gfxCmdBufInput.consts[CONST_SRC_CODE_OUTDOOR_FEATHER_PARMS][k], 3.0f);
    gfxCmdBufInput.consts[CONST_SRC_CODE_OUTDOOR_FEATHER_PARMS][0] = 0.0f;
    R_EndFrame();
    R_BeginFrame();
    EXPECT_FLOAT_EQ(gfxCmdBufInput.consts[CONST_SRC_CODE_OUTDOOR_FEATHER_PARMS][0], 0.0f) << "unchanged, not re-applied";
    Dvar_Reset(r_outdoorFeather, DVAR_SOURCE_INTERNAL);
}

TEST_F(RenderCommands, TheFrameSetsTheModelsLevelOfDetailDistances)
{
    InMemoryModel model;
    model.Lods({100.0f, 300.0f, 0.0f});
    const auto frame = [] {
        R_EndFrame();
        R_BeginFrame();
    };
    frame();
    EXPECT_EQ(XModelGetLodForDist(model.Get(), 75.0f), 0) << "-1 keeps the model's own distances";

    Dvar_SetFloat(r_highLodDist, 50.0f);
    frame();
    EXPECT_EQ(XModelGetLodForDist(model.Get(), 75.0f), 1);

    Dvar_SetString(r_forceLod, "low");
    frame();
    for (float distance : {10.0f, 200.0f, 5000.0f})
        EXPECT_EQ(XModelGetLodForDist(model.Get(), distance), 2) << distance;

    Dvar_Reset(r_forceLod, DVAR_SOURCE_INTERNAL);
    Dvar_Reset(r_highLodDist, DVAR_SOURCE_INTERNAL);
    frame();
    EXPECT_EQ(XModelGetLodForDist(model.Get(), 75.0f), 0);
}

} // namespace

namespace {

// The client's fast-file loads open remote screen updates; this program runs no render thread,
// so none would ever answer one: they return at once.
TEST_F(RenderCommands, RemoteScreenUpdatesReturnAtOnceWithoutARenderThread)
{
    ASSERT_EQ(0u, Sys_GetThreadIdForContext(THREAD_CONTEXT_BACKEND));
    const dvar_t *before = Dvar_FindByName("useFastFile");
    const bool wasFastFile = before && Dvar_GetBool(before);
    const dvar_t *fastFile = EngineEnv_SetBool("useFastFile", true);
    const bool started = r_glob.startedRenderThread;
    r_glob.startedRenderThread = true;
    R_BeginRemoteScreenUpdate();
    EXPECT_EQ(0, r_glob.remoteScreenUpdateNesting);
    R_EndRemoteScreenUpdate();
    EXPECT_EQ(0, R_FlushRemoteScreenUpdates());
    r_glob.startedRenderThread = started;
    Dvar_SetBool(fastFile, wasFastFile);
}

} // namespace

namespace {

// Each toggle makes the next SMP frame's dynamic buffers and meshes current and empty: over the
// device the back end's upload buffers and the meshes' vertex buffers exist (the mesh locked for
// the frame's writes), alternating between two sets; without it the totals stay and the meshes
// write to their CPU memory.
TEST_F(RenderCommands, TheToggleAttachesTheFramesDynamicBuffersAndMeshes)
{
    RendererTest_SetLoadForRenderer(true);
    R_EndFrame();
    R_ToggleSmpFrame();
    const GfxBackEndData *data = frontEndDataOut;
    EXPECT_EQ(data->dynamicVb.total, GFX_DYNAMIC_VB_SIZE);
    EXPECT_EQ(data->dynamicIb.total, GFX_DYNAMIC_IB_INDICES);
    EXPECT_EQ(data->dynamicVb.used, 0);
    ASSERT_NE(data->dynamicVb.buffer, nullptr);
    ASSERT_NE(data->dynamicIb.buffer, nullptr);
    EXPECT_EQ(data->dynamicVb.buffer->desc.ByteWidth, uint32_t(GFX_DYNAMIC_VB_SIZE));
    ASSERT_NE(data->codeMeshPtr, nullptr);
    ASSERT_NE(data->markMeshPtr, nullptr);
    for (const GfxMeshData *mesh : {data->codeMeshPtr, data->markMeshPtr}) {
        EXPECT_EQ(mesh->indexCount, 0);
        EXPECT_EQ(mesh->vb.used, 0);
        ASSERT_NE(mesh->vb.buffer, nullptr);
        EXPECT_EQ(mesh->vb.verts, mesh->vb.buffer->Bytes()) << "locked for the frame";
    }
    const GfxMeshData *firstCode = data->codeMeshPtr;
    const ID3D11Buffer *firstVb = data->dynamicVb.buffer;
    R_ToggleSmpFrame();
    EXPECT_NE(frontEndDataOut->codeMeshPtr, firstCode);
    EXPECT_NE(frontEndDataOut->dynamicVb.buffer, firstVb);
    R_ToggleSmpFrame();
    EXPECT_EQ(frontEndDataOut->codeMeshPtr, firstCode);
    EXPECT_EQ(frontEndDataOut->dynamicVb.buffer, firstVb);

    RendererTest_SetLoadForRenderer(false);
    R_ToggleSmpFrame();
    EXPECT_EQ(frontEndDataOut->dynamicVb.buffer, nullptr);
    EXPECT_EQ(frontEndDataOut->dynamicVb.total, GFX_DYNAMIC_VB_SIZE);
    EXPECT_EQ(frontEndDataOut->codeMeshPtr->vb.buffer, nullptr);
    EXPECT_NE(frontEndDataOut->codeMeshPtr->vb.verts, nullptr) << "the CPU block";
    R_BeginFrame();
}

// An effect's code mesh lies in the frame's code mesh, where the back end's tessellators find it;
// the issue hands its vertices and indices to the device.
TEST_F(RenderCommands, AFramesCodeMeshReachesTheDeviceAtTheIssue)
{
    RendererTest_SetLoadForRenderer(true);
    R_EndFrame();
    R_ToggleSmpFrame();
    GfxMeshData *mesh = frontEndDataOut->codeMeshPtr;
    ASSERT_NE(mesh, nullptr);
    R_BeginCodeMeshVerts();
    uint16_t *indices = nullptr;
    uint16_t base = 0;
    ASSERT_TRUE(R_ReserveCodeMeshIndices(6, &indices));
    ASSERT_TRUE(R_ReserveCodeMeshVerts(4, &base));
    EXPECT_EQ(indices, mesh->indices);
    const uint16_t quad[6] = {0, 1, 2, 2, 1, 3};
    std::memcpy(indices, quad, sizeof(quad));
    std::memset(R_GetCodeMeshVerts(base), 0x5A, 4 * 32);
    R_EndCodeMeshVerts();
    R_IssueRenderCommands(0);
    EXPECT_NE(frontEndDataOut->codeMeshPtr, mesh) << "the next frame's mesh";
    EXPECT_EQ(mesh->vb.verts, nullptr) << "unlocked";
    ASSERT_NE(mesh->indexBuffer, nullptr);
    EXPECT_EQ(std::memcmp(mesh->indexBuffer->Bytes(), quad, sizeof(quad)), 0);
    EXPECT_EQ(mesh->vb.buffer->Bytes()[base * 32], 0x5A);
    EXPECT_EQ(mesh->vb.buffer->Bytes()[base * 32 + 127], 0x5A);
    RendererTest_SetLoadForRenderer(false);
    R_BeginFrame();
}

// The toggle marks what the last frame took of its lists (clouds, texture overrides, scene
// surfaces) and its fog record with 0xB0 before they start again.
TEST_F(RenderCommands, TheToggleMarksWhatTheLastFrameTookOfItsLists)
{
    const int cloud = R_AllocParticleCloud();
    ASSERT_GE(cloud, 0);
    std::memset(R_GetParticleCloud(cloud), 0, sizeof(GfxParticleCloud));
    GfxImage from{}, to{};
    int head = -1;
    ASSERT_TRUE(R_AddImageOverride(1, nullptr, &from, &to, &head));
    frontEndDataOut->fog = GfxFog{};
    R_EndFrame();
    R_ToggleSmpFrame();
    const auto *cloudBytes = reinterpret_cast<const uint8_t *>(R_GetParticleCloud(cloud));
    const auto *overrideBytes = reinterpret_cast<const uint8_t *>(R_GetTextureOverride(head));
    const auto *fogBytes = reinterpret_cast<const uint8_t *>(&frontEndDataOut->fog);
    for (size_t i = 0; i < sizeof(GfxParticleCloud); ++i)
        ASSERT_EQ(cloudBytes[i], 0xB0) << i;
    for (size_t i = 0; i < sizeof(GfxTextureOverride); ++i)
        ASSERT_EQ(overrideBytes[i], 0xB0) << i;
    for (size_t i = 0; i < sizeof(GfxFog); ++i)
        ASSERT_EQ(fogBytes[i], 0xB0) << i;
    EXPECT_EQ(R_GetParticleCloudCount(), 0);
    R_BeginFrame();
}

} // namespace
