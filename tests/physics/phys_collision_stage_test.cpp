// The broad phase's pending list of nodes whose bounds the next update refreshes.
#include <gtest/gtest.h>

#include "support/phys_game_world.h"
#include "zk/physics/include/collision/broad_phase.h"

TEST(PhysPendingList, ANodeIsListedOnceAndAnUnlistedNodeIsLeftAlone)
{
    PhysGameWorld world;
    world.Start();
    broad_phase_info a = {}, b = {};
    a.m_flags = b.m_flags = broad_phase_base::FLAG_IS_BPI;
    // The started world may already list nodes of its own, so later counts are taken relative to
    // this one.
    const int before = G_BPM->m_list_env_count;

    phys_bpb_remove_pending(&a); // not listed: nothing changes
    EXPECT_EQ(G_BPM->m_list_env_count, before);

    phys_bpb_add_pending(&a);
    // The repeated add must not count: two adds of a and one of b give before + 2, and b, added
    // last, is the head.
    phys_bpb_add_pending(&a);
    phys_bpb_add_pending(&b);
    EXPECT_EQ(G_BPM->m_list_env_count, before + 2);
    EXPECT_EQ(G_BPM->m_list_env_head, &b);
    EXPECT_TRUE(a.get_flag(broad_phase_base::FLAG_ON_ENV_LIST));

    phys_bpb_remove_pending(&a);
    EXPECT_EQ(G_BPM->m_list_env_count, before + 1);
    EXPECT_FALSE(a.get_flag(broad_phase_base::FLAG_ON_ENV_LIST));
    EXPECT_EQ(a.m_list_bpb_next, nullptr);
    EXPECT_EQ(G_BPM->m_list_env_head, &b);
    // Both nodes are locals, so they have to be off the list before the function returns.
    phys_bpb_remove_pending(&b);
    EXPECT_EQ(G_BPM->m_list_env_count, before);
    world.Stop();
}
