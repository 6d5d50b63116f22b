/*
 * Splits the draw lists and depth passes of a frame's views into worker commands, one for each
 * command buffer slot. Views are registered in s_views, R_QueueAddDrawCalls queues one command for
 * the frame, and its body R_AddDrawCalls takes the registered views and queues the batches. Each
 * batch gets a deferred context from dx.cmdBuf, made on first use and kept until
 * R_ReleaseDrawCallContexts. The view table is plain shared state without a lock here, so
 * registration has to be over before the command is queued.
 */
#include "gfx_d3d/r_add_draw_calls.h"

#include <algorithm>
#include <iterator>

#include "gfx_d3d/r_drawsurf.h"
#include "gfx_d3d/r_init.h"
#include "gfx_d3d/r_workercmds.h"
#include "gfx_d3d/rb_drawlist_cmds.h"
#include "gfx_d3d/rb_shadow.h"
#include "qcommon/dvar.h"
#include "qcommon/dvar_table.h"
#include "universal/assertive.h"
#include "universal/com_filters.h"
#include "universal/com_workercmds.h"
#include "win32/win_critsect.h"
#include "zk/jobqueue/jobqueue.h"

namespace {

// A registered view with the frame data it belongs to; viewInfoIndex picks its row of command
// buffers and may differ from its place in s_views.
struct DrawCallView {
    GfxViewInfo *viewInfo;
    GfxBackEndData *data;
    int viewInfoIndex;
};

DrawCallView s_views[GFX_MAX_CLIENT_VIEWS];
int s_viewCount;

// One draw list's batches: the list, its first command buffer, how many parts, the command.
struct DrawCallBatch {
    int drawListType;
    // The parts take consecutive slots from here on: a batch of two at slot n uses n and n + 1.
    int firstCmdBuf;
    int partCount;
    WorkerCmdType *cmd;
};

// The lit lists in the order they are queued (the depth prepass of slot 32 follows the first).
const DrawCallBatch kBatches[] = {
    {DRAW_LIST_DEPTH_HACK, CMDBUF_DEPTH_HACK, 1, &r_draw_litWorkerCmd},
    {DRAW_LIST_LIT_BSP, CMDBUF_LIT_BSP, 1, &r_draw_lit_bspWorkerCmd},
    {DRAW_LIST_LIT_STATIC_MODEL, CMDBUF_LIT_STATIC_MODEL, 1, &r_draw_lit_static_modelWorkerCmd},
    {DRAW_LIST_LIT, CMDBUF_LIT, 1, &r_draw_litWorkerCmd},
    {DRAW_LIST_LIGHT_MAP_BSP, CMDBUF_LIGHT_MAP_BSP_0, 2, &r_draw_lit_bspWorkerCmd},
    {DRAW_LIST_LIGHT_MAP_STATIC_MODEL, CMDBUF_LIGHT_MAP_STATIC_MODEL_0, 2, &r_draw_lit_static_modelWorkerCmd},
    {DRAW_LIST_LIGHT_MAP, CMDBUF_LIGHT_MAP_0, 2, &r_draw_litWorkerCmd},
    {DRAW_LIST_EMISSIVE_OPAQUE, CMDBUF_EMISSIVE_OPAQUE, 1, &r_draw_litWorkerCmd},
    {DRAW_LIST_LIT_QUASI_OPAQUE, CMDBUF_LIT_QUASI_OPAQUE, 1, &r_draw_litWorkerCmd},
    {DRAW_LIST_TRANS, CMDBUF_TRANS, 1, &r_draw_litWorkerCmd},
    {DRAW_LIST_EMISSIVE_FX, CMDBUF_EMISSIVE_FX, 1, &r_draw_litWorkerCmd},
    {DRAW_LIST_TRANS_POST_FX, CMDBUF_TRANS_POST_FX, 1, &r_draw_litWorkerCmd},
    {DRAW_LIST_VIEWMODEL_FX, CMDBUF_VIEWMODEL_FX, 1, &r_draw_litWorkerCmd},
    {DRAW_LIST_SONAR, CMDBUF_LIT_SONAR, 1, &r_draw_litWorkerCmd},
};

// The deferred context of one command buffer of a view, made on first use; null without a device.
ID3D11DeviceContext *DeferredContext(int view, int slot)
{
    // A reference, so a context made here stays in the table for later frames; after a failed
    // creation the next call tries again.
    ID3D11DeviceContext *&context = dx.cmdBuf[view].context[slot];
    if (!context && dx.device && FAILED(dx.device->CreateDeferredContext(0, &context)))
        context = nullptr;
    return context;
}

void QueueList(GfxBackEndData *data, const GfxViewInfo *viewInfo, int view, const DrawCallBatch &batch)
{
    const GfxViewDrawList &list = viewInfo->drawList[batch.drawListType];
    if (list.count <= 0)
        return;
    ASSERT(list.viewInfo);
    GfxViewCmdBufs &bufs = data->viewCmdBufs[view];
    // Without a context for every part the back end draws the list itself.
    for (int part = 0; part < batch.partCount; ++part) {
        // Tested for all the parts before the first is queued, so a list is never left half
        // recorded.
        if (!DeferredContext(view, batch.firstCmdBuf + part))
            return;
    }
    // The part numbers and the slot go into single bytes of the command.
    ASSERT(batch.partCount < 256 && batch.firstCmdBuf + batch.partCount <= GFX_CMDBUF_COUNT);
    for (int part = 0; part < batch.partCount; ++part) {
        const int slot = batch.firstCmdBuf + part;
        bufs.cmdBufs[slot] = {dx.cmdBuf[view].context[slot], &dx.cmdBuf[view].list[slot], static_cast<uint16_t>(view),
                              static_cast<uint16_t>(slot)};
        // Marked before the command is queued, as a worker may start on it at once.
        bufs.pending[slot] = 1;
        // A list of two parts yields two commands that differ in part, 0 or 1, and in slot; both
        // carry partCount 2.
        const GfxDrawListCmd cmd = {data,
                                    bufs.cmdBufs,
                                    viewInfo,
                                    0,
                                    static_cast<uint8_t>(part),
                                    static_cast<uint8_t>(batch.partCount),
                                    static_cast<uint8_t>(slot),
                                    static_cast<uint8_t>(batch.drawListType)};
        Com_AddWorkerCmdEx(batch.cmd, &cmd, &bufs.batches[slot], nullptr);
    }
}

// One depth pass of a view ("r_draw_depth"): a sun partition, a spot shadow or the pre-pass.
void QueueDepth(GfxBackEndData *data, const GfxViewInfo *viewInfo, int view, int slot)
{
    if (!DeferredContext(view, slot))
        return;
    GfxViewCmdBufs &bufs = data->viewCmdBufs[view];
    bufs.cmdBufs[slot] = {dx.cmdBuf[view].context[slot], &dx.cmdBuf[view].list[slot], static_cast<uint16_t>(view),
                          static_cast<uint16_t>(slot)};
    bufs.pending[slot] = 1;
    const GfxDrawDepthCmd cmd = {data, bufs.cmdBufs, viewInfo, static_cast<uint8_t>(slot), {}};
    Com_AddWorkerCmdEx(&r_draw_depthWorkerCmd, &cmd, &bufs.batches[slot], nullptr);
}

// The shadow maps of a view with sun shadows: each sun partition when the sun has a map, each
// spot shadow of the frame.
void QueueShadowMaps(GfxBackEndData *data, const GfxViewInfo *viewInfo, int view)
{
    // This gate covers the spot shadows too, not just the sun partitions.
    if (!viewInfo->sunShadowActive)
        return;
    // Without a world the index equals the limit and fails the test below, so no sun partition is
    // queued.
    const uint32_t sun =
        rgp.world ? rgp.world->sunPrimaryLightIndex : static_cast<uint32_t>(GFX_SHADOWABLE_LIGHT_COUNT);
    if (sun < GFX_SHADOWABLE_LIGHT_COUNT && data->shadowableLightHasShadowMap[sun]) {
        for (int p = 0; p < GFX_SUN_SHADOW_PARTITIONS; ++p)
            QueueDepth(data, viewInfo, view, CMDBUF_SUN_SHADOW_0 + p);
    }
    const int spots = std::min(data->spotShadowCount, static_cast<int>(R_SPOTSHADOW_TILE_COUNT));
    for (int i = 0; i < spots; ++i)
        QueueDepth(data, viewInfo, view, CMDBUF_SPOT_SHADOW_0 + i);
}

} // namespace

void R_AddViewInfoForDrawCalls(GfxViewInfo *viewInfo, GfxBackEndData *data, int viewInfoIndex)
{
    const int i = s_viewCount;
    ASSERT_MSG(i >= 0 && i < GFX_MAX_CLIENT_VIEWS, "i doesn't index GFX_MAX_CLIENT_VIEWS\n\t%i not in [0, %i)", i,
               int(GFX_MAX_CLIENT_VIEWS));
    // The assertion reports a full table; this test also drops the view, so s_views is not written
    // past its end.
    if (i < 0 || i >= GFX_MAX_CLIENT_VIEWS)
        return;
    ASSERT(viewInfo && data);
    s_views[i] = {viewInfo, data, viewInfoIndex};
    s_viewCount = i + 1;
}

int R_GetDrawCallViewCount()
{
    return s_viewCount;
}

void R_ClearDrawCallViews()
{
    s_viewCount = 0;
}

// Takes over the registered views and queues their batches: shadow maps first, then the first
// batch, the depth prepass and the remaining batches.
void R_AddDrawCalls()
{
    const PixNamedEventScope event("R_AddDrawCalls");
    const int count = s_viewCount;
    // Cleared before the dvar test, so views are not carried into the next frame when the worker
    // path is off.
    s_viewCount = 0;
    if (!r_cmdbuf_worker || !Dvar_GetBool(r_cmdbuf_worker))
        return;
    for (int i = 0; i < count; ++i) {
        GfxBackEndData *data = s_views[i].data;
        // The batch groups are reused from frame to frame, so each must be idle before new
        // commands join it.
        for (GfxViewCmdBufs &bufs : data->viewCmdBufs) {
            for (jqBatchGroup &group : bufs.batches)
                ASSERT(jqPoll(&group) == 0);
        }
    }
    for (int i = 0; i < count; ++i) {
        const DrawCallView &entry = s_views[i];
        const GfxViewInfo *viewInfo = entry.viewInfo;
        const int view = entry.viewInfoIndex;
        // A view without a row of command buffers is skipped; the others are still queued.
        if (view < 0 || view >= GFX_CMDBUF_VIEW_COUNT)
            continue;
        QueueShadowMaps(entry.data, viewInfo, view);
        QueueList(entry.data, viewInfo, view, kBatches[0]);
        QueueDepth(entry.data, viewInfo, view, CMDBUF_DEPTH_PREPASS);
        for (size_t b = 1; b < std::size(kBatches); ++b)
            QueueList(entry.data, viewInfo, view, kBatches[b]);
    }
}

bool R_DrawCallBatchesPending(void *data)
{
    // data points at the command's payload, which is itself a pointer to the frame data, as
    // R_QueueAddDrawCalls passes it.
    GfxBackEndData *frame = data ? *static_cast<GfxBackEndData **>(data) : nullptr;
    if (!frame)
        return false;
    for (GfxViewCmdBufs &bufs : frame->viewCmdBufs) {
        for (jqBatchGroup &group : bufs.batches) {
            if (jqPoll(&group))
                return true;
        }
    }
    return false;
}

void R_AddDrawCallsCmd(void *)
{
    R_AddDrawCalls();
}

void R_QueueAddDrawCalls()
{
    // Without a device no back end draws the frame: its views are dropped.
    if (!dx.context) {
        R_ClearDrawCallViews();
        return;
    }
    GfxBackEndData *data = frontEndDataOut;
    // The workers record the lists from the frame's meshes and scene-surface records.
    R_SetBackEndMeshes(data);
    // The address of the pointer is passed, so the payload is the pointer and not the frame data.
    Com_AddWorkerCmd(&r_add_draw_callsWorkerCmd, &data, nullptr);
}

void R_ReleaseDrawCallContexts()
{
    for (GfxDxViewCmdBufs &view : dx.cmdBuf) {
        for (int i = 0; i < GFX_CMDBUF_COUNT; ++i) {
            if (view.list[i])
                view.list[i]->Release();
            if (view.context[i])
                view.context[i]->Release();
            // Cleared so that DeferredContext makes a new context on the next use and a second
            // call releases nothing twice.
            view.list[i] = nullptr;
            view.context[i] = nullptr;
        }
    }
}
