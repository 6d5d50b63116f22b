/*
 * Runs asynchronous tasks on the main thread: remote ones whose status is read from a remote task
 * object, local ones polled through a function, and nested ones that follow another task. A record
 * is taken from the free list on creation and linked into the active list on start;
 * TaskManager2_ProcessTasks then steps a controller's tasks, and the steps run the callbacks of
 * the definition. Finished records stay linked until the clean-up after the outermost pass, so a
 * pass started inside a callback frees nothing. Payloads come from a fixed block pool.
 * TaskManager2_Init builds the free list and the pool and so has to come before the first task.
 */
#include "universal/taskmanager2.h"

#include <cinttypes>
#include <cstring>

#include "live/live_base.h"
#include "nb/nb_string.h"
#include "qcommon/cmd.h"
#include "qcommon/com_error.h"
#include "qcommon/com_print.h"
#include "server/sv_query.h"
#include "universal/assertive.h"
#include "universal/blackbox.h"
#include "universal/com_filters.h"
#include "universal/q_shared.h"
#include "win32/win_critsect.h"
#include "win32/win_threads.h"

// The lists, the pool and the counters have no lock; they rely on being used from one thread.
#define TASK_ASSERT_MAIN_THREAD() ASSERT_MSG(Sys_IsMainThread(), "TaskManager2 is not threadsafe.")

namespace {
// A pool chunk's header block: the data size in blocks and the free bit.
struct TaskPoolHeader {
    int32_t size;
    int32_t flags;
};
// The header must fill exactly one block, because the pool finds a chunk's data at the header's
// index plus one.
static_assert(sizeof(TaskPoolHeader) == TASK_POOL_BLOCK_SIZE);

union TaskPoolBlock {
    TaskPoolHeader header;
    uint8_t data[TASK_POOL_BLOCK_SIZE];
};
} // namespace

enum : int32_t {
    // The free flag is a bit in a chunk header, the four TASK_PERF values are counter numbers for
    // SV_PerfCounterAdd, and the last one is an error code that is reported at debug level only.
    TASK_POOL_CHUNK_FREE = 1,
    TASK_PERF_COMPLETED = 2,
    TASK_PERF_FAILED = 3,
    TASK_PERF_TIMED_OUT = 4,
    TASK_PERF_COMPLETION_MS = 5,
    TASK_ERROR_CODE_QUIET = 1000,
};

// Indexed by the state's value, so the names must stay in the order of taskState_t.
static const char *const s_taskStateNames[] = {
    "TASK_STATE_INVALID",    "TASK_STATE_INIT",         "TASK_STATE_INPROGRESS", "TASK_STATE_INCALLBACK",
    "TASK_STATE_CHILDCOMPLETE", "TASK_STATE_CHILDFAILED", "TASK_STATE_COMPLETED",  "TASK_STATE_FAILED",
};

static TaskRecord s_tasks[TASK_MAX_TASKS];
// The two heads are dummy records of which just the next link is used. That lets the first real
// task have a predecessor too, so unlinking needs no special case.
static TaskRecord s_taskFreeHead;
static TaskRecord s_taskActiveHead;
static TaskPoolBlock s_taskPool[TASK_POOL_BLOCK_COUNT];
// Block index where the next search starts. It must be the index of a chunk header, since the
// search walks from header to header and stops when it comes back to this index.
static int s_taskPoolRover;
// Number of the latest pass. A task that carries the same number has been handled in that pass or
// was created since it began.
static uint32_t s_frameStamp;
static int s_processDepth;
static int s_callbackDepth;
// Not reset by TaskManager2_Init, so ids continue to rise if the manager is initialised again.
static uint32_t s_nextTaskId;

static cmd_function_t TaskManager2_DumpTasks_f_VAR;

// ---- Task memory pool ----------------------------------------------------------------------

static void TaskPool_Clear()
{
    std::memset(s_taskPool, 0, sizeof(s_taskPool));
    // One free chunk covers the pool; its size is one less than the block count because block 0
    // holds its header.
    s_taskPool[0].header = {TASK_POOL_BLOCK_COUNT - 1, TASK_POOL_CHUNK_FREE};
    s_taskPoolRover = 0;
}

// Steps over the header and its data, and wraps to block 0 at the end of the pool.
static int TaskPool_Next(int index)
{
    const int next = index + s_taskPool[index].header.size + 1;
    return next >= TASK_POOL_BLOCK_COUNT ? 0 : next;
}

// Marks the chunk used with the asked size; the rest minus a header block stays free.
static void TaskPool_TakeChunk(int index, int blocks)
{
    TaskPoolHeader &header = s_taskPool[index].header;
    const int leftover = header.size - blocks;
    // Taking 4 blocks from a chunk of 10 leaves 6: one becomes the new header and 5 its data. A
    // leftover of 1 gives a free header with no data, which is still needed so that the walk over
    // the chunks finds a header there.
    if (leftover >= 1)
        s_taskPool[index + blocks + 1].header = {leftover - 1, TASK_POOL_CHUNK_FREE};
    header = {blocks, 0};
    s_taskPoolRover = index + blocks + 1 >= TASK_POOL_BLOCK_COUNT ? 0 : index + blocks + 1;
}

// Searches from the rover, goes round the pool once and takes the first free chunk that is large
// enough. The memory is not cleared.
static void *TaskPool_Alloc(int size)
{
    // Rounds up to whole blocks of 8 bytes, so 20 bytes take 3 blocks.
    const int blocks = (size + TASK_POOL_BLOCK_SIZE - 1) / TASK_POOL_BLOCK_SIZE;
    int index = s_taskPoolRover;
    do {
        const TaskPoolHeader &header = s_taskPool[index].header;
        if ((header.flags & TASK_POOL_CHUNK_FREE) && header.size >= blocks) {
            TaskPool_TakeChunk(index, blocks);
            return s_taskPool[index + 1].data;
        }
        index = TaskPool_Next(index);
    } while (index != s_taskPoolRover);
    // The walk came back to where it began, so no free chunk is large enough, though smaller ones
    // may add up to more than was asked.
    Com_Error(ERR_DROP, "Could not allocate %d bytes from task memory pool\n", size);
    return nullptr;
}

// The size must be the one given to TaskPool_Alloc, which the assert checks in blocks. The chunk
// is joined with a free one behind it but not with one in front of it.
static void TaskPool_Free(void *p, int size)
{
    const int index = static_cast<int>(static_cast<TaskPoolBlock *>(p) - s_taskPool) - 1;
    ASSERT(index >= 0);
    TaskPoolHeader &header = s_taskPool[index].header;
    ASSERT(header.size == (size + TASK_POOL_BLOCK_SIZE - 1) / TASK_POOL_BLOCK_SIZE);
    ASSERT(!(header.flags & TASK_POOL_CHUNK_FREE));
    const int next = index + header.size + 1;
    if (next < TASK_POOL_BLOCK_COUNT && (s_taskPool[next].header.flags & TASK_POOL_CHUNK_FREE)) {
        header.size += s_taskPool[next].header.size + 1;
        // The header the rover pointed at has just become part of this chunk. Left there, the
        // rover would name a block that the walk no longer visits, and a search could fail to end.
        if (s_taskPoolRover == next)
            s_taskPoolRover = index;
    }
    header.flags |= TASK_POOL_CHUNK_FREE;
}

// ---- Records and their states -------------------------------------------------------------

static const char *TaskManager2_StateName(int state)
{
    return state >= 0 && state < static_cast<int>(ARRAY_COUNT(s_taskStateNames)) ? s_taskStateNames[state]
                                                                               : "Unknown state!!";
}

static bool TaskManager2_IsKind(const TaskRecord *task, uint64_t flag)
{
    return (task->definition->flags & flag) != 0;
}

static const char *TaskManager2_KindTag(const TaskRecord *task)
{
    if (TaskManager2_IsKind(task, TASK_FLAG_REMOTE))
        return "[NB]";
    if (TaskManager2_IsKind(task, TASK_FLAG_OVERLAPPED))
        return "[MS]";
    if (TaskManager2_IsKind(task, TASK_FLAG_LOCAL))
        return "[LOCAL]";
    return "";
}

static const char *TaskManager2_TelemetryType(const TaskRecord *task)
{
    if (TaskManager2_IsKind(task, TASK_FLAG_REMOTE))
        return "nimbrel";
    if (TaskManager2_IsKind(task, TASK_FLAG_OVERLAPPED))
        return "xoverlapped";
    if (TaskManager2_IsKind(task, TASK_FLAG_LOCAL))
        return "local";
    if (TaskManager2_IsKind(task, TASK_FLAG_NESTED))
        return "nested";
    return "unknown";
}

// Counted from the creation of the task, not from its start, so time spent between the two also
// counts towards the time limit and the minimum duration.
static int TaskManager2_Elapsed(const TaskRecord *task)
{
    return Sys_Milliseconds() - task->startTime;
}

static uint64_t TaskManager2_TransactionId(const TaskRecord *task)
{
    return task->remoteTask.notNull() ? task->remoteTask->getTransactionID() : 0;
}

static void TaskManager2_SetState(TaskRecord *task, taskState_t state)
{
    task->state = state;
    Com_DPrintf(CON_CHANNEL_TASK, "Task %s(%d) state set to %s\n", task->definition->name, task->startTime,
                TaskManager2_StateName(state));
}

// The failed or completed state, or its child form when a nested task wraps the task.
static void TaskManager2_Finish(TaskRecord *task, bool completed)
{
    if (completed)
        TaskManager2_SetState(task, task->isChildTask ? TASK_STATE_CHILDCOMPLETE : TASK_STATE_COMPLETED);
    else
        TaskManager2_SetState(task, task->isChildTask ? TASK_STATE_CHILDFAILED : TASK_STATE_FAILED);
}

// Reads the transaction id from the remote task, so it has to run before that reference is
// released; afterwards the id would be recorded as 0.
static void TaskManager2_RecordEnd(const TaskRecord *task, bool success, const char *reason, uint32_t errorCode)
{
    Blackbox_Print(task->controllerIndex, "task_end",
                   "taskid %u success %d reason %s errorcode %u totalms %u transactionid %llu", task->taskId,
                   success ? 1 : 0, reason, errorCode, static_cast<uint32_t>(TaskManager2_Elapsed(task)),
                   static_cast<unsigned long long>(TaskManager2_TransactionId(task)));
}

// Runs a callback in the in-callback state; false (back in progress) when it refused.
static bool TaskManager2_RunCallback(TaskRecord *task, bool completion)
{
    bool (*callback)(TaskRecord *) =
        completion ? task->definition->completionCallback : task->definition->failureCallback;
    // A suppressed or absent callback counts as accepted, so the task goes on to its end; the
    // state is not touched in that case.
    if (task->callbacksSuppressed || !callback)
        return true;
    // This state is not an active one, so a pass started from inside the callback does not step
    // the same task again. After an accepted callback it stays set until the caller writes the
    // final state.
    task->state = TASK_STATE_INCALLBACK;
    // A counter and not a flag, because a callback may run a pass that runs further callbacks, and
    // TaskManager2_IsInCallback has to stay true until the outer one returns.
    ++s_callbackDepth;
    const bool accepted = callback(task);
    --s_callbackDepth;
    if (!accepted)
        task->state = TASK_STATE_INPROGRESS;
    return accepted;
}

static void TaskManager2_ReleasePayload(TaskRecord *task)
{
    // Memory that a caller handed in is merely forgotten here; memory from the pool goes back to
    // it. The size comes from the definition, so the definition must still be set.
    if (task->payload && task->ownsPayload)
        TaskPool_Free(task->payload, task->definition->payloadSize);
    task->payload = nullptr;
    task->ownsPayload = false;
}

// A nested task that still points at a freed child would read whatever record takes its place.
static void TaskManager2_ForgetChild(const TaskRecord *child)
{
    // Looks through the whole array and not just the active list, since a nested task that was
    // created but not yet started can point at the child as well.
    for (TaskRecord &task : s_tasks) {
        if (task.nestTask == child)
            task.nestTask = nullptr;
    }
}

// Unlinks the task (prev is the record before it on the active list) and frees it.
static void TaskManager2_FreeTask(TaskRecord *prev, TaskRecord *task)
{
    prev->next = task->next;
    // Has to come before the definition is cleared below, because the payload's size is read from
    // it.
    TaskManager2_ReleasePayload(task);
    task->remoteTask.release();
    if (task->isChildTask)
        TaskManager2_ForgetChild(task);
    task->definition = nullptr;
    task->state = TASK_STATE_INVALID;
    task->nestTask = nullptr;
    task->next = s_taskFreeHead.next;
    s_taskFreeHead.next = task;
}

static bool TaskManager2_IsListed(const TaskRecord *task)
{
    return TaskManager2_IsActiveState(task) && !task->cleared;
}

static int TaskManager2_CountListed()
{
    int count = 0;
    for (const TaskRecord *task = s_taskActiveHead.next; task; task = task->next)
        count += TaskManager2_IsListed(task) ? 1 : 0;
    return count;
}

// ---- Creating and starting -----------------------------------------------------------------

static int TaskManager2_DefaultTimeOut(const TaskDefinition *definition, int timeOut)
{
    // Zero asks for the default. A negative value is kept and means no time limit, as
    // TaskManager2_HasTimedOut ignores it.
    if (timeOut != 0)
        return timeOut;
    return (definition->flags & TASK_FLAG_LOCAL) ? TASK_DEFAULT_LOCAL_TIMEOUT_MS : TASK_DEFAULT_TIMEOUT_MS;
}

static void TaskManager2_PrintCreated(const TaskRecord *task)
{
    if (!TaskManager2_IsKind(task, TASK_FLAG_NESTED)) {
        Com_Printf(CON_CHANNEL_TASK, "Task '%s'(%d) %s created for local controller %d with timeout of %dms.\n",
                   task->definition->name, task->startTime, TaskManager2_KindTag(task), task->controllerIndex,
                   task->timeOut);
        return;
    }
    const TaskRecord *child = task->nestTask;
    Com_DPrintf(CON_CHANNEL_TASK, "Child task of %s(%d) set to %s(%d) %s.\n", task->definition->name,
                task->startTime, child->definition->name, child->startTime, TaskManager2_KindTag(child));
    Com_DPrintf(CON_CHANNEL_TASK, "NESTED Task '%s'(%d) created for local controller %d.\n", task->definition->name,
                task->startTime, task->controllerIndex);
}

// Takes a record off the free list and fills it, but does not link it: the caller either starts it
// or gives it back with TaskManager2_RevertTask. Returns null when there is no definition or no
// free record.
TaskRecord *TaskManager2_CreateTask(const TaskDefinition *definition, int controller, TaskRecord *nestTask, int timeOut)
{
    TASK_ASSERT_MAIN_THREAD();
    ASSERT(definition);
    ASSERT(s_taskFreeHead.next != 0);
    if (!definition || !s_taskFreeHead.next)
        return nullptr;
    // Allocated before the record leaves the free list, so an error raised by a full pool does not
    // lose a record. The payload holds whatever bytes the pool had there.
    void *payload = definition->payloadSize > 0 ? TaskPool_Alloc(definition->payloadSize) : nullptr;
    TaskRecord *task = s_taskFreeHead.next;
    s_taskFreeHead.next = task->next;
    task->next = nullptr;
    task->nestTask = nullptr;
    task->definition = definition;
    task->startTime = Sys_Milliseconds();
    task->taskId = s_nextTaskId++;
    task->controllerIndex = controller;
    task->payload = payload;
    task->ownsPayload = payload != nullptr;
    // A task created during a pass carries that pass's number and is left alone until the next
    // one: created in pass 7, it is first stepped in pass 8.
    task->frameStamp = s_frameStamp;
    task->processTime = task->startTime;
    task->state = TASK_STATE_INIT;
    task->isChildTask = false;
    task->cleared = false;
    task->callbacksSuppressed = false;
    task->minDuration = 0;
    task->remoteTask.release();
    task->timeOut = TaskManager2_DefaultTimeOut(definition, timeOut);
    // The wrapped task is marked as a child so that TaskManager2_Finish gives it a child state.
    // Those states count as active, which keeps the record from being freed before the nested task
    // has read the result.
    if (definition->flags & TASK_FLAG_NESTED) {
        ASSERT(nestTask);
        task->nestTask = nestTask;
        if (nestTask)
            nestTask->isChildTask = true;
    }
    TaskManager2_PrintCreated(task);
    return task;
}

// Accepts a task that has been created but not started; a second call would link the record twice.
void TaskManager2_StartTask(TaskRecord *task)
{
    TASK_ASSERT_MAIN_THREAD();
    ASSERT(task->state == TASK_STATE_INIT);
    ASSERT(!task->next);
    // Set before the message below counts the tasks, so the total includes this one.
    task->state = TASK_STATE_INPROGRESS;
    // New tasks go to the front, so a pass that is already running does not reach them and
    // searches meet the newest task first.
    task->next = s_taskActiveHead.next;
    s_taskActiveHead.next = task;
    Com_Printf(CON_CHANNEL_TASK, "Task '%s' started for local controller %d (%d total tasks)\n",
               task->definition->name, task->controllerIndex, TaskManager2_CountListed());
    const uint32_t childId = TaskManager2_IsKind(task, TASK_FLAG_NESTED) && task->nestTask ? task->nestTask->taskId : 0;
    Blackbox_Print(task->controllerIndex, "task_start", "taskid %u childid %u name %s controller %d type %s",
                   task->taskId, childId, task->definition->name, task->controllerIndex,
                   TaskManager2_TelemetryType(task));
}

// A payload the caller hands in takes the place of the pool's.
static void TaskManager2_SetPayload(TaskRecord *task, void *payload)
{
    if (!payload)
        return;
    // Returns the pool's payload and clears ownsPayload, so the manager never frees the memory
    // handed in; that stays with the caller.
    TaskManager2_ReleasePayload(task);
    task->payload = payload;
}

TaskRecord *TaskManager2_CreateAndStartTask(const TaskDefinition *definition, int controller, TaskRecord *nestTask,
                                            void *payload)
{
    TaskRecord *task = TaskManager2_CreateTask(definition, controller, nestTask, 0);
    if (!task)
        return nullptr;
    TaskManager2_StartTask(task);
    TaskManager2_SetPayload(task, payload);
    return task;
}

// Returns null for a null remote task before a record is taken, so there is nothing to undo.
TaskRecord *TaskManager2_StartRemoteTask(const TaskDefinition *definition, int controller,
                                         const bdReference<bdRemoteTask> &remoteTask, void *payload)
{
    if (remoteTask.isNull())
        return nullptr;
    TaskRecord *task = TaskManager2_CreateTask(definition, controller, nullptr, 0);
    if (!task)
        return nullptr;
    // Stored before the start because the remote step expects a remote task on each task in
    // progress.
    task->remoteTask = remoteTask;
    TaskManager2_StartTask(task);
    TaskManager2_SetPayload(task, payload);
    return task;
}

// Undoes a creation that was not followed by a start. The record is not on the active list, so it
// goes straight back to the free list.
void TaskManager2_RevertTask(TaskRecord *task)
{
    TASK_ASSERT_MAIN_THREAD();
    ASSERT(task->state == TASK_STATE_INIT);
    ASSERT(!task->next);
    task->state = TASK_STATE_INVALID;
    TaskManager2_ReleasePayload(task);
    // Printed while the definition is still set, as the name comes from it.
    Com_Printf(CON_CHANNEL_TASK, "Task '%s' reverted for local controller %d\n", task->definition->name,
               task->controllerIndex);
    task->remoteTask.release();
    task->definition = nullptr;
    task->next = s_taskFreeHead.next;
    s_taskFreeHead.next = task;
}

// ---- The remote step -----------------------------------------------------------------------

static void TaskManager2_RemoteDone(TaskRecord *task)
{
    // Asked before anything is counted or reported: a callback that refuses leaves the task in
    // progress, and the same result is offered again in a later pass without being counted twice.
    if (!TaskManager2_RunCallback(task, true))
        return;
    const int elapsed = TaskManager2_Elapsed(task);
    SV_PerfCounterAdd(TASK_PERF_COMPLETED, 1);
    SV_PerfCounterAdd(TASK_PERF_COMPLETION_MS, elapsed);
    Com_Printf(CON_CHANNEL_TASK, "Nimbrel task '%s'(%d) for controller %d completed in %dms (transaction ID: %llu)\n",
               task->definition->name, task->startTime, task->controllerIndex, elapsed,
               static_cast<unsigned long long>(TaskManager2_TransactionId(task)));
    TaskManager2_Finish(task, true);
    TaskManager2_RecordEnd(task, true, "completed", 0);
}

static void TaskManager2_RemoteFailed(TaskRecord *task)
{
    // Read before the callback runs, so the report below shows the code that led here even if the
    // callback changes the remote task.
    const uint32_t errorCode = task->remoteTask->getErrorCode();
    if (!TaskManager2_RunCallback(task, false))
        return;
    TaskManager2_Finish(task, false);
    SV_PerfCounterAdd(TASK_PERF_FAILED, 1);
    const char *format = "Nimbrel task '%s'(%d) for controller %d failed [%s (%d)] after %dms (transaction ID: %llu)\n";
    const unsigned long long transactionId = TaskManager2_TransactionId(task);
    // This code goes to the debug output and not to the error output, but it is still counted and
    // recorded as a failure.
    if (errorCode == TASK_ERROR_CODE_QUIET)
        Com_DPrintf(CON_CHANNEL_TASK, format, task->definition->name, task->startTime, task->controllerIndex,
                    nbErrorCodeToString(errorCode), errorCode, TaskManager2_Elapsed(task), transactionId);
    else
        Com_PrintError(CON_CHANNEL_TASK, format, task->definition->name, task->startTime, task->controllerIndex,
                       nbErrorCodeToString(errorCode), errorCode, TaskManager2_Elapsed(task), transactionId);
    TaskManager2_RecordEnd(task, false, "failed", errorCode);
}

static void TaskManager2_RemoteTimedOut(TaskRecord *task)
{
    if (!TaskManager2_RunCallback(task, false))
        return;
    SV_PerfCounterAdd(TASK_PERF_TIMED_OUT, 1);
    Com_PrintError(CON_CHANNEL_TASK, "Nimbrel task '%s' for controller %d timed out after %dms (transaction ID: %llu)\n",
                   task->definition->name, task->controllerIndex, TaskManager2_Elapsed(task),
                   static_cast<unsigned long long>(TaskManager2_TransactionId(task)));
    TaskManager2_Finish(task, false);
    TaskManager2_RecordEnd(task, false, "timeout", 0);
}

static void TaskManager2_RemoteCancelled(TaskRecord *task)
{
    if (!TaskManager2_RunCallback(task, false))
        return;
    Com_Printf(CON_CHANNEL_TASK, "Nimbrel task '%s' for controller %d cancelled after %dms (transaction ID: %llu)\n",
               task->definition->name, task->controllerIndex, TaskManager2_Elapsed(task),
               static_cast<unsigned long long>(TaskManager2_TransactionId(task)));
    TaskManager2_Finish(task, false);
    TaskManager2_RecordEnd(task, false, "cancelled", 0);
}

// Holds a result back until the task is old enough. With a minimum of 2000 ms, a result that
// arrives after 300 ms is delivered in the first pass at or after 2000 ms.
static bool TaskManager2_MinDurationPassed(const TaskRecord *task)
{
    return TaskManager2_Elapsed(task) >= task->minDuration;
}

static void TaskManager2_RemoteStep(TaskRecord *task)
{
    // A finished child stays active while it waits for its nested task, so it comes through here
    // in later passes and must not report its result again.
    if (task->state != TASK_STATE_INPROGRESS)
        return;
    ASSERT(task->remoteTask.notNull());
    if (task->remoteTask.isNull())
        return;
    switch (task->remoteTask->getStatus()) {
    case bdRemoteTask::BD_PENDING:
        return;
    case bdRemoteTask::BD_DONE:
        if (!TaskManager2_MinDurationPassed(task))
            return;
        TaskManager2_RemoteDone(task);
        break;
    case bdRemoteTask::BD_FAILED:
        if (!TaskManager2_MinDurationPassed(task))
            return;
        TaskManager2_RemoteFailed(task);
        break;
    // Time-outs and cancellations do not wait for the minimum duration, unlike the two results
    // above.
    case bdRemoteTask::BD_TIMED_OUT:
        TaskManager2_RemoteTimedOut(task);
        break;
    case bdRemoteTask::BD_CANCELLED:
        TaskManager2_RemoteCancelled(task);
        break;
    default:
        ASSERT_MSG(false, "unknown remote task status");
        return;
    }
    // A refused result leaves the task in progress and the status is read again next frame.
    if (task->state != TASK_STATE_INPROGRESS && !task->isChildTask)
        task->remoteTask.release();
}

// ---- The nested and local steps ------------------------------------------------------------

static void TaskManager2_NestedCompleted(TaskRecord *task, TaskRecord *child)
{
    // On a refusal the child keeps its state, so the nested task finds the same result in the next
    // pass.
    if (!TaskManager2_RunCallback(task, true))
        return;
    Com_Printf(CON_CHANNEL_TASK, "Nested task '%s'(startms %d) for controller %d completed in %dms\n",
               task->definition->name, task->startTime, task->controllerIndex, TaskManager2_Elapsed(task));
    // Moves the child from its child state to a final one. It is then no longer active, and the
    // next clean-up may free it.
    TaskManager2_SetState(child, TASK_STATE_COMPLETED);
    if (task->isChildTask)
        Com_DPrintf(CON_CHANNEL_TASK, "Task %s (%d) has a parent, setting state to TASK_STATE_CHILDCOMPLETE\n",
                    task->definition->name, task->startTime);
    else
        Com_DPrintf(CON_CHANNEL_TASK, "Task %s(%d) is an orphan, setting state to TASK_STATE_COMPLETED\n",
                    task->definition->name, task->startTime);
    TaskManager2_Finish(task, true);
    TaskManager2_RecordEnd(task, true, "completed", 0);
    // The remote step does not release the remote task of a finished child, so the nested callback
    // above can still read it; this is where it is let go.
    child->remoteTask.release();
}

static void TaskManager2_NestedFailed(TaskRecord *task, TaskRecord *child)
{
    if (!TaskManager2_RunCallback(task, false))
        return;
    Com_Printf(CON_CHANNEL_TASK, "Nested task '%s'(%d) for controller %d failed in %dms\n", task->definition->name,
               task->startTime, task->controllerIndex, TaskManager2_Elapsed(task));
    // The child may be gone by now, as TaskManager2_ForgetChild clears the pointer when its record
    // is freed.
    if (child && child->state != TASK_STATE_INVALID)
        TaskManager2_SetState(child, TASK_STATE_FAILED);
    if (task->isChildTask)
        Com_DPrintf(CON_CHANNEL_TASK, "Task %s(%d) has a parent, setting state to TASK_STATE_CHILDFAILED\n",
                    task->definition->name, task->startTime);
    else
        Com_DPrintf(CON_CHANNEL_TASK, "Task %s(%d) is an orphan, setting state to TASK_STATE_FAILED\n",
                    task->definition->name, task->startTime);
    TaskManager2_Finish(task, false);
    TaskManager2_RecordEnd(task, false, "failed", 0);
}

// The nested task follows its wrapped task; while that runs the nested task stays in progress.
static void TaskManager2_NestedStep(TaskRecord *task)
{
    if (task->state != TASK_STATE_INPROGRESS) {
        ASSERT_MSG(task->isChildTask, "task name: %s, task state: %d\n", task->definition->name, task->state);
        return;
    }
    TaskRecord *child = task->nestTask;
    // A child that no longer exists counts as invalid and so falls into the default case, as do
    // failed and cancelled ones: the nested task fails instead of waiting for ever.
    const taskState_t childState = child ? child->state : TASK_STATE_INVALID;
    switch (childState) {
    case TASK_STATE_INIT:
    case TASK_STATE_INPROGRESS:
    case TASK_STATE_INCALLBACK:
        return;
    case TASK_STATE_CHILDCOMPLETE:
    case TASK_STATE_COMPLETED:
        TaskManager2_NestedCompleted(task, child);
        return;
    default:
        TaskManager2_NestedFailed(task, child);
        return;
    }
}

static void TaskManager2_LocalStep(TaskRecord *task)
{
    // The minimum duration holds back the poll itself, so localPoll is not called at all before it
    // has passed.
    if (task->state != TASK_STATE_INPROGRESS || !TaskManager2_MinDurationPassed(task))
        return;
    // Without a poll function the task counts as running, and it ends through its time limit or by
    // being cleared.
    const int result = task->definition->localPoll ? task->definition->localPoll(task) : TASK_LOCAL_RUNNING;
    switch (result) {
    case TASK_LOCAL_RUNNING:
        return;
    case TASK_LOCAL_SUCCEEDED:
        if (!TaskManager2_RunCallback(task, true))
            return;
        Com_Printf(CON_CHANNEL_TASK, "Local task '%s' for controller %d completed in %dms\n", task->definition->name,
                   task->controllerIndex, TaskManager2_Elapsed(task));
        TaskManager2_SetState(task, TASK_STATE_COMPLETED);
        TaskManager2_RecordEnd(task, true, "completed", TASK_LOCAL_SUCCEEDED);
        return;
    case TASK_LOCAL_FAILED:
        if (!TaskManager2_RunCallback(task, false))
            return;
        Com_PrintError(CON_CHANNEL_TASK, "Local task '%s' for controller %d failed (%d) after %dms\n",
                       task->definition->name, task->controllerIndex, TASK_LOCAL_FAILED, TaskManager2_Elapsed(task));
        TaskManager2_SetState(task, TASK_STATE_FAILED);
        TaskManager2_RecordEnd(task, false, "failed", TASK_LOCAL_FAILED);
        return;
    default:
        ASSERT_MSG(false, "Unknown local task status");
        return;
    }
}

// ---- The clean-up step ---------------------------------------------------------------------

static void TaskManager2_TimeOut(TaskRecord *task)
{
    Com_Printf(CON_CHANNEL_TASK, "Task %s timed out after %dms\n", task->definition->name, TaskManager2_Elapsed(task));
    // Recorded before the callback, whose answer is ignored: a time-out cannot be refused, and the
    // state is set to failed below in either case.
    TaskManager2_RecordEnd(task, false, "timeout", 0);
    TaskManager2_RunCallback(task, false);
    if (TaskManager2_IsKind(task, TASK_FLAG_REMOTE)) {
        ASSERT_MSG(task->remoteTask.notNull(), "(TimedOutTask->remoteTask)");
        const bdReference<bdRemoteTask> remoteTask = task->remoteTask;
        if (remoteTask.notNull())
            remoteTask->cancel();
    }
    TaskManager2_Finish(task, false);
}

static bool TaskManager2_IsRemoteOrNested(const TaskRecord *task)
{
    return TaskManager2_IsKind(task, TASK_FLAG_REMOTE) || TaskManager2_IsKind(task, TASK_FLAG_NESTED);
}

// Without a connection to the online services the remote and nested tasks cannot finish.
static void TaskManager2_CancelDisconnected(int controller)
{
    const int remoteCount = TaskManager2_CountTasksForController(controller, TASK_FLAG_REMOTE);
    if (remoteCount > 0)
        Com_Printf(CON_CHANNEL_TASK, "TASK: %d total NB tasks while disconnected from NB for controlleridx %i\n",
                   remoteCount, controller);
    TaskRecord *prev = &s_taskActiveHead;
    while (TaskRecord *task = prev->next) {
        // Local tasks are passed over, since they do not need the connection.
        if (task->controllerIndex != controller || !TaskManager2_IsListed(task) || !TaskManager2_IsRemoteOrNested(task)) {
            prev = task;
            continue;
        }
        Com_Printf(CON_CHANNEL_TASK, "Task %s(%d) is set to cancelled and freed: nimbrel fully disconnected\n",
                   task->definition->name, task->startTime);
        TaskManager2_RunCallback(task, false);
        task->state = TASK_STATE_CANCELLED;
        TaskManager2_RecordEnd(task, false, "cancelled", 0);
        TaskManager2_FreeTask(prev, task);
    }
}

// Nested tasks have no limit of their own; they end with their child. A task that has not been
// processed for longer than TASK_STALE_PROCESS_MS is not timed out, so a long stall does not fail
// it before it has had another step. A normal pass refreshes processTime just before the clean-up,
// while the call from TaskManager2_ComErrorCleanup can meet old values.
static bool TaskManager2_HasTimedOut(const TaskRecord *task, int now)
{
    return !TaskManager2_IsKind(task, TASK_FLAG_NESTED) && task->timeOut >= 0 &&
           now - task->processTime <= TASK_STALE_PROCESS_MS && now - task->startTime > task->timeOut;
}

static void TaskManager2_CleanUp(int controller)
{
    // Runs before the sweep, so signed-out tasks end as cancelled and are gone by the time the
    // time limits are checked.
    if (!Live_IsSignedIn(controller))
        TaskManager2_CancelDisconnected(controller);
    TaskRecord *prev = &s_taskActiveHead;
    while (TaskRecord *task = prev->next) {
        if (task->controllerIndex != controller) {
            prev = task;
            continue;
        }
        // A task in its callback is not active, but code further up the stack still uses the
        // record, so it is kept. Completed, failed and cancelled tasks are freed.
        if (task->state != TASK_STATE_INCALLBACK && !TaskManager2_IsActiveState(task)) {
            Com_DPrintf(CON_CHANNEL_TASK, "Freeing task %s(%d)\n", task->definition->name, task->startTime);
            TaskManager2_FreeTask(prev, task);
            continue;
        }
        // A task that times out here is kept for now; if it is no child, its failed state lets the
        // next clean-up free it.
        if (TaskManager2_HasTimedOut(task, Sys_Milliseconds()))
            TaskManager2_TimeOut(task);
        prev = task;
    }
}

// ---- The per-frame pass --------------------------------------------------------------------

// The error's own clean-up runs a pass: the task must not raise the error a second time there.
static void TaskManager2_RefuseOverlapped(TaskRecord *task)
{
    // Written before the call because code behind an error that unwinds does not run. A failed
    // task is not active, so a later pass does not step it and the clean-up frees it.
    task->state = TASK_STATE_FAILED;
    task->frameStamp = s_frameStamp;
    Com_Error(ERR_FATAL, "XOverlapped task (%s) created on unsupported platform\n", task->definition->name);
}

static void TaskManager2_ProcessTask(TaskRecord *task)
{
    // Compares states by value, so taskState_t must keep the in-progress state first and the
    // cancelled one last among those a started task can have.
    ASSERT(task->state >= TASK_STATE_INPROGRESS && task->state <= TASK_STATE_CANCELLED);
    if (task->cleared) {
        // The state check records the end once, although the task may be seen again before it is
        // freed. Neither callback is run here.
        if (task->state != TASK_STATE_CANCELLED) {
            task->state = TASK_STATE_CANCELLED;
            TaskManager2_RecordEnd(task, false, "cancelled", 0);
        }
    } else if (TaskManager2_IsActiveState(task)) {
        // The first matching flag decides, so a definition with both the remote and the local flag
        // is stepped as a remote task.
        if (TaskManager2_IsKind(task, TASK_FLAG_REMOTE))
            TaskManager2_RemoteStep(task);
        else if (TaskManager2_IsKind(task, TASK_FLAG_OVERLAPPED))
            TaskManager2_RefuseOverlapped(task);
        else if (TaskManager2_IsKind(task, TASK_FLAG_NESTED))
            TaskManager2_NestedStep(task);
        else if (TaskManager2_IsKind(task, TASK_FLAG_LOCAL))
            TaskManager2_LocalStep(task);
    }
    task->frameStamp = s_frameStamp;
    // Taken after the step, so time spent in a callback does not make the task look stale to
    // TaskManager2_HasTimedOut.
    task->processTime = Sys_Milliseconds();
}

namespace {
// One level of the pass nesting; an error that unwinds through the pass gives its level back,
// so that the clean-up still runs when the outermost pass ends.
class TaskPassDepth {
public:
    TaskPassDepth()
    {
        PIXBeginNamedEvent(0, "TaskManager2_ProcessTasks");
        ++s_processDepth;
    }
    ~TaskPassDepth()
    {
        // On the normal path the pass has already called Leave, and this does nothing. When an
        // error unwinds, it lowers the depth and closes the profiling event without running a
        // clean-up.
        if (m_held)
            Leave();
    }
    // A copy would lower the depth a second time for the same pass.
    TaskPassDepth(const TaskPassDepth &) = delete;
    TaskPassDepth &operator=(const TaskPassDepth &) = delete;
    // True when this was the outermost pass.
    bool Leave()
    {
        m_held = false;
        PIXEndNamedEvent();
        return --s_processDepth == 0;
    }

private:
    bool m_held = true;
};
} // namespace

// Steps the tasks of one controller, and returns at once for -1. The clean-up is for the same
// controller, so finished tasks of others wait for a pass of their own.
void TaskManager2_ProcessTasks(int controller)
{
    TASK_ASSERT_MAIN_THREAD();
    if (controller == -1)
        return;
    TaskPassDepth depth;
    ++s_frameStamp;
    for (TaskRecord *task = s_taskActiveHead.next; task; task = task->next) {
        // Compares with the current stamp on each turn. If a callback ran an inner pass, the stamp
        // has moved on, and the tasks stepped there are skipped when this loop continues.
        if (task->controllerIndex == controller && task->frameStamp != s_frameStamp)
            TaskManager2_ProcessTask(task);
    }
    // An inner pass must not free records, since the outer loop still stands on one of them and
    // goes on through its next link.
    if (depth.Leave())
        TaskManager2_CleanUp(controller);
}

bool TaskManager2_IsInCallback()
{
    return s_callbackDepth > 0;
}

// ---- Error clean-up ------------------------------------------------------------------------

static void TaskManager2_CancelRemoteWithoutTimeOut(int controller)
{
    TaskRecord *prev = &s_taskActiveHead;
    while (TaskRecord *task = prev->next) {
        // Tasks with a limit of zero or more are left to the time-out check; those with a negative
        // one would otherwise go on after the error.
        if (task->controllerIndex != controller || !TaskManager2_IsListed(task) ||
            !TaskManager2_IsKind(task, TASK_FLAG_REMOTE) || task->timeOut >= 0) {
            prev = task;
            continue;
        }
        Com_Printf(CON_CHANNEL_TASK, "Cancelling task %s for controlleridx %i\n", task->definition->name, controller);
        if (task->remoteTask.notNull())
            task->remoteTask->cancel();
        TaskManager2_RecordEnd(task, false, "cancelled", 0);
        // The answer is ignored, because the task is cancelled and freed right after.
        TaskManager2_RunCallback(task, false);
        task->state = TASK_STATE_CANCELLED;
        TaskManager2_FreeTask(prev, task);
    }
}

// Handles controller 0 alone and does nothing on other threads. It frees what is finished or timed
// out, cancels remote tasks that have no limit, and then runs a normal pass, which ends with a
// clean-up of its own if it is the outermost.
void TaskManager2_ComErrorCleanup()
{
    if (!Sys_IsMainThread()) {
        Com_PrintWarning(CON_CHANNEL_TASK, "Skipped TaskManager2_ComErrorCleanup because I'm not the main thread.\n");
        return;
    }
    TaskManager2_CleanUp(0);
    TaskManager2_CancelRemoteWithoutTimeOut(0);
    TaskManager2_ProcessTasks(0);
}

// ---- Clearing and queries ------------------------------------------------------------------

void TaskManager2_ClearTask(TaskRecord *task)
{
    TASK_ASSERT_MAIN_THREAD();
    // Just marks the task. Searches and counts stop seeing it at once, while the record stays
    // linked until a pass of its controller cancels it and the clean-up frees it.
    task->cleared = true;
    if (task->definition)
        Com_Printf(CON_CHANNEL_TASK, "Clearing task '%s' after %d ms.\n", task->definition->name,
                   TaskManager2_Elapsed(task));
    else
        Com_Printf(CON_CHANNEL_TASK, "Clearing task with 'no definition' after %d ms.\n", TaskManager2_Elapsed(task));
}

void TaskManager2_ClearTasksOfDefinition(const TaskDefinition *definition)
{
    TASK_ASSERT_MAIN_THREAD();
    // Covers all controllers, and marking does not unlink anything, so the walk can go on.
    for (TaskRecord *task = s_taskActiveHead.next; task; task = task->next) {
        if (task->definition == definition)
            TaskManager2_ClearTask(task);
    }
}

void TaskManager2_SuppressCallbacks(TaskRecord *task)
{
    TASK_ASSERT_MAIN_THREAD();
    // The task still runs to its end; TaskManager2_RunCallback then reports an accepted callback
    // without calling one.
    task->callbacksSuppressed = true;
}

void TaskManager2_SuppressCallbacksOfDefinition(const TaskDefinition *definition)
{
    TASK_ASSERT_MAIN_THREAD();
    for (TaskRecord *task = s_taskActiveHead.next; task; task = task->next) {
        if (task->definition == definition)
            task->callbacksSuppressed = true;
    }
}

// A task that is running its callback is not active, so a callback that searches for its own
// definition does not find its own task. Waiting children are active, because their nested task
// has yet to read them.
bool TaskManager2_IsActiveState(const TaskRecord *task)
{
    return task->state == TASK_STATE_INPROGRESS || task->state == TASK_STATE_CHILDCOMPLETE ||
           task->state == TASK_STATE_CHILDFAILED;
}

// The first listed task the filter takes (controller -1 matches every controller).
static TaskRecord *TaskManager2_FindListed(const TaskDefinition *definition, int controller, bool withCallbacks)
{
    TASK_ASSERT_MAIN_THREAD();
    for (TaskRecord *task = s_taskActiveHead.next; task; task = task->next) {
        // With several matches the most recently started one is returned, since new tasks are
        // linked at the front.
        if (TaskManager2_IsListed(task) && task->definition == definition &&
            (controller == -1 || task->controllerIndex == controller) && (!withCallbacks || !task->callbacksSuppressed))
            return task;
    }
    return nullptr;
}

TaskRecord *TaskManager2_FindTask(const TaskDefinition *definition, int controller)
{
    return TaskManager2_FindListed(definition, controller, false);
}

TaskRecord *TaskManager2_FindTaskOfDefinition(const TaskDefinition *definition)
{
    return TaskManager2_FindListed(definition, -1, false);
}

TaskRecord *TaskManager2_FindTaskWithCallbacks(const TaskDefinition *definition)
{
    return TaskManager2_FindListed(definition, -1, true);
}

bool TaskManager2_TaskIsInProgressForController(const TaskDefinition *definition, int controller)
{
    return TaskManager2_FindTask(definition, controller) != nullptr;
}

bool TaskManager2_TaskIsInProgress(const TaskDefinition *definition)
{
    return TaskManager2_FindTaskOfDefinition(definition) != nullptr;
}

// A null definition counts the listed tasks of all definitions.
int TaskManager2_CountTasksInProgress(const TaskDefinition *definition)
{
    TASK_ASSERT_MAIN_THREAD();
    int count = 0;
    for (const TaskRecord *task = s_taskActiveHead.next; task; task = task->next)
        count += TaskManager2_IsListed(task) && (!definition || task->definition == definition) ? 1 : 0;
    return count;
}

// One shared flag is enough for a match, so a mask of two kinds counts tasks of either; a mask of
// 0 counts none.
int TaskManager2_CountTasksForController(int controller, uint64_t mask)
{
    TASK_ASSERT_MAIN_THREAD();
    int count = 0;
    for (const TaskRecord *task = s_taskActiveHead.next; task; task = task->next)
        count += TaskManager2_IsListed(task) && task->controllerIndex == controller && (task->definition->flags & mask)
                     ? 1
                     : 0;
    return count;
}

// The next link is read after the function returns, so the function must not free the task it is
// given. Tasks it starts go to the front of the list and are not visited.
void TaskManager2_ForEachActiveTask(void (*function)(TaskRecord *task, void *data), void *data)
{
    TASK_ASSERT_MAIN_THREAD();
    for (TaskRecord *task = s_taskActiveHead.next; task; task = task->next) {
        if (TaskManager2_IsListed(task))
            function(task, data);
    }
}

// Looks at all linked records, unlike the searches by definition: a task that is cleared, in its
// callback or finished but not yet freed still makes its name active. Upper and lower case are
// treated alike.
bool TaskManager2_TaskNameIsActive(const char *name, int controller)
{
    TASK_ASSERT_MAIN_THREAD();
    for (const TaskRecord *task = s_taskActiveHead.next; task; task = task->next) {
        if (task->controllerIndex == controller && !I_stricmp(task->definition->name, name))
            return true;
    }
    return false;
}

// ---- Start-up ------------------------------------------------------------------------------

static void TaskManager2_DumpTasks_f()
{
    Com_Printf(CON_CHANNEL_TASK, "Task name\tState\n");
    for (const TaskRecord *task = s_taskActiveHead.next; task; task = task->next)
        Com_Printf(CON_CHANNEL_TASK, "%s(%d)\t%s\n", task->definition->name, task->startTime,
                   TaskManager2_StateName(task->state));
}

static void TaskManager2_LinkFreeList()
{
    s_taskActiveHead.next = nullptr;
    s_taskFreeHead.next = nullptr;
    // Runs from the last record down, so the free list ends up starting with s_tasks[0].
    for (int i = TASK_MAX_TASKS - 1; i >= 0; --i) {
        TaskRecord &task = s_tasks[i];
        task.remoteTask.release();
        task.definition = nullptr;
        task.state = TASK_STATE_INVALID;
        task.payload = nullptr;
        // Payloads are dropped without being freed one by one, as the pool is cleared as a whole
        // below.
        task.ownsPayload = false;
        task.nestTask = nullptr;
        task.next = s_taskFreeHead.next;
        s_taskFreeHead.next = &task;
    }
    TaskPool_Clear();
    s_frameStamp = 0;
    s_processDepth = 0;
    s_callbackDepth = 0;
}

void TaskManager2_Init()
{
    // Discards all tasks without running their callbacks, so pointers to records or payloads from
    // before this call must not be used again.
    TaskManager2_LinkFreeList();
    Cmd_AddCommand("dumpTasks", TaskManager2_DumpTasks_f, &TaskManager2_DumpTasks_f_VAR);
    Com_Printf(CON_CHANNEL_TASK, "Task manager initialized.\n");
}
