#include "win32/win_workers.h"

#include <cstdio>
#include <cstring>

#include "universal/assertive.h"
#include "universal/com_filters.h"
#include "win32/win_threads.h"

static int Sys_ZiziPhysicsCmd(jqBatch *batch);
static int Sys_SetupWorkerThreadCmd(jqBatch *batch);

jqModule zizi_physicsModule = {"zizi_physics", 0, Sys_ZiziPhysicsCmd, 0, {}};
WorkerCmdType zizi_physicsWorkerCmd = {&zizi_physicsModule, sizeof(PhysicsWorkerCmd), {0}, 0, nullptr, nullptr};

static jqModule setup_worker_threadsModule = {"setup_worker_threads", 0, Sys_SetupWorkerThreadCmd, 0, {}};

// At most five worker threads start, one for each of processor bits 2 to 6.
#define MAX_STARTED_WORKERS 5

static int Sys_RunPhysicsJob(const PhysicsWorkerCmd *cmd)
{
    char label[256];
    std::snprintf(label, sizeof(label), "zizi_physics: %s", cmd->Module->Name);
    PIXBeginNamedEvent(0, label);
    jqBatch job{};
    job.Module = cmd->Module;
    job.Input = cmd->Argument;
    cmd->Module->Callback(&job);
    PIXEndNamedEvent();
    return 0;
}

static int Sys_ZiziPhysicsCmd(jqBatch *batch)
{
    PhysicsWorkerCmd *cmd = static_cast<PhysicsWorkerCmd *>(Com_WorkerCmdBegin(batch, "zizi_physics"));
    const int result = Sys_RunPhysicsJob(cmd);
    Com_WorkerCmdEnd(batch, cmd, result == 0);
    return result;
}

void Sys_AddPhysicsWorkerCmd(const PhysicsWorkerCmd *ptr)
{
    ASSERT(ptr->Module);
    if (!ptr->Module)
        return;
    Com_AddWorkerCmd(&zizi_physicsWorkerCmd, ptr, nullptr);
}

void Sys_WaitPhysicsWorkerCmds()
{
    PIXBeginNamedEvent(0, "wait zizi_physics");
    Com_WaitWorkerCmdsOfType(&zizi_physicsWorkerCmd);
    PIXEndNamedEvent();
}

// Runs on the worker it was queued for: that thread adopts the context of its index.
static int Sys_SetupWorkerThreadCmd(jqBatch *batch)
{
    int32_t index;
    std::memcpy(&index, batch->ParamData, sizeof(index));
    Sys_SetThreadValues(static_cast<threadContext_t>(THREAD_CONTEXT_WORKER0 + index));
    return JQ_BATCH_DONE;
}

uint32_t Sys_GetWorkerProcessorMask(int workerCount)
{
    const int bits = workerCount < 1 ? 1 : workerCount > MAX_STARTED_WORKERS ? MAX_STARTED_WORKERS : workerCount;
    return ((1u << bits) - 1u) << 2;
}

void Sys_InitWorkerThreads()
{
    const int workerCount = Sys_GetWorkerCount();
    jqInit();
    jqSetProcessorMask(Sys_GetWorkerProcessorMask(workerCount));
    jqSetBatchPoolSize(16384, 16);
    jqStart();

    const int started = workerCount < MAX_STARTED_WORKERS ? workerCount : MAX_STARTED_WORKERS;
    for (int32_t index = 0; index < started; ++index) {
        // Only that worker may run it: the shared queues would let another thread adopt the context.
        jqQueue *queue = jqGetQueueForProcessor(4u << index);
        if (!queue)
            continue;
        jqBatch batch{};
        batch.Module = &setup_worker_threadsModule;
        jqAddBatchParams(&batch, queue, &index, sizeof(index));
    }
    jqWait(nullptr, 0, 0);

    uint32_t threadIds[32] = {};
    const int records = jqNWorkers < 32 ? jqNWorkers : 32;
    for (int i = 0; i < records; ++i)
        threadIds[i] = jqWorkers[i].ThreadID.load();
    Sys_RegisterWorkerThreads(threadIds, records);
    Com_SetWorkerJobsStarted();
}

void Sys_ShutdownWorkerThreads()
{
    Com_ClearWorkerJobsStarted();
    jqShutdown();
    const uint32_t noThreads[MAX_STARTED_WORKERS + 1] = {};
    Sys_RegisterWorkerThreads(noThreads, MAX_STARTED_WORKERS + 1);
}
