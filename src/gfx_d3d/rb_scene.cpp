/*
 * Draws one view from start to finish: shadow maps, opaque lists, depth resolve, transparent and
 * effect lists, end-of-scene fence and post effects. RB_StandardDrawCommands fixes that order, and
 * most passes go through RB_ExecuteOrDrawCmdBufs, which plays command lists recorded by worker
 * jobs or, if none are pending, draws the list at once on the immediate context. The global source
 * and command state are shared by the passes, so work on them is mostly bracketed by
 * CRITSECT_RENDER_CMDS, and SetupGlobalForView rebuilds them where direct drawing resumes.
 * Extra-camera views skip several steps, among them the depth resolves and post effects.
 */
#include "gfx_d3d/rb_scene.h"

#include <cmath>


#include "cgame_mp/cg_waypoints.h"
#include "gfx_d3d/r_debug.h"
#include "gfx_d3d/r_dvars.h"
#include "gfx_d3d/r_init.h"
#include "gfx_d3d/r_utils.h"
#include "gfx_d3d/rb_backend.h"
#include "gfx_d3d/rb_corona.h"
#include "gfx_d3d/rb_debug.h"
#include "gfx_d3d/rb_drawmethods.h"
#include "gfx_d3d/rb_occlusion.h"
#include "gfx_d3d/rb_postfx.h"
#include "gfx_d3d/rb_rendertarget.h"
#include "gfx_d3d/rb_resolve.h"
#include "gfx_d3d/rb_shadow.h"
#include "gfx_d3d/rb_sun.h"
#include "gfx_d3d/rb_timers.h"
#include "gfx_d3d/rb_ui3d.h"
#include "qcommon/com_dvars.h"
#include "qcommon/dvar.h"
#include "qcommon/dvar_table.h"
#include "universal/assertive.h"
#include "universal/com_filters.h"
#include "win32/win_critsect.h"

// The blur of the image filter (its header's constants clash with the shadow maps').
void RB_GaussianFilterImageEx(float radiusX, float radiusY, int srcRenderTarget, int dstRenderTarget,
                              int tempRenderTarget);

namespace {

// Position in the ring of end-of-frame queries. RB_EndSceneRendering advances it before use.
int s_endSceneQueryIndex;

// The passes of an extra-camera view are all charged to one timer.
const char *Timer(const GfxViewInfo *viewInfo, const char *name)
{
    return viewInfo->isExtraCam ? "ExtraCam" : name;
}

// A negative count reads as 0, so callers can treat 0 as an empty list.
int ListCount(const GfxViewInfo *viewInfo, int drawListType)
{
    return viewInfo->drawList[drawListType].count > 0 ? viewInfo->drawList[drawListType].count : 0;
}

// The global source and state for the view's scene target, viewport and parameters.
void SetupGlobalForView(GfxBackEndData *data, const GfxViewInfo *viewInfo, int renderTargetId)
{
    // Both the global input and the view's copy need the frame data: the copy feeds the source
    // state, while RB_DrawWaypointsForView later takes the data from the global one.
    gfxCmdBufInput.data = data;
    // The view's own input: the default one with the front end's view constants.
    GfxCmdBufInput input = viewInfo->input;
    input.data = data;
    // Initialising the source comes first, because the target size, view parameters and viewport
    // set below are all stored in it.
    R_InitCmdBufSourceState(&gfxCmdBufSourceState, &input, 0);
    gfxCmdBufState.backEndData = data;
    R_SetRenderTargetSize(&gfxCmdBufSourceState, renderTargetId);
    R_SetRenderTarget(RB_GlobalContext(), renderTargetId);
    const GfxSceneDef sceneDef = R_ViewSceneDef(viewInfo);
    R_SetViewParmsForScene(&gfxCmdBufSourceState, &sceneDef, &viewInfo->viewParms);
    const GfxViewport viewport = {viewInfo->sceneViewport[0], viewInfo->sceneViewport[1], viewInfo->sceneViewport[2],
                                  viewInfo->sceneViewport[3]};
    // An empty viewport is not applied, and the one in place after the target was set stays in
    // force.
    if (viewport.width > 0 && viewport.height > 0)
        R_SetSceneViewport(&gfxCmdBufSourceState, &viewport);
}

void FlushState()
{
    RB_FlushTess();
}

// The pass through its one routine with the immediate command buffer.
void DrawImmediate(GfxBackEndData *data, const GfxViewInfo *viewInfo, int cmdBufType, GfxDrawListFunc draw,
                   int drawListType)
{
    // The draw uses the immediate context, which Direct3D 11 does not let several threads use at
    // once, so the section is held for the whole list.
    Sys_EnterCriticalSection(CRITSECT_RENDER_CMDS);
    GfxCmdBuf cmdBuf = RB_ImmediateCmdBuf(data, viewInfo, cmdBufType);
    draw(data, viewInfo, &cmdBuf, drawListType);
    Sys_LeaveCriticalSection(CRITSECT_RENDER_CMDS);
}

// RB_ResolveFloatZ leaves its own target bound, so the scene target is restored here. That target
// is fixed, which is why both call sites leave out extra cameras.
void ResolveDepth(const GfxViewInfo *viewInfo)
{
    (void)viewInfo;
    RB_ResolveFloatZ(&gfxCmdBufSourceState, &gfxCmdBufState);
    R_SetRenderTargetSize(&gfxCmdBufSourceState, R_RENDERTARGET_SCENE);
    R_SetRenderTarget(RB_GlobalContext(), R_RENDERTARGET_SCENE);
}

} // namespace

// An active sonar with an empty list still gets its target cleared, so no picture from an earlier
// frame remains in it. With neither a list nor the flag, the target is not touched.
void RB_DrawSonar(GfxBackEndData *data, const GfxViewInfo *viewInfo)
{
    const bool listed = ListCount(viewInfo, DRAW_LIST_SONAR) > 0;
    if (!viewInfo->sonarActive && !listed)
        return;
    const PixNamedEventScope event("sonar");
    RB_BeginGpuTimer("sonar");
    Sys_EnterCriticalSection(CRITSECT_RENDER_CMDS);
    R_SetRenderTargetSize(&gfxCmdBufSourceState, R_RENDERTARGET_SONAR);
    R_SetRenderTarget(RB_GlobalContext(), R_RENDERTARGET_SONAR);
    const float clear[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    R_ClearScreen(RB_GlobalContext(), R_CLEAR_ALL, clear, 0.0f, 0);
    FlushState();
    // Left before the list is drawn, because RB_ExecuteOrDrawCmdBufs may wait for a worker job and
    // enters the section itself around its own use of the context.
    Sys_LeaveCriticalSection(CRITSECT_RENDER_CMDS);
    // No timer name is passed, since the sonar timer begun above already covers this draw.
    if (listed)
        RB_ExecuteOrDrawCmdBufs(data, viewInfo, CMDBUF_LIT_SONAR, 1, R_DrawSonar, DRAW_LIST_SONAR, "CMDBUF_LIT_SONAR",
                                DRAW_LIST_SONAR, nullptr);
    const float radius = viewInfo->sonarBlurRadius;
    // The finite test keeps an infinite radius from the filter, which a plain comparison with 0
    // would let through. The blur ends in the sonar target itself, with the second target as
    // scratch.
    if (std::isfinite(radius) && radius > 0.0f)
        RB_GaussianFilterImageEx(radius, radius, R_RENDERTARGET_SONAR, R_RENDERTARGET_SONAR, R_RENDERTARGET_SONAR_BLUR);
    RB_EndGpuTimer();
}

namespace {

void PostOpaqueResolve(const GfxViewInfo *viewInfo)
{
    const PixNamedEventScope event("Post opaque resolve");
    Sys_EnterCriticalSection(CRITSECT_RENDER_CMDS);
    if (viewInfo->needsResolve) {
        if (GfxImage *resolved = gfxRenderTargets[R_RENDERTARGET_RESOLVED_SCENE].image) {
            // R_Resolve reads the bound target, so the scene is bound first. This copy must also
            // precede ResolveDepth, which switches to the float Z target on its way.
            R_SetRenderTarget(RB_GlobalContext(), R_RENDERTARGET_SCENE);
            R_Resolve(RB_GlobalContext(), resolved);
        }
    }
    ResolveDepth(viewInfo);
    // Runs after ResolveDepth, so the float Z code image already refers to this view's resolved
    // depth.
    RB_SSAO(viewInfo);
    Sys_LeaveCriticalSection(CRITSECT_RENDER_CMDS);
}

// Draws the lit lists and then the lightmapped ones, each group in the order BSP, static models,
// the rest. The returned sum of list counts tells the caller whether anything was drawn after the
// first depth resolve.
int PostResolveLists(GfxBackEndData *data, const GfxViewInfo *viewInfo)
{
    struct Entry {
        int cmdBuf;
        int list;
        GfxDrawListFunc draw;
        const char *label;
        const char *timer;
    };
    // Each row ties a command buffer type to its draw list and to the routine that draws the list
    // when no recorded buffer is pending. The three must agree, or the recorded and the immediate
    // path would draw different things.
    static const Entry kEntries[] = {
        {CMDBUF_LIT_BSP_POST_RESOLVE, DRAW_LIST_LIT_BSP_POST_RESOLVE, R_DrawLitBsp, "LIT_BSP_POST_RESOLVE", "LitPostResolve"},
        {CMDBUF_LIT_STATIC_MODEL_POST_RESOLVE, DRAW_LIST_LIT_STATIC_MODEL_POST_RESOLVE, R_DrawLitStaticModel,
         "LIT_STATIC_MODEL_POST_RESOLVE", "LitPostResolve"},
        {CMDBUF_LIT_POST_RESOLVE, DRAW_LIST_LIT_POST_RESOLVE, R_DrawLit, "LIT_POST_RESOLVE", "LitPostResolve"},
        {CMDBUF_LIGHT_MAP_BSP_POST_RESOLVE, DRAW_LIST_LIGHT_MAP_BSP_POST_RESOLVE, R_DrawLitBsp,
         "LIGHT_MAP_BSP_POST_RESOLVE", "LightmapPostResolve"},
        {CMDBUF_LIGHT_MAP_STATIC_MODEL_POST_RESOLVE, DRAW_LIST_LIGHT_MAP_STATIC_MODEL_POST_RESOLVE,
         R_DrawLitStaticModel, "LIGHT_MAP_STATIC_MODEL_POST_RESOLVE", "LightmapPostResolve"},
        {CMDBUF_LIGHT_MAP_POST_RESOLVE, DRAW_LIST_LIGHT_MAP_POST_RESOLVE, R_DrawLit, "LIGHT_MAP_POST_RESOLVE",
         "LightmapPostResolve"},
    };
    int total = 0;
    for (const Entry &e : kEntries)
        total += RB_ExecuteOrDrawCmdBufs(data, viewInfo, e.cmdBuf, 1, e.draw, e.list, e.label, e.list,
                                         Timer(viewInfo, e.timer));
    return total;
}

void SunAndCoronas(GfxBackEndData *data, const GfxViewInfo *viewInfo, bool isRenderingFullScreen)
{
    const PixNamedEventScope event("sun & coronas");
    Sys_EnterCriticalSection(CRITSECT_RENDER_CMDS);
    // The flag was read at the start of the view. The check catches a pass that changed it in
    // between.
    ASSERT(viewInfo->isRenderingFullScreen == isRenderingFullScreen);
    // The list passes before this may have drawn through other state, so the global one is rebuilt
    // for the scene target before the direct draws.
    SetupGlobalForView(data, viewInfo, R_ViewSceneRenderTarget(viewInfo));
    if (!viewInfo->isExtraCam) {
        RB_DrawOcclusionQueries(viewInfo->localClientNum);
        RB_BeginGpuTimer("Sun+corona");
        RB_DrawSun(viewInfo->localClientNum);
        RB_EndGpuTimer();
        RB_DrawCoronas(viewInfo->localClientNum);
    }
    RB_ResolveDistortion(viewInfo);
    FlushState();
    Sys_LeaveCriticalSection(CRITSECT_RENDER_CMDS);
}

} // namespace

// Gives null for missing data or a view index outside the array. RB_ExecuteOrDrawCmdBufs then
// falls back to drawing at once.
GfxViewCmdBufs *RB_ViewCmdBufs(GfxBackEndData *data, const GfxViewInfo *viewInfo)
{
    if (!data || !viewInfo || viewInfo->viewInfoIndex < 0 || viewInfo->viewInfoIndex >= GFX_CMDBUF_VIEW_COUNT)
        return nullptr;
    return &data->viewCmdBufs[viewInfo->viewInfoIndex];
}

// Points the buffer at the immediate context, so that draws issued through it take effect directly
// and are not recorded.
void R_InitImmediateCmdBuf(GfxBackEndData *, GfxCmdBuf *cmdBuf)
{
    cmdBuf->device = dx.context;
}

GfxCmdBuf RB_ImmediateCmdBuf(GfxBackEndData *data, const GfxViewInfo *viewInfo, int cmdBufType)
{
    GfxViewCmdBufs *bufs = RB_ViewCmdBufs(data, viewInfo);
    // Works on a copy, so the stored buffer keeps the context it was set up with. Without stored
    // buffers an empty one is used.
    GfxCmdBuf cmdBuf = bufs ? bufs->cmdBufs[cmdBufType] : GfxCmdBuf{};
    cmdBuf.viewIndex = static_cast<uint16_t>(viewInfo->viewInfoIndex);
    cmdBuf.deviceIndex = static_cast<uint16_t>(cmdBufType);
    R_InitImmediateCmdBuf(data, &cmdBuf);
    return cmdBuf;
}

// Plays one recorded command list and uses it up. The view and device index in the buffer select
// the slot, and indices out of range are ignored.
void RB_ExecuteCmdBuf(GfxBackEndData *, GfxCmdBuf *cmdBuf, const char *)
{
    if (cmdBuf->viewIndex >= GFX_CMDBUF_VIEW_COUNT || cmdBuf->deviceIndex >= GFX_CMDBUF_COUNT)
        return;
    Sys_EnterCriticalSection(CRITSECT_RENDER_CMDS);
    // A reference to the slot itself, so setting it to null below clears the entry in dx.
    ID3D11CommandList *&slot = dx.cmdBuf[cmdBuf->viewIndex].list[cmdBuf->deviceIndex];
    if (slot) {
        // The second argument asks Direct3D to restore the context's state after playback. Without
        // it the context would be reset to defaults and no longer match what the back end has
        // recorded as bound.
        if (dx.context)
            dx.context->ExecuteCommandList(slot, 1);
        // Released even when there is no context to play it on, and set to null so that the list
        // is neither played nor released twice.
        slot->Release();
        slot = nullptr;
    }
    if (cmdBuf->commandList)
        *cmdBuf->commandList = nullptr;
    Sys_LeaveCriticalSection(CRITSECT_RENDER_CMDS);
}

// Draws one pass and returns the count of the tested list, with 0 meaning that nothing was done,
// not even the timer. Several consecutive buffer types can hold one pass: with a count of 2, the
// types first and first + 1 are played in that order.
int RB_ExecuteOrDrawCmdBufs(GfxBackEndData *data, const GfxViewInfo *viewInfo, int firstCmdBufType, int count,
                            GfxDrawListFunc draw, int drawListType, const char *label, int testedDrawListType,
                            const char *timer)
{
    const int tested = ListCount(viewInfo, testedDrawListType);
    if (tested == 0)
        return 0;
    const PixNamedEventScope event(label);
    if (timer)
        RB_BeginGpuTimer(timer);
    GfxViewCmdBufs *bufs = RB_ViewCmdBufs(data, viewInfo);
    // The pending mark of the first type decides for the whole run, so the buffers of a pass have
    // to be submitted together.
    if (bufs && firstCmdBufType >= 0 && firstCmdBufType + count <= GFX_CMDBUF_COUNT && bufs->pending[firstCmdBufType]) {
        for (int type = firstCmdBufType; type < firstCmdBufType + count; ++type) {
            {
                const PixNamedEventScope waitEvent(PIXEventName("wait %s", label));
                // The job must have finished recording before its list is played. The section is
                // not taken for this wait.
                jqWait(&bufs->batches[type], 0, 0);
            }
            RB_ExecuteCmdBuf(data, &bufs->cmdBufs[type], label);
            // Cleared after playback, so another call for the same type would draw immediately and
            // not wait on a batch already used.
            bufs->pending[type] = 0;
        }
    } else {
        // One immediate call draws the whole list, however many buffers the recorded path would
        // have split it into.
        DrawImmediate(data, viewInfo, firstCmdBufType, draw, drawListType);
    }
    if (timer)
        RB_EndGpuTimer();
    return tested;
}

void RB_ClearSceneRenderTarget(const GfxViewInfo *viewInfo)
{
    // Only the extra camera's clear is labelled.
    const PixNamedEventScope event(viewInfo->isExtraCam ? "Clear ExtraCam Render Target" : nullptr);
    Sys_EnterCriticalSection(CRITSECT_RENDER_CMDS);
    const int target = R_ViewSceneRenderTarget(viewInfo);
    R_SetRenderTargetSize(&gfxCmdBufSourceState, target);
    R_SetRenderTarget(RB_GlobalContext(), target);
    // Opaque black for the extra camera. Other views replace it with the colour from
    // R_GetClearColor.
    float color[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    if (!viewInfo->isExtraCam)
        R_GetClearColor(color);
    R_ClearScreen(RB_GlobalContext(), R_CLEAR_ALL, color, 0.0f, 0);
    FlushState();
    Sys_LeaveCriticalSection(CRITSECT_RENDER_CMDS);
}

// Copies the scene colour into the post-sun image for views that draw to the main scene target. A
// view with another target returns early and leaves that image alone.
void RB_ResolveDistortion(const GfxViewInfo *viewInfo)
{
    if (R_ViewSceneRenderTarget(viewInfo) != R_RENDERTARGET_SCENE)
        return;
    const PixNamedEventScope event("Resolve Distortion");
    R_SetRenderTargetSize(&gfxCmdBufSourceState, R_RENDERTARGET_SCENE);
    R_SetRenderTarget(RB_GlobalContext(), R_RENDERTARGET_SCENE);
    if (GfxImage *postSun = gfxRenderTargets[R_RENDERTARGET_RESOLVED_POST_SUN].image)
        R_Resolve(RB_GlobalContext(), postSun);
}

// Called twice per view, before and after the view model passes. The setting names the stage that
// draws, so at most one of the two calls does; without the setting both are off.
void RB_DrawSuperflare(GfxBackEndData *data, const GfxViewInfo *viewInfo, int renderTargetId, int stage)
{
    const int drawList = r_superflare_drawlist ? Dvar_GetInt(r_superflare_drawlist) : R_SUPERFLARE_DRAWLIST_OFF;
    if (ListCount(viewInfo, DRAW_LIST_SUPERFLARE) == 0 || drawList != stage)
        return;
    const PixNamedEventScope event("Superflare");
    RB_BeginGpuTimer(Timer(viewInfo, "Superflare"));
    Sys_EnterCriticalSection(CRITSECT_RENDER_CMDS);
    // Made by hand and not from the view's stored buffers, because this pass has no recorded
    // variant. The next line fills in the context.
    GfxCmdBuf cmdBuf = {nullptr, nullptr, static_cast<uint16_t>(viewInfo->viewInfoIndex), 0};
    R_InitImmediateCmdBuf(data, &cmdBuf);
    if (!r_superFlareDraw || Dvar_GetBool(r_superFlareDraw))
        R_DrawEmissiveFX(data, viewInfo, &cmdBuf, DRAW_LIST_SUPERFLARE, renderTargetId);
    // Binds the requested target again, whatever the effect draw left bound, also when drawing is
    // switched off.
    R_SetRenderTarget(RB_GlobalContext(), renderTargetId);
    Sys_LeaveCriticalSection(CRITSECT_RENDER_CMDS);
    RB_EndGpuTimer();
}

// Always drawn immediately. Like the superflare it ends by binding the given target, so the next
// pass need not know what the blur used.
void RB_DrawPostBlur(GfxBackEndData *data, const GfxViewInfo *viewInfo, int renderTargetId)
{
    if (ListCount(viewInfo, DRAW_LIST_POST_BLUR) == 0)
        return;
    Sys_EnterCriticalSection(CRITSECT_RENDER_CMDS);
    GfxCmdBuf cmdBuf = {nullptr, nullptr, static_cast<uint16_t>(viewInfo->viewInfoIndex), 0};
    R_InitImmediateCmdBuf(data, &cmdBuf);
    R_DrawPostBlur(data, viewInfo, &cmdBuf, renderTargetId);
    R_SetRenderTarget(RB_GlobalContext(), renderTargetId);
    Sys_LeaveCriticalSection(CRITSECT_RENDER_CMDS);
}

void RB_DrawWaypointsForView(const GfxViewInfo *viewInfo, int renderTargetId)
{
    if (viewInfo->isExtraCam || !RB_HasWaypoints(viewInfo->localClientNum))
        return;
    const PixNamedEventScope event("draw waypoints");
    // Behind the additional post effects the post-effect source is already set up for the target.
    if (viewInfo->waypointsAfterPostFx) {
        // SetupGlobalForView is skipped on this path, since it would replace the source state that
        // the post effects prepared.
        RB_DrawWaypoints(viewInfo->localClientNum, viewInfo);
        return;
    }
    Sys_EnterCriticalSection(CRITSECT_RENDER_CMDS);
    // Takes the frame data from the global input, so an earlier step of the view must have stored
    // it there. SunAndCoronas does so in the standard order.
    SetupGlobalForView(gfxCmdBufInput.data, viewInfo, renderTargetId);
    RB_DrawWaypoints(viewInfo->localClientNum, viewInfo);
    FlushState();
    Sys_LeaveCriticalSection(CRITSECT_RENDER_CMDS);
}

void RB_EndSceneRendering(GfxCmdBufSourceState *source, GfxCmdBufState *state, const GfxViewInfo *viewInfo)
{
    const PixNamedEventScope event("RB_EndSceneRendering()");
    // Read before SetupGlobalForView below, which initialises the global source state again, and
    // that is the very object the caller passes as source.
    GfxBackEndData *data = source->input.data;
    // Stepping through a ring leaves the queries of earlier frames undisturbed while the GPU may
    // still be working towards them. With 3 queries the index would run 1, 2, 0.
    s_endSceneQueryIndex = (s_endSceneQueryIndex + 1) % RB_END_FRAME_QUERY_COUNT;
    ID3D11Query *query = backEnd.endFrameQueries[s_endSceneQueryIndex];
    if (data)
        data->endFenceQuery = query;
    Sys_EnterCriticalSection(CRITSECT_RENDER_CMDS);
    // End places the query behind the commands issued so far. This happens even without a view, so
    // the frame still gets its fence.
    if (query && dx.context)
        dx.context->End(query);
    Sys_LeaveCriticalSection(CRITSECT_RENDER_CMDS);
    (void)state;
    if (!viewInfo)
        return;
    SetupGlobalForView(data, viewInfo, R_ViewSceneRenderTarget(viewInfo));
    // The frame's debug geometry and the collision display are developer displays.
    if (developer && Dvar_GetInt(developer)) {
        // The debug geometry is placed with the view's parameters, so 3D mode must be set first.
        R_Set3D(&gfxCmdBufSourceState);
        ASSERT_MSG(gfxCmdBufSourceState.viewMode == VIEW_MODE_3D, "(gfxCmdBufSourceState.viewMode) = %i",
                   static_cast<int>(gfxCmdBufSourceState.viewMode));
        RB_DrawDebug(R_GetFrameDebugGlobals(), &viewInfo->viewParms, R_GetFrameDebugTime());
        RB_ShowCollision(&viewInfo->viewParms);
    }
    FlushState();
}

// The order of the passes matters: opaque surfaces come before the resolves, and transparent ones
// follow so that they can use the resolved depth and blend over finished colour. A null view or
// missing frame data draws nothing.
void RB_StandardDrawCommands(GfxViewInfo *viewInfo)
{
    GfxBackEndData *data = backEnd.data;
    if (!viewInfo || !data)
        return;
    const bool extra = viewInfo->isExtraCam;
    auto timer = [&](const char *name) { return Timer(viewInfo, name); };
    if (!extra) {
        // Both draw outside the scene target, so they are finished before that target is cleared
        // and filled.
        RB_UI3D_RenderFrameWindows(data);
        RB_DrawSonar(data, viewInfo);
    }
    // Kept because the viewport in the view may change during the passes; it is put back at the
    // end for views that do not fill the screen.
    int savedViewport[4];
    for (int k = 0; k < 4; ++k)
        savedViewport[k] = viewInfo->sceneViewport[k];
    const bool isRenderingFullScreen = viewInfo->isRenderingFullScreen;
    if (viewInfo->sunShadowActive) {
        // Without a world the index equals the light count, which fails the range test below, so
        // the array is not read and no sun map is drawn.
        const uint32_t sun = rgp.world ? rgp.world->sunPrimaryLightIndex : static_cast<uint32_t>(GFX_SHADOWABLE_LIGHT_COUNT);
        if (sun < GFX_SHADOWABLE_LIGHT_COUNT && data->shadowableLightHasShadowMap[sun]) {
            RB_BeginGpuTimer(timer("SunShadow0"));
            RB_SunShadowMaps(data, viewInfo);
            RB_EndGpuTimer();
        }
        RB_BeginGpuTimer(timer("SpotShadow0"));
        // Depends on the same flag as the sun maps, but not on the sun having a shadow map of its
        // own.
        RB_SpotShadowMaps(data, viewInfo);
        RB_EndGpuTimer();
    }
    // Follows the shadow maps, which draw to targets of their own, and leaves the scene target
    // bound for the lists.
    RB_ClearSceneRenderTarget(viewInfo);
    RB_ExecuteOrDrawCmdBufs(data, viewInfo, CMDBUF_DEPTH_HACK, 1, R_DrawLit, DRAW_LIST_DEPTH_HACK, "DEPTH_HACK",
                            DRAW_LIST_DEPTH_HACK, timer("Depth Hack"));
    if (!extra)
        RB_DepthPrepass(data, viewInfo);
    RB_ExecuteOrDrawCmdBufs(data, viewInfo, CMDBUF_LIT_BSP, 1, R_DrawLitBsp, DRAW_LIST_LIT_BSP, "LIT_BSP",
                            DRAW_LIST_LIT_BSP, timer("Lit BSP"));
    RB_ExecuteOrDrawCmdBufs(data, viewInfo, CMDBUF_LIT_STATIC_MODEL, 1, R_DrawLitStaticModel,
                            DRAW_LIST_LIT_STATIC_MODEL, "LIT_STATIC_MODEL", DRAW_LIST_LIT_STATIC_MODEL,
                            timer("Lit SModel"));
    RB_ExecuteOrDrawCmdBufs(data, viewInfo, CMDBUF_LIT, 1, R_DrawLit, DRAW_LIST_LIT, "LIT", DRAW_LIST_LIT, timer("Lit"));
    // The lightmap passes are recorded in two buffers each, so the type after the one named here
    // has to be its second half.
    RB_ExecuteOrDrawCmdBufs(data, viewInfo, CMDBUF_LIGHT_MAP_BSP_0, 2, R_DrawLitBsp, DRAW_LIST_LIGHT_MAP_BSP,
                            "LIGHT_MAP_BSP", DRAW_LIST_LIGHT_MAP_BSP, timer("Lightmap"));
    RB_ExecuteOrDrawCmdBufs(data, viewInfo, CMDBUF_LIGHT_MAP_STATIC_MODEL_0, 2, R_DrawLitStaticModel,
                            DRAW_LIST_LIGHT_MAP_STATIC_MODEL, "LIGHT_MAP_STATIC_MODEL",
                            DRAW_LIST_LIGHT_MAP_STATIC_MODEL, timer("Lightmap"));
    RB_ExecuteOrDrawCmdBufs(data, viewInfo, CMDBUF_LIGHT_MAP_0, 2, R_DrawLit, DRAW_LIST_LIGHT_MAP, "LIGHT_MAP",
                            DRAW_LIST_LIGHT_MAP, timer("Lightmap"));
    RB_ExecuteOrDrawCmdBufs(data, viewInfo, CMDBUF_EMISSIVE_OPAQUE, 1, R_DrawEmissiveOpaque, DRAW_LIST_EMISSIVE_OPAQUE,
                            "EMISSIVE_OPAQUE", DRAW_LIST_EMISSIVE_OPAQUE, timer("Emissive Opaque"));
    RB_ExecuteOrDrawCmdBufs(data, viewInfo, CMDBUF_LIT_QUASI_OPAQUE, 1, R_DrawLitQuasiOpaque,
                            DRAW_LIST_LIT_QUASI_OPAQUE, "LIT_QUASI_OPAQUE", DRAW_LIST_LIT_QUASI_OPAQUE,
                            timer("LitQuasiOpaque"));
    // Placed after the opaque lists, so their depth is in the float Z image. The lists of
    // PostResolveLists can then sample both the resolved colour and the depth.
    if (!extra)
        PostOpaqueResolve(viewInfo);
    // The call stands on the left of the && on purpose: extra cameras must draw these lists too,
    // and swapping the operands would skip them. The second resolve adds the depth they wrote, and
    // is left out when they were empty.
    if (PostResolveLists(data, viewInfo) > 0 && !extra) {
        const PixNamedEventScope event("depth resolve");
        Sys_EnterCriticalSection(CRITSECT_RENDER_CMDS);
        ResolveDepth(viewInfo);
        Sys_LeaveCriticalSection(CRITSECT_RENDER_CMDS);
    }
    if (r_setFrameBufferAlpha && Dvar_GetBool(r_setFrameBufferAlpha))
        RB_SetFrameBufferAlpha();
    RB_ExecuteOrDrawCmdBufs(data, viewInfo, CMDBUF_TRANS, 1, R_DrawTransList, DRAW_LIST_TRANS, "TRANS",
                            DRAW_LIST_TRANS, timer("Trans"));
    SunAndCoronas(data, viewInfo, isRenderingFullScreen);
    RB_ExecuteOrDrawCmdBufs(data, viewInfo, CMDBUF_EMISSIVE_FX, 1, R_DrawEmissiveFXList, DRAW_LIST_EMISSIVE_FX,
                            "EMISSIVE_FX", DRAW_LIST_EMISSIVE_FX, timer("Emissive FX"));
    RB_ExecuteOrDrawCmdBufs(data, viewInfo, CMDBUF_TRANS_POST_FX, 1, R_DrawTransPostFxList, DRAW_LIST_TRANS_POST_FX,
                            "TRANS_POST_FX", DRAW_LIST_TRANS_POST_FX, timer("Trans post FX"));
    const int sceneTarget = R_ViewSceneRenderTarget(viewInfo);
    // The setting picks this call or the one after the view model passes, which decides whether
    // the flare lies under or over the view model.
    RB_DrawSuperflare(data, viewInfo, sceneTarget, R_SUPERFLARE_DRAWLIST_PRE_VIEWMODEL);
    RB_ExecuteOrDrawCmdBufs(data, viewInfo, CMDBUF_VIEWMODEL_FX, 1, R_DrawViewModelFXList, DRAW_LIST_VIEWMODEL_FX,
                            "VIEWMODEL_FX", DRAW_LIST_VIEWMODEL_FX, timer("ViewModelFX"));
    RB_ExecuteOrDrawCmdBufs(data, viewInfo, CMDBUF_VIEWMODEL_TRANS, 1, R_DrawViewModelTrans,
                            DRAW_LIST_VIEWMODEL_TRANS, "VIEWMODEL_TRANS", DRAW_LIST_VIEWMODEL_TRANS,
                            timer("ViewModelTrans"));
    RB_DrawSuperflare(data, viewInfo, sceneTarget, R_SUPERFLARE_DRAWLIST_POST_VIEWMODEL);
    // When the flag is set, the waypoints are left for after the post effects; otherwise they go
    // into the scene here and are processed with it. The blur list below follows the same scheme
    // with its own flag.
    if (!viewInfo->waypointsAfterPostFx)
        RB_DrawWaypointsForView(viewInfo, sceneTarget);
    if (!viewInfo->postBlurAfterPostFx)
        RB_DrawPostBlur(data, viewInfo, sceneTarget);
    Sys_EnterCriticalSection(CRITSECT_RENDER_CMDS);
    gfxCmdBufInput.data = data;
    // RB_EndSceneRendering takes the frame data from the source's input, so it is stored there
    // first. That function enters the section again, which works because a Windows critical
    // section can be re-entered by its owning thread.
    gfxCmdBufSourceState.input.data = data;
    RB_EndSceneRendering(&gfxCmdBufSourceState, &gfxCmdBufState, viewInfo);
    Sys_LeaveCriticalSection(CRITSECT_RENDER_CMDS);
    if (!extra) {
        Sys_EnterCriticalSection(CRITSECT_RENDER_CMDS);
        RB_BeginGpuTimer("Bloom");
        // Comes after the scene is closed, so the fence query does not cover the post effects.
        RB_ApplyPostEffects(viewInfo);
        RB_EndGpuTimer();
        Sys_LeaveCriticalSection(CRITSECT_RENDER_CMDS);
    }
    // Gives a view that covers part of the screen the viewport it came with. Full-screen and
    // extra-camera views keep what the passes left.
    if (!viewInfo->isRenderingFullScreen && !extra) {
        for (int k = 0; k < 4; ++k)
            viewInfo->sceneViewport[k] = savedViewport[k];
    }
}
