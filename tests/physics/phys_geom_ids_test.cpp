#include <gtest/gtest.h>

#include "support/phys_game_world.h"
#include "support/phys_geom_ids_reset.h"
#include "zk/physics/include/collision/broad_phase.h"
#include "zk/physics/include/collision/phys_gjk_cache.h"

namespace {

// The counter is the process's: every test leaves it where a fresh process starts.
class GjkUniqueIds : public testing::Test {
protected:
    void TearDown() override { GjkIdsTest_SetNext(1); }
};

} // namespace

TEST_F(GjkUniqueIds, TheFirstIdIsOne)
{
    EXPECT_EQ(gjk_alloc_unique_id(), 1u);
    EXPECT_EQ(gjk_alloc_unique_id(), 2u);
}

// A wrapped counter passes over 0, and the next step starts with empty pair caches.
TEST_F(GjkUniqueIds, AWrapSkipsZeroAndFlushesThePairCaches)
{
    PhysGameWorld world;
    world.Start();
    // A pair the last step used; a step alone keeps it.
    phys_gjk_cache_info *ci = phys_gjk_cache_find_or_create(&G_BPM->m_gjk_cache, 5, 6);
    ASSERT_NE(ci, nullptr);
    ci->m_flags |= phys_gjk_cache_info::FLAG_TOUCHED;
    Phys_RunToTime(50);
    ASSERT_EQ(G_BPM->m_gjk_cache.get_count(), 1);
    ci->m_flags |= phys_gjk_cache_info::FLAG_TOUCHED;

    GjkIdsTest_SetNext(0xFFFFFFFFu);
    EXPECT_EQ(gjk_alloc_unique_id(), 0xFFFFFFFFu);
    EXPECT_EQ(gjk_alloc_unique_id(), 1u);
    EXPECT_EQ(gjk_alloc_unique_id(), 2u);
    EXPECT_EQ(G_BPM->m_gjk_cache.get_count(), 1);
    Phys_RunToTime(100);
    EXPECT_EQ(G_BPM->m_gjk_cache.get_count(), 0);
    world.Stop();
}
