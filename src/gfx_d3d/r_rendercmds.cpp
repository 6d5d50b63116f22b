#include "gfx_d3d/r_rendercmds.h"

#include <algorithm>
#include <cstring>

#include "cgame_mp/cg_frame_stats_mp.h"
#include "client/cl_debug.h"
#include "client/client.h"
#include "database/db_registry.h"
#include "universal/blackbox.h"
#include "gfx_d3d/r_buffers.h"
#include "gfx_d3d/r_debug.h"
#include "gfx_d3d/r_draw_method.h"
#include "gfx_d3d/r_drawsurf.h"
#include "gfx_d3d/r_dpvs_static.h"
#include "gfx_d3d/r_dvars.h"
#include "gfx_d3d/r_init.h"
#include "gfx_d3d/r_material.h"
#include "gfx_d3d/r_scene.h"
#include "gfx_d3d/r_sun.h"
#include "gfx_d3d/r_gfxworld.h"
#include "gfx_d3d/rb_sun.h"
#include "gfx_d3d/r_model_lighting.h"
#include "gfx_d3d/r_rendertarget.h"
#include "gfx_d3d/r_add_draw_calls.h"
#include "gfx_d3d/r_view_constants.h"
#include "gfx_d3d/r_volumes.h"
#include "gfx_d3d/r_utils.h"
#include "gfx_d3d/r_workercmds.h"
#include "gfx_d3d/rb_backend.h"
#include "gfx_d3d/rb_setstate.h"
#include "gfx_d3d/rb_ui3d.h"
#include "qcommon/com_error.h"
#include "qcommon/com_print.h"
#include "qcommon/dvar_table.h"
#include "universal/assertive.h"
#include "universal/com_filters.h"
#include "universal/com_memory.h"
#include "universal/memtrack.h"
#include "win32/win_critsect.h"
#include "win32/win_threads.h"
#include "xanim/xmodel.h"
#include "xanim/xmodel_utils.h"

GfxCmdArray s_frontEndCmds;
GfxCmdArray *s_cmdList;
GfxViewInfo s_viewInfo[4];
GfxBackEndData *frontEndDataOut;
int g_smpFrame;

static GfxBackEndData s_backEndData;
static uint8_t *s_tempSkinBuf;
static int s_tempSkinBufSize;
static int s_tempSkinPos;

// The ids whose commands draw into the UI3D window on top.
static bool R_CommandDraws(int renderCmd)
{
    switch (renderCmd) {
    case RC_CLEAR_SCREEN:
    case RC_RESOLVE_COMPOSITE:
    case RC_DRAW_FRAMED:
        return true;
    default:
        return renderCmd >= RC_STRETCH_PIC && renderCmd <= RC_STRETCH_COMPOSITE && renderCmd != RC_PROJECTION_SET;
    }
}

static void R_WarnOnCrossing(int used, int bytes, int threshold, bool kilobytes)
{
    if (used >= threshold || used + bytes < threshold)
        return;
    if (kilobytes)
        Com_PrintWarning(CON_CHANNEL_GFX, "RENDERCOMMAND_WARN_SIZE (%.0f KB) reached\n",
                         static_cast<double>(threshold) / 1024.0);
    else
        Com_PrintWarning(CON_CHANNEL_GFX, "RENDERCOMMAND_CRITICAL_WARN_SIZE (%i bytes) reached\n", threshold);
}

GfxCmdHeader *R_GetCommandBuffer(GfxRenderCommand renderCmd, int bytes)
{
    GfxCmdArray *list = s_cmdList;
    ASSERT(list && list->cmds);
    ASSERT(static_cast<unsigned>(renderCmd) < static_cast<unsigned>(RC_COUNT));
    ASSERT((bytes & 3) == 0 && bytes < list->byteSize && bytes <= 0xFFFF);
    ASSERT(rg.inFrame);
    const bool critical = renderCmd < RC_FIRST_NONCRITICAL;
    if (critical)
        R_WarnOnCrossing(list->usedCritical, bytes, GFX_CMD_CRITICAL_WARN_SIZE, false);
    R_WarnOnCrossing(list->usedTotal, bytes, list->warnSize, true);

    int space = list->byteSize - list->usedTotal;
    if (!critical)
        space += list->usedCritical - static_cast<int>(GFX_CMD_CRITICAL_RESERVE);
    if (bytes > space) {
        ASSERT_MSG(renderCmd >= RC_FIRST_NONCRITICAL, "rc %i used %i critical %i bytes %i", renderCmd,
                   list->usedTotal, list->usedCritical, bytes);
        list->lastCmd = nullptr;
        return nullptr;
    }
    GfxCmdHeader *cmd = reinterpret_cast<GfxCmdHeader *>(list->cmds + list->usedTotal);
    list->usedTotal += bytes;
    if (critical)
        list->usedCritical += bytes;
    list->lastCmd = cmd;
    cmd->id = static_cast<uint8_t>(renderCmd);

    const int window = R_UI3D_TopWindow(R_UI3D_GetWindowStack());
    if (window < 0) {
        cmd->ui3dWindowId = 0;
    } else {
        ASSERT(window <= 0x7F);
        cmd->ui3dWindowId = static_cast<uint8_t>(0x80 | (window & 0x7F));
        R_UI3D_AddCommandStats(window, R_CommandDraws(renderCmd) ? 1 : 0);
    }
    cmd->byteCount = static_cast<uint16_t>(bytes);
    return cmd;
}

void R_AddCmdEndOfList()
{
    R_GetCommandBuffer(RC_END_OF_LIST, sizeof(GfxCmdHeader));
}

void R_InitCmdBuffer()
{
    if (!s_frontEndCmds.cmds)
        s_frontEndCmds.cmds = static_cast<uint8_t *>(R_VirtualAlloc(GFX_CMD_BUFFER_SIZE, "rendercmds"));
    s_frontEndCmds.byteSize = GFX_CMD_BUFFER_SIZE;
    s_frontEndCmds.warnSize = GFX_CMD_BUFFER_WARN_SIZE;
    s_frontEndCmds.usedTotal = 0;
    s_frontEndCmds.usedCritical = 0;
    s_frontEndCmds.lastCmd = nullptr;
}

// The model level-of-detail overrides the frame applies.
static void R_UpdateLodOverrides()
{
    const dvar_t *const distances[4] = {r_highLodDist, r_mediumLodDist, r_lowLodDist, r_lowestLodDist};
    const int forced = Dvar_GetInt(r_forceLod);
    for (int lod = 0; lod < 4; ++lod) {
        float distance;
        if (forced == Dvar_GetResetInt(r_forceLod))
            distance = Dvar_GetFloat(distances[lod]);
        else
            distance = lod == forced ? 0.0f : 0.001f;
        XModelSetLodDistOverride(lod, distance);
    }
}

// A new shadow polygon offset takes effect by rebuilding every sorted material's rasterizer states.
static void R_ApplyPolygonOffsetBias()
{
    if (!Dvar_HasLatchedValue(sm_polygonOffsetBias))
        return;
    Dvar_MakeLatchedValueCurrent(sm_polygonOffsetBias);
    if (!R_LoadForRendererActive())
        return;
    for (int i = 0; i < rgp.materialCount; ++i) {
        Material *material = rgp.sortedMaterials[i];
        for (int e = 0; e < material->stateEntryCount; ++e) {
            MtlStateBits &state = material->stateTable[e];
            if (state.rasterizerState)
                static_cast<ID3D11RasterizerState *>(state.rasterizerState)->Release();
            state.rasterizerState = R_CreateRasterizerState(state.bits[0], state.bits[1]);
        }
    }
}

namespace {
// Where the client's view being drawn began its commands (-1: none open) and how many views the
// frame had then.
int s_viewCmdsStart = -1;
int s_viewCmdsViewCount;
// The frame's off-screen section starts (byte offsets into the list).
int s_offscreenStarts[GFX_OFFSCREEN_SECTION_LIMIT];
int s_offscreenCount;
} // namespace

// Settings changed since the last frame take effect before its commands.
static void R_UpdateFrameSettings()
{
    const dvar_t *const tweaks[6] = {r_lightTweakAmbient,      r_lightTweakSunLight,        r_lightTweakAmbientColor,
                                     r_lightTweakSunColor,     r_lightTweakSunDiffuseColor, r_lightTweakSunDirection};
    bool tweaked = false;
    for (const dvar_t *tweak : tweaks) {
        ASSERT(tweak);
        tweaked = R_CheckDvarModified(tweak) || tweaked;
    }
    // A world loaded only up to its names has no sun.
    if (tweaked && rgp.world && rgp.world->sunLight)
        R_ApplySunTweaks();
    if (rgp.world && Dvar_GetBool(r_sun_from_dvars))
        R_SetSunFromDvars(&rgp.world->sun);
    R_UpdateLodOverrides();
    // Samples taken with the other "missing" colour are stale.
    if (R_CheckDvarModified(r_showMissingLightGrid))
        R_ResetModelLighting();
    R_CheckDrawMethodDvars();
    R_UpdateShadowMapRenderTargets();
    // Every view's inputs start as a copy of the frame's, so the feather reaches them all.
    if (R_CheckDvarModified(r_outdoorFeather))
        R_SetOutdoorFeatherConstant(&gfxCmdBufInput, Dvar_GetFloat(r_outdoorFeather));
    R_CacheFrameDrawSwitches();
}

void R_BeginFrame()
{
    if (!rg.registered)
        return;
    ASSERT(!rg.inFrame);
    rg.inFrame = true;
    s_viewCmdsStart = -1;
    s_offscreenCount = 0;
    // The sections of the frame before point into the list this frame writes over.
    for (GfxViewInfo &view : s_viewInfo)
        view.renderCmds = nullptr;
    R_UI3D_BeginFrame();
    if (Sys_IsMainThread())
        R_UpdateFrameSettings();
    R_ApplyPolygonOffsetBias();
    // New or replaced materials change the sorted indices the world surface keys carry.
    if (rgp.world && rg.needSortMaterials) {
        rg.needSortMaterials = false;
        // Without a device there is no render thread to wait for.
        if (Sys_IsMainThread() && dx.device)
            R_SyncRenderThread();
        R_RefreshSortedMaterials();
        R_InitWorldDrawSurfs();
    }
}

void R_EndFrame()
{
    if (!rg.registered) {
        ASSERT(!rg.inFrame);
        return;
    }
    R_AddCmdEndOfList();
    s_cmdList->usedTotal = 0;
    s_cmdList->usedCritical = 0;
    s_cmdList->lastCmd = nullptr;
    rg.viewInfoCount = 0;
    frontEndDataOut->viewInfoIndex = 0;
    ASSERT(rg.inFrame);
    CL_SubmitDebugData();
    R_CopyDebugPlumes(cls.realtime);
    R_AddGlobalDebugPolygonsToFrame();
    CL_AgeClientDebugData();
    rg.inFrame = false;
}

// Records the skinned-cache use of the frame in its view's slot.
static void R_RecordSkinnedCacheStats()
{
    const GfxDynamicVertexBuffer *vb = frontEndDataOut->skinnedCacheVb;
    if (!vb || vb->total <= 0)
        return;
    static int s_highWater = -1;
    if (s_highWater < 0)
        s_highWater = Blackbox_RegisterHighWater("skinned_cache_vertices");
    Blackbox_UpdateHighWater(s_highWater, static_cast<uint32_t>(vb->used / GFX_SKINNED_VERTEX_SIZE));
    const int index = frontEndDataOut->viewInfoIndex;
    if (static_cast<unsigned>(index) < static_cast<unsigned>(GFX_MAX_CLIENT_VIEWS))
        rg.skinnedVertexCacheUsed[index] = static_cast<float>(vb->used) / static_cast<float>(vb->total);
}

// The frame's UI3D windows and off-screen sections go with its frame data.
static void R_CopyFrameSectionsToBackEnd(GfxBackEndData *data)
{
    R_UI3D_CopyToBackEnd(&data->ui3d);
    R_CopyOffscreenCmdsToBackEnd(data);
}

void R_WakeRenderer()
{
    {
        const PixNamedEventScope event("wait frontend workercmds");
        while (!Com_AllWorkerCmdsIdle())
            Sys_Sleep(0);
    }
    R_RecordSkinnedCacheStats();
    GfxBackEndData *data = frontEndDataOut;
    R_CopyFrameSectionsToBackEnd(data);
    R_FinishFrameMeshes();
    Sys_EnterCriticalSection(CRITSECT_RENDER_CMDS);
    R_ToggleSmpFrame();
    Prof_SetMarker(0, "wake renderer");
    Sys_SetSmpData(data);
    Sys_LeaveCriticalSection(CRITSECT_RENDER_CMDS);
}

// The threaded back end needs a render thread to take the frame; without one the frame is
// executed here, whatever r_smp_backend says.
static bool R_BackEndRunsOnRenderThread()
{
    return Dvar_GetBool(r_smp_backend) && Sys_GetThreadIdForContext(THREAD_CONTEXT_BACKEND) != 0 &&
           !r_glob.isRenderingRemoteUpdate;
}

void R_IssueRenderCommands(uint32_t flags)
{
    frontEndDataOut->issueFlags = flags;
    frontEndDataOut->splitScreenMode = Dvar_GetBool(r_dualPlayEnable) ? (Dvar_GetBool(r_dualPlayActive) ? 1 : 2) : 0;
    if (flags & 0x2)
        R_IncrementFrameViewCount();
    if (R_BackEndRunsOnRenderThread()) {
        R_WakeRenderer();
        return;
    }
    if (Sys_IsMainThread()) {
        R_SyncRenderThread();
        Com_WaitAllWorkerCmds();
    }
    R_RecordSkinnedCacheStats();
    R_CopyFrameSectionsToBackEnd(frontEndDataOut);
    // With a device the back end executes the list and presents; without one (the dedicated
    // server) the frame is consumed here.
    if (dx.context) {
        // The draw-list batches are queued before the back end waits for them.
        Com_WaitWorkerCmdsOfType(&r_add_draw_callsWorkerCmd);
        R_SetBackEndMeshes(frontEndDataOut);
        R_FinishFrameMeshes();
        RB_BeginBackEndFrame(frontEndDataOut);
        RB_Draw3D();
        Sys_EnterCriticalSection(CRITSECT_RENDER_CMDS);
        RB_CallExecuteRenderCommands();
        Sys_LeaveCriticalSection(CRITSECT_RENDER_CMDS);
        Sys_EnterCriticalSection(CRITSECT_RENDER_CMDS);
        RB_EndFrame(flags);
        Sys_LeaveCriticalSection(CRITSECT_RENDER_CMDS);
    } else {
        Sys_EnterCriticalSection(CRITSECT_RENDER_CMDS);
        Sys_LeaveCriticalSection(CRITSECT_RENDER_CMDS);
    }
    R_ToggleSmpFrame();
}

void R_ToggleSmpFrame()
{
    const PixNamedEventScope event("R_ToggleSmpFrame");
    // The performance graphs sample once per presented frame, before its views are counted.
    if (rg.viewInfoCount == 0 && frontEndDataOut && (frontEndDataOut->issueFlags & 0x2))
        CG_UpdateFrameStats();
    ++rg.frontEndFrameCount;
    ASSERT(rg.frontEndFrameCount > 0);
    g_smpFrame ^= 1;
    frontEndDataOut = &s_backEndData;
    GfxBackEndData *data = frontEndDataOut;
    data->viewInfoIndex = 0;
    data->frameCount = rg.frontEndFrameCount;
    data->viewInfoCount = rg.viewInfoCount;
    data->viewInfo = s_viewInfo;
    data->commands = &s_frontEndCmds;
    if (rg.viewInfoCount == 0)
        R_ModelLightingBeginFrame();
    data->skinnedCacheVb = &gfxBuf.skinnedCacheVbPool[g_smpFrame];
    data->skinnedCacheVb->used = 0;
    R_AttachDynamicBuffers(g_smpFrame, &data->dynamicVb, &data->dynamicIb);
    s_cmdList = &s_frontEndCmds;
    s_tempSkinPos = 0;
    {
        // What the last frame's lists took is marked, so that a list reading past what this frame
        // writes is seen (the back end checks for the mark).
        const PixNamedEventScope clearEvent("dev clear buffers");
        const int consumed = std::clamp(data->drawSurfCount, 0, static_cast<int>(GFX_DRAWSURF_CAPACITY));
        std::memset(data->drawSurfs, 0xB0, static_cast<size_t>(consumed) * sizeof(data->drawSurfs[0]));
        R_MarkConsumedSceneFrameData(0xB0);
        std::memset(static_cast<void *>(&data->fog), 0xB0, sizeof(data->fog));
    }
    data->drawSurfCount = 0;
    std::memset(data->shadowableLightIsVisible, 0, sizeof(data->shadowableLightIsVisible));
    std::memset(data->shadowableLightHasShadowMap, 0, sizeof(data->shadowableLightHasShadowMap));
    data->shadowableLightCount = 0;
    data->spotShadowLightIndex = -1;
    data->spotLightCount = 0;
    data->spotShadowCount = 0;
    data->sunShadow.partitionCount = 0;
    data->cloudCount = 0;
    R_ReportFramePeaks();
    data->textureOverrideCount = 0;
    data->shaderConstantSetCount = 1;
    R_AttachFrameMeshes(data);
    data->viewParmCount = 0;
    data->uiCmdsStart = nullptr;
    data->uiCmdsEnd = nullptr;
    data->offscreenCmdCount = 0;
    data->issueFlags = 0;
    data->frameViewCount = R_GetFrameViewCount();
    // A view's worker command lists that the back end did not take belong to the frame before.
    for (GfxViewCmdBufs &bufs : data->viewCmdBufs)
        std::memset(bufs.pending, 0, sizeof(bufs.pending));
    DebugGlobals *debug = R_GetFrameDebugGlobals();
    debug->strings.count = 0;
    debug->lines.count = 0;
    debug->polySet.polyCount = 0;
    debug->polySet.vertCount = 0;
    R_ResetSceneFrameData();
    R_ResetDrawSurfFrame();
}

void R_SyncRenderThread()
{
    if (!Sys_IsMainThread() || !rg.registered)
        return;
    ASSERT(dx.device);
    ASSERT(!r_glob.remoteScreenUpdateNesting);
    R_FlushRemoteScreenUpdates();
    if (r_glob.startedRenderThread) {
        const PixNamedEventScope event("frontend sleep");
        Sys_FrontendSleep();
    }
}

// Remote updates happen only with fast files, on the main thread, with a render thread started,
// and not while the local client is in game unless in-game updates were allowed.
static bool R_RemoteScreenUpdatesApply()
{
    // Only a render thread sets the notify these updates wait for: without one the wait would
    // never end.
    if (!IsFastFileLoad() || !Sys_IsMainThread() || !r_glob.startedRenderThread ||
        Sys_GetThreadIdForContext(THREAD_CONTEXT_BACKEND) == 0)
        return false;
    return !CL_IsLocalClientInGame(0) || r_glob.remoteScreenUpdateInGame > 0;
}

// The render thread marks each remote frame; a fatal error elsewhere ends the wait.
static void R_WaitScreenUpdateNotify(bool checkErrors, const char *label)
{
    const PixNamedEventScope event(label);
    while (!r_glob.screenUpdateNotify) {
        if (checkErrors)
            Sys_CheckErrorQuit();
        Sys_Sleep(1);
    }
    r_glob.screenUpdateNotify = 0;
}

void R_BeginRemoteScreenUpdate()
{
    if (!R_RemoteScreenUpdatesApply())
        return;
    if (r_glob.remoteScreenUpdateNesting > 0) {
        ++r_glob.remoteScreenUpdateNesting;
        return;
    }
    ASSERT(!r_glob.screenUpdateNotify);
    r_glob.remoteScreenUpdateNesting = 1;
    Sys_WakeRenderer();
}

void R_EndRemoteScreenUpdate()
{
    if (!R_RemoteScreenUpdatesApply()) {
        ASSERT(r_glob.remoteScreenUpdateNesting == 0);
        return;
    }
    ASSERT(r_glob.remoteScreenUpdateNesting > 0);
    if (r_glob.remoteScreenUpdateNesting > 1) {
        --r_glob.remoteScreenUpdateNesting;
        return;
    }
    R_WaitScreenUpdateNotify(false, "wait screenUpdateNotify (1)");
    r_glob.remoteScreenUpdateNesting = 0;
    R_WaitScreenUpdateNotify(true, "wait screenUpdateNotify (2)");
}

int R_FlushRemoteScreenUpdates()
{
    const int nesting = r_glob.remoteScreenUpdateNesting;
    while (r_glob.remoteScreenUpdateNesting > 0 && R_RemoteScreenUpdatesApply())
        R_EndRemoteScreenUpdate();
    return nesting;
}

void R_RestartRemoteScreenUpdates(int count)
{
    for (int i = 0; i < count; ++i)
        R_BeginRemoteScreenUpdate();
}

void R_SetRemoteScreenUpdateInGame(bool enable)
{
    if (enable) {
        ++r_glob.remoteScreenUpdateInGame;
    } else {
        ASSERT(r_glob.remoteScreenUpdateInGame > 0);
        if (r_glob.remoteScreenUpdateInGame > 0)
            --r_glob.remoteScreenUpdateInGame;
    }
}

bool R_IsRemoteScreenUpdateActive()
{
    ASSERT(Sys_IsRenderThread());
    return r_glob.isRenderingRemoteUpdate;
}

void R_SetViewCmdsEnd()
{
    s_viewInfo[frontEndDataOut->viewInfoIndex].cmdsEnd = s_cmdList->lastCmd;
}

void R_ClearViewCmdsEnd()
{
    s_viewInfo[frontEndDataOut->viewInfoIndex].cmdsEnd = nullptr;
}

void R_CopyOffscreenCmdsToBackEnd(GfxBackEndData *data)
{
    data->offscreenCmdCount = s_offscreenCount;
    for (int i = 0; i < s_offscreenCount; ++i)
        data->offscreenCmds[i] = s_frontEndCmds.cmds + s_offscreenStarts[i];
}

bool R_MarkOffscreenCommandStart()
{
    if (!rg.inFrame || !s_cmdList || !s_cmdList->cmds || s_offscreenCount >= GFX_OFFSCREEN_SECTION_LIMIT)
        return false;
    s_offscreenStarts[s_offscreenCount++] = s_cmdList->usedTotal;
    return true;
}

void R_BeginViewCmds()
{
    s_viewCmdsStart = -1;
    if (!rg.inFrame || !s_cmdList || !s_cmdList->cmds)
        return;
    s_viewCmdsStart = s_cmdList->usedTotal;
    s_viewCmdsViewCount = rg.viewInfoCount;
}

void R_EndViewCmds()
{
    const int start = s_viewCmdsStart;
    s_viewCmdsStart = -1;
    if (start < 0 || !rg.inFrame || !s_cmdList || !frontEndDataOut || !frontEndDataOut->viewInfo)
        return;
    // The client's own view (an extra camera's is not composited). A client game that drew none
    // has no view pass to run its commands: they stay in the frame's main pass.
    const int count = rg.viewInfoCount < GFX_MAX_CLIENT_VIEWS ? rg.viewInfoCount : GFX_MAX_CLIENT_VIEWS;
    GfxViewInfo *view = nullptr;
    for (int v = s_viewCmdsViewCount; v < count && !view; ++v) {
        if (!frontEndDataOut->viewInfo[v].isExtraCam)
            view = &frontEndDataOut->viewInfo[v];
    }
    if (!view)
        return;
    R_AddCmdEndOfList();
    if (s_cmdList->lastCmd)
        view->renderCmds = s_cmdList->cmds + start;
}

void R_MarkUiCmdsStart()
{
    frontEndDataOut->uiCmdsStart = s_cmdList->lastCmd;
}

void R_MarkUiCmdsEnd()
{
    frontEndDataOut->uiCmdsEnd = s_cmdList->lastCmd;
}

GfxViewParms *R_AllocViewParms()
{
    ASSERT(frontEndDataOut->viewParmCount < GFX_VIEW_PARMS_COUNT);
    GfxViewParms *parms = &frontEndDataOut->viewParms[frontEndDataOut->viewParmCount++];
    parms->viewIndex = -1;
    return parms;
}

int R_GetFrontEndFrameCount()
{
    return frontEndDataOut ? frontEndDataOut->frameCount : 0;
}

void R_ReleaseFrameBuffers()
{
    R_ReleaseDynamicBuffers();
    R_ReleaseFrameMeshBuffers();
    R_ReleaseViewQuadMeshes();
    if (!frontEndDataOut)
        return;
    frontEndDataOut->dynamicVb.buffer = nullptr;
    frontEndDataOut->dynamicIb.buffer = nullptr;
}

void R_InitTempSkinBuf(int vertexCount)
{
    ASSERT(!s_tempSkinBuf);
    s_tempSkinBufSize = vertexCount * GFX_SKINNED_VERTEX_SIZE;
    s_tempSkinBuf = static_cast<uint8_t *>(Z_VirtualReserve(s_tempSkinBufSize, "TempSkinBuf"));
    s_tempSkinPos = 0;
}

void R_ShutdownTempSkinBuf()
{
    if (s_tempSkinBuf)
        Z_VirtualFree(s_tempSkinBuf);
    s_tempSkinBuf = nullptr;
    s_tempSkinBufSize = 0;
    s_tempSkinPos = 0;
}

GfxMenuShaderInputs g_menuShaderInputs;

void R_SetUIBlur(float amount)
{
    g_menuShaderInputs.blur = amount;
}

void R_SetCodeShaderConstant(int constant, const float value[4])
{
    if (constant >= 0 && constant < CODE_SHADER_CONSTANT_UI_COUNT)
        std::memcpy(g_menuShaderInputs.constants[constant], value, sizeof(g_menuShaderInputs.constants[constant]));
}

void R_RenderCmds_RegisterStaticBuffers()
{
    track_static_alloc(&s_backEndData, sizeof(s_backEndData), "s_backEndData", TRACK_RENDERER_GLOBALS);
}
