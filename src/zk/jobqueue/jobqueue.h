#pragma once
// The job queue: small units of work ("batches") run on a fixed set of worker threads. Queues,
// node pools and counters are lock-free: queue heads, tails and free lists are tagged pointers
// changed with 64-bit compare-and-swap, counters change with interlocked adds.
#include <pthread.h>

#include <atomic>
#include <cstdint>
#include <type_traits>

#include "zk/zk_system.h"

#define JQ_MAX_QUEUES 8
#define JQ_MAX_TEMP_WORKERS 16
#define JQ_MAX_PARAM_SIZE 220

// The words that change under a 64-bit compare-and-swap (cmpxchg8b on i386) are 8-byte records
// aligned to 8, not uint64_t: clang judges std::atomic<uint64_t> by the 4-byte alignment of a
// bare 64-bit integer on i386 and counts it only sometimes lock-free, while such a record is
// lock-free under every compiler and its swaps stay inline.

// A pair of counters kept in one 64-bit word so that a batch moves from queued to running (or
// back) in one step and a reader never sees it in neither.
struct alignas(8) jqCounts {
    int32_t Queued;
    int32_t Running;
};
static_assert(std::atomic<jqCounts>::is_always_lock_free, "64-bit compare-and-swap is required");

struct alignas(8) jqBatchGroup {
    std::atomic<jqCounts> Counts;
};
static_assert(sizeof(jqBatchGroup) == 8);

struct jqNode;

// A node pointer with the change count of the link it was read from.
struct alignas(8) jqTaggedNode {
    jqNode *Node;
    uint32_t Tag;
    bool operator==(const jqTaggedNode &) const = default;
};
static_assert(sizeof(jqTaggedNode) == 8);
static_assert(std::atomic<jqTaggedNode>::is_always_lock_free, "64-bit compare-and-swap is required");

struct jqBatch;
typedef int (*jqBatchCallback)(jqBatch *batch);

// Callback results: 0 finished; anything else puts the batch back at the tail of its queue,
// and JQ_REQUEUE_ALLOW_DEFAULT also lets the worker look at the shared queue again at once.
enum : int { JQ_BATCH_DONE = 0, JQ_BATCH_REQUEUE = 1, JQ_BATCH_REQUEUE_ALLOW_DEFAULT = 2 };

// One static record per kind of work.
struct jqModule {
    const char *Name;
    uint32_t Reserved0;
    jqBatchCallback Callback;
    uint32_t Reserved1;
    jqBatchGroup Group; // batches of this module queued and running
};
static_assert(sizeof(jqModule) == 24);

// Copied by value into queue nodes.
struct jqBatch {
    void *Input; // data pointer of a worker command (null when its data travels inline)
    void *Output;
    uint32_t Reserved[2];
    jqModule *Module;
    jqBatchGroup *GroupID; // null: the batch is counted and filtered through its module's pair
    std::atomic<uint32_t> *ConditionalAddress; // dependency: run once *ConditionalAddress >= ConditionalValue
    uint32_t ConditionalValue;
    uint8_t ParamData[JQ_MAX_PARAM_SIZE];
};
static_assert(sizeof(jqBatch) == 252);
static_assert(std::is_trivially_copyable_v<jqBatch>);

#define JQ_CACHE_LINE 64

// A lock-free FIFO of batch nodes. Consumers work at the head and producers at the tail, so
// each end has a cache line of its own.
struct jqQueue {
    alignas(JQ_CACHE_LINE) std::atomic<jqTaggedNode> Head;
    alignas(JQ_CACHE_LINE) std::atomic<jqTaggedNode> Tail;
    alignas(JQ_CACHE_LINE) std::atomic<int32_t> QueuedBatchCount;
    uint32_t ProcessorMask; // processor bits of the workers that serve this queue
};

// One per bit of the processor mask (bit 0 is the main thread, which gets no thread of its own),
// plus the temporary records of threads that assist.
struct jqWorker {
    std::atomic<int32_t> State; // temporary records: 1 while taken
    pthread_t Thread;
    bool HasThread;
    std::atomic<uint32_t> ThreadID;
    uint32_t ProcessorBit;
    int32_t WorkerIndex; // -1 for a temporary worker
    int32_t NumQueues;
    jqQueue Queue; // the worker's own queue
    jqQueue *Queues[JQ_MAX_QUEUES];
    uint64_t BusyTicks;
    // Dependency tests: the pair last found satisfied and the time of the last test.
    std::atomic<uint32_t> *SatisfiedAddress;
    uint32_t SatisfiedValue;
    bool HasTestedDependency;
    uint64_t LastDependencyTest;
};

// Ticks of the high-resolution counter within which a worker does not test another dependency.
#define JQ_DEPENDENCY_RETEST_TICKS 50000u

extern int jqNWorkers;
extern jqWorker *jqWorkers;

void jqInit();
void jqSetProcessorMask(uint32_t mask);
uint32_t jqGetProcessorMask();
void jqSetBatchPoolSize(int size, int blockSize);
void jqStart();
void jqStop();
void jqShutdown();

void jqAddBatch(const jqBatch *batch, jqQueue *queue);
void jqAddBatchParams(const jqBatch *batch, jqQueue *queue, const void *params, int paramSize);
// Queues `count` copies of the batch, the i-th with the paramSize bytes at params + i * paramSize
// as its parameters (the tail filled as by jqAddBatchParams), in that order. They are counted
// and linked into the queue a run at a time, and at most one idle worker is woken per run, so
// fanning out many small batches costs the producer little more than writing them.
void jqAddBatchesParams(const jqBatch *batch, jqQueue *queue, const void *params, int paramSize, int count);

// Non-zero while the group (the whole pool when null) has queued or running batches.
int jqPoll(jqBatchGroup *group);
// Runs batches on the calling thread until the group (the whole pool when null) has drained.
void jqWait(jqBatchGroup *group, int reserved0, int reserved1);
// Runs batches on the calling thread as a temporary worker until the callback returns true.
void jqAssistWithBatches(bool (*callback)(void *data), void *data, jqBatchGroup *group, jqQueue *queue);

jqQueue *jqGetDefaultQueue();
jqQueue *jqGetQueueForProcessor(uint32_t processorBit);
jqWorker *jqGetWorkerForProcessor(uint32_t processorBit);
jqBatchGroup *jqGetPool();

uint32_t jqGetCurrentThreadID();
uint32_t jqGetMainThreadID();
jqBatch *jqGetCurrentBatch();
jqWorker *jqGetCurrentWorker();

void *jqAllocFromBatchPool(int size);
void jqFreeToBatchPool(void *address);

inline int32_t jqGetQueuedBatchCount(const jqBatchGroup *group)
{
    return group->Counts.load().Queued;
}

inline int32_t jqGetExecutingBatchCount(const jqBatchGroup *group)
{
    return group->Counts.load().Running;
}
