/*
 * Runs one physics task at a time by queueing the same command once per worker and then waiting
 * for the queue. The worker count doubles as the busy state: submit needs it to be 0 and sets it,
 * and wait clears it, so each submit must be followed by a wait before the next submit or the
 * shutdown.
 */
#include "zk/physics/include/phys_task_manager.h"

#include "win32/win_workers.h"
#include "zk/physics/include/phys_assert.h"

bool g_phys_task_manager_inited;
int32_t g_phys_task_manager_current_worker_count;

// The running task; every job of it is queued with a copy.
static PhysicsWorkerCmd s_phys_current_task;

void phys_task_manager_init()
{
    PHYS_ASSERT(g_phys_task_manager_inited == 0, "g_phys_task_manager_inited == 0");
    PHYS_ASSERT(g_phys_task_manager_current_worker_count == 0, "g_phys_task_manager_current_worker_count == 0");
    g_phys_task_manager_inited = true;
    s_phys_current_task = {};
}

void phys_task_manager_shutdown()
{
    PHYS_ASSERT(g_phys_task_manager_inited == 1, "g_phys_task_manager_inited == 1");
    PHYS_ASSERT(g_phys_task_manager_current_worker_count == 0, "g_phys_task_manager_current_worker_count == 0");
    g_phys_task_manager_inited = false;
}

static bool phys_task_manager_check_inited()
{
    PHYS_ASSERT(g_phys_task_manager_inited == 1, "g_phys_task_manager_inited == 1");
    return g_phys_task_manager_inited;
}

bool phys_task_manager_is_busy()
{
    phys_task_manager_check_inited();
    return g_phys_task_manager_current_worker_count > 0;
}

void phys_task_manager_submit(jqModule *module, void *argument, int32_t item_count)
{
    const bool idle = g_phys_task_manager_current_worker_count == 0;
    PHYS_ASSERT(idle, "g_phys_task_manager_current_worker_count == 0");
    // With no items nothing is queued and the count stays 0, so a later wait returns at once.
    if (!phys_task_manager_check_inited() || !idle || item_count <= 0)
        return;
    // One job per item up to the worker limit: 3 items give at most 3 jobs, and a larger
    // item_count than the limit must be shared out by the jobs themselves.
    g_phys_task_manager_current_worker_count =
        item_count < PHYS_TASK_MANAGER_MAX_WORKERS ? item_count : PHYS_TASK_MANAGER_MAX_WORKERS;
    s_phys_current_task.Module = module;
    s_phys_current_task.Argument = argument;
    for (int32_t i = 0; i < g_phys_task_manager_current_worker_count; ++i)
        Sys_AddPhysicsWorkerCmd(&s_phys_current_task);
}

void phys_task_manager_wait()
{
    if (!phys_task_manager_check_inited() || g_phys_task_manager_current_worker_count <= 0)
        return;
    // The count drops before the wait, so phys_task_manager_is_busy already answers false while
    // the jobs finish.
    g_phys_task_manager_current_worker_count = 0;
    Sys_WaitPhysicsWorkerCmds();
}
