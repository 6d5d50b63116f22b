// The scheduling kernel: taking, running and requeueing batches, the worker loop, waiting and
// assisting.
#include <emmintrin.h>

#include <cstring>

#include "win32/win_threads.h"
#include "zk/jobqueue/jobqueue.h"
#include "zk/jobqueue/jobqueue_internal.h"
#include "zk/jobqueue/jobqueue_profile.h"

void jqNameCurrentThread(const char *name)
{
    Sys_SetThreadName(0xFFFFFFFFu, name);
}

static jqBatchGroup *jqFilterGroupOf(const jqBatch *batch)
{
    return batch->GroupID ? batch->GroupID : &batch->Module->Group;
}

// The running counts of this thread's finished batches drop now.
static void jqFlushDone()
{
    const int32_t done = t_jq.DoneCount;
    if (!done)
        return;
    t_jq.DoneCount = 0;
    ZK_HAPPENS_BEFORE(&g_jq.Pool);
    jqGroupAdd(&g_jq.Pool, 0, -done);
    ZK_HAPPENS_BEFORE(&t_jq.DoneModule->Group);
    jqGroupAdd(&t_jq.DoneModule->Group, 0, -done);
    if (t_jq.DoneGroup) {
        ZK_HAPPENS_BEFORE(t_jq.DoneGroup);
        jqGroupAdd(t_jq.DoneGroup, 0, -done);
    }
}

// A finished batch: counted with the others of its module and group this thread finished since
// its last take.
static void jqNoteDone(jqModule *module, jqBatchGroup *group)
{
    if (t_jq.DoneCount && (t_jq.DoneModule != module || t_jq.DoneGroup != group))
        jqFlushDone();
    t_jq.DoneModule = module;
    t_jq.DoneGroup = group;
    ++t_jq.DoneCount;
}

// Taken batches (count of them, of one module and group) move from queued to running in their
// group, their module and the pool. Batches this thread finished before leave running in the
// same steps where the counters are shared: no reader sees a pair at zero while a taken batch
// is still to run.
static void jqMarkTaken(jqModule *module, jqBatchGroup *group, int32_t count, jqQueue *queue)
{
    const int32_t done = t_jq.DoneCount;
    t_jq.DoneCount = 0;
    jqModule *doneModule = done ? t_jq.DoneModule : nullptr;
    jqBatchGroup *doneGroup = done ? t_jq.DoneGroup : nullptr;
    if (done)
        ZK_HAPPENS_BEFORE(&g_jq.Pool);

    if (group) {
        const bool same = doneGroup == group;
        if (same) {
            ZK_HAPPENS_BEFORE(doneGroup);
            doneGroup = nullptr;
        }
        const jqCounts counts = jqGroupAdd(group, -count, same ? count - done : count);
        ZK_ASSERT_MSG(counts.Queued >= 0, "PoppedBatch->GroupID->QueuedBatchCount >= 0",
                      "Group queued count went negative.");
    }
    const bool sameModule = doneModule == module;
    if (sameModule) {
        ZK_HAPPENS_BEFORE(&doneModule->Group);
        doneModule = nullptr;
    }
    jqGroupAdd(&module->Group, -count, sameModule ? count - done : count);
    const jqCounts pool = jqGroupAdd(&g_jq.Pool, -count, count - done);
    ZK_ASSERT_MSG(pool.Queued >= 0, "jqGetPool()->QueuedBatchCount >= 0", "Pool queued count went negative.");
    const int32_t left = queue->QueuedBatchCount.fetch_sub(count) - count;
    ZK_ASSERT_MSG(left >= 0, "Queue->QueuedBatchCount >= 0", "Queue count went negative.");

    // What the finished batches share with nothing taken drops on its own.
    if (doneModule) {
        ZK_HAPPENS_BEFORE(&doneModule->Group);
        jqGroupAdd(&doneModule->Group, 0, -done);
    }
    if (doneGroup) {
        ZK_HAPPENS_BEFORE(doneGroup);
        jqGroupAdd(doneGroup, 0, -done);
    }
}

// Back at the tail of its queue: running to queued again.
static void jqRequeue(const jqBatch *batch, jqModule *module, jqBatchGroup *group, jqQueue *queue)
{
    jqGroupAdd(&g_jq.Pool, 1, -1);
    jqGroupAdd(&module->Group, 1, -1);
    queue->QueuedBatchCount.fetch_add(1);
    if (group)
        jqGroupAdd(group, 1, -1);
    jqQueuePush(queue, batch);
    jqWakeWorker();
}

static bool jqTakeFromQueue(jqQueue *queue, jqBatchGroup *filter, jqBatch *batch)
{
    for (int tries = 0;; ++tries) {
        const int32_t count = queue->QueuedBatchCount.load();
        if (count == 0 || count < tries)
            return false;
        if (!jqQueuePop(queue, batch)) {
            // Counted but not linked in yet: the producer is between the two steps, and a look
            // at once would only take its lines from it.
            for (int i = 0; i < JQ_POP_BACKOFF_MAX; ++i)
                _mm_pause();
            continue;
        }
        if (filter && jqFilterGroupOf(batch) != filter) {
            jqQueuePush(queue, batch);
            continue;
        }
        jqMarkTaken(batch->Module, batch->GroupID, 1, queue);
        t_jq.CurrentQueue = queue;
        return true;
    }
}

static bool jqTakeBatch(jqWorker *worker, jqBatchGroup *filter, bool *defaultAllowed, jqBatch *batch)
{
    if (jqTakeFromQueue(&worker->Queue, filter, batch))
        return true;
    if (g_jq.SecondQueueExists && *defaultAllowed && jqTakeFromQueue(&g_jq.SecondQueue, filter, batch)) {
        *defaultAllowed = false;
        return true;
    }
    for (int i = 0; i < worker->NumQueues; ++i) {
        if (jqTakeFromQueue(worker->Queues[i], filter, batch))
            return true;
    }
    jqFlushDone();
    return false;
}

// For a worker thread: as jqTakeBatch without a filter, but from a shared queue that holds many
// batches it takes a run of them in one step. Returns how many batches it took.
static int jqTakeWorkerBatches(jqWorker *worker, bool *defaultAllowed, jqBatch *batches)
{
    if (jqTakeFromQueue(&worker->Queue, nullptr, &batches[0]))
        return 1;
    if (g_jq.SecondQueueExists && *defaultAllowed && jqTakeFromQueue(&g_jq.SecondQueue, nullptr, &batches[0])) {
        *defaultAllowed = false;
        return 1;
    }
    for (int i = 0; i < worker->NumQueues; ++i) {
        jqQueue *queue = worker->Queues[i];
        int32_t queued = queue->QueuedBatchCount.load();
        if (queued > 0 && queued < JQ_GATHER_BELOW * jqNWorkers) {
            // Few queued: while a producer adds more, a short wait lets them gather, so that the
            // workers take runs and keep off the producer's lines between its adds.
            for (int p = 0; p < JQ_GATHER_PAUSES; ++p)
                _mm_pause();
            queued = queue->QueuedBatchCount.load();
        }
        int want = queued / (JQ_TAKE_RUN_SHARE * jqNWorkers);
        want = want > JQ_TAKE_RUN_MAX ? JQ_TAKE_RUN_MAX : want;
        if (want > 1) {
            const int count = jqQueuePopRun(queue, batches, want);
            if (count > 0) {
                // Counted a stretch of one module and group at a time: mostly the whole run.
                for (int from = 0; from < count;) {
                    int to = from + 1;
                    while (to < count && batches[to].Module == batches[from].Module &&
                           batches[to].GroupID == batches[from].GroupID)
                        ++to;
                    jqMarkTaken(batches[from].Module, batches[from].GroupID, to - from, queue);
                    from = to;
                }
                t_jq.CurrentQueue = queue;
                return count;
            }
        }
        if (jqTakeFromQueue(queue, nullptr, &batches[0]))
            return 1;
    }
    jqFlushDone();
    return 0;
}

static bool jqDependencySatisfied(jqWorker *worker, const jqBatch *batch)
{
    if (batch->ConditionalAddress == worker->SatisfiedAddress && batch->ConditionalValue == worker->SatisfiedValue)
        return true;
    const uint64_t now = zkGetTicks();
    if (worker->HasTestedDependency && now - worker->LastDependencyTest <= JQ_DEPENDENCY_RETEST_TICKS)
        return false;
    worker->HasTestedDependency = true;
    worker->LastDependencyTest = now;
    if (batch->ConditionalAddress->load(std::memory_order_acquire) < batch->ConditionalValue)
        return false;
    worker->SatisfiedAddress = batch->ConditionalAddress;
    worker->SatisfiedValue = batch->ConditionalValue;
    return true;
}

enum jqRunResult { JQ_RAN_DONE, JQ_RAN_REQUEUED, JQ_PUT_BACK };

// Runs a taken batch, or puts it back untouched when its dependency does not hold yet.
static jqRunResult jqRunBatch(jqWorker *worker, jqBatch *batch, bool *defaultAllowed)
{
    jqQueue *queue = t_jq.CurrentQueue;
    jqModule *module = batch->Module;
    jqBatchGroup *group = batch->GroupID;
    if (batch->ConditionalAddress && !jqDependencySatisfied(worker, batch)) {
        jqRequeue(batch, module, group, queue);
        return JQ_PUT_BACK;
    }

    jqBatch *previous = t_jq.CurrentBatch;
    t_jq.CurrentBatch = batch;
    const uint64_t start = zkGetTicks();
    const bool profiling = jqProfIsCapturing();
    if (profiling)
        jqProfBegin(0, module->Name);
    const int result = module->Callback(batch);
    if (profiling)
        jqProfEnd();
    t_jq.CurrentBatch = previous;

    if (result == JQ_BATCH_DONE) {
        worker->BusyTicks += zkGetTicks() - start;
        *defaultAllowed = true;
        // Its running counts drop with the next take, or when no take follows (see jqMarkTaken).
        jqNoteDone(module, group);
        return JQ_RAN_DONE;
    }
    jqRequeue(batch, module, group, queue);
    if (result == JQ_BATCH_REQUEUE_ALLOW_DEFAULT)
        *defaultAllowed = true;
    return JQ_RAN_REQUEUED;
}

// One round of a wait: runs the batches found, at most `limit` of them, since a batch put back
// is found again at once. Returns how many finished.
static int jqRunBatches(jqWorker *worker, jqBatchGroup *filter, int32_t limit)
{
    bool defaultAllowed = true;
    jqBatch batch;
    int finished = 0;
    for (int32_t taken = 0; taken < limit && jqTakeBatch(worker, filter, &defaultAllowed, &batch); ++taken) {
        if (jqRunBatch(worker, &batch, &defaultAllowed) == JQ_RAN_DONE)
            ++finished;
    }
    jqFlushDone(); // a round that ends at its limit makes no last take
    return finished;
}

void jqWorkerThreadLoop(jqWorker *worker)
{
    // A worker looks for work (and is counted so) until it finds some or sleeps.
    g_jq.Spinning.fetch_add(1);
    jqBatch batches[JQ_TAKE_RUN_MAX];
    uint32_t notTaken = 0;
    while (!g_jq.StopRequested.load()) {
        bool defaultAllowed = true;
        int count = jqTakeWorkerBatches(worker, &defaultAllowed, batches);
        if (count) {
            jqStopSpinning();
            do {
                jqQueue *queue = t_jq.CurrentQueue;
                for (int i = 0; i < count; ++i) {
                    t_jq.CurrentQueue = queue; // a callback that waits takes from other queues
                    jqRunBatch(worker, &batches[i], &defaultAllowed);
                }
            } while ((count = jqTakeWorkerBatches(worker, &defaultAllowed, batches)) != 0);
            g_jq.Spinning.fetch_add(1);
        } else if (jqGetQueuedBatchCount(&g_jq.Pool) != 0) {
            // Queued where this worker does not take it (another worker's own queue), or not
            // linked in yet: a short wait first, since a yield on a busy machine gives the core
            // away for a whole time slice.
            if (++notTaken % JQ_YIELD_AFTER_LOOKS == 0)
                jqYield();
            else
                for (int i = 0; i < JQ_POP_BACKOFF_MAX; ++i)
                    _mm_pause();
        } else {
            jqIdleWorker();
        }
    }
}

// ---- Temporary workers ---------------------------------------------------------------------------

static jqWorker *jqTakeTempWorker(jqQueue *queue)
{
    if (!g_jq.TempWorkers)
        return nullptr;
    const int32_t inUse = g_jq.NextAvailTempWorker.fetch_add(1);
    ZK_ASSERT_MSG(inUse < JQ_MAX_TEMP_WORKERS, "jqNextAvailTempWorker < JQ_MAX_TEMP_WORKERS",
                  "Too many threads assist with batches at once.");
    if (inUse >= JQ_MAX_TEMP_WORKERS) {
        g_jq.NextAvailTempWorker.fetch_sub(1);
        return nullptr;
    }
    // Records are released in any order, so each has its own in-use flag.
    for (;;) {
        for (int i = 0; i < JQ_MAX_TEMP_WORKERS; ++i) {
            jqWorker *worker = &g_jq.TempWorkers[i];
            int32_t expected = 0;
            if (worker->State.compare_exchange_strong(expected, 1)) {
                ZK_HAPPENS_AFTER(worker);
                worker->WorkerIndex = -1;
                worker->NumQueues = 1;
                worker->Queues[0] = queue ? queue : &g_jq.DefaultQueue;
                worker->ThreadID.store(jqGetCurrentThreadID());
                return worker;
            }
        }
        jqYield();
    }
}

static void jqReleaseTempWorker(jqWorker *worker)
{
    ZK_HAPPENS_BEFORE(worker);
    worker->State.store(0);
    g_jq.NextAvailTempWorker.fetch_sub(1);
}

// ---- Waiting and assisting ----------------------------------------------------------------------

// Up to JQ_SPIN_CHECKS looks at the group with a pause between: true once it drained.
static bool jqSpinUntilIdle(const jqBatchGroup *group)
{
    for (int i = 0; i < JQ_SPIN_CHECKS; ++i) {
        if (jqGroupIdle(group))
            return true;
        _mm_pause();
    }
    return jqGroupIdle(group);
}

void jqWait(jqBatchGroup *group, int reserved0, int reserved1)
{
    if (jqGetQueuedBatchCount(&g_jq.Pool) != 0)
        jqWakeWorker();
    jqBatchGroup *counts = group ? group : &g_jq.Pool;
    // The main thread and the workers use their own records; any other thread borrows a
    // temporary one so that no two threads share a record's state.
    jqWorker *worker = t_jq.Worker;
    jqWorker *borrowed = nullptr;
    for (bool first = true;; first = false) {
        if (jqGroupIdle(counts))
            break;
        // What is left runs on other threads and most often ends within a brief spin; a yield
        // would give the core away for a whole time slice on a busy machine.
        if (!first && !jqSpinUntilIdle(counts))
            jqYield();
        if (!worker && !borrowed) {
            borrowed = jqTakeTempWorker(nullptr);
            if (borrowed) {
                borrowed->Queues[1] = &g_jq.SecondQueue;
                borrowed->NumQueues = 2;
            }
        }
        jqWorker *runner = worker ? worker : borrowed;
        if (!runner)
            continue;
        jqWorker *saved = t_jq.Worker;
        t_jq.Worker = runner;
        const int32_t queued = jqGetQueuedBatchCount(counts);
        // A group's batches may wait for batches of other groups; when none of them finished,
        // every queued batch gets one run, or with no other thread to take those the wait
        // would never end.
        if (jqRunBatches(runner, group, queued) == 0 && group && queued > 0 && !jqGroupIdle(counts))
            jqRunBatches(runner, nullptr, jqGetQueuedBatchCount(&g_jq.Pool));
        t_jq.Worker = saved;
    }
    if (borrowed)
        jqReleaseTempWorker(borrowed);
}

void jqAssistWithBatches(bool (*callback)(void *data), void *data, jqBatchGroup *group, jqQueue *queue)
{
    ZK_ASSERT_MSG(callback, "callback", "You must supply a callback function");
    if (!callback)
        return;
    if (group && !jqCheckGroupAlignment(group))
        return;
    jqWorker *worker = jqTakeTempWorker(queue);
    if (!worker)
        return;
    jqWorker *saved = t_jq.Worker;
    t_jq.Worker = worker;

    bool defaultAllowed = true;
    if (!callback(data)) {
        int32_t requeueLimit = jqGetQueuedBatchCount(&g_jq.Pool);
        int32_t requeued = 0;
        jqBatch batch;
        for (;;) {
            bool ask;
            if (!jqTakeBatch(worker, group, &defaultAllowed, &batch)) {
                ask = true;
            } else if (jqRunBatch(worker, &batch, &defaultAllowed) == JQ_RAN_DONE) {
                ask = true;
            } else {
                ask = ++requeued >= requeueLimit;
            }
            if (!ask)
                continue;
            jqFlushDone(); // the callback sees every batch this thread finished
            if (callback(data))
                break;
            requeueLimit = jqGetQueuedBatchCount(&g_jq.Pool);
            requeued = 0;
        }
    }
    t_jq.Worker = saved;
    jqReleaseTempWorker(worker);
}
