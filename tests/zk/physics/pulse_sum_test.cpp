#include <cmath>
#include <cstring>
#include <vector>

#include "zk/physics/phys_test_support.h"

namespace {

using phys_world::PoseAt;

class PhysSolve : public PhysWorldTest {};

// The world anchor of the body's joint point.
phys_vec3 WorldAnchor(const rigid_body *rb, const phys_vec3 &anchor)
{
    return rb->position() + rbint::world_vector(rb, anchor);
}

struct Pendulum {
    rigid_body *body;
    int slow_runs = 0; // runs in a row whose speed bound stayed under the rest limit
};

TEST_F(PhysSolve, PendulumComesToRestBelowItsAnchorAndFallsAsleep)
{
    const phys_vec3 anchor(0, 0, 50);
    Pendulum free{world.AddBody({0, 0, -50}, {300, 0, 0})};
    Pendulum awake{world.AddBody({0, 0, -50}, {300, 0, 0})};
    for (Pendulum *p : {&free, &awake}) {
        p->body->m_linear_damping = 2.0f;
        p->body->m_angular_damping = 2.0f;
        world.AddPoint(p->body, phys_get_world_rigid_body(), anchor, {0, 0, 0});
    }
    awake.body->m_flags |= rigid_body::FLAG_KEEP_AWAKE;

    int rest_run = -1;
    for (int run = 0; run < 400 && rest_run < 0; ++run) {
        phys_run(0.05f);
        for (Pendulum *p : {&free, &awake}) {
            p->slow_runs = p->body->max_point_speed_sq <= 29.593601f ? p->slow_runs + 1 : 0;
            EXPECT_FALSE(awake.body->get_flag(rigid_body::FLAG_ISLAND_ASLEEP)) << run;
        }
        // The bodies are slow for a second (20 runs) before they count as at rest.
        if (free.body->get_flag(rigid_body::FLAG_AT_REST)) {
            rest_run = run;
            EXPECT_GE(free.slow_runs, 20);
            EXPECT_LE(free.slow_runs, 21);
            EXPECT_GE(free.body->m_rest_timer, 1.0f);
            EXPECT_TRUE(free.body->get_flag(rigid_body::FLAG_ISLAND_ASLEEP));
        }
    }
    ASSERT_GE(rest_run, 0);
    EXPECT_TRUE(awake.body->get_flag(rigid_body::FLAG_AT_REST));
    EXPECT_FALSE(awake.body->get_flag(rigid_body::FLAG_ISLAND_ASLEEP));
    for (Pendulum *p : {&free, &awake}) {
        EXPECT_LT(Vec3Length(WorldAnchor(p->body, anchor)), 0.01f);
        EXPECT_NEAR(p->body->position().z, -50.0f, 1.0f);
        EXPECT_NEAR(p->body->position().x, 0.0f, 1.0f);
    }
    EXPECT_TRUE(capture.fatals.empty());
}

TEST_F(PhysSolve, SpinFasterThanTheLimitIsSlowedToIt)
{
    rigid_body *rb = world.AddBody({0, 0, 0});
    rb->m_max_angular_speed = 16.0f;
    rb->a_vel = phys_vec3(0, 30, 40);
    phys_run(0.05f);
    EXPECT_NEAR(Vec3Length(rb->a_vel), 16.0f, 1e-4f);
    EXPECT_NEAR(rb->a_vel.z / rb->a_vel.y, 40.0f / 30.0f, 1e-4f);
}

// A body past the runaway speed (its owner takes it away) is flagged and stopped, so that the
// sub-steps after it do not grow its speed into values the rows cannot take.
TEST_F(PhysSolve, ARunawayBodyIsFlaggedAndStopped)
{
    rigid_body *rb = world.AddBody({0, 0, 0}, {200000, 0, 0});
    rigid_body *calm = world.AddBody({500, 0, 0}, {90000, 0, 0});
    phys_run(0.05f);
    EXPECT_TRUE(rb->get_flag(rigid_body::FLAG_TOO_FAST));
    EXPECT_EQ(rb->t_vel.x, 0.0f);
    EXPECT_EQ(rb->a_vel.z, 0.0f);
    EXPECT_FALSE(calm->get_flag(rigid_body::FLAG_TOO_FAST));
    EXPECT_GT(calm->t_vel.x, 80000.0f);
}

TEST_F(PhysSolve, StressIdenticalIslandsOnSixWorkersEndIdentical)
{
    std::vector<rigid_body *> ends;
    for (int i = 0; i < 24; ++i) {
        rigid_body *last = world.AddChain({0, 0, 0}, 4, 12.0f);
        last->t_vel = phys_vec3(200, 50, 0);
        ends.push_back(last);
    }
    for (int run = 0; run < 20; ++run)
        phys_run(0.05f);
    // Each island is solved by one worker from the same data: the same bits whichever it was.
    for (rigid_body *rb : ends) {
        EXPECT_EQ(std::memcmp(&rb->m_xform, &ends[0]->m_xform, sizeof(rb->m_xform)), 0);
        EXPECT_EQ(std::memcmp(&rb->t_vel, &ends[0]->t_vel, sizeof(rb->t_vel)), 0);
    }
    EXPECT_GT(Vec3Length(ends[0]->t_vel), 0.0f);
    EXPECT_TRUE(capture.fatals.empty());
}

// Rows between a body and the world on the test's thread.
class PulseSumRows : public PhysWorldTest {
protected:
    rigid_body *rb = nullptr;
    pulse_sum_constraint_solver *solver = nullptr;
    SolverProbe *probe = nullptr;

    void SetUp() override
    {
        PhysWorldTest::SetUp();
        rb = world.AddBody({0, 0, 0});
        probe = new SolverProbe(sys, rb);
        solver = &probe->solver;
    }
    void TearDown() override
    {
        delete probe;
        PhysWorldTest::TearDown();
    }
    rigid_body *World() { return phys_get_world_rigid_body(); }
};

TEST_F(PulseSumRows, ARowLimitedByAParentWithoutImpulseNeverPushes)
{
    float parent_cache = 0, child_cache = 0;
    pulse_sum_normal *parent = solver->add_normal(rb, {0, 0, 0}, World(), {0, 0, 0}, {0, 0, 1}, &parent_cache);
    pulse_sum_normal *child = solver->add_normal(rb, {0, 0, 0}, World(), {0, 0, 0}, {1, 0, 0}, &child_cache);
    child->set_limit_ratio(0.5f, parent);
    child->m_target = 100.0f;
    child->solve();
    EXPECT_EQ(child->m_pulse_sum, 0.0f);
    EXPECT_TRUE(child->m_flags & pulse_sum_normal::FLAG_AT_LIMIT);
    EXPECT_EQ(rb->m_pulse_sum_node->m_dv.x, 0.0f);
    parent->m_pulse_sum = -4.0f;
    child->solve();
    EXPECT_EQ(child->m_pulse_sum, 2.0f);
}

TEST_F(PulseSumRows, OneSidedLimitLetsAGapCloseAndPushesAnOverlapOut)
{
    // Along -z the body at the origin is 1 short of the world point at z = -1: a gap, which may
    // close within the sub-step.
    float cache = 0;
    const float h = solver->m_delta_t;
    const float close_speed = 1.0f / std::fmax(h, 0.016666668f);
    pulse_sum_normal *gap = solver->add_normal(rb, {0, 0, 0}, World(), {0, 0, -1}, {0, 0, -1}, &cache);
    gap->set_bounds(-PULSE_SUM_UNBOUNDED, 0.0f);
    EXPECT_EQ(gap->position_error(), -1.0f);
    gap->set_limit_target(h, 0.0f, 5.0f);
    EXPECT_EQ(gap->m_target, close_speed);
    EXPECT_EQ(gap->m_position_bias, 0.0f);
    // The body moving away faster than that is let go; moving in faster is held to that speed.
    rb->t_vel = phys_vec3(0, 0, 100);
    gap->warm_start(h);
    gap->solve();
    EXPECT_EQ(gap->m_pulse_sum, 0.0f);
    rb->t_vel = phys_vec3(0, 0, -100);
    gap->m_target = close_speed;
    gap->m_pulse_sum = 0.0f;
    rb->m_pulse_sum_node->m_dv = phys_vec3(0, 0, 0);
    gap->warm_start(h);
    gap->solve();
    EXPECT_NEAR(rb->t_vel.z + rb->m_pulse_sum_node->m_dv.z, -close_speed, 1e-3f);

    // 1 beyond the world point at z = 1: an overlap, pushed out by 30 % per sub-step, never faster
    // than the cap, through the position bias.
    pulse_sum_normal *overlap = solver->add_normal(rb, {0, 0, 0}, World(), {0, 0, 1}, {0, 0, -1}, &cache);
    EXPECT_EQ(overlap->position_error(), 1.0f);
    overlap->set_limit_target(h, 0.0f, 5.0f);
    EXPECT_EQ(overlap->m_target, 0.0f);
    EXPECT_EQ(overlap->m_position_bias, -5.0f);
    overlap->set_limit_target(h, 0.0f, 1000.0f);
    EXPECT_EQ(overlap->m_position_bias, -close_speed * 0.3f);
}

TEST_F(PulseSumRows, SpringPointRowWithoutStiffnessIsADamperAndTheWorldGetsNothing)
{
    float cache[3] = {};
    const float h = solver->m_delta_t;
    pulse_sum_point *row = solver->add_point(rb, {0, 0, 0}, World(), {0, 0, 10}, cache, h, true, 0.0f, 50.0f);
    EXPECT_EQ(row->m_softness, 1.0f / (h * 50.0f));
    EXPECT_EQ(row->m_target.z, 0.0f); // no stiffness: no pull towards the point
    EXPECT_EQ(row->m_node2, nullptr);
    EXPECT_EQ(row->m_r2.z, 10.0f); // the world's point itself
    rb->t_vel = phys_vec3(0, 0, 40);
    row->warm_start(h);
    row->solve();
    EXPECT_LT(rb->m_pulse_sum_node->m_dv.z, 0.0f);
    EXPECT_EQ(World()->m_pulse_sum_node, nullptr);
    EXPECT_EQ(World()->t_vel.z, 0.0f);

    // With the world first the block turns round; the body keeps the node.
    pulse_sum_point *turned = solver->add_point(World(), {0, 0, 10}, rb, {0, 0, 0}, cache, h, false, 0, 0);
    EXPECT_EQ(turned->m_node1, rb->m_pulse_sum_node);
    EXPECT_EQ(turned->position_error().z, 0.0f - 10.0f);
}

} // namespace
