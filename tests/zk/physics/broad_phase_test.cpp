/*
 * Tests the physics broad phase by placing boxes in a small world, running updates and reading the
 * pair, cache, query and warning counts that result. The fixture routes terrain queries to a
 * counting callback, which shows how many clusters were formed and can offer one piece of terrain
 * to them. Two tests at the end leave the world aside and check the swept box test and the stable
 * sort directly. Box positions are chosen so that the expected overlaps can be worked out by hand.
 */
#include <atomic>
#include <cmath>

#include "phys_test_support.h"
#include "support/phys_collision_world.h"
#include "zk/physics/include/phys_warning.h"

namespace {

using phys_collision_world::Body;

// Counts the terrain queries and offers one piece of the world to every query it meets.
class CountingQuery : public broad_phase_terrain_query_callback {
public:
    std::atomic<int> m_queries{0};
    broad_phase_info *m_piece = nullptr;

    void query(const terrain_query *q, terrain_query_result *result) override
    {
        m_queries.fetch_add(1);
        float t;
        // With no piece set, a query is only counted. Otherwise the piece is offered only if the
        // query's box meets it along its movement; the entry time t is not used.
        if (m_piece &&
            phys_swept_box_test(q->m_box_min, q->m_box_max, q->m_translation, m_piece->m_box_min, m_piece->m_box_max, &t))
            terrain_query_result_add(result, m_piece);
    }
};

// A sleeping piece that wakes once.
class WakeOnce : public phys_auto_activate_callback {
public:
    // Counted apart from the done flag, so that a second activation would show as 2.
    std::atomic<int> m_activations{0};
    std::atomic<bool> m_done{false};
    bool m_collide = false;
    bool has_auto_activated() override { return m_done.load(); }
    void activate(broad_phase_base *) override
    {
        m_activations.fetch_add(1);
        m_done.store(true);
    }
    bool keeps_colliding() override { return m_collide; }
};

class BroadPhase : public PhysMemoryTest {
protected:
    phys_collision_world::CollisionWorld world;
    CountingQuery counting;

    void SetUp() override
    {
        PhysMemoryTest::SetUp();
        world.Start();
        G_BPM->m_terrain_query = &counting;
    }
    void TearDown() override
    {
        world.Stop();
        PhysMemoryTest::TearDown();
    }
    void Update()
    {
        broad_phase_update();
        broad_phase_release_collision_memory();
    }
    int WarningCount(const std::string &text) { return WarningsWith(text); }
};

TEST_F(BroadPhase, ANewNodeGetsOnePairPerOverlapInItsFirstUpdate)
{
    // Boxes reach 10 to each side and stand 30 apart, leaving gaps of 10, so the first update
    // finds no pairs.
    for (int i = 0; i < 4; ++i)
        world.AddBox({30.0f * static_cast<float>(i), 100.0f, 100.0f}, {10.0f, 10.0f, 10.0f});
    Update();
    EXPECT_EQ(G_BPSAP->m_active_pair_count, 0);
    // Reaches the first three boxes, not the fourth.
    world.AddBox({30.0f, 100.0f, 100.0f}, {40.0f, 10.0f, 10.0f});
    Update();
    // The wide box spans -10 to 70 on x. It meets the boxes at 0, 30 and 60, but the fourth begins
    // at 80.
    EXPECT_EQ(G_BPSAP->m_active_pair_count, 3);
    // A further update without movement must neither repeat nor drop pairs.
    Update();
    EXPECT_EQ(G_BPSAP->m_active_pair_count, 3);
    const int32_t cached = G_BPM->m_gjk_cache.get_count();

    // A pair that stops overlapping goes, with its own cache record.
    Body &first = world.m_bodies.front();
    // Far from all other boxes, so just the one pair with the wide box ends.
    first.m_rb->m_xform.m_origin = phys_vec3(-500.0f, 100.0f, 100.0f);
    Update();
    EXPECT_EQ(G_BPSAP->m_active_pair_count, 2);
    EXPECT_EQ(G_BPM->m_gjk_cache.get_count(), cached - 1);
    EXPECT_TRUE(capture.fatals.empty()) << capture.fatals.front();
}

TEST_F(BroadPhase, TheActivePairMaximumWarnsTwicePerRun)
{
    // Boxes 20 wide and 5 apart overlap many times over, so a limit of 1 is exceeded repeatedly,
    // yet the warning may appear only twice.
    G_BPSAP->m_max_num_active_pairs = 1;
    for (int i = 0; i < 5; ++i)
        world.AddBox({5.0f * static_cast<float>(i), 100.0f, 100.0f}, {10.0f, 10.0f, 10.0f});
    // Clears the run counts so that earlier warnings do not use up the two expected here.
    phys_limited_warning_reset_run_counts();
    Update();
    EXPECT_EQ(G_BPSAP->m_active_pair_count, 1);
    EXPECT_EQ(WarningCount("max num sap active pairs reached."), 2);
    EXPECT_TRUE(capture.fatals.empty());
}

// The second box's x so that the two grown boxes span exactly `extent` on x.
static float SecondOriginFor(float extent)
{
    const float grow = 0.51f, half = 10.0f;
    // The left edge is -10 - 0.51 = -10.51, so for an extent of 136 the first guess for x is 136 -
    // 21.02 = 114.98.
    const float min_a = (0.0f - half) - grow;
    float x = extent - 2.0f * (half + grow);
    // Rounding can make the guess miss the extent slightly, so x moves one representable float at
    // a time towards it, for at most 64 steps.
    for (int i = 0; i < 64 && ((x + half) + grow) - min_a != extent; ++i)
        x = std::nextafter(x, ((x + half) + grow) - min_a < extent ? 1e9f : -1e9f);
    return x;
}

TEST_F(BroadPhase, ClustersJoinUpToAnExtentOf136)
{
    const struct {
        float extent;
        int queries;
    } cases[] = {{136.0f, 1}, {136.001f, 2}};
    for (const auto &c : cases) {
        world.AddBox({0.0f, 0.0f, 100.0f}, {10.0f, 10.0f, 10.0f}, 10.0f, 0, false);
        world.AddBox({SecondOriginFor(c.extent), 0.0f, 100.0f}, {10.0f, 10.0f, 10.0f}, 10.0f, 0, false);
        counting.m_queries.store(0);
        Update();
        EXPECT_EQ(counting.m_queries.load(), c.queries) << c.extent;
        for (Body &b : world.m_bodies) {
            // The second case must not meet the first case's boxes, so both are removed, and the
            // list is cleared only after its pointers have been used.
            broad_phase_free_info(b.m_bpi);
            phys_destroy_rigid_body(b.m_rb);
        }
        world.m_bodies.clear();
    }
}

TEST_F(BroadPhase, APieceAutoActivatesOnceHoweverManyWorkersTouchIt)
{
    WakeOnce wake;
    phys_geoms::Box slab(phys_vec3(2000.0f, 2000.0f, 10.0f));
    phys_transform slab_xform = phys_geoms::PoseAt({0.0f, 0.0f, -10.0f});
    // The piece only points to the slab, its transform and the wake callback, so all of them have
    // to live through both updates.
    broad_phase_info piece{};
    piece.m_flags = broad_phase_base::FLAG_IS_BPI | broad_phase_base::FLAG_IS_BPI_ENV |
                    broad_phase_base::FLAG_HAS_AUTO_ACTIVATE;
    piece.m_auto_activate = &wake;
    piece.m_rb = phys_get_world_rigid_body();
    piece.m_geom = &slab;
    piece.m_geom_xform = &slab_xform;
    piece.m_geom_id = 2;
    piece.m_contents = 1;
    slab.world_box(slab_xform, &piece.m_box_min, &piece.m_box_max);
    // Grows the box by the same 0.51 margin used in SecondOriginFor. The slab's top at 0 becomes
    // 0.51, while a box at height 10.5 has its grown bottom at -0.01, so the two overlap.
    piece.m_box_min = piece.m_box_min - phys_vec3(0.51f, 0.51f, 0.51f);
    piece.m_box_max = piece.m_box_max + phys_vec3(0.51f, 0.51f, 0.51f);
    counting.m_piece = &piece;
    // Twelve clusters, each its own query, all resting on the piece.
    for (int i = 0; i < 12; ++i)
        world.AddBox({200.0f * static_cast<float>(i), 0.0f, 10.5f}, {10.0f, 10.0f, 10.0f}, 10.0f, 0, false);
    Update();
    // Boxes 200 apart exceed the 136 limit on a cluster's extent, so none are joined and each
    // makes its own query.
    EXPECT_EQ(counting.m_queries.load(), 12);
    EXPECT_EQ(wake.m_activations.load(), 1);
    // A woken piece that answers false makes no pair; nothing more wakes it.
    Update();
    EXPECT_EQ(wake.m_activations.load(), 1);
    EXPECT_EQ(phys_get_rbc_contact_count(), 0);
    EXPECT_TRUE(capture.fatals.empty()) << capture.fatals.front();
}

TEST_F(BroadPhase, TheSweptBoxTestEntersAtTheFirstMeeting)
{
    const phys_vec3 a_min(0.0f, 0.0f, 0.0f), a_max(1.0f, 1.0f, 1.0f);
    const phys_vec3 b_min(3.0f, 0.0f, 0.0f), b_max(4.0f, 1.0f, 1.0f);
    float t = -1.0f;
    // The gap on x is 3 - 1 = 2 and the movement is 4, so contact begins at 2 / 4 = 0.5.
    EXPECT_TRUE(phys_swept_box_test(a_min, a_max, {4.0f, 0.0f, 0.0f}, b_min, b_max, &t));
    EXPECT_FLOAT_EQ(t, 0.5f);
    // A movement of 1 ends at x = 2, short of 3, and the next case moves away, so neither meets
    // the box.
    EXPECT_FALSE(phys_swept_box_test(a_min, a_max, {1.0f, 0.0f, 0.0f}, b_min, b_max, &t));
    EXPECT_FALSE(phys_swept_box_test(a_min, a_max, {-4.0f, 0.0f, 0.0f}, b_min, b_max, &t));
    // Boxes that already overlap meet at time 0, even with no movement to divide by.
    EXPECT_TRUE(phys_swept_box_test(b_min, b_max, {0.0f, 0.0f, 0.0f}, b_min, b_max, &t));
    EXPECT_EQ(t, 0.0f);
}

TEST_F(BroadPhase, TheStableSortKeepsEqualKeysInOrder)
{
    struct Item {
        float key;
        int order;
    };
    Item items[] = {{3.0f, 0}, {1.0f, 1}, {3.0f, 2}, {2.0f, 3}, {1.0f, 4}, {0.5f, 5}};
    Item *ptrs[6];
    for (int i = 0; i < 6; ++i)
        ptrs[i] = &items[i];
    int swaps = 0;
    broad_phase_stable_sort(
        ptrs, 0, 6, [](const Item *it) { return it->key; }, [&](Item *, Item *) { ++swaps; });
    // Keys rise from 0.5 to 3, and equal keys keep their input order: 1 before 4 for key 1, and 0
    // before 2 for key 3.
    const int expected[] = {5, 1, 4, 3, 0, 2};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(ptrs[i]->order, expected[i]);
    EXPECT_GT(swaps, 0);
}

} // namespace
