#pragma once
// State shared by the job queue's set-up code and its scheduling kernel.
#include <atomic>
#include <chrono>
#include <cstddef>
#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "zk/jobqueue/jobqueue.h"
#include "zk/jobqueue/jobqueue_atomic_heap.h"

#define JQ_NODE_BLOCK 32
#define JQ_BATCH_WORDS static_cast<int>(sizeof(jqBatch) / 4)
#define JQ_WORKER_STACK_SIZE (1024 * 1024)
// A waiter's spin before it yields: about 25 us of pause instructions.
#define JQ_SPIN_CHECKS 1024
// An idle worker looks for work this long before it sleeps: a batch added meanwhile costs its
// producer no wake.
#define JQ_IDLE_SPIN_NS 20000
// Idle workers that spin at once; the others sleep.
#define JQ_MAX_SPINNERS 2
// Most batches a worker thread takes from a shared queue in one step, and the share of a queue's
// batches it leaves to the others: a run is at most 1 / (JQ_TAKE_RUN_SHARE x workers) of what
// the queue holds.
#define JQ_TAKE_RUN_MAX 8
#define JQ_TAKE_RUN_SHARE 2
// A worker that finds fewer than JQ_GATHER_BELOW batches per worker in a shared queue waits this
// many pause instructions (a few microseconds) before it takes: while a producer adds batches one
// by one, they gather meanwhile and are taken in runs.
#define JQ_GATHER_BELOW 16
#define JQ_GATHER_PAUSES 256
// Most pause instructions a taker waits after losing a swap at a queue's head.
#define JQ_POP_BACKOFF_MAX 64
// Looks that find batches queued but none to take before a worker yields its core.
#define JQ_YIELD_AFTER_LOOKS 16
// Pause instructions between a spinning worker's looks at the pool.
#define JQ_SPIN_LOOK_PAUSES 32

static_assert(sizeof(jqBatch) % 4 == 0);

// A queue node: the tagged link and the batch. Only the batch's first UsedWords words are
// stored; the rest of its parameters read as the 0xCD fill of jqAddBatchParams, so a batch with
// few parameters moves between threads in one cache line.
struct alignas(JQ_CACHE_LINE) jqNode {
    std::atomic<jqTaggedNode> Next;
    uint32_t UsedWords;
    uint32_t Words[JQ_BATCH_WORDS];
};
// The words of a batch whose parameters are paramSize bytes followed by the fill.
#define JQ_BATCH_WORDS_WITH_PARAMS(paramSize) \
    static_cast<uint32_t>((offsetof(jqBatch, ParamData) + static_cast<size_t>(paramSize) + 3) / 4)

// Where idle workers sleep: each wake posts one token that one sleeper takes; the stop path
// sets the event for all.
struct jqEvent {
    std::mutex Mutex;
    std::condition_variable Cond;
    bool Signalled = false;
    uint32_t Tokens = 0;
};

struct jqState {
    uint32_t ProcessorMask;
    uint32_t MainThreadID;
    jqQueue DefaultQueue;
    jqQueue SecondQueue;
    bool QueuesReady;
    bool SecondQueueExists;
    // Counters every thread changes each get a cache line of their own.
    alignas(JQ_CACHE_LINE) jqBatchGroup Pool; // every batch: queued and running
    alignas(JQ_CACHE_LINE) std::atomic<jqTaggedNode> FreeNodes; // head of the node free list
    // Idle workers: those awake and looking for work, and those asleep that no wake has claimed
    // yet. A producer wakes one sleeper only while nobody looks.
    alignas(JQ_CACHE_LINE) std::atomic<int32_t> Spinning;
    std::atomic<int32_t> Sleepers;
    alignas(JQ_CACHE_LINE) std::atomic<bool> StopRequested;
    jqEvent *WakeEvent;
    jqWorker *TempWorkers;
    std::atomic<int32_t> NextAvailTempWorker; // temporary records in use
    std::atomic<int32_t> NodeBlocks;
    void *BatchPoolMemory;
    jqAtomicHeap BatchPool;
};

struct jqThreadLocal {
    jqWorker *Worker;
    jqBatch *CurrentBatch;
    jqQueue *CurrentQueue; // the queue the last batch was taken from
    uint32_t ThreadID;
    // Batches this thread finished (of one module and group) whose running counts have not
    // dropped yet: they drop in the same step as the next take (so a busy worker changes each
    // counter once per take), or as soon as a take finds nothing.
    int32_t DoneCount;
    jqModule *DoneModule;
    jqBatchGroup *DoneGroup;
};

extern jqState g_jq;
extern thread_local jqThreadLocal t_jq;

void jqQueueInit(jqQueue *queue, uint32_t processorMask);
void jqQueueRelease(jqQueue *queue);
void jqQueuePush(jqQueue *queue, const jqBatch *batch, uint32_t usedWords = JQ_BATCH_WORDS);
// Links a chain of filled nodes, already linked from first to last, at the queue's tail.
void jqQueuePushChain(jqQueue *queue, jqNode *first, jqNode *last);
bool jqQueuePop(jqQueue *queue, jqBatch *batch);
// Takes up to max (at most JQ_TAKE_RUN_MAX) batches from the head in one swap; returns how many.
int jqQueuePopRun(jqQueue *queue, jqBatch *batches, int max);

// Adds to both counters of a group in one step; returns the new pair.
jqCounts jqGroupAdd(jqBatchGroup *group, int32_t queued, int32_t running);
bool jqCheckGroupAlignment(const jqBatchGroup *group);
bool jqGroupIdle(const jqBatchGroup *group);

// After an add: wakes one sleeping worker when no worker is looking for work.
void jqWakeWorker();
// After an add to one worker's own queue: every sleeper wakes, since only that worker takes it.
void jqWakeAllWorkers();
// An idle worker: spins briefly for work, then sleeps until a wake or the stop; it comes back
// counted as looking for work.
void jqIdleWorker();
// A worker that found work stops looking; the last one to stop wakes another while more waits.
void jqStopSpinning();
void jqYield();
void jqNameCurrentThread(const char *name);

void jqWorkerThreadLoop(jqWorker *worker);
jqAtomicHeap *jqGetBatchPool();
