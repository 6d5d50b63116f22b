/*
 * Draws the sun shadow partitions, the spot shadow tiles and the depth prepass, and shows the
 * shadow maps as a screen overlay. A pass can be recorded on a worker through R_DrawDepthCmd or
 * drawn at once under the render command lock; the RB_ functions execute a pending recording if
 * there is one and draw directly otherwise. Both routes meet in the same R_Draw functions, which
 * prepare a local source and hand a callback to R_DrawCall. Passes that share a render target
 * depend on their order, because an early one clears it for the rest. The overlays work on the
 * global source instead, so queued quads must be flushed before its image, sampler or constants
 * change.
 */
#include "gfx_d3d/rb_shadow.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "gfx_d3d/r_dvars.h"
#include "gfx_d3d/r_init.h"
#include "gfx_d3d/r_material.h"
#include "gfx_d3d/r_sunshadow.h"
#include "gfx_d3d/r_view.h"
#include "gfx_d3d/rb_backend.h"
#include "gfx_d3d/rb_drawlist_cmds.h"
#include "gfx_d3d/rb_drawsurf.h"
#include "gfx_d3d/rb_rendertarget.h"
#include "gfx_d3d/rb_resolve.h"
#include "gfx_d3d/rb_scene.h"
#include "gfx_d3d/rb_shade.h"
#include "gfx_d3d/rb_stats.h"
#include "gfx_d3d/rb_tech.h"
#include "gfx_d3d/rb_tess.h"
#include "gfx_d3d/rb_timers.h"
#include "qcommon/com_print.h"
#include "qcommon/dvar.h"
#include "qcommon/dvar_table.h"
#include "universal/assertive.h"
#include "universal/com_filters.h"
#include "universal/memtrack.h"
#include "win32/win_critsect.h"

// Scratch space for the sun overlay's outlines, two points per line, refilled by
// R_SunShadowOverlayLines whenever that overlay is drawn.
GfxPointVertex g_overlayPoints[SHADOW_OVERLAY_POINT_COUNT];

namespace {

// The overlay gives each partition half of the texture height and R_DrawDepthCmd tests for two sun
// command buffers, so another partition count needs changes in both places.
static_assert(GFX_SUN_SHADOW_PARTITIONS == 2);

constexpr float kMinDepthBoundsGap = 0.01f;
constexpr float kDepthBoundsHalfGap = 0.005f;
constexpr int kOverlayMargin = 4;
constexpr int kSpotOverlayGap = 2;
constexpr int kScissorReset = 8192;
constexpr int kClearColorAndDepth = 5;

// Eight entries, which is exactly what the out array of R_DepthPrepassLists and the callback's
// local array hold; a longer list needs both enlarged.
const int s_prepassLists[] = {DRAW_LIST_LIT_BSP, DRAW_LIST_LIT_STATIC_MODEL, DRAW_LIST_LIT, DRAW_LIST_LIGHT_MAP_BSP,
                              DRAW_LIST_LIGHT_MAP_STATIC_MODEL, DRAW_LIST_LIGHT_MAP, DRAW_LIST_EMISSIVE_OPAQUE,
                              DRAW_LIST_LIT_QUASI_OPAQUE};

bool IsLightMapList(int type)
{
    return type == DRAW_LIST_LIGHT_MAP_BSP || type == DRAW_LIST_LIGHT_MAP_STATIC_MODEL || type == DRAW_LIST_LIGHT_MAP;
}

// Partitions are square and stacked downwards in one target, so the target's width is the side of
// one. With a width of 1024, partition 1 starts at row 1024.
int SunPartitionSize()
{
    return gfxRenderTargets[R_RENDERTARGET_SHADOWMAP_SUN].width;
}

// A local source for a depth pass, from the view's input.
std::unique_ptr<GfxCmdBufSourceState> LocalSource(const GfxViewInfo *viewInfo, GfxBackEndData *data, int cameraView)
{
    // The view's own input: its constants and code images (wind, sun, extra camera...).
    GfxCmdBufInput input = viewInfo->input;
    // Only the copy gets this data pointer; the view info stays as it was for the other passes
    // that read it.
    input.data = data;
    auto source = std::make_unique<GfxCmdBufSourceState>();
    R_InitCmdBufSourceState(source.get(), &input, cameraView);
    return source;
}

// The bias is counted in quarter steps and scaled by depthScale: a bias of 8 with a depthScale of
// 0.5 gives 8 * 0.25 * 0.5 = 1. The second component is passed on unscaled, or as 0 while its dvar
// does not exist.
void SetPolygonOffset(GfxCmdBufSourceState *source, float depthScale)
{
    const float offset[4] = {static_cast<float>(Dvar_GetInt(sm_polygonOffsetBias)) * 0.25f * depthScale,
                             sm_polygonOffsetScale ? Dvar_GetFloat(sm_polygonOffsetScale) : 0.0f, 0.0f, 0.0f};
    R_SetCodeConstantIfChanged(source, CONST_SRC_CODE_SHADOWMAP_POLYGON_OFFSET, offset);
}

void ClearDepthTarget(GfxCmdBufSourceState *source, GfxCmdBufState *state)
{
    const float black[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    R_ClearScreen({source, state}, kClearColorAndDepth, black, 0.0f, 0);
}

void DrawShadowList(GfxCmdBufSourceState *source, GfxCmdBufState *state, const GfxViewInfo *viewInfo, int drawListType)
{
    const GfxDrawSurfListInfo info = R_DrawListInfo(source->input.data, &viewInfo->drawList[drawListType], 0);
    if (info.drawSurfCount > 0)
        RB_DrawShadowSurfList(source, state, &info);
}

// What the sun callback needs besides the view. It lives on the stack of R_DrawSunShadowMap, so it
// must not be kept beyond the R_DrawCall it is passed to.
struct SunPass {
    const GfxSunShadowPartition *partition;
    int index;
};

void R_DrawSunShadowMapCallback(const void *userData, GfxCmdBufSourceState *source, GfxCmdBufState *state,
                                const void *view)
{
    const auto *pass = static_cast<const SunPass *>(userData);
    const int size = SunPartitionSize();
    RB_SetPrimStatsStage(&state->stats, GFX_PRIM_STATS_STAGE_SUN);
    R_SetRenderTarget({source, state}, R_RENDERTARGET_SHADOWMAP_SUN);
    // Both partitions lie in one target, so only the first clears it. Partition 0 therefore has to
    // be executed before partition 1, whose own clear would wipe out what was just drawn.
    if (pass->index == 0)
        ClearDepthTarget(source, state);
    // The scissor holds x, y, width and height relative to its partition, while D3D11 wants the
    // edges in target space. With a size of 1024, partition 1 and {16, 32, 900, 800}, the
    // rectangle becomes left 16, top 1056, right 916, bottom 1856.
    const int32_t *s = pass->partition->scissor;
    const int top = pass->index * size + s[1];
    const D3D11_RECT rect = {s[0], top, s[0] + s[2], top + s[3]};
    if (state->prim.device)
        state->prim.device->RSSetScissorRects(1, &rect);
    DrawShadowList(source, state, static_cast<const GfxViewInfo *>(view), DRAW_LIST_SUN_SHADOW_MAP0 + pass->index);
    // Scissor rectangles stay set on a D3D11 context, so a wide one is put back; otherwise later
    // draws that use scissoring would be cut to this partition.
    const D3D11_RECT reset = {0, 0, kScissorReset, kScissorReset};
    if (state->prim.device)
        state->prim.device->RSSetScissorRects(1, &reset);
    // The stage is closed before its counts are merged into the shared statistics.
    RB_EndPrimStatsStage(&state->stats);
    RB_MergePrimStats(&g_primStatsShared, &state->stats);
}

void R_DrawSpotShadowMapCallback(const void *userData, GfxCmdBufSourceState *source, GfxCmdBufState *state,
                                 const void *view)
{
    const PixNamedEventScope event("R_DrawSpotShadowMapCallback");
    const int index = *static_cast<const int *>(userData);
    const GfxSpotShadow &shadow = source->input.data->spotShadows[index];
    RB_SetPrimStatsStage(&state->stats, GFX_PRIM_STATS_STAGE_SPOT);
    R_SetRenderTarget({source, state}, shadow.backEndByte);
    // Several tiles can lie in one target, so the shadow record itself says whether this tile's
    // pass is the one that clears.
    if (shadow.clear)
        ClearDepthTarget(source, state);
    DrawShadowList(source, state, static_cast<const GfxViewInfo *>(view), DRAW_LIST_SPOT_SHADOW_MAP0 + index);
    RB_EndPrimStatsStage(&state->stats);
    RB_MergePrimStats(&g_primStatsShared, &state->stats);
}

void R_DrawDepthPrepassCallback(const void *, GfxCmdBufSourceState *source, GfxCmdBufState *state, const void *view)
{
    const auto *viewInfo = static_cast<const GfxViewInfo *>(view);
    RB_SetPrimStatsStage(&state->stats, GFX_PRIM_STATS_STAGE_PREPASS);
    R_SetRenderTarget({source, state}, R_RENDERTARGET_SCENE_NULLCOLOR);
    int lists[8];
    const int count = R_DepthPrepassLists(lists);
    for (int i = 0; i < count; ++i) {
        GfxDrawSurfListInfo info = R_DrawListInfo(source->input.data, &viewInfo->drawList[lists[i]], 1);
        if (info.drawSurfCount <= 0)
            continue;
        // Replaces the technique the list came with, so that lit and emissive surfaces alike are
        // drawn with the depth prepass one.
        info.baseTechType = TECHNIQUE_DEPTH_PREPASS;
        RB_DrawShadowSurfList(source, state, &info);
    }
    RB_EndPrimStatsStage(&state->stats);
    RB_MergePrimStats(&g_primStatsShared, &state->stats);
}

// Waits for and executes a recorded pass; false when no job was issued for it.
bool ExecutePending(GfxBackEndData *data, const GfxViewInfo *viewInfo, int cmdBufType, const char *waitLabel,
                    const char *label)
{
    // Without command buffers or a pending job the caller gets false and has to draw the pass
    // itself.
    GfxViewCmdBufs *bufs = RB_ViewCmdBufs(data, viewInfo);
    if (!bufs || !bufs->pending[cmdBufType])
        return false;
    {
        const PixNamedEventScope event(waitLabel);
        // The worker is still filling the command buffer until its batch is done, so the wait must
        // come before the execution.
        jqWait(&bufs->batches[cmdBufType], 0, 0);
    }
    const PixNamedEventScope event(label);
    RB_ExecuteCmdBuf(data, &bufs->cmdBufs[cmdBufType], label);
    // Clearing the flag keeps the same recording from being executed again by a later call.
    bufs->pending[cmdBufType] = 0;
    return true;
}

// Runs draw before returning, so the lambdas may capture by reference. An early return inside draw
// comes back here and the lock is still released.
template <typename Draw> void DrawImmediate(GfxBackEndData *data, const GfxViewInfo *viewInfo, int cmdBufType, Draw draw)
{
    Sys_EnterCriticalSection(CRITSECT_RENDER_CMDS);
    GfxCmdBuf cmdBuf = RB_ImmediateCmdBuf(data, viewInfo, cmdBufType);
    draw(&cmdBuf);
    Sys_LeaveCriticalSection(CRITSECT_RENDER_CMDS);
}

void BindOverlayImage(int renderTargetId)
{
    gfxCmdBufSourceState.input.codeImages[TEXTURE_SRC_CODE_FEEDBACK] = gfxRenderTargets[renderTargetId].image;
    gfxCmdBufSourceState.input.codeImageSamplerStates[TEXTURE_SRC_CODE_FEEDBACK] = SAMPLER_SHADOW_OVERLAY;
}

void EndOverlay()
{
    // Quads still queued rely on the overlay sampler, so they are flushed before it is replaced.
    // The image itself stays in the feedback slot.
    RB_FlushTess();
    gfxCmdBufSourceState.input.codeImageSamplerStates[TEXTURE_SRC_CODE_FEEDBACK] = SAMPLER_SHADOW_OVERLAY_RESTORE;
}

} // namespace

// Writes the list types in table order and returns how many: all eight with r_fullPrepass set,
// otherwise the five that are not light map lists.
int R_DepthPrepassLists(int out[8])
{
    const bool full = Dvar_GetBool(r_fullPrepass);
    int count = 0;
    for (int type : s_prepassLists) {
        if (full || !IsLightMapList(type))
            out[count++] = type;
    }
    return count;
}

void R_DrawSunShadowMap(const GfxViewInfo *viewInfo, int partitionIndex, GfxCmdBuf *cmdBuf)
{
    GfxBackEndData *data = backEnd.data;
    if (!data || !cmdBuf->device || partitionIndex < 0 || partitionIndex >= GFX_SUN_SHADOW_PARTITIONS)
        return;
    const PixNamedEventScope event("R_DrawSunShadowMap");
    auto source = LocalSource(viewInfo, data, 0);
    R_SetRenderTargetSize(source.get(), R_RENDERTARGET_SHADOWMAP_SUN);
    const GfxSunShadowPartition &partition = data->sunShadow.partition[partitionIndex];
    // Element [2][2] is the projection's depth scale, so the bias shrinks or grows with the depth
    // range that the partition covers.
    SetPolygonOffset(source.get(), partition.shadowViewParms.projectionMatrix[2][2]);
    const int size = SunPartitionSize();
    // Moves drawing down to this partition's square; the scissor rectangle in the callback adds
    // the same vertical offset.
    R_SetViewportValues(source.get(), 0, partitionIndex * size, size, size);
    const SunPass pass = {&partition, partitionIndex};
    const GfxSceneDef sceneDef = R_ViewSceneDef(viewInfo);
    R_DrawCall(R_DrawSunShadowMapCallback, &pass, source.get(), &sceneDef, viewInfo, &partition.shadowViewParms,
               cmdBuf->device);
}

void R_DrawSpotShadowMap(const GfxViewInfo *viewInfo, int spotShadowIndex, GfxCmdBuf *cmdBuf)
{
    GfxBackEndData *data = backEnd.data;
    if (!data || !cmdBuf->device || spotShadowIndex < 0 || spotShadowIndex >= R_SPOTSHADOW_TILE_COUNT)
        return;
    const GfxSpotShadow &shadow = data->spotShadows[spotShadowIndex];
    auto source = LocalSource(viewInfo, data, 0);
    R_SetRenderTargetSize(source.get(), shadow.backEndByte);
    // A spot light's bias is used unscaled, unlike the sun's.
    SetPolygonOffset(source.get(), 1.0f);
    R_SetViewportValues(source.get(), shadow.viewport[0], shadow.viewport[1], shadow.viewport[2], shadow.viewport[3]);
    const GfxSceneDef sceneDef = R_ViewSceneDef(viewInfo);
    // The callback gets the address of the parameter, which is valid only until this function
    // returns.
    R_DrawCall(R_DrawSpotShadowMapCallback, &spotShadowIndex, source.get(), &sceneDef, viewInfo,
               &shadow.shadowViewParms, cmdBuf->device);
}

void R_DrawDepthPrepass(const GfxViewInfo *viewInfo, GfxCmdBuf *cmdBuf, int drawMode)
{
    GfxBackEndData *data = backEnd.data;
    if (!data || !cmdBuf->device)
        return;
    (void)drawMode;
    auto source = LocalSource(viewInfo, data, 1);
    R_SetRenderTargetSize(source.get(), R_RENDERTARGET_SCENE);
    const GfxViewport viewport = {viewInfo->sceneViewport[0], viewInfo->sceneViewport[1], viewInfo->sceneViewport[2],
                                  viewInfo->sceneViewport[3]};
    // An empty scene viewport is not applied, and the source keeps the one it had.
    if (viewport.width > 0 && viewport.height > 0)
        R_SetSceneViewport(source.get(), &viewport);
    const GfxSceneDef sceneDef = R_ViewSceneDef(viewInfo);
    R_DrawCall(R_DrawDepthPrepassCallback, nullptr, source.get(), &sceneDef, viewInfo, &viewInfo->viewParms,
               cmdBuf->device);
}

// Worker entry for one recorded depth pass. The offset from the first command buffer type of a
// kind is the partition or tile number: CMDBUF_SPOT_SHADOW_0 + 2 draws spot shadow 2.
void R_DrawDepthCmd(void *data)
{
    auto *cmd = static_cast<GfxDrawDepthCmd *>(data);
    ASSERT(cmd);
    if (!cmd)
        return;
    GfxCmdBuf *cmdBuf = R_BeginWorkerCmdBuf(cmd->cmdData, cmd->cmdBufs, cmd->viewInfo, cmd->cmdBufType);
    if (!cmdBuf)
        return;
    const int type = cmd->cmdBufType;
    if (type == CMDBUF_SUN_SHADOW_0 || type == CMDBUF_SUN_SHADOW_0 + 1)
        R_DrawSunShadowMap(cmd->viewInfo, type - CMDBUF_SUN_SHADOW_0, cmdBuf);
    else if (type >= CMDBUF_SPOT_SHADOW_0 && type < CMDBUF_SPOT_SHADOW_0 + static_cast<int>(R_SPOTSHADOW_TILE_COUNT))
        R_DrawSpotShadowMap(cmd->viewInfo, type - CMDBUF_SPOT_SHADOW_0, cmdBuf);
    else if (type == CMDBUF_DEPTH_PREPASS)
        R_DrawDepthPrepass(cmd->viewInfo, cmdBuf, DEPTH_PREPASS_DRAW_MODE_DEFERRED);
    else
        Com_PrintError(CON_CHANNEL_GFX, "R_DrawDepthCmd: unsupported cmdBufType (%d)\n", type);
    // Reached for an unsupported type too, so a command buffer that was begun is also finished,
    // just without draws.
    if (cmdBuf->device)
        R_FinishCmdBuf(cmdBuf);
}

void RB_SunShadowMaps(GfxBackEndData *data, const GfxViewInfo *viewInfo)
{
    ASSERT(data);
    if (!data || !rgp.world)
        return;
    const uint32_t sun = rgp.world->sunPrimaryLightIndex;
    // The range test has to come first, because the sun's index is then used to look into the
    // per-light shadow map flags.
    if (sun >= GFX_SHADOWABLE_LIGHT_COUNT || !data->shadowableLightHasShadowMap[sun])
        return;
    const PixNamedEventScope event("RB_SunShadowMaps");
    const PixNamedEventScope mapsEvent("Sun Shadow Maps");
    // Ascending order matters even when one partition was recorded and the other is drawn
    // directly, since partition 0 clears the target for both.
    for (int i = 0; i < GFX_SUN_SHADOW_PARTITIONS; ++i) {
        const PixNamedEventScope mapEvent(PIXEventName("Sun Shadow Map %d", i));
        if (!ExecutePending(data, viewInfo, CMDBUF_SUN_SHADOW_0 + i, "wait drawlist_sunshadow", "sun shadow map"))
            DrawImmediate(data, viewInfo, CMDBUF_SUN_SHADOW_0 + i,
                          [&](GfxCmdBuf *cmdBuf) { R_DrawSunShadowMap(viewInfo, i, cmdBuf); });
    }
}

void RB_SpotShadowMaps(GfxBackEndData *data, const GfxViewInfo *viewInfo)
{
    ASSERT(data);
    if (!data)
        return;
    const PixNamedEventScope event("RB_SpotShadowMaps");
    // The count is capped at the number of tiles because it indexes both the shadow records and
    // the command buffer types.
    const int count = data->spotShadowCount < R_SPOTSHADOW_TILE_COUNT ? data->spotShadowCount : R_SPOTSHADOW_TILE_COUNT;
    for (int i = 0; i < count; ++i) {
        if (!ExecutePending(data, viewInfo, CMDBUF_SPOT_SHADOW_0 + i, "wait drawlist_spotshadow", "spot shadow map"))
            DrawImmediate(data, viewInfo, CMDBUF_SPOT_SHADOW_0 + i,
                          [&](GfxCmdBuf *cmdBuf) { R_DrawSpotShadowMap(viewInfo, i, cmdBuf); });
    }
}

void RB_DepthPrepass(GfxBackEndData *data, const GfxViewInfo *viewInfo)
{
    if (!data || viewInfo->isExtraCam)
        return;
    const PixNamedEventScope event("PREPASS");
    RB_BeginGpuTimer("DepthPrepass");
    if (!ExecutePending(data, viewInfo, CMDBUF_DEPTH_PREPASS, "wait PREPASS", "PREPASS")) {
        DrawImmediate(data, viewInfo, CMDBUF_DEPTH_PREPASS, [&](GfxCmdBuf *cmdBuf) {
            // Drawn directly, the pass runs on the device the global state describes. That state
            // is moved to the null-colour target beforehand and back to the scene target
            // afterwards, so that later drawing writes colour again.
            R_SetRenderTarget(RB_GlobalContext(), R_RENDERTARGET_SCENE_NULLCOLOR);
            R_DrawDepthPrepass(viewInfo, cmdBuf, DEPTH_PREPASS_DRAW_MODE_IMMEDIATE);
            R_SetRenderTargetSize(&gfxCmdBufSourceState, R_RENDERTARGET_SCENE);
            R_SetRenderTarget(RB_GlobalContext(), R_RENDERTARGET_SCENE);
        });
    }
    RB_EndGpuTimer();
}

// Keeps the bounds at least about 0.01 apart, since callers divide by their difference. Bounds of
// 0.5 and 0.504 have the mean 0.502 and become 0.497 and 0.507.
void R_GetShadowOverlayDepthBounds(float *nearOut, float *farOut)
{
    float bounds[2] = {0.25f, 0.75f};
    if (sm_showOverlayDepthBounds)
        Dvar_GetVec2(sm_showOverlayDepthBounds, bounds);
    float near = bounds[0];
    float far = bounds[1];
    if (std::fabs(far - near) < kMinDepthBoundsGap) {
        const float mean = (near + far) * 0.5f;
        // The order of the bounds is kept, so a reversed pair still gives a reversed ramp. Equal
        // bounds count as reversed: 0.5 twice becomes near 0.505 and far 0.495.
        const bool nearLarger = near >= far;
        near = nearLarger ? mean + kDepthBoundsHalfGap : mean - kDepthBoundsHalfGap;
        far = nearLarger ? mean - kDepthBoundsHalfGap : mean + kDepthBoundsHalfGap;
    }
    *nearOut = near;
    *farOut = far;
}

void RB_SetShadowOverlayDepthConstant(GfxCmdBufSourceState *source, float near, float far)
{
    const float scale = 1.0f / (far - near);
    R_SetCodeConstant(source, CONST_SRC_CODE_FILTER_TAP_0, scale, -near * scale, 1.0f, 1.0f);
}

void RB_DrawSunShadowOverlay()
{
    const GfxBackEndData *data = backEnd.data;
    if (!data || data->viewInfoCount <= 0)
        return;
    const Material *material = Material_RegisterHandle("shadowoverlay", 0, false, 0);
    const float w = static_cast<float>(vidConfig.words[1]) * 0.5f;
    float near, far;
    R_GetShadowOverlayDepthBounds(&near, &far);
    RB_SetShadowOverlayDepthConstant(&gfxCmdBufSourceState, near, far);
    BindOverlayImage(R_RENDERTARGET_SHADOWMAP_SUN);
    for (int i = 0; i < GFX_SUN_SHADOW_PARTITIONS; ++i) {
        // Each partition shows its half of the stacked map: t from 0 to 0.5 for the first and from
        // 0.5 to 1 for the second.
        const float t0 = static_cast<float>(i) * 0.5f;
        RB_DrawStretchPic(material, kOverlayMargin + static_cast<float>(i) * w, kOverlayMargin, w, w, 0.0f, t0, 1.0f,
                          t0 + 0.5f, 0xFFFFFFFFu, TESS_STATS_2D);
    }
    // One depth constant serves both squares, so a single flush here is enough. It also draws them
    // before the outlines, which therefore end up on top.
    EndOverlay();
    const int lines = R_SunShadowOverlayLines(&data->sunShadow, w, g_overlayPoints);
    if (lines > 0) {
        RB_DrawLines2D(lines, 1, g_overlayPoints);
        RB_FlushTess();
    }
}

// Turns the hull edges of each placed partition into screen lines over its overlay square. The
// array must have room for SHADOW_OVERLAY_POINT_COUNT points; the result counts lines, so twice as
// many points are filled.
int R_SunShadowOverlayLines(const GfxSunShadow *sunShadow, float w, GfxPointVertex *out)
{
    static_assert(SHADOW_OVERLAY_POINT_COUNT >= 2 * GFX_SUN_SHADOW_PARTITIONS * R_SUNSHADOW_SIDE_PLANES_MAX);
    const uint32_t green = 0xFF00FF00u; // r 0, g 255, b 0, a 255, red lowest
    const int mapSize = R_GetSunShadowMapSize();
    float sampleSize = R_GetSunShadowSampleSizeNear();
    const int partitions = std::min<int>(sunShadow->partitionCount, GFX_SUN_SHADOW_PARTITIONS);
    int lines = 0;
    // The sample size is advanced in the loop header so that a skipped partition still scales it
    // for the next one.
    for (int i = 0; i < partitions; ++i, sampleSize *= R_GetSunShadowScale().ratio) {
        const GfxSunShadowBoundingPoly &poly = sunShadow->partition[i].boundingPoly;
        // A partition that was not placed this frame has no hull to outline.
        if (poly.pointCount < 3 || poly.pointCount > R_SUNSHADOW_SIDE_PLANES_MAX || !(sampleSize > 0.0f))
            continue;
        float edges[R_SUNSHADOW_SIDE_PLANES_MAX][2][2];
        const int count = R_GetSunShadowPartitionEdges(&poly, sampleSize, i, mapSize, edges);
        const float left = kOverlayMargin + static_cast<float>(i) * w;
        for (int e = 0; e < count; ++e) {
            for (int end = 0; end < 2; ++end) {
                GfxPointVertex &v = out[2 * lines + end];
                // Maps edge coordinates from -1..1 onto the square, with y flipped because screen
                // rows grow downwards. For w = 540 in the first square, (-1, 1) lands at (4, 4)
                // and (0, 0) at (274, 274).
                v.xyz[0] = (edges[e][end][0] + 1.0f) * 0.5f * w + left;
                v.xyz[1] = (0.5f - edges[e][end][1] * 0.5f) * w + kOverlayMargin;
                v.xyz[2] = 0.0f;
                v.color = green;
            }
            ++lines;
        }
    }
    return lines;
}

// Tiles form a two by two grid, filled row by row: index 2 starts at s 0, t 0.5 and index 3 at s
// 0.5, t 0.5, each half the texture wide and high.
void R_SpotShadowOverlayTexCoords(const GfxBackEndData *data, int spotShadowIndex, float *s0, float *t0, float *s1,
                                  float *t1)
{
    const GfxSpotShadow &shadow = data->spotShadows[spotShadowIndex];
    // With this flag the shadow takes the whole texture, which is why it has to be the only one in
    // the frame.
    if (shadow.flags & 1u) {
        ASSERT_MSG(data->spotShadowCount == 1, "(backEndData->spotShadowCount) = %i", data->spotShadowCount);
        *s0 = *t0 = 0.0f;
        *s1 = *t1 = 1.0f;
        return;
    }
    *s0 = static_cast<float>(spotShadowIndex % 2) * 0.5f;
    *t0 = static_cast<float>(spotShadowIndex / 2) * 0.5f;
    *s1 = *s0 + 0.5f;
    *t1 = *t0 + 0.5f;
}

void RB_DrawSpotShadowOverlay()
{
    const GfxBackEndData *data = backEnd.data;
    if (!data || data->spotShadowCount <= 0)
        return;
    const Material *material = Material_RegisterHandle("shadowoverlay", 0, false, 0);
    const float w = static_cast<float>(vidConfig.words[1]) * 0.25f;
    float near, far;
    R_GetShadowOverlayDepthBounds(&near, &far);
    BindOverlayImage(R_RENDERTARGET_SHADOWMAP_SPOT);
    const int count = data->spotShadowCount < R_SPOTSHADOW_TILE_COUNT ? data->spotShadowCount : R_SPOTSHADOW_TILE_COUNT;
    for (int i = 0; i < count; ++i) {
        const GfxSpotShadow &shadow = data->spotShadows[i];
        float s0, t0, s1, t1;
        R_SpotShadowOverlayTexCoords(data, i, &s0, &t0, &s1, &t1);
        const float (*p)[4] = shadow.shadowViewParms.projectionMatrix;
        const float scale = 1.0f / (far - near);
        const float radius = shadow.light ? shadow.light->radius : 0.0f;
        // Solves z * p[2][2] + p[3][2] = 0 for z, the view depth whose projected depth is 0. With
        // 2 and -8 that is 4; a zero scale has no solution and gives 0.
        const float depth = p[2][2] != 0.0f ? -(1.0f / p[2][2]) * p[3][2] : 0.0f;
        R_SetCodeConstant(&gfxCmdBufSourceState, CONST_SRC_CODE_FILTER_TAP_0, scale, -near * scale, depth, radius);
        RB_DrawStretchPic(material, kOverlayMargin + static_cast<float>(i) * (w + kSpotOverlayGap), kOverlayMargin, w,
                          w, s0, t0, s1, t1, 0xFFFFFFFFu, TESS_STATS_2D);
        // Depth and radius differ from tile to tile in the same constant, so each quad is flushed
        // before the next tile overwrites it.
        RB_FlushTess();
    }
    EndOverlay();
}

// Reports the static array's size to the memory tracker; nothing is allocated here.
void R_RegisterOverlayPoints()
{
    track_static_alloc(g_overlayPoints, sizeof(g_overlayPoints), "g_overlayPoints", TRACK_RENDERER_GLOBALS);
}
