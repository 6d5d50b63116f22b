#pragma once
// Runs one piece of parallel physics work at a time as up to six "zizi_physics" jobs. Each job
// calls the module's callback once with the task's argument; the callbacks share the items out
// among themselves (an atomic counter, a lock-free list) and must tolerate finding none left.
#include <cstdint>

#include "zk/jobqueue/jobqueue.h"

#define PHYS_TASK_MANAGER_MAX_WORKERS 6

extern bool g_phys_task_manager_inited;
extern int32_t g_phys_task_manager_current_worker_count;

void phys_task_manager_init();
void phys_task_manager_shutdown();
bool phys_task_manager_is_busy();
// The callback of `module` receives a job whose Input is `argument` and whose Module is `module`.
void phys_task_manager_submit(jqModule *module, void *argument, int32_t item_count);
// Waits for every job of the running task; returns at once when none runs.
void phys_task_manager_wait();
