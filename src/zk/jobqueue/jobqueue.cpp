// Job queue set-up, queues and the public calls; the scheduling loop is in jobqueue_kernel.cpp.
#include "zk/jobqueue/jobqueue.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <emmintrin.h>

#include <chrono>
#include <cstring>
#include <new>
#include <thread>

#include "zk/jobqueue/jobqueue_atomic_heap.h"
#include "zk/jobqueue/jobqueue_internal.h"

int jqNWorkers;
jqWorker *jqWorkers;

jqState g_jq;
thread_local jqThreadLocal t_jq;

// ---- Tagged pointers and node pools ----------------------------------------------------------

// Every change of a node's link raises its change count, so a stale swap on a reused node fails.
static void jqSetNodeNext(jqNode *node, jqNode *next)
{
    const jqTaggedNode old = node->Next.load(std::memory_order_relaxed);
    node->Next.store(jqTaggedNode{next, old.Tag + 1}, std::memory_order_relaxed);
}

// Pushes a chain of nodes, already linked from first to last, onto the shared free list.
static void jqFreeNodeChain(jqNode *first, jqNode *last)
{
    jqTaggedNode top = g_jq.FreeNodes.load(std::memory_order_relaxed);
    for (;;) {
        jqSetNodeNext(last, top.Node);
        if (g_jq.FreeNodes.compare_exchange_weak(top, jqTaggedNode{first, top.Tag + 1}, std::memory_order_release,
                                                 std::memory_order_relaxed))
            return;
    }
}

// Each thread keeps a few free nodes of its own, so that adding and taking batches do not all
// meet on the shared free list; they move to and from it a chain at a time.
#define JQ_NODE_CACHE_MAX 64

namespace {
struct jqNodeCache {
    jqNode *Head = nullptr;
    int Count = 0;
    ~jqNodeCache()
    {
        // A thread that ends gives its nodes back.
        if (!Head)
            return;
        jqNode *last = Head;
        while (jqNode *next = last->Next.load(std::memory_order_relaxed).Node)
            last = next;
        jqFreeNodeChain(Head, last);
    }
};
thread_local jqNodeCache t_nodeCache;
} // namespace

static void jqFreeNode(jqNode *node)
{
    jqNodeCache &cache = t_nodeCache;
    jqSetNodeNext(node, cache.Head);
    cache.Head = node;
    if (++cache.Count < JQ_NODE_CACHE_MAX)
        return;
    // Half of them go back as one chain.
    jqNode *last = node;
    for (int i = 1; i < JQ_NODE_CACHE_MAX / 2; ++i)
        last = last->Next.load(std::memory_order_relaxed).Node;
    jqNode *kept = last->Next.load(std::memory_order_relaxed).Node;
    jqFreeNodeChain(node, last);
    cache.Head = kept;
    cache.Count -= JQ_NODE_CACHE_MAX / 2;
}

static void jqGrowNodePool()
{
    jqNode *block = static_cast<jqNode *>(zkAlloc(sizeof(jqNode) * JQ_NODE_BLOCK, alignof(jqNode), 0));
    for (int i = 0; i < JQ_NODE_BLOCK; ++i) {
        new (&block[i]) jqNode;
        block[i].Next.store({}, std::memory_order_relaxed);
        jqSetNodeNext(&block[i], i + 1 < JQ_NODE_BLOCK ? &block[i + 1] : nullptr);
    }
    jqFreeNodeChain(&block[0], &block[JQ_NODE_BLOCK - 1]);
    g_jq.NodeBlocks.fetch_add(1);
}

static jqNode *jqAllocNode()
{
    jqNodeCache &cache = t_nodeCache;
    while (!cache.Head) {
        // Up to half a cache of nodes off the shared list in one swap: the tag tells whether the
        // chain walked here was changed meanwhile.
        jqTaggedNode top = g_jq.FreeNodes.load(std::memory_order_acquire);
        if (!top.Node) {
            jqGrowNodePool();
            continue;
        }
        jqNode *last = top.Node;
        int count = 1;
        for (; count < JQ_NODE_CACHE_MAX / 2; ++count) {
            jqNode *next = last->Next.load(std::memory_order_acquire).Node;
            if (!next)
                break;
            last = next;
        }
        const jqTaggedNode rest = last->Next.load(std::memory_order_acquire);
        if (g_jq.FreeNodes.compare_exchange_weak(top, jqTaggedNode{rest.Node, top.Tag + 1}, std::memory_order_acquire,
                                                 std::memory_order_relaxed)) {
            jqSetNodeNext(last, nullptr);
            cache.Head = top.Node;
            cache.Count = count;
        }
    }
    jqNode *node = cache.Head;
    cache.Head = node->Next.load(std::memory_order_relaxed).Node;
    --cache.Count;
    return node;
}

// A node's batch is copied word by word with relaxed atomic accesses: a reader may race with the
// reuse of a node, and the tagged swap that follows throws such a copy away.
static void jqStoreBatch(jqNode *node, const jqBatch *batch)
{
    uint32_t words[JQ_BATCH_WORDS];
    std::memcpy(words, batch, sizeof(words));
    for (int i = 0; i < JQ_BATCH_WORDS; ++i)
        std::atomic_ref<uint32_t>(node->Words[i]).store(words[i], std::memory_order_relaxed);
}

static void jqLoadBatch(jqNode *node, jqBatch *batch)
{
    uint32_t words[JQ_BATCH_WORDS];
    for (int i = 0; i < JQ_BATCH_WORDS; ++i)
        words[i] = std::atomic_ref<uint32_t>(node->Words[i]).load(std::memory_order_relaxed);
    std::memcpy(batch, words, sizeof(words));
}

// ---- Queues ------------------------------------------------------------------------------------

void jqQueueInit(jqQueue *queue, uint32_t processorMask)
{
    jqNode *dummy = jqAllocNode();
    jqSetNodeNext(dummy, nullptr);
    queue->Head.store(jqTaggedNode{dummy, 0});
    queue->Tail.store(jqTaggedNode{dummy, 0});
    queue->QueuedBatchCount.store(0);
    queue->ProcessorMask = processorMask;
}

// Only for a drained queue that no other thread uses any more.
void jqQueueRelease(jqQueue *queue)
{
    jqNode *dummy = queue->Head.load().Node;
    if (dummy)
        jqFreeNode(dummy);
    queue->Head.store({});
    queue->Tail.store({});
}

void jqQueuePush(jqQueue *queue, const jqBatch *batch)
{
    jqNode *node = jqAllocNode();
    jqStoreBatch(node, batch);
    jqSetNodeNext(node, nullptr);
    for (;;) {
        jqTaggedNode tail = queue->Tail.load(std::memory_order_acquire);
        jqNode *last = tail.Node;
        jqTaggedNode next = last->Next.load(std::memory_order_acquire);
        if (tail != queue->Tail.load(std::memory_order_acquire))
            continue;
        if (!next.Node) {
            ZK_HAPPENS_BEFORE(node);
            if (last->Next.compare_exchange_weak(next, jqTaggedNode{node, next.Tag + 1}, std::memory_order_release,
                                                 std::memory_order_relaxed)) {
                queue->Tail.compare_exchange_strong(tail, jqTaggedNode{node, tail.Tag + 1},
                                                    std::memory_order_release, std::memory_order_relaxed);
                return;
            }
        } else {
            // The tail lags behind: help move it on.
            queue->Tail.compare_exchange_strong(tail, jqTaggedNode{next.Node, tail.Tag + 1},
                                                std::memory_order_release, std::memory_order_relaxed);
        }
    }
}

bool jqQueuePop(jqQueue *queue, jqBatch *batch)
{
    for (;;) {
        jqTaggedNode head = queue->Head.load(std::memory_order_acquire);
        jqTaggedNode tail = queue->Tail.load(std::memory_order_acquire);
        jqNode *first = head.Node;
        const jqTaggedNode next = first->Next.load(std::memory_order_acquire);
        if (head != queue->Head.load(std::memory_order_acquire))
            continue;
        jqNode *node = next.Node;
        if (first == tail.Node) {
            if (!node)
                return false;
            queue->Tail.compare_exchange_strong(tail, jqTaggedNode{node, tail.Tag + 1}, std::memory_order_release,
                                                std::memory_order_relaxed);
            continue;
        }
        if (!node)
            continue;
        jqLoadBatch(node, batch);
        if (queue->Head.compare_exchange_weak(head, jqTaggedNode{node, head.Tag + 1}, std::memory_order_acq_rel,
                                              std::memory_order_relaxed)) {
            ZK_HAPPENS_AFTER(node);
            jqFreeNode(first);
            return true;
        }
    }
}

// ---- Counters ----------------------------------------------------------------------------------

jqCounts jqGroupAdd(jqBatchGroup *group, int32_t queued, int32_t running)
{
    jqCounts old = group->Counts.load();
    for (;;) {
        const jqCounts value = {old.Queued + queued, old.Running + running};
        if (group->Counts.compare_exchange_weak(old, value))
            return value;
    }
}

bool jqCheckGroupAlignment(const jqBatchGroup *group)
{
    const bool aligned = (reinterpret_cast<uintptr_t>(group) & 0x7) == 0;
    ZK_ASSERT_MSG(aligned, "((u32)BatchCount & 0x7)==0", "Data not aligned");
    return aligned;
}

// Both counters of a group at one instant.
static void jqReadGroup(const jqBatchGroup *group, int32_t *queued, int32_t *running)
{
    jqCounts counts;
    if (jqCheckGroupAlignment(group)) {
        counts = group->Counts.load();
    } else {
        std::memcpy(&counts, group, sizeof(counts));
    }
    *queued = counts.Queued;
    *running = counts.Running;
}

// ---- Waking idle workers -----------------------------------------------------------------------

static void jqPostTokens(int32_t count)
{
    jqEvent *event = g_jq.WakeEvent;
    {
        std::lock_guard<std::mutex> lock(event->Mutex);
        event->Tokens += static_cast<uint32_t>(count);
    }
    if (count == 1)
        event->Cond.notify_one();
    else
        event->Cond.notify_all();
}

void jqWakeWorker()
{
    // A worker that looks for work sees the add; one that runs batches comes back to look.
    if (!g_jq.WakeEvent || g_jq.Spinning.load() != 0)
        return;
    int32_t sleepers = g_jq.Sleepers.load();
    while (sleepers > 0) {
        if (g_jq.Sleepers.compare_exchange_weak(sleepers, sleepers - 1)) {
            // The woken worker comes back looking for work: counted so at once, so that the adds
            // before it runs wake nobody else.
            g_jq.Spinning.fetch_add(1);
            jqPostTokens(1);
            return;
        }
    }
}

void jqWakeAllWorkers()
{
    if (!g_jq.WakeEvent)
        return;
    const int32_t sleepers = g_jq.Sleepers.exchange(0);
    if (sleepers <= 0)
        return;
    g_jq.Spinning.fetch_add(sleepers);
    jqPostTokens(sleepers);
}

void jqStopSpinning()
{
    if (g_jq.Spinning.fetch_sub(1) == 1 && jqGetQueuedBatchCount(&g_jq.Pool) > 0)
        jqWakeWorker();
}

static bool jqWorkOrStop()
{
    return jqGetQueuedBatchCount(&g_jq.Pool) != 0 || g_jq.StopRequested.load();
}

static bool jqSpinForWork()
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::nanoseconds(JQ_IDLE_SPIN_NS);
    for (;;) {
        for (int i = 0; i < 4; ++i) {
            if (jqWorkOrStop())
                return true;
            // A look now and then: the pool's counters are the producers' line.
            for (int p = 0; p < 8; ++p)
                _mm_pause();
        }
        if (std::chrono::steady_clock::now() >= until)
            return jqWorkOrStop();
    }
}

// Takes back this worker's sleeper count, unless a wake claimed it first.
static bool jqCancelSleep()
{
    int32_t sleepers = g_jq.Sleepers.load();
    while (sleepers > 0) {
        if (g_jq.Sleepers.compare_exchange_weak(sleepers, sleepers - 1))
            return true;
    }
    return false;
}

static void jqTakeToken()
{
    jqEvent *event = g_jq.WakeEvent;
    std::unique_lock<std::mutex> lock(event->Mutex);
    event->Cond.wait(lock, [event] { return event->Signalled || event->Tokens > 0; });
    if (event->Tokens > 0)
        --event->Tokens;
}

void jqIdleWorker()
{
    if (jqSpinForWork())
        return;
    // A sleeper first, then no longer looking, then a last look: a producer that saw neither
    // count added its batch before that look.
    g_jq.Sleepers.fetch_add(1);
    g_jq.Spinning.fetch_sub(1);
    if (jqWorkOrStop() && jqCancelSleep()) {
        g_jq.Spinning.fetch_add(1);
        return;
    }
    // The wake that ends this counted the worker as looking again.
    jqTakeToken();
}

static void jqSetEvent(bool signalled)
{
    if (!g_jq.WakeEvent)
        return;
    std::lock_guard<std::mutex> lock(g_jq.WakeEvent->Mutex);
    g_jq.WakeEvent->Signalled = signalled;
    if (signalled) {
        g_jq.WakeEvent->Cond.notify_all();
    } else {
        // Stopped: no worker is left to count or to wake.
        g_jq.WakeEvent->Tokens = 0;
        g_jq.Spinning.store(0);
        g_jq.Sleepers.store(0);
    }
}

// ---- Identity ------------------------------------------------------------------------------------

uint32_t jqGetCurrentThreadID()
{
    if (!t_jq.ThreadID)
        t_jq.ThreadID = static_cast<uint32_t>(syscall(SYS_gettid));
    return t_jq.ThreadID;
}

uint32_t jqGetMainThreadID()
{
    return g_jq.MainThreadID;
}

jqBatch *jqGetCurrentBatch()
{
    return t_jq.CurrentBatch;
}

jqWorker *jqGetCurrentWorker()
{
    return t_jq.Worker;
}

jqBatchGroup *jqGetPool()
{
    return &g_jq.Pool;
}

jqQueue *jqGetDefaultQueue()
{
    return &g_jq.DefaultQueue;
}

jqWorker *jqGetWorkerForProcessor(uint32_t processorBit)
{
    for (int i = 0; i < jqNWorkers; ++i) {
        if (jqWorkers[i].ProcessorBit == processorBit)
            return &jqWorkers[i];
    }
    return nullptr;
}

jqQueue *jqGetQueueForProcessor(uint32_t processorBit)
{
    jqWorker *worker = jqGetWorkerForProcessor(processorBit);
    return worker ? &worker->Queue : nullptr;
}

// ---- Set-up and shut-down ----------------------------------------------------------------------

void jqInit()
{
    g_jq.MainThreadID = jqGetCurrentThreadID();
    if (!g_jq.WakeEvent)
        g_jq.WakeEvent = new jqEvent;
    if (!g_jq.QueuesReady) {
        // The shared queues live for the process, so a batch may be added before the workers start.
        jqQueueInit(&g_jq.DefaultQueue, 0xFF);
        jqQueueInit(&g_jq.SecondQueue, 0xFF);
        g_jq.QueuesReady = true;
    }
    const long processors = sysconf(_SC_NPROCESSORS_ONLN);
    const int count = processors < 1 ? 1 : processors > 32 ? 32 : static_cast<int>(processors);
    g_jq.ProcessorMask = count >= 32 ? 0xFFFFFFFFu : (1u << count) - 1u;
}

void jqSetProcessorMask(uint32_t mask)
{
    g_jq.ProcessorMask = mask;
}

uint32_t jqGetProcessorMask()
{
    return g_jq.ProcessorMask;
}

void jqSetBatchPoolSize(int size, int blockSize)
{
    ZK_ASSERT_MSG(!jqNWorkers, "!jqNWorkers", "This function can only be called when the JobQueue is stopped.");
    ZK_ASSERT_MSG(size > 0, "Size > 0", "Invalid batch pool size.");
    if (jqNWorkers || size <= 0)
        return;
    if (g_jq.BatchPoolMemory) {
        jqAtomicHeapRelease(&g_jq.BatchPool);
        zkFree(g_jq.BatchPoolMemory);
        g_jq.BatchPoolMemory = nullptr;
    }
    g_jq.BatchPoolMemory = zkAlloc(static_cast<size_t>(size), 128, 0);
    jqAtomicHeapInit(&g_jq.BatchPool, g_jq.BatchPoolMemory, static_cast<uint32_t>(size), static_cast<uint32_t>(blockSize));
}

void *jqAllocFromBatchPool(int size)
{
    if (!g_jq.BatchPoolMemory || size < 0)
        return nullptr;
    return jqAtomicHeapAllocate(&g_jq.BatchPool, static_cast<uint32_t>(size), 16);
}

void jqFreeToBatchPool(void *address)
{
    if (g_jq.BatchPoolMemory)
        jqAtomicHeapFree(&g_jq.BatchPool, address);
}

jqAtomicHeap *jqGetBatchPool()
{
    return g_jq.BatchPoolMemory ? &g_jq.BatchPool : nullptr;
}

static void jqInitWorkerRecord(jqWorker *worker, uint32_t processorBit, int index)
{
    new (worker) jqWorker;
    worker->State.store(0);
    worker->HasThread = false;
    worker->ThreadID.store(0);
    worker->ProcessorBit = processorBit;
    worker->WorkerIndex = index;
    worker->NumQueues = 0;
    jqQueueInit(&worker->Queue, processorBit);
    for (jqQueue *&queue : worker->Queues)
        queue = nullptr;
    worker->BusyTicks = 0;
    worker->SatisfiedAddress = nullptr;
    worker->SatisfiedValue = 0;
    worker->HasTestedDependency = false;
    worker->LastDependencyTest = 0;
}

static void jqAttachQueue(jqWorker *worker, jqQueue *queue)
{
    ZK_ASSERT_MSG(worker->NumQueues < JQ_MAX_QUEUES, "numQueues < JQ_MAX_QUEUES", "Ran out of queues");
    if (worker->NumQueues >= JQ_MAX_QUEUES)
        return;
    worker->Queues[worker->NumQueues++] = queue;
}

static void *jqWorkerEntry(void *arg)
{
    jqWorker *worker = static_cast<jqWorker *>(arg);
    char name[64];
    std::snprintf(name, sizeof(name), "JQ Worker %d (Processor 0x%x)", worker->WorkerIndex, worker->ProcessorBit);
    jqNameCurrentThread(name);
    worker->ThreadID.store(jqGetCurrentThreadID());
    t_jq.Worker = worker;
    jqWorkerThreadLoop(worker);
    t_jq.Worker = nullptr;
    return nullptr;
}

static void zkCreateThread()
{
    for (int i = 0; i < jqNWorkers; ++i) {
        jqWorker *worker = &jqWorkers[i];
        if (worker->ProcessorBit == 1)
            continue;
        pthread_attr_t attr;
        pthread_attr_init(&attr);
        // 64 KiB is the stack's initial commit on the original platform; the reserve behind it
        // is the image default of 1 MiB, which is what a batch may use.
        pthread_attr_setstacksize(&attr, JQ_WORKER_STACK_SIZE);
        const int thr = pthread_create(&worker->Thread, &attr, jqWorkerEntry, worker) == 0;
        pthread_attr_destroy(&attr);
        ZK_ASSERT_MSG(thr != 0, "thr != 0", "zkCreateThread failed to create thread.");
        worker->HasThread = thr != 0;
        // The thread id is known once the thread has started, as it would be for a thread
        // created suspended: wait for the entry to record it.
        while (thr && !worker->ThreadID.load())
            std::this_thread::yield();
    }
}

void jqStart()
{
    ZK_ASSERT_MSG(jqGetCurrentThreadID() == jqGetMainThreadID(), "jqGetCurrentThreadID() == jqGetMainThreadID()",
                  "The job queue can only be started from the main thread.");
    if (jqNWorkers)
        jqStop();
    if (!g_jq.QueuesReady)
        jqInit();

    const uint32_t mask = g_jq.ProcessorMask | 1u;
    g_jq.ProcessorMask = mask;
    jqNWorkers = __builtin_popcount(mask);
    jqWorkers = static_cast<jqWorker *>(zkAlloc(sizeof(jqWorker) * jqNWorkers, alignof(jqWorker), 0));
    int id = 0;
    for (int bit = 0; bit < 32; ++bit) {
        if (mask & (1u << bit)) {
            jqInitWorkerRecord(&jqWorkers[id], 1u << bit, id);
            ++id;
        }
    }
    ZK_ASSERT_MSG(id == jqNWorkers, "id == jqNWorkers", "Worker count mismatch.");

    g_jq.TempWorkers = static_cast<jqWorker *>(zkAlloc(sizeof(jqWorker) * JQ_MAX_TEMP_WORKERS, alignof(jqWorker), 0));
    for (int i = 0; i < JQ_MAX_TEMP_WORKERS; ++i)
        jqInitWorkerRecord(&g_jq.TempWorkers[i], 0, -1);
    g_jq.NextAvailTempWorker.store(0);

    g_jq.DefaultQueue.ProcessorMask = 0xFF;
    g_jq.SecondQueue.ProcessorMask = 0xFF;
    for (int i = 0; i < jqNWorkers; ++i) {
        jqAttachQueue(&jqWorkers[i], &g_jq.DefaultQueue);
        jqAttachQueue(&jqWorkers[i], &g_jq.SecondQueue);
    }
    g_jq.SecondQueueExists = true;

    jqWorkers[0].ThreadID.store(jqGetCurrentThreadID());
    t_jq.Worker = &jqWorkers[0];
    g_jq.StopRequested.store(false);
    zkCreateThread();
}

void jqStop()
{
    ZK_ASSERT_MSG(jqGetCurrentThreadID() == jqGetMainThreadID(), "jqGetCurrentThreadID() == jqGetMainThreadID()",
                  "The job queue can only be stopped from the main thread.");
    if (!jqNWorkers)
        return;
    jqWait(nullptr, 0, 0);
    ZK_ASSERT_MSG(jqGetQueuedBatchCount(&g_jq.Pool) == 0, "jqPool.QueuedBatchCount == 0", "Batches left in the pool.");

    g_jq.StopRequested.store(true);
    jqSetEvent(true);
    for (int i = 0; i < jqNWorkers; ++i) {
        if (jqWorkers[i].HasThread)
            pthread_join(jqWorkers[i].Thread, nullptr);
        jqWorkers[i].HasThread = false;
    }
    g_jq.StopRequested.store(false);
    jqSetEvent(false);

    for (int i = 0; i < JQ_MAX_TEMP_WORKERS; ++i) {
        jqQueueRelease(&g_jq.TempWorkers[i].Queue);
        g_jq.TempWorkers[i].~jqWorker();
    }
    zkFree(g_jq.TempWorkers);
    g_jq.TempWorkers = nullptr;
    for (int i = 0; i < jqNWorkers; ++i) {
        jqQueueRelease(&jqWorkers[i].Queue);
        jqWorkers[i].~jqWorker();
    }
    zkFree(jqWorkers);
    jqWorkers = nullptr;
    jqNWorkers = 0;
    g_jq.SecondQueueExists = false;
    t_jq.Worker = nullptr;
}

void jqShutdown()
{
    ZK_ASSERT_MSG(jqGetCurrentThreadID() == jqGetMainThreadID(), "jqGetCurrentThreadID() == jqGetMainThreadID()",
                  "The job queue can only be shut down from the main thread.");
    jqStop();
    delete g_jq.WakeEvent;
    g_jq.WakeEvent = nullptr;
}

// ---- Adding batches ------------------------------------------------------------------------------

void jqAddBatch(const jqBatch *batch, jqQueue *queue)
{
    ZK_ASSERT_MSG(batch->Module != nullptr, "Batch.Module != NULL", "Batch has no module assigned.");
    if (!batch->Module)
        return;
    if (!queue)
        queue = &g_jq.DefaultQueue;
    if (batch->GroupID && jqCheckGroupAlignment(batch->GroupID))
        jqGroupAdd(batch->GroupID, 1, 0);
    jqGroupAdd(&batch->Module->Group, 1, 0);
    jqGroupAdd(&g_jq.Pool, 1, 0);
    queue->QueuedBatchCount.fetch_add(1);
    jqQueuePush(queue, batch);
    if (queue == &g_jq.DefaultQueue || queue == &g_jq.SecondQueue)
        jqWakeWorker();
    else
        jqWakeAllWorkers();
}

void jqAddBatchParams(const jqBatch *batch, jqQueue *queue, const void *params, int paramSize)
{
    ZK_ASSERT_MSG(paramSize >= 0 && paramSize <= static_cast<int>(sizeof(batch->ParamData)),
                  "ParamSize >= 0 && ParamSize <= (int)sizeof(Batch.ParamData)", "Batch parameters are too large.");
    if (paramSize < 0 || paramSize > static_cast<int>(sizeof(batch->ParamData)))
        return;
    jqBatch copy = *batch;
    if (paramSize)
        std::memcpy(copy.ParamData, params, static_cast<size_t>(paramSize));
    std::memset(copy.ParamData + paramSize, 0xCD, sizeof(copy.ParamData) - static_cast<size_t>(paramSize));
    jqAddBatch(&copy, queue);
}

// ---- Polling -------------------------------------------------------------------------------------

int jqPoll(jqBatchGroup *group)
{
    return !jqGroupIdle(group ? group : &g_jq.Pool);
}

bool jqGroupIdle(const jqBatchGroup *group)
{
    int32_t queued, running;
    jqReadGroup(group, &queued, &running);
    if (queued + running != 0)
        return false;
    ZK_HAPPENS_AFTER(group); // what the finished batches wrote is visible now
    return true;
}

void jqYield()
{
    std::this_thread::yield();
}
