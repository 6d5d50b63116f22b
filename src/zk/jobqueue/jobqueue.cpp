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

// Free nodes move between threads in bundles: the bundle's first node lists the bundle's nodes
// in its batch words (a count, then the pointers, the first node's own among them), and the
// shared free list links the bundles' first nodes. A thread that takes a bundle learns every
// address at once, so it never walks a chain of nodes last touched by other threads.
#define JQ_BUNDLE_MAX 32
static_assert(JQ_BUNDLE_MAX + 1 <= JQ_BATCH_WORDS);
static_assert(sizeof(jqNode *) == sizeof(uint32_t), "node pointers are kept in batch words");

static void jqPushBundle(jqNode *const *nodes, int count)
{
    jqNode *head = nodes[0];
    std::atomic_ref<uint32_t>(head->Words[0]).store(static_cast<uint32_t>(count), std::memory_order_relaxed);
    for (int i = 0; i < count; ++i)
        std::atomic_ref<uint32_t>(head->Words[1 + i])
            .store(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(nodes[i])), std::memory_order_relaxed);
    ZK_HAPPENS_BEFORE(head);
    jqTaggedNode top = g_jq.FreeNodes.load(std::memory_order_relaxed);
    for (;;) {
        jqSetNodeNext(head, top.Node);
        if (g_jq.FreeNodes.compare_exchange_weak(top, jqTaggedNode{head, top.Tag + 1}, std::memory_order_release,
                                                 std::memory_order_relaxed))
            return;
    }
}

// Takes a bundle off the shared list into nodes; returns its count, 0 when the list is empty.
static int jqPopBundle(jqNode **nodes)
{
    jqTaggedNode top = g_jq.FreeNodes.load(std::memory_order_acquire);
    for (;;) {
        if (!top.Node)
            return 0;
        // The link may belong to a node reused meanwhile: the tag then fails the swap.
        const jqTaggedNode rest = top.Node->Next.load(std::memory_order_acquire);
        if (g_jq.FreeNodes.compare_exchange_weak(top, jqTaggedNode{rest.Node, top.Tag + 1}, std::memory_order_acquire,
                                                 std::memory_order_acquire))
            break;
    }
    jqNode *head = top.Node;
    ZK_HAPPENS_AFTER(head);
    uint32_t count = std::atomic_ref<uint32_t>(head->Words[0]).load(std::memory_order_relaxed);
    ZK_ASSERT_MSG(count >= 1 && count <= JQ_BUNDLE_MAX, "count >= 1 && count <= JQ_BUNDLE_MAX", "Bad free node bundle.");
    if (count < 1 || count > JQ_BUNDLE_MAX)
        count = 1; // the first node at least is known to be free
    nodes[0] = head;
    for (uint32_t i = 1; i < count; ++i)
        nodes[i] = reinterpret_cast<jqNode *>(
            static_cast<uintptr_t>(std::atomic_ref<uint32_t>(head->Words[1 + i]).load(std::memory_order_relaxed)));
    return static_cast<int>(count);
}

// Each thread keeps a few free nodes of its own, so that adding and taking batches do not all
// meet on the shared free list; they move to and from it a bundle at a time.
#define JQ_NODE_CACHE_MAX (2 * JQ_BUNDLE_MAX)

namespace {
struct jqNodeCache {
    jqNode *Nodes[JQ_NODE_CACHE_MAX];
    int Count = 0;
    ~jqNodeCache()
    {
        // A thread that ends gives its nodes back.
        while (Count > 0) {
            const int n = Count < JQ_BUNDLE_MAX ? Count : JQ_BUNDLE_MAX;
            Count -= n;
            jqPushBundle(&Nodes[Count], n);
        }
    }
};
thread_local jqNodeCache t_nodeCache;
} // namespace

static void jqFreeNode(jqNode *node)
{
    jqNodeCache &cache = t_nodeCache;
    cache.Nodes[cache.Count++] = node;
    if (cache.Count < JQ_NODE_CACHE_MAX)
        return;
    // Half of them go back as one bundle.
    cache.Count -= JQ_BUNDLE_MAX;
    jqPushBundle(&cache.Nodes[cache.Count], JQ_BUNDLE_MAX);
}

static void jqGrowNodePool()
{
    static_assert(JQ_NODE_BLOCK <= JQ_BUNDLE_MAX);
    jqNode *block = static_cast<jqNode *>(zkAlloc(sizeof(jqNode) * JQ_NODE_BLOCK, alignof(jqNode), 0));
    jqNode *nodes[JQ_NODE_BLOCK];
    for (int i = 0; i < JQ_NODE_BLOCK; ++i) {
        new (&block[i]) jqNode;
        block[i].Next.store({}, std::memory_order_relaxed);
        nodes[i] = &block[i];
    }
    jqPushBundle(nodes, JQ_NODE_BLOCK);
    g_jq.NodeBlocks.fetch_add(1);
}

// Asks for a line to be owned by this core before it is written. The instruction is a no-op on
// processors without it.
static inline void jqPrefetchLineForWrite(const char *address)
{
    asm volatile("prefetchw %0" : : "m"(*address));
}

// The first line of a node holds its link, the batch's control words and its first parameters:
// all a small batch writes.
static void jqPrefetchNodeForWrite(const jqNode *node)
{
    jqPrefetchLineForWrite(reinterpret_cast<const char *>(node));
}

static jqNode *jqAllocNode()
{
    jqNodeCache &cache = t_nodeCache;
    while (cache.Count == 0) {
        cache.Count = jqPopBundle(cache.Nodes);
        if (cache.Count == 0) {
            jqGrowNodePool();
            continue;
        }
        for (int i = 1; i <= 4 && i <= cache.Count; ++i)
            jqPrefetchNodeForWrite(cache.Nodes[cache.Count - i]);
    }
    jqNode *node = cache.Nodes[--cache.Count];
    // The nodes come from other threads' caches: ask for the lines of the next few early.
    if (cache.Count >= 4)
        jqPrefetchNodeForWrite(cache.Nodes[cache.Count - 4]);
    return node;
}

// A node's batch is copied word by word with relaxed atomic accesses: a reader may race with the
// reuse of a node, and the tagged swap that follows throws such a copy away.
static void jqStoreBatch(jqNode *node, const jqBatch *batch, uint32_t usedWords)
{
    uint32_t words[JQ_BATCH_WORDS];
    std::memcpy(words, batch, sizeof(words));
    std::atomic_ref<uint32_t>(node->UsedWords).store(usedWords, std::memory_order_relaxed);
    for (uint32_t i = 0; i < usedWords; ++i)
        std::atomic_ref<uint32_t>(node->Words[i]).store(words[i], std::memory_order_relaxed);
}

static void jqLoadBatch(jqNode *node, jqBatch *batch)
{
    uint32_t words[JQ_BATCH_WORDS];
    uint32_t used = std::atomic_ref<uint32_t>(node->UsedWords).load(std::memory_order_relaxed);
    if (used > JQ_BATCH_WORDS)
        used = JQ_BATCH_WORDS; // a node being reused: the swap fails after this copy
    for (uint32_t i = 0; i < used; ++i)
        words[i] = std::atomic_ref<uint32_t>(node->Words[i]).load(std::memory_order_relaxed);
    std::memset(words + used, 0xCD, (JQ_BATCH_WORDS - used) * 4);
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

void jqQueuePush(jqQueue *queue, const jqBatch *batch, uint32_t usedWords)
{
    jqNode *node = jqAllocNode();
    jqStoreBatch(node, batch, usedWords);
    jqSetNodeNext(node, nullptr);
    jqQueuePushChain(queue, node, node);
}

void jqQueuePushChain(jqQueue *queue, jqNode *first, jqNode *last)
{
    // The chain goes in with one swap of the old last node's link; the tail then moves to the
    // chain's end, or lags inside the chain until a later push or pop walks it on.
    for (;;) {
        jqTaggedNode tail = queue->Tail.load(std::memory_order_acquire);
        jqNode *tailNode = tail.Node;
        jqTaggedNode next = tailNode->Next.load(std::memory_order_acquire);
        if (tail != queue->Tail.load(std::memory_order_acquire))
            continue;
        if (!next.Node) {
            ZK_HAPPENS_BEFORE(first);
            if (tailNode->Next.compare_exchange_weak(next, jqTaggedNode{first, next.Tag + 1},
                                                     std::memory_order_release, std::memory_order_relaxed)) {
                queue->Tail.compare_exchange_strong(tail, jqTaggedNode{last, tail.Tag + 1},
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
    return jqQueuePopRun(queue, batch, 1) == 1;
}

int jqQueuePopRun(jqQueue *queue, jqBatch *batches, int max)
{
    // A taker that loses the swap steps back a little longer each time: a crowd of workers at
    // one head takes turns instead of all retrying at once on the lines the producers write.
    int backoff = 1;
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
                return 0;
            queue->Tail.compare_exchange_strong(tail, jqTaggedNode{node, tail.Tag + 1}, std::memory_order_release,
                                                std::memory_order_relaxed);
            continue;
        }
        if (!node)
            continue;
        // The tail read above lies past the head, so a walk that ends at it at the latest frees
        // no node the tail may still name. A walk over nodes taken meanwhile fails the swap.
        jqNode *taken[JQ_TAKE_RUN_MAX];
        int count = 0;
        jqNode *at = node;
        for (;;) {
            jqLoadBatch(at, &batches[count]);
            taken[count++] = at;
            if (count == max || count == JQ_TAKE_RUN_MAX || at == tail.Node)
                break;
            jqNode *after = at->Next.load(std::memory_order_acquire).Node;
            if (!after)
                break;
            at = after;
        }
        if (queue->Head.compare_exchange_weak(head, jqTaggedNode{at, head.Tag + 1}, std::memory_order_acq_rel,
                                              std::memory_order_relaxed)) {
            // The last node taken is the new dummy; the old one and the others are free.
            jqFreeNode(first);
            for (int i = 0; i < count; ++i) {
                ZK_HAPPENS_AFTER(taken[i]);
                if (i + 1 < count)
                    jqFreeNode(taken[i]);
            }
            return count;
        }
        for (int i = 0; i < backoff; ++i)
            _mm_pause();
        if (backoff < JQ_POP_BACKOFF_MAX)
            backoff *= 2;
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
            // A look now and then (about a microsecond apart): the pool's counters are the
            // producers' line, and a producer that waits at once runs its batch sooner itself.
            for (int p = 0; p < JQ_SPIN_LOOK_PAUSES; ++p)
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
    // A few workers looking are enough to catch the next add; the others sleep at once and keep
    // off the lines the producers write.
    if (g_jq.Spinning.load() <= JQ_MAX_SPINNERS && jqSpinForWork())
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

static void jqAddBatchWords(const jqBatch *batch, jqQueue *queue, uint32_t usedWords)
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
    jqQueuePush(queue, batch, usedWords);
    if (queue == &g_jq.DefaultQueue || queue == &g_jq.SecondQueue)
        jqWakeWorker();
    else
        jqWakeAllWorkers();
}

void jqAddBatch(const jqBatch *batch, jqQueue *queue)
{
    jqAddBatchWords(batch, queue, JQ_BATCH_WORDS);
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
    jqAddBatchWords(&copy, queue, JQ_BATCH_WORDS_WITH_PARAMS(paramSize));
}

// Batches of one run are counted, then linked in together: a run fits in a thread's node cache.
#define JQ_ADD_RUN (JQ_NODE_CACHE_MAX / 2)

void jqAddBatchesParams(const jqBatch *batch, jqQueue *queue, const void *params, int paramSize, int count)
{
    ZK_ASSERT_MSG(batch->Module != nullptr, "Batch.Module != NULL", "Batch has no module assigned.");
    ZK_ASSERT_MSG(paramSize >= 0 && paramSize <= static_cast<int>(sizeof(batch->ParamData)),
                  "ParamSize >= 0 && ParamSize <= (int)sizeof(Batch.ParamData)", "Batch parameters are too large.");
    if (!batch->Module || paramSize < 0 || paramSize > static_cast<int>(sizeof(batch->ParamData)) || count <= 0)
        return;
    if (!queue)
        queue = &g_jq.DefaultQueue;
    jqBatchGroup *group = batch->GroupID && jqCheckGroupAlignment(batch->GroupID) ? batch->GroupID : nullptr;
    const bool shared = queue == &g_jq.DefaultQueue || queue == &g_jq.SecondQueue;

    jqBatch copy = *batch;
    std::memset(copy.ParamData + paramSize, 0xCD, sizeof(copy.ParamData) - static_cast<size_t>(paramSize));
    const uint8_t *source = static_cast<const uint8_t *>(params);
    const uint32_t usedWords = JQ_BATCH_WORDS_WITH_PARAMS(paramSize);
    for (int done = 0; done < count;) {
        const int run = count - done < JQ_ADD_RUN ? count - done : JQ_ADD_RUN;
        // The run is written first, so that between counting and linking there is only the swap:
        // a worker that sees the count finds the batches.
        jqNode *first = nullptr;
        jqNode *last = nullptr;
        for (int i = 0; i < run; ++i) {
            if (paramSize)
                std::memcpy(copy.ParamData, source + static_cast<size_t>(done + i) * paramSize,
                            static_cast<size_t>(paramSize));
            jqNode *node = jqAllocNode();
            jqStoreBatch(node, &copy, usedWords);
            jqSetNodeNext(node, nullptr);
            ZK_HAPPENS_BEFORE(node);
            if (last)
                jqSetNodeNext(last, node);
            else
                first = node;
            last = node;
        }
        if (group)
            jqGroupAdd(group, run, 0);
        jqGroupAdd(&batch->Module->Group, run, 0);
        jqGroupAdd(&g_jq.Pool, run, 0);
        queue->QueuedBatchCount.fetch_add(run);
        jqQueuePushChain(queue, first, last);
        done += run;
        if (shared)
            jqWakeWorker();
        else
            jqWakeAllWorkers();
    }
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
