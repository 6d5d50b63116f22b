#pragma once
// The task manager of the online layer: asynchronous operations (remote calls to the online
// services, local polled operations and nested tasks that wrap another task) advanced once per
// main-thread frame, with time-outs, callbacks, "task_start"/"task_end" telemetry and a pool for
// their payloads. Main thread only.
#include <cstdint>

#include "Nimbrel/bdLobby/bdRemoteTaskManager/bdRemoteTask.h"

enum taskState_t : int32_t {
    TASK_STATE_INVALID = 0,
    TASK_STATE_INIT = 1,
    TASK_STATE_INPROGRESS = 2,
    TASK_STATE_INCALLBACK = 3,
    TASK_STATE_CHILDCOMPLETE = 4,
    TASK_STATE_CHILDFAILED = 5,
    TASK_STATE_COMPLETED = 6,
    TASK_STATE_FAILED = 7,
    TASK_STATE_CANCELLED = 8,
};

// Kind bits of a definition's flags; other bits are categories for TaskManager2_CountTasksForController.
enum : uint64_t {
    TASK_FLAG_REMOTE = 2,
    TASK_FLAG_OVERLAPPED = 4,
    TASK_FLAG_NESTED = 8,
    TASK_FLAG_LOCAL = 16,
};

enum : int {
    TASK_MAX_TASKS = 256,
    TASK_POOL_BLOCK_COUNT = 8192,
    TASK_POOL_BLOCK_SIZE = 8,
    TASK_DEFAULT_TIMEOUT_MS = 300000,
    TASK_DEFAULT_LOCAL_TIMEOUT_MS = 600000,
    TASK_TIMEOUT_NONE = -1,
    TASK_STALE_PROCESS_MS = 10000,
};

// What a local task's poll function returns.
enum : int {
    TASK_LOCAL_RUNNING = 0,
    TASK_LOCAL_SUCCEEDED = 1,
    TASK_LOCAL_FAILED = 2,
};

struct TaskRecord;

// One per operation, named task_<operation>. A callback that returns false refuses the result
// for now: the task goes back to in progress and is offered it again next frame.
struct TaskDefinition {
    uint64_t flags;
    const char *name;
    int32_t payloadSize;
    bool (*completionCallback)(TaskRecord *task);
    bool (*failureCallback)(TaskRecord *task);
    int (*localPoll)(TaskRecord *task);
};

struct TaskRecord {
    TaskRecord *next;
    const TaskDefinition *definition; // null while free
    taskState_t state;
    int32_t controllerIndex;
    uint32_t frameStamp;
    int32_t processTime;
    uint32_t taskId;
    int32_t startTime;
    int32_t timeOut;
    // Remote and local results are acted on only this long after the start.
    int32_t minDuration;
    bdReference<bdRemoteTask> remoteTask;
    void *payload;
    TaskRecord *nestTask;
    bool isChildTask;
    bool cleared;
    bool callbacksSuppressed;
    // The payload is a chunk of the task pool (not one the caller handed in).
    bool ownsPayload;
};

void TaskManager2_Init();
TaskRecord *TaskManager2_CreateTask(const TaskDefinition *definition, int controller, TaskRecord *nestTask,
                                    int timeOut);
void TaskManager2_StartTask(TaskRecord *task);
TaskRecord *TaskManager2_CreateAndStartTask(const TaskDefinition *definition, int controller, TaskRecord *nestTask,
                                            void *payload);
// Null when the remote task is null.
TaskRecord *TaskManager2_StartRemoteTask(const TaskDefinition *definition, int controller,
                                         const bdReference<bdRemoteTask> &remoteTask, void *payload);
// Undoes a created task that was not started.
void TaskManager2_RevertTask(TaskRecord *task);

// The per-frame pass over one controller's tasks; -1 does nothing.
void TaskManager2_ProcessTasks(int controller);
// Cancels and frees the tasks after Com_Error.
void TaskManager2_ComErrorCleanup();
// True while a task's completion or failure callback runs.
bool TaskManager2_IsInCallback();

// Requests cancellation at the next pass.
void TaskManager2_ClearTask(TaskRecord *task);
void TaskManager2_ClearTasksOfDefinition(const TaskDefinition *definition);
void TaskManager2_SuppressCallbacks(TaskRecord *task);
void TaskManager2_SuppressCallbacksOfDefinition(const TaskDefinition *definition);

// Queries over active tasks (in progress, child complete or child failed) that are not cleared.
bool TaskManager2_IsActiveState(const TaskRecord *task);
TaskRecord *TaskManager2_FindTask(const TaskDefinition *definition, int controller);
TaskRecord *TaskManager2_FindTaskOfDefinition(const TaskDefinition *definition);
TaskRecord *TaskManager2_FindTaskWithCallbacks(const TaskDefinition *definition);
bool TaskManager2_TaskIsInProgressForController(const TaskDefinition *definition, int controller);
bool TaskManager2_TaskIsInProgress(const TaskDefinition *definition);
// All definitions when null.
int TaskManager2_CountTasksInProgress(const TaskDefinition *definition);
// Tasks whose definition flags share a bit with the mask.
int TaskManager2_CountTasksForController(int controller, uint64_t mask);
void TaskManager2_ForEachActiveTask(void (*function)(TaskRecord *task, void *data), void *data);
// Any listed task of the controller whose definition name matches, ignoring case.
bool TaskManager2_TaskNameIsActive(const char *name, int controller);
