/*
 * Checks a cache of GJK records keyed by an unordered pair of ids, where each record carries the
 * search direction and simplex from one query to the next. Request drives either the plain or the
 * locked lookup, and most tests mix the two because both share one list, one search tree, one
 * limit and one warning count. Records leave through a purge, through destroy, or singly when a
 * pair owns them. The last test covers the reentrant reader-writer lock on its own.
 */
#include "zk/physics/include/collision/phys_gjk_cache.h"
#include "zk/physics/include/phys_warning.h"
#include "zk/physics/phys_test_support.h"

namespace {

const char *const kMaxReached = "max num gjk_ci reached.";

class PhysGjkCache : public PhysMemoryTest {
protected:
    phys_gjk_cache_system cache;
    phys_rw_lock lock;

    void SetUp() override
    {
        PhysMemoryTest::SetUp();
        cache.m_max_num_gjk_ci = 100;
        // The warning counts outlive a single test, so they are cleared here to let each test
        // count from zero.
        phys_limited_warning_reset_run_counts();
    }
    void TearDown() override
    {
        // The records occupy slots of the memory the base class set up, so they have to go back
        // before that is torn down.
        phys_gjk_cache_destroy(&cache);
        EXPECT_EQ(cache.get_count(), 0);
        PhysMemoryTest::TearDown();
    }
    phys_gjk_cache_info *Request(bool locked, uint32_t a, uint32_t b)
    {
        return locked ? gjk_cache_find_or_create_locked(&cache, a, b, &lock) : phys_gjk_cache_find_or_create(&cache, a, b);
    }
};

TEST_F(PhysGjkCache, ReversedRequestsShareOneRecordTurnedBack)
{
    for (bool locked : {false, true}) {
        // The locked pass uses ids 103 and 107, so it creates its own record instead of finding
        // the one for 3 and 7. That is why the count ends at 2.
        const uint32_t base = locked ? 100 : 0;
        phys_gjk_cache_info *ci = Request(locked, base + 7, base + 3);
        ASSERT_NE(ci, nullptr);
        // The smaller id is stored first, and the flag remembers that the request came the other
        // way round.
        EXPECT_EQ(ci->id1, base + 3);
        EXPECT_EQ(ci->id2, base + 7);
        EXPECT_EQ(ci->m_flags, static_cast<uint32_t>(phys_gjk_cache_info::FLAG_REVERSED));
        // What a query leaves behind in the (7, 3) order.
        ci->m_dir = phys_vec3(1, 2, 3);
        for (uint32_t i = 0; i < 3; ++i) {
            // Side a gets ids 0 to 2 and side b 10 to 12, so a swap of the sides is visible.
            ci->m_simplex_a[i] = {{i, i, i}};
            ci->m_simplex_b[i] = {{10 + i, 10 + i, 10 + i}};
        }
        ci->m_flags |= phys_gjk_cache_info::FLAG_DIR_VALID | phys_gjk_cache_info::FLAG_SIMPLEX_VALID;

        // Asking in the opposite order turns the record round: the direction (1, 2, 3) becomes
        // (-1, -2, -3), and the simplex sides trade places, so a[2] now holds 12 and b[0] holds 0.
        EXPECT_EQ(Request(locked, base + 3, base + 7), ci);
        EXPECT_FALSE(ci->m_flags & phys_gjk_cache_info::FLAG_REVERSED);
        EXPECT_EQ(ci->m_dir.x, -1.0f);
        EXPECT_EQ(ci->m_dir.z, -3.0f);
        EXPECT_EQ(ci->m_simplex_a[2].m_id[0], 12u);
        EXPECT_EQ(ci->m_simplex_b[0].m_id[1], 0u);
        // A repeat in the same order must leave the data alone; a second turn would bring x back
        // to 1.
        EXPECT_EQ(Request(locked, base + 3, base + 7), ci);
        EXPECT_EQ(ci->m_dir.x, -1.0f);
    }
    EXPECT_EQ(cache.get_count(), 2);
    EXPECT_EQ(Request(false, 5, 5), nullptr);
    EXPECT_EQ(FatalsWith("\"id1 != id2\""), 1);
}

TEST_F(PhysGjkCache, AtTheLimitANewPairGetsNoneReportedOncePerRun)
{
    cache.m_max_num_gjk_ci = 2;
    ASSERT_NE(Request(false, 1, 2), nullptr);
    ASSERT_NE(Request(true, 1, 3), nullptr);
    EXPECT_EQ(Request(false, 1, 4), nullptr);
    EXPECT_EQ(Request(true, 1, 5), nullptr);
    EXPECT_EQ(Request(false, 1, 6), nullptr);
    EXPECT_NE(Request(true, 2, 1), nullptr); // known pairs are still served
    // Three refusals through both lookups give one warning, so the two paths share the count.
    EXPECT_EQ(WarningsWith(kMaxReached), 1);
    EXPECT_NE(capture.warnings[0].find(
                  "'m_list_phys_gjk_cache_info_internal.get_count() < m_max_num_gjk_ci' \"max num gjk_ci reached.\""),
              std::string::npos);
    phys_limited_warning_reset_run_counts();
    EXPECT_EQ(Request(true, 1, 7), nullptr);
    EXPECT_EQ(Request(false, 1, 8), nullptr);
    EXPECT_EQ(WarningsWith(kMaxReached), 2);
}

TEST_F(PhysGjkCache, NoSlotIsReportedOncePerRun)
{
    // Takes the whole arena so no pool can grow. The limit of 100 is far off, so the failure is
    // the slot itself and brings a different warning.
    phys_mem_arena_alloc(phys_mem_arena_remaining(), 1);
    EXPECT_EQ(Request(false, 1, 2), nullptr);
    EXPECT_EQ(Request(true, 1, 3), nullptr);
    EXPECT_EQ(WarningsWith("'gjk_ci' \"gjk_ci memory allocation failed.\""), 1);
    EXPECT_EQ(cache.get_count(), 0);
}

TEST_F(PhysGjkCache, PurgeDropsUntouchedRecords)
{
    phys_gjk_cache_info *kept = Request(false, 1, 2);
    Request(false, 3, 4);
    Request(false, 5, 6);
    // The mark spares a record for one purge, which also clears it, so the second purge below
    // drops this record as well. A request alone does not set it, as the other two records show.
    kept->m_flags |= phys_gjk_cache_info::FLAG_TOUCHED;
    phys_gjk_cache_purge(&cache);
    EXPECT_EQ(cache.get_count(), 1);
    EXPECT_EQ(cache.m_list_head, kept);
    EXPECT_EQ(kept->m_list_next, nullptr);
    EXPECT_FALSE(kept->m_flags & phys_gjk_cache_info::FLAG_TOUCHED);
    // A dropped record has to leave the search tree as well as the list, or a later lookup would
    // reach a freed slot.
    EXPECT_EQ(phys_gjk_cache_find(cache.m_search_tree, {3, 4}), nullptr);
    EXPECT_EQ(phys_gjk_cache_find(cache.m_search_tree, {1, 2}), kept);
    phys_gjk_cache_purge(&cache);
    EXPECT_EQ(cache.get_count(), 0);
    EXPECT_EQ(phys_slot_pool_get(sizeof(gjk_ci), 16)->m_allocated_slot_count.load(), 0);
}

TEST_F(PhysGjkCache, PairOwnedRecordCountsButIsNeverFound)
{
    cache.m_max_num_gjk_ci = 1;
    phys_gjk_cache_info *owned = phys_gjk_cache_alloc_owned(&cache);
    ASSERT_NE(owned, nullptr);
    EXPECT_EQ(owned->id1, 1u);
    EXPECT_EQ(owned->id2, 2u);
    EXPECT_EQ(cache.get_count(), 1);
    // The ids 1 and 2 match the key, yet the lookup fails because an owned record is not put in
    // the search tree.
    EXPECT_EQ(phys_gjk_cache_find(cache.m_search_tree, {1, 2}), nullptr);
    EXPECT_EQ(Request(false, 1, 2), nullptr); // the owned record used up the limit
    phys_gjk_cache_free_owned(&cache, owned);
    EXPECT_EQ(cache.get_count(), 0);
}

TEST(PhysRwLock, OwnerReentersAndSharesWhileExclusive)
{
    phys_rw_lock lock;
    phys_rw_lock_exclusive(&lock);
    phys_rw_lock_exclusive(&lock);
    // The owner may also read; if it waited for the writer to finish, it would wait for itself.
    phys_rw_lock_shared(&lock);
    EXPECT_EQ(lock.m_reader_count.load(), 1);
    phys_rw_lock_shared_release(&lock);
    phys_rw_lock_exclusive_release(&lock);
    // Two exclusive locks need two releases, so after the first the thread still owns the lock.
    EXPECT_EQ(lock.m_owner.load(), phys_current_thread_id());
    phys_rw_lock_exclusive_release(&lock);
    EXPECT_EQ(lock.m_owner.load(), 0u);
    EXPECT_EQ(lock.m_owner_count, 0);
}

} // namespace
