/*
 * Checks one physics step from the outside and in its stages: how a run is cut into sub-steps, how
 * bodies are grouped into islands, how contacts are dropped, ordered and handed on, and how user
 * bodies follow their poses. Some tests call phys_run and look at the state it leaves; others use
 * a probe to build the islands or solve one by hand and read the fields in between. A probe fills
 * the system's island list and clears it when it ends, so one must go out of scope before the next
 * is made. Contacts get hand-made point records, which the test has to keep alive while the
 * contacts refer to them.
 */
#include <cmath>
#include <vector>

#include "support/heap_counter.h"
#include "zk/physics/include/collision/contact_point_info.h"
#include "zk/physics/phys_test_support.h"

namespace {

using phys_world::PoseAt;

class PhysStep : public PhysWorldTest {};

// A record of this sub-step's collision pass with `points` points at the bodies' centres, on a
// frictionless surface.
contact_point_info PointRecord(int32_t points, uint32_t order_class = 0)
{
    // The record returned holds pointers to these arrays, so they must outlive the call, and all
    // records share them. They have room for five points with three impulses each; a larger count
    // would lead readers past the end.
    static phys_vec3 s_points[5];
    static float s_impulses[15];
    contact_point_info cpi{};
    cpi.m_normal = phys_vec3(0.0f, 0.0f, 1.0f);
    cpi.m_point_pair_count = points;
    cpi.m_flags = order_class;
    cpi.m_list_b1_r_loc = s_points;
    cpi.m_list_b2_r_loc = s_points;
    cpi.m_list_pulse_sum_cache_info = s_impulses;
    return cpi;
}

TEST_F(PhysStep, RunSplitsIntoEqualSubStepsNoLongerThanTheLimit)
{
    std::vector<float> lengths;
    // The hook runs once in each sub-step, so the size of the vector is the number of sub-steps
    // and its entries are their lengths.
    world.m_pre_step = [&] { lengths.push_back(sys->m_delta_t); };
    for (int k = 1; k <= 3; ++k) {
        const float exact = 0.05f * static_cast<float>(k);
        // A run of exactly k limits takes k sub-steps, and the next float above it takes one more.
        // For k = 2, 0.1 gives two of 0.05, while a hair over 0.1 gives three of about 0.0333.
        const struct {
            float delta_t;
            int sub_steps;
        } cases[] = {{exact, k}, {std::nextafter(exact, 1.0f), k + 1}};
        for (const auto &c : cases) {
            lengths.clear();
            phys_run(c.delta_t);
            ASSERT_EQ(static_cast<int>(lengths.size()), c.sub_steps) << c.delta_t;
            for (float h : lengths)
                EXPECT_EQ(h, c.delta_t / static_cast<float>(c.sub_steps)) << c.delta_t;
        }
    }
    lengths.clear();
    // A run of no length takes no sub-step, yet it must still leave the pre-step flag clear and
    // the scratchpad unlocked.
    phys_run(0.0f);
    EXPECT_TRUE(lengths.empty());
    EXPECT_FALSE(sys->m_flags & physics_system_internal::FLAG_PRE_STEP_IN_PROGRESS);
    EXPECT_FALSE(zkScratchpadLocked);
    EXPECT_TRUE(capture.fatals.empty());
}

TEST_F(PhysStep, LoneBodyGainsGravityTimesTheRun)
{
    rigid_body *rb = world.AddBody({0, 0, 100});
    phys_run(0.05f);
    // The comparison is exact, so it also fails if damping or a rounding change takes even the
    // last bit of the gain.
    EXPECT_EQ(rb->t_vel.z, -phys_world::kGravity * 0.05f);
    EXPECT_EQ(rb->t_vel.x, 0.0f);
    EXPECT_LT(rb->position().z, 100.0f);
    EXPECT_TRUE(capture.fatals.empty());
}

TEST_F(PhysStep, IslandSolverSubStepsByTheLeastMaximumSubStep)
{
    // A body pinned at one point to two carriers that move apart can never satisfy both joints,
    // so every pass runs to its limit.
    phys_transform left = PoseAt({0, 0, 0}), right = PoseAt({0, 0, 0});
    user_rigid_body *a = world.AddUserBody(&left);
    user_rigid_body *b = world.AddUserBody(&right);
    a->t_vel = phys_vec3(1000, 0, 0);
    b->t_vel = phys_vec3(-1000, 0, 0);
    rigid_body *rb = world.AddBody({0, 0, 0});
    world.AddPoint(rb, a, {0, 0, 0}, {0, 0, 0});
    world.AddPoint(rb, b, {0, 0, 0}, {0, 0, 0});
    rigid_body *lone = world.AddBody({500, 0, 0});

    {
        SolverProbe probe(sys, rb);
        ASSERT_TRUE(probe.started);
        // The step of 0.05 is cut in two, hence the 0.025 below.
        EXPECT_EQ(probe.solver.m_sub_steps, 2);
        EXPECT_EQ(probe.solver.m_delta_t, 0.025f);
        EXPECT_EQ(probe.solver.m_first_pass_iterations, 4);
        EXPECT_EQ(probe.solver.m_second_pass_iterations, 2);
        // The probe has already built the rows of the first sub-step, so the solve can follow at
        // once. Finishing comes after it and before the probe ends the island.
        probe.solver.solve_sub_step(probe.head);
        // Both counters end one above their iteration limits: 4 + 1 and 2 + 1.
        EXPECT_EQ(probe.solver.m_first_passes, 5);
        EXPECT_EQ(probe.solver.m_second_passes, 3);
        probe.solver.finish_sub_step(probe.head);
    }
    {
        // With nothing to correct one pass each is enough.
        SolverProbe probe(sys, lone);
        probe.solver.solve_sub_step(probe.head);
        EXPECT_EQ(probe.solver.m_first_passes, 1);
        EXPECT_EQ(probe.solver.m_second_passes, 1);
        probe.solver.finish_sub_step(probe.head);
    }
    // The node belongs to the solve; once the probes have ended, the body must not point to it any
    // more.
    EXPECT_EQ(rb->m_pulse_sum_node, nullptr);
}

TEST_F(PhysStep, UnjointedBodiesAreIslandsOfOneNewestFirst)
{
    rigid_body *first = world.AddBody({0, 0, 0});
    rigid_body *second = world.AddBody({100, 0, 0});
    rigid_body *third = world.AddBody({200, 0, 0});
    IslandProbe islands(sys);
    ASSERT_EQ(islands.count(), 3);
    // Bodies are listed newest first, and islands of equal weight keep that order.
    rigid_body *expected[] = {third, second, first};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(islands.island(i), expected[i]) << i;
        EXPECT_EQ(expected[i]->m_partition_head, expected[i]);
        EXPECT_EQ(expected[i]->m_island_weight, 1);
        EXPECT_EQ(expected[i]->m_island_next, nullptr);
    }
}

TEST_F(PhysStep, MergedIslandsKeepTheHeavierHead)
{
    std::vector<rigid_body *> small, large;
    for (int i = 0; i < 3; ++i)
        small.push_back(world.AddBody({0, 0, 10.0f * i}));
    for (int i = 0; i < 5; ++i)
        large.push_back(world.AddBody({100, 0, 10.0f * i}));
    // Two joints link the three small bodies and four link the five large ones, so with the pair
    // the weights are 5, 3 and 2.
    for (int i = 1; i < 3; ++i)
        world.AddPoint(small[i - 1], small[i], {0, 0, 0}, {0, 0, 0});
    for (int i = 1; i < 5; ++i)
        world.AddPoint(large[i - 1], large[i], {0, 0, 0}, {0, 0, 0});
    rigid_body *pair_first = world.AddBody({300, 0, 0});
    rigid_body *pair_second = world.AddBody({310, 0, 0});
    world.AddPoint(pair_first, pair_second, {0, 0, 0}, {0, 0, 0});
    // The head is noted down from the first build instead of being assumed, as it depends on the
    // order in which the joints merge the bodies. The block ends the first probe before the second
    // one builds.
    rigid_body *large_head;
    {
        IslandProbe islands(sys);
        ASSERT_EQ(islands.count(), 3);
        EXPECT_EQ(islands.island(0)->m_island_weight, 5);
        EXPECT_EQ(islands.island(1)->m_island_weight, 3);
        EXPECT_EQ(pair_first->m_partition_head, pair_first); // equal weights: the first body's island
        EXPECT_EQ(pair_second->m_partition_head, pair_first);
        large_head = large[0]->m_partition_head;
    }
    // One joint between the groups makes an island of 3 + 5 = 8 bodies, and the head of the five
    // must stay the head.
    world.AddPoint(small[0], large[0], {0, 0, 0}, {0, 0, 0});
    IslandProbe islands(sys);
    ASSERT_EQ(islands.count(), 2);
    EXPECT_EQ(islands.island(0), large_head);
    EXPECT_EQ(large_head->m_island_weight, 8);
    int members = 0;
    // Walks the chain from the head: each member has to name that head, and the number of links
    // has to agree with the weight.
    for (rigid_body *rb = large_head; rb; rb = rb->m_island_next, ++members)
        EXPECT_EQ(rb->m_partition_head, large_head);
    EXPECT_EQ(members, 8);
    // A body that is not a head carries neither a weight nor a tail pointer.
    EXPECT_EQ(small[0]->m_island_weight, 0);
    EXPECT_EQ(small[0]->m_island_last, nullptr);
    EXPECT_EQ(pair_first->m_island_chains[PHYS_CONSTRAINT_POINT]->m_rb1, pair_first);
}

TEST_F(PhysStep, JointsToTheWorldOrAUserBodyMergeNothing)
{
    phys_transform pose = PoseAt({50, 0, 0});
    user_rigid_body *carrier = world.AddUserBody(&pose);
    rigid_body *hung = world.AddBody({0, 0, 0});
    rigid_body *carried = world.AddBody({50, 0, 0});
    rigid_body *twice_a = world.AddBody({100, 0, 0});
    rigid_body *twice_b = world.AddBody({110, 0, 0});
    rbc_point *to_world = world.AddPoint(hung, phys_get_world_rigid_body(), {0, 0, 0}, {0, 0, 0});
    rbc_point *to_user = world.AddPoint(carried, carrier, {0, 0, 0}, {0, 0, 0});
    world.AddPoint(twice_a, twice_b, {0, 0, 0}, {0, 0, 0});
    // A second joint on the same pair must not merge the island with itself: the weight stays 2,
    // while each body counts both joints.
    world.AddPoint(twice_a, twice_b, {5, 0, 0}, {5, 0, 0});
    rbc_point *first_missing = world.AddPoint(nullptr, carried, {0, 0, 0}, {0, 0, 0});
    // A joint with no ordinary body joins no island.
    world.AddPoint(phys_get_world_rigid_body(), carrier, {0, 0, 0}, {0, 0, 0});

    IslandProbe islands(sys);
    // One island each for hung and carried, and one for the jointed pair.
    EXPECT_EQ(islands.count(), 3);
    EXPECT_EQ(hung->m_partition_head, hung);
    EXPECT_EQ(hung->m_island_chains[PHYS_CONSTRAINT_POINT], to_world);
    EXPECT_EQ(carried->m_island_weight, 1);
    // Pushed at the front in list order (newest first), so a chain runs oldest first.
    EXPECT_EQ(carried->m_island_chains[PHYS_CONSTRAINT_POINT], to_user);
    EXPECT_EQ(to_user->m_next_in_island, first_missing);
    EXPECT_EQ(carrier->m_partition_head, nullptr);
    // Both joints of the carrier count, including the one to the world that is in no island.
    EXPECT_EQ(carrier->m_attached_constraint_count, 2);
    EXPECT_EQ(twice_a->m_island_weight, 2);
    EXPECT_EQ(twice_b->m_attached_constraint_count, 2);

    phys_run(0.05f);
    EXPECT_TRUE(capture.fatals.empty());
    // The pose has not moved, so neither the joint nor gravity may shift the carrier.
    EXPECT_EQ(carrier->position().x, 50.0f);
}

TEST_F(PhysStep, ContactWithoutAPointThisSubStepIsGoneBeforeIslands)
{
    rigid_body *a = world.AddBody({0, 0, 0});
    rigid_body *b = world.AddBody({20, 0, 0});
    rigid_body *c = world.AddBody({100, 0, 0});
    rigid_body *d = world.AddBody({120, 0, 0});
    // The contacts store the addresses of these locals, so they are declared here to last through
    // every run of the test.
    contact_point_info before = PointRecord(3), empty = PointRecord(0), now = PointRecord(2);
    rbc_contact *stale = phys_create_rbc_contact(a, b, false);
    stale->m_cpi_list_prev = &before;
    // Points in the previous record do not save a contact: with an empty current one it is removed
    // before a and b can be merged.
    stale->m_cpi_list = &empty;
    rbc_contact *live = phys_create_rbc_contact(c, d, false);
    live->m_cpi_list = &now;
    live->m_cpi_list_prev = &before;

    phys_run(0.05f);
    EXPECT_EQ(phys_get_rbc_contact_count(), 1);
    EXPECT_EQ(phys_find_rbc_contact(a, b), nullptr);
    EXPECT_NE(a->m_partition_head, b->m_partition_head);
    EXPECT_EQ(c->m_partition_head, d->m_partition_head);
    // The current record has 2 points and the previous one 3, so the work is 3.
    EXPECT_EQ(c->m_contact_work, 3); // the larger of the two chains
    EXPECT_TRUE(c->get_flag(rigid_body::FLAG_HAS_CONTACT));
    EXPECT_EQ(c->m_attached_constraint_count, 0);
    // The solve hands this sub-step's records on as the previous ones.
    EXPECT_EQ(live->m_cpi_list, nullptr);
    EXPECT_EQ(live->m_cpi_list_prev, &now);
    // The hand-over left no current record, so without a new one the second run drops this contact
    // too.
    phys_run(0.05f);
    EXPECT_EQ(phys_get_rbc_contact_count(), 0);

    // A contact of bodies that join no island hands its records on all the same.
    user_rigid_body *carrier = world.AddUserBody(nullptr);
    rbc_contact *unsolved = phys_create_rbc_contact(carrier, phys_get_world_rigid_body(), false);
    unsolved->m_cpi_list = &now;
    phys_run(0.05f);
    EXPECT_EQ(unsolved->m_cpi_list, nullptr);
    EXPECT_EQ(unsolved->m_cpi_list_prev, &now);
}

// Contacts with the classes given (in creation order), each with a point this sub-step; returns
// the classes in list order after a run.
std::vector<uint32_t> ClassesAfterRun(phys_world::PhysWorld &world, const std::vector<uint32_t> &classes,
                                      std::vector<contact_point_info> &records)
{
    // Sized in full before any address is taken, because the contacts keep pointers into the
    // vector and growth would move the records. The caller owns it, so the records also outlive
    // this function.
    records.assign(classes.size(), PointRecord(1));
    rigid_body *previous = world.AddBody({0, 0, 0});
    for (size_t i = 0; i < classes.size(); ++i) {
        rigid_body *next = world.AddBody({20.0f * static_cast<float>(i + 1), 0, 0});
        // Each body touches the next, so n contacts need n + 1 bodies and link them all into one
        // row.
        rbc_contact *rbc = phys_create_rbc_contact(previous, next, false);
        rbc->m_order_class = classes[i];
        rbc->m_cpi_list = &records[i];
        previous = next;
    }
    phys_run(0.05f);
    std::vector<uint32_t> order;
    const phys_free_list<rbc_contact> &list = g_physics_system->m_list_rbc_contact;
    for (const rbc_contact *rbc = list.first(); rbc; rbc = list.next(rbc))
        order.push_back(rbc->m_order_class);
    return order;
}

TEST_F(PhysStep, ContactsAreOrderedByClassFromFourOn)
{
    std::vector<contact_point_info> records;
    // Three are left alone (list order is newest first).
    EXPECT_EQ(ClassesAfterRun(world, {1, 0, 2}, records), (std::vector<uint32_t>{2, 0, 1}));
    // The contacts of the first run point into records, which the next call refills and may
    // reallocate, so they have to be gone before that.
    phys_destroy_all_objects();
    std::vector<uint32_t> classes;
    // The classes repeat as 0, 5, 2, 7, 4, 1, 6, 3, so all eight occur and the input is far from
    // sorted.
    for (uint32_t i = 0; i < 4100; ++i)
        classes.push_back((i * 5u) % 8u);
    const std::vector<uint32_t> order = ClassesAfterRun(world, classes, records);
    // The order check alone would not notice contacts lost or doubled while sorting.
    ASSERT_EQ(order.size(), classes.size());
    for (size_t i = 1; i < order.size(); ++i)
        ASSERT_LE(order[i - 1], order[i]) << i;
    EXPECT_TRUE(capture.fatals.empty());
}

TEST_F(PhysStep, EqualClassesKeepTheirOrder)
{
    phys_world::PhysWorld &w = world;
    std::vector<contact_point_info> records(5, PointRecord(1));
    rigid_body *hub = w.AddBody({0, 0, 0});
    std::vector<rbc_contact *> made;
    const uint32_t classes[] = {1, 0, 1, 0, 1};
    for (int i = 0; i < 5; ++i) {
        rbc_contact *rbc = phys_create_rbc_contact(hub, w.AddBody({20.0f * (i + 1), 0, 0}), false);
        rbc->m_order_class = classes[i];
        rbc->m_cpi_list = &records[i];
        made.push_back(rbc);
    }
    phys_run(0.05f);
    // Newest first within each class.
    const rbc_contact *expected[] = {made[3], made[1], made[4], made[2], made[0]};
    const rbc_contact *rbc = sys->m_list_rbc_contact.first();
    for (const rbc_contact *want : expected) {
        ASSERT_EQ(rbc, want);
        rbc = sys->m_list_rbc_contact.next(rbc);
    }
}

TEST_F(PhysStep, MoreIslandsThanOneBlockHoldsAreAllSolved)
{
    std::vector<rigid_body *> bodies;
    for (int i = 0; i < 4100; ++i)
        bodies.push_back(world.AddBody({20.0f * static_cast<float>(i % 100), 20.0f * static_cast<float>(i / 100), 0}));
    phys_run(0.05f);
    // Each body is an island of its own, so one left out of the solve would still have zero speed
    // instead of gravity's gain over the run.
    for (rigid_body *rb : bodies)
        ASSERT_EQ(rb->t_vel.z, -40.0f);
    EXPECT_TRUE(capture.fatals.empty());
    EXPECT_TRUE(capture.warnings.empty());
}

TEST_F(PhysStep, UserBodyInAnIslandIsReadThroughACopyAndLandsOnItsDictator)
{
    phys_transform dictator = PoseAt({0, 0, 0});
    user_rigid_body *carrier = world.AddUserBody(&dictator);
    rigid_body *rb = world.AddBody({0, 0, -40});
    // The anchor 40 above the body's centre at -40 falls on the carrier's origin, so the joint
    // starts without error and any later pull comes from the carrier's move.
    world.AddPoint(rb, carrier, {0, 0, 40}, {0, 0, 0});
    // The body keeps hold of the pose itself, so writing to it here is enough to set the goal for
    // the next run.
    dictator.m_origin = phys_vec3(30, 0, 0);
    phys_run(0.1f);
    EXPECT_EQ(carrier->position().x, 30.0f);
    // The way of 30 is spread over the whole run of 0.1, which makes 300, and the carrier arrives
    // exactly at its end.
    EXPECT_EQ(carrier->t_vel.x, 300.0f);
    EXPECT_EQ(carrier->m_pulse_sum_node, nullptr);
    // The joint pulled the carried body after the carrier.
    EXPECT_GT(rb->position().x, 1.0f);
    EXPECT_TRUE(capture.fatals.empty());
}

TEST_F(PhysStep, AStepUsesNoGeneralHeap)
{
    for (int i = 0; i < 50; ++i)
        world.AddBody({20.0f * static_cast<float>(i), 0, 0});
    world.AddChain({0, 100, 0}, 20, 10.0f);
    // A first run before counting starts lets anything set up on first use happen outside the
    // measurement.
    phys_run(0.05f);
    HeapCounter_Arm();
    // Each run of 0.1 takes two sub-steps, so six are measured, with lone bodies and a jointed
    // chain among the islands.
    for (int i = 0; i < 3; ++i)
        phys_run(0.1f);
    EXPECT_EQ(HeapCounter_Disarm(), 0);
}

} // namespace
