/*
 * Packs a command's type, sequence number and data into a job-queue batch, unpacks them when the
 * batch runs, and gives callers several ways to wait. Small data rides inside the batch; larger
 * data sits in a pool block from the add until the command ends as done. A command body calls
 * Com_WorkerCmdBegin first and hands the pointer it got to Com_WorkerCmdEnd. The Wait functions
 * leave the work to jqWait, while the Finish functions run batches on the calling thread.
 * Main-thread time in waits by type goes into one shared tick counter.
 */
#include "universal/com_workercmds.h"

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <thread>

#include "gfx_d3d/r_workercmds.h"
#include "universal/assertive.h"
#include "universal/com_filters.h"
#include "win32/win_threads.h"
#include "win32/win_workers.h"

// Relaxed order is enough: the sum publishes no other data.
static std::atomic<uint64_t> s_workerCmdWaitTicks{0};

// Fills Type and Sequence only; params->Data stays unset, so readers of the data must go to the
// batch itself.
static void Com_ReadParams(const jqBatch *batch, WorkerCmdParams *params)
{
    std::memcpy(params, batch->ParamData, offsetof(WorkerCmdParams, Data));
}

// The data is copied before this returns, so the caller's buffer may be a local. Waits by type
// look at the module's own group, not at the group passed here.
void Com_AddWorkerCmdEx(WorkerCmdType *type, const void *data, jqBatchGroup *group,
                        const WorkerCmdDependency *dependency)
{
    jqBatch batch{};
    batch.Module = type->Module;
    batch.GroupID = group;
    if (dependency) {
        // The batch keeps the counter's address, not its present value, so the counter must
        // outlive the wait for it.
        batch.ConditionalAddress = dependency->Counter;
        batch.ConditionalValue = dependency->Value;
    }

    WorkerCmdParams params;
    params.Type = type;
    // fetch_add gives the old value, so threads adding the same type at once still get different
    // numbers.
    params.Sequence = type->Sequence.fetch_add(1);
    size_t paramSize = offsetof(WorkerCmdParams, Data);
    if (type->DataSize > 0) {
        // With 8-byte pointers Data starts at byte 12: 40 bytes of data make paramSize 52, and 212
        // fill the area to 224. From 213 on the data goes to the pool and paramSize stays 12.
        if (type->DataSize <= WORKER_CMD_INLINE_DATA_SIZE) {
            std::memcpy(params.Data, data, static_cast<size_t>(type->DataSize));
            paramSize += static_cast<size_t>(type->DataSize);
        } else {
            void *dest = jqAllocFromBatchPool(type->DataSize);
            ASSERT(dest);
            if (!dest)
                return;
            std::memcpy(dest, data, static_cast<size_t>(type->DataSize));
            batch.Input = dest;
        }
    }
    // Copies just the part that was filled; the tail of params.Data is uninitialized.
    std::memcpy(batch.ParamData, &params, paramSize);

    char marker[256];
    std::snprintf(marker, sizeof(marker), "Add Worker %s", type->Module->Name);
    Prof_SetMarker(0, marker);
    jqAddBatch(&batch, type->DefaultQueue);
}

void Com_AddWorkerCmd(WorkerCmdType *type, const void *data, const WorkerCmdDependency *dependency)
{
    Com_AddWorkerCmdEx(type, data, nullptr, dependency);
}

// The event opens before the early return, so Com_WorkerCmdEnd is due even when this gives null.
// Inline data is returned as a pointer into the batch, valid only as long as the batch is.
void *Com_WorkerCmdBegin(jqBatch *batch, const char *label)
{
    PIXBeginNamedEvent(0, label);
    WorkerCmdParams params;
    Com_ReadParams(batch, &params);
    if (params.Type->DataSize <= 0)
        return nullptr;
    // Must be the same size test as in Com_AddWorkerCmdEx, or the data is looked for in the wrong
    // place.
    if (params.Type->DataSize <= WORKER_CMD_INLINE_DATA_SIZE)
        return batch->ParamData + offsetof(WorkerCmdParams, Data);
    return batch->Input;
}

// For pooled data, data must be the pointer Com_WorkerCmdBegin returned; with done true the block
// is freed and must not be used again. Inline data has nothing to free.
void Com_WorkerCmdEnd(jqBatch *batch, void *data, bool done)
{
    WorkerCmdParams params;
    Com_ReadParams(batch, &params);
    if (!done)
        Prof_SetMarker(0, "REQUEUE"); // the batch runs again with the same data
    else if (params.Type->DataSize > WORKER_CMD_INLINE_DATA_SIZE)
        jqFreeToBatchPool(data);
    PIXEndNamedEvent();
}

int32_t Com_WorkerCmdSequence(const jqBatch *batch)
{
    WorkerCmdParams params;
    Com_ReadParams(batch, &params);
    return params.Sequence;
}

static void Com_WaitTimed(jqBatchGroup *group)
{
    // Worker threads wait too, but their time would blur a total meant for the main thread.
    const bool mainThread = Sys_IsMainThread();
    const uint64_t start = mainThread ? zkGetTicks() : 0;
    jqWait(group, 0, 0);
    if (mainThread)
        s_workerCmdWaitTicks.fetch_add(zkGetTicks() - start, std::memory_order_relaxed);
}

void Com_WaitWorkerCmdsOfType(WorkerCmdType *type)
{
    Com_WaitTimed(&type->Module->Group);
}

void Com_WaitForGroup(jqBatchGroup *group, int targets)
{
    // Goes straight to jqWait, so this time is not in the tick total.
    jqWait(group, targets, 0);
}

// Lets jqAssistWithBatches run one batch: asked first before any batch, then after it.
static bool Com_AfterOneBatch(void *data)
{
    int *asks = static_cast<int *>(data);
    // Tests the count before raising it: the first call sees 0 and gives false, the second sees 1
    // and gives true.
    return (*asks)++ > 0;
}

static void Com_RunOneBatch(jqBatchGroup *group, jqQueue *queue)
{
    // Starts at 0 for each call; a count left over from an earlier one would stop the assist
    // before any batch ran.
    int asks = 0;
    jqAssistWithBatches(Com_AfterOneBatch, &asks, group, queue);
}

// First runs the group's queued batches here, then lends a hand elsewhere while other threads
// finish theirs. That second stage can run a batch of any type on this thread, so the caller must
// not hold a lock that some batch needs.
static void Com_FinishGroup(jqBatchGroup *group, jqQueue *queue)
{
    if (!jqPoll(group))
        return;
    for (int round = 0; jqGetQueuedBatchCount(group) > 0; ++round) {
        // The first round starts at once; later ones yield first, so that a group that is slow to
        // drain does not keep this thread spinning.
        if (round)
            std::this_thread::yield();
        Com_RunOneBatch(group, queue);
    }
    // The rest runs elsewhere: help with any batch meanwhile.
    for (int round = 0; jqGetExecutingBatchCount(group) > 0; ++round) {
        if (round)
            std::this_thread::yield();
        Com_RunOneBatch(nullptr, nullptr);
    }
}

void Com_FinishWorkerCmdsOfType(WorkerCmdType *type)
{
    Com_FinishGroup(&type->Module->Group, type->DefaultQueue);
}

void Com_FinishWorkerCmdsOfGroup(jqBatchGroup *group)
{
    Com_FinishGroup(group, nullptr);
}

void Com_FinishWorkerCmdQueue(jqBatchGroup *groups, int index)
{
    Com_FinishGroup(&groups[index], nullptr);
}

void Com_RunOneWorkerCmd()
{
    Com_RunOneBatch(nullptr, nullptr);
}

bool Com_HasQueuedWorkerCmds()
{
    // A momentary count of queued batches; those already executing do not show.
    return jqGetQueuedBatchCount(jqGetPool()) > 0;
}

int32_t Com_QueuedWorkerCmdsOfType(const WorkerCmdType *type)
{
    return jqGetQueuedBatchCount(&type->Module->Group);
}

bool Com_AllWorkerCmdsIdle()
{
    // The groups waited for ahead of the effect draws in Com_WaitAllWorkerCmds.
    jqBatchGroup *const groups[] = {
        &fx_spawnModule.Group,          &fx_update_spotModule.Group,        &fx_updateModule.Group,
        &fx_update_remainingModule.Group, &fx_update_nonspriteModule.Group, &fx_update_portalledModule.Group,
        &r_add_staticmodelModule.Group, &r_add_staticmodel_sunModule.Group, &r_add_bspModule.Group,
        &r_add_bsp_sunModule.Group,     &r_add_bsp_dlightModule.Group,      &r_add_smodels_dlightModule.Group,
        &r_dpvs_staticModule.Group,     &r_dpvs_sceneentModule.Group,       &r_dpvs_dynmodelModule.Group,
        &r_dpvs_dynbrushModule.Group,   &r_sceneEntJobGroup,                &dobj_skelModule.Group,
        &dobj_skinModule.Group,         &model_skelModule.Group,
    };
    static_assert(sizeof(groups) / sizeof(groups[0]) == 20);
    // Polls one group after another, so work added to a group already passed goes unseen. The
    // waits from fx_draw onward in Com_WaitAllWorkerCmds have no entry in the list.
    for (jqBatchGroup *group : groups) {
        if (jqPoll(group))
            return false;
    }
    return true;
}

void Com_WaitLabelled(const char *label, WorkerCmdType *type)
{
    PIXBeginNamedEvent(0, label);
    Com_WaitWorkerCmdsOfType(type);
    PIXEndNamedEvent();
}

// Waits in sequence and does not look back: work queued to a type whose wait has already passed is
// not waited for.
void Com_WaitAllWorkerCmds()
{
    Com_WaitLabelled("wait fx_spawn", &fx_spawnWorkerCmd);
    Com_WaitLabelled("wait fx_update_spot", &fx_update_spotWorkerCmd);
    Com_WaitLabelled("wait fx_update", &fx_updateWorkerCmd);
    Com_WaitLabelled("wait fx_update_remaining", &fx_update_remainingWorkerCmd);
    Com_WaitLabelled("wait fx_update_nonsprite", &fx_update_nonspriteWorkerCmd);
    Com_WaitLabelled("wait fx_update_portalled", &fx_update_portalledWorkerCmd);
    Com_WaitLabelled("wait r_add_staticmodel", &r_add_staticmodelWorkerCmd);
    Com_WaitLabelled("wait r_add_staticmodel_sun", &r_add_staticmodel_sunWorkerCmd);
    Com_WaitLabelled("wait r_add_bsp", &r_add_bspWorkerCmd);
    Com_WaitLabelled("wait r_add_bsp_sun", &r_add_bsp_sunWorkerCmd);
    Com_WaitLabelled("wait r_add_bsp_dlight", &r_add_bsp_dlightWorkerCmd);
    Com_WaitLabelled("wait r_add_smodels_dlight", &r_add_smodels_dlightWorkerCmd);
    Com_WaitLabelled("wait r_dpvs_static", &r_dpvs_staticWorkerCmd);
    Com_WaitLabelled("wait r_dpvs_sceneent", &r_dpvs_sceneentWorkerCmd);
    Com_WaitLabelled("wait r_dpvs_dynmodel", &r_dpvs_dynmodelWorkerCmd);
    Com_WaitLabelled("wait r_dpvs_dynbrush", &r_dpvs_dynbrushWorkerCmd);
    // A bare group with no command type, hence no label and no share in the tick total.
    jqWait(&r_sceneEntJobGroup, 0, 0);
    Com_WaitLabelled("wait dobj_skel", &dobj_skelWorkerCmd);
    Com_WaitLabelled("wait dobj_skin", &dobj_skinWorkerCmd);
    Com_WaitLabelled("wait model_skel", &model_skelWorkerCmd);
    Com_WaitLabelled("wait fx_draw", &fx_drawWorkerCmd);
    Com_WaitLabelled("wait fx_marks_draw", &fx_marks_drawWorkerCmd);
    Com_WaitLabelled("wait r_model_skin", &r_model_skinWorkerCmd);
    Com_WaitLabelled("wait zizi_physics", &zizi_physicsWorkerCmd);
    Com_WaitLabelled("wait r_add_draw_calls", &r_add_draw_callsWorkerCmd);
}

// Reading does not reset the total; subtract two readings to get the wait time between them.
uint64_t Com_GetWorkerCmdWaitTicks()
{
    return s_workerCmdWaitTicks.load(std::memory_order_relaxed);
}
