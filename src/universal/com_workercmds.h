#pragma once
// Worker commands: the engine's typed layer over the job queue. Each kind of parallel work is a
// command type bound to one job-queue module; callers queue commands with a copy of their data
// and wait for each type before they consume the results.
#include <atomic>
#include <cstdint>

#include "zk/jobqueue/jobqueue.h"

// Data up to this size travels inside the batch, after the type pointer and the sequence number.
#define WORKER_CMD_INLINE_DATA_SIZE 212

// One static record per kind of work.
struct WorkerCmdType {
    jqModule *Module;
    int32_t DataSize;
    std::atomic<int32_t> Sequence; // number given to the next command of this type
    int32_t Reserved;
    const int32_t *Extra; // per-type word kept for the owner of the type
    jqQueue *DefaultQueue; // null: the job queue's default queue
};

// The parameter area of a command batch.
struct WorkerCmdParams {
    WorkerCmdType *Type;
    int32_t Sequence;
    uint8_t Data[WORKER_CMD_INLINE_DATA_SIZE];
};
static_assert(sizeof(WorkerCmdParams) == JQ_MAX_PARAM_SIZE);

// A dependency: the command runs once *Counter has reached Value.
struct WorkerCmdDependency {
    std::atomic<uint32_t> *Counter;
    uint32_t Value;
};

void Com_AddWorkerCmd(WorkerCmdType *type, const void *data, const WorkerCmdDependency *dependency);
void Com_AddWorkerCmdEx(WorkerCmdType *type, const void *data, jqBatchGroup *group,
                        const WorkerCmdDependency *dependency);

// Bracket the body of every worker command: Begin returns the command's data (null for a type
// without data); End with done false keeps the data for the next run of a requeued command.
void *Com_WorkerCmdBegin(jqBatch *batch, const char *label);
void Com_WorkerCmdEnd(jqBatch *batch, void *data, bool done);
// The sequence number a command was queued with.
int32_t Com_WorkerCmdSequence(const jqBatch *batch);

void Com_WaitWorkerCmdsOfType(WorkerCmdType *type);
// The same wait inside a profile event of that name.
void Com_WaitLabelled(const char *label, WorkerCmdType *type);
void Com_WaitForGroup(jqBatchGroup *group, int targets);
void Com_FinishWorkerCmdsOfType(WorkerCmdType *type);
void Com_FinishWorkerCmdsOfGroup(jqBatchGroup *group);
// The group at an index of the caller's per-index group array.
void Com_FinishWorkerCmdQueue(jqBatchGroup *groups, int index);
void Com_RunOneWorkerCmd();
bool Com_HasQueuedWorkerCmds();
int32_t Com_QueuedWorkerCmdsOfType(const WorkerCmdType *type);
bool Com_AllWorkerCmdsIdle();
void Com_WaitAllWorkerCmds();

// High-resolution ticks the main thread has spent waiting for worker commands.
uint64_t Com_GetWorkerCmdWaitTicks();
