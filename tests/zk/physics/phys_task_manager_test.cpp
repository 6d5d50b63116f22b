/*
 * Runs the physics task manager on real worker threads. A submit starts at most six jobs for a
 * number of items, and a wait must follow before the next submit. The jobs receive one shared task
 * through job->Input and claim items from its atomic counter, so the work is done once however the
 * jobs are scheduled. The second half uses the same scheme to load the slot pools, the transient
 * allocator and the locked GJK cache at the same time.
 */
#include <atomic>
#include <cstring>

#include "support/processors_test_support.h"
#include "win32/win_threads.h"
#include "win32/win_workers.h"
#include "zk/physics/include/collision/phys_gjk_cache.h"
#include "zk/physics/include/phys_task_manager.h"
#include "zk/physics/phys_test_support.h"

namespace {

// Physics memory, the job-queue workers of an eight-processor machine and the task manager.
class PhysTaskManager : public PhysMemoryTest {
protected:
    void SetUp() override
    {
        // The order matters: the processor count is set before the workers are started, and the
        // task manager comes up last, on top of them. TearDown stops the task manager before the
        // workers it uses.
        PhysMemoryTest::SetUp();
        Sys_InitMainThread();
        ProcessorsTest_Use(8);
        Sys_InitWorkerThreads();
        phys_task_manager_init();
    }
    void TearDown() override
    {
        phys_task_manager_shutdown();
        EXPECT_FALSE(g_phys_task_manager_inited);
        Sys_ShutdownWorkerThreads();
        Sys_InitProcessors();
        PhysMemoryTest::TearDown();
    }
};

// Items shared out by an atomic counter, as the physics callbacks do.
struct CountedTask {
    int32_t items;
    std::atomic<int32_t> next{0};
    std::atomic<int32_t> done{0};
    std::atomic<int32_t> calls{0};
};

int CountedJob(jqBatch *job)
{
    CountedTask *task = static_cast<CountedTask *>(job->Input);
    task->calls.fetch_add(1);
    // Each job stops at its first claim beyond the end, so the counter overshoots: 100 items and
    // six jobs leave it at 106. Only claims below the limit count as done.
    while (task->next.fetch_add(1) < task->items)
        task->done.fetch_add(1);
    return 0;
}

jqModule s_countedModule = {"phys_test_counted", 0, CountedJob, 0, {}};

TEST_F(PhysTaskManager, JobsIssuedFollowTheItemsUpToSix)
{
    const struct {
        int32_t items;
        int32_t jobs;
    } cases[] = {{1, 1}, {100, 6}, {0, 0}, {6, 6}, {4, 4}};
    for (const auto &c : cases) {
        CountedTask task;
        task.items = c.items;
        phys_task_manager_submit(&s_countedModule, &task, c.items);
        // Read before the wait, which clears the count. With 0 items no job is started, and the
        // wait must still return.
        EXPECT_EQ(g_phys_task_manager_current_worker_count, c.jobs) << c.items;
        EXPECT_EQ(phys_task_manager_is_busy(), c.jobs > 0) << c.items;
        phys_task_manager_wait();
        EXPECT_FALSE(phys_task_manager_is_busy());
        EXPECT_EQ(task.calls.load(), c.jobs) << c.items;
        EXPECT_EQ(task.done.load(), c.items) << c.items;
    }
    EXPECT_TRUE(capture.fatals.empty());
}

TEST_F(PhysTaskManager, SecondSubmitBeforeTheWaitIsRefused)
{
    CountedTask task;
    task.items = 3;
    phys_task_manager_submit(&s_countedModule, &task, 3);
    // Refused while the first batch is outstanding, even if its jobs have already ended. The call
    // count therefore stays at 3 and does not reach 6.
    phys_task_manager_submit(&s_countedModule, &task, 3);
    EXPECT_EQ(FatalsWith("\"g_phys_task_manager_current_worker_count == 0\""), 1);
    phys_task_manager_wait();
    EXPECT_EQ(task.calls.load(), 3);
}

// The shared structures of the physics step under six real jobs: a pool made by whichever job
// gets there first, the concurrent transient allocate and the locked GJK lookup.
struct HammerTask {
    static constexpr int32_t kItems = 600;
    // 600 items over 50 pairs bring each pair up 12 times, so jobs look up and create the same
    // cache records concurrently.
    static constexpr uint32_t kPairs = 50;
    std::atomic<int32_t> next{0};
    std::atomic<int32_t> clashes{0};
    std::atomic<int32_t> misses{0};
    phys_transient_allocator transient;
    phys_gjk_cache_system cache;
    phys_rw_lock lock;
};

void HammerItem(HammerTask *task, uint32_t item)
{
    uint32_t *slots[8];
    for (uint32_t *&slot : slots) {
        slot = static_cast<uint32_t *>(phys_slot_alloc(48, 16));
        // A failed allocation is counted and its null stays in the array, so the loop that checks
        // and frees must skip it.
        if (!slot) {
            task->misses.fetch_add(1);
            continue;
        }
        for (int w = 0; w < 12; ++w)
            slot[w] = item;
    }
    uint32_t *scratch = static_cast<uint32_t *>(task->transient.allocate_concurrent(32, 16, false, "hammer"));
    if (scratch)
        std::memset(scratch, 0x5C, 32);
    else
        task->misses.fetch_add(1);
    // The two keys are never 0 and no two pairs share one: pair 0 uses 1 and 2, pair 49 uses 99
    // and 100.
    const uint32_t pair = item % HammerTask::kPairs;
    if (!gjk_cache_find_or_create_locked(&task->cache, 2 * pair + 1, 2 * pair + 2, &task->lock))
        task->misses.fetch_add(1);
    for (uint32_t *slot : slots) {
        if (!slot)
            continue;
        // The slots were filled with the item number, which no other item has, so a slot handed
        // out twice shows as a differing word. The cache and transient work in between widens the
        // window for that.
        for (int w = 0; w < 12; ++w)
            task->clashes.fetch_add(slot[w] != item);
        phys_slot_free(slot, 48, 16);
    }
}

int HammerJob(jqBatch *job)
{
    HammerTask *task = static_cast<HammerTask *>(job->Input);
    for (int32_t item; (item = task->next.fetch_add(1)) < HammerTask::kItems;)
        HammerItem(task, static_cast<uint32_t>(item));
    return 0;
}

jqModule s_hammerModule = {"phys_test_hammer", 0, HammerJob, 0, {}};

TEST_F(PhysTaskManager, StressSixJobsShareAFreshPoolTheTransientMemoryAndTheGjkCache)
{
    HammerTask task;
    // Well above the 50 records needed, so the limit itself cannot cause a miss.
    task.cache.m_max_num_gjk_ci = 1000;
    // The pools of the cache records and of the transient blocks exist already; the jobs make one.
    phys_slot_pool_get(sizeof(gjk_ci), 16);
    phys_slot_pool_get(PHYS_TRANSIENT_BLOCK_SIZE, PHYS_TRANSIENT_BLOCK_ALIGNMENT);
    // Counted after the two pools above exist, so the jobs may add exactly one: the pool of
    // 48-byte slots.
    const uint32_t pools = phys_mem_pool_count();

    phys_task_manager_submit(&s_hammerModule, &task, HammerTask::kItems);
    EXPECT_EQ(g_phys_task_manager_current_worker_count, 6);
    phys_task_manager_wait();

    EXPECT_EQ(task.clashes.load(), 0);
    EXPECT_EQ(task.misses.load(), 0);
    EXPECT_TRUE(capture.fatals.empty());
    EXPECT_EQ(phys_mem_pool_count(), pools + 1);
    EXPECT_EQ(phys_slot_pool_get(48, 16)->m_allocated_slot_count.load(), 0);
    // 600 lookups must leave 50 records; more would mean that two jobs had each created one for
    // the same pair.
    EXPECT_EQ(task.cache.get_count(), static_cast<int32_t>(HammerTask::kPairs));
    phys_gjk_cache_destroy(&task.cache);
    EXPECT_EQ(task.cache.get_count(), 0);
    EXPECT_EQ(phys_slot_pool_get(sizeof(gjk_ci), 16)->m_allocated_slot_count.load(), 0);
    // Reset must hand the blocks back to their pool, which the allocated count then shows.
    task.transient.reset();
    EXPECT_EQ(phys_slot_pool_get(PHYS_TRANSIENT_BLOCK_SIZE, PHYS_TRANSIENT_BLOCK_ALIGNMENT)->m_allocated_slot_count.load(),
              0);
    // No reader and no owner may remain, so every locked lookup released what it took.
    EXPECT_EQ(task.lock.m_reader_count.load(), 0);
    EXPECT_EQ(task.lock.m_owner.load(), 0u);
}

} // namespace
