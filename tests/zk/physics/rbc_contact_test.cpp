#include <cmath>

#include "phys_test_support.h"
#include "zk/physics/include/collision/contact_point_info.h"

namespace {

// One body over the world with a single-point contact record made fresh in every sub-step:
// normal from the body down to the world, body point and world point given.
class PhysContactRows : public PhysWorldTest {
protected:
    rigid_body *body = nullptr;
    rbc_contact *contact = nullptr;
    phys_vec3 b1_point, b2_point;
    phys_vec3 points[2];
    float impulses[3];
    contact_point_info cpi{};
    float friction = 0.0f, bounce = 0.0f;

    void Make(const phys_vec3 &origin, const phys_vec3 &t_vel, const phys_vec3 &body_point,
              const phys_vec3 &world_point)
    {
        body = world.AddBody(origin, t_vel);
        b1_point = body_point;
        b2_point = world_point;
        world.m_pre_step = [this] {
            contact = phys_create_rbc_contact(body, phys_get_world_rigid_body(), false);
            cpi = {};
            cpi.m_normal = phys_vec3(0.0f, 0.0f, -1.0f);
            cpi.m_fric_coef = friction;
            cpi.m_bounce_coef = bounce;
            cpi.m_max_restitution_vel = 3400.0f;
            cpi.m_point_pair_count = 1;
            points[0] = b1_point;
            points[1] = b2_point;
            cpi.m_list_b1_r_loc = &points[0];
            cpi.m_list_b2_r_loc = &points[1];
            impulses[0] = impulses[1] = impulses[2] = 0.0f;
            cpi.m_list_pulse_sum_cache_info = impulses;
            cpi.m_hit_fraction = 1.0f;
            cpi.m_next = nullptr;
            contact->m_cpi_list = &cpi;
        };
        // Gravity would blur the figures; these rows are about the contact alone, in one sub-step.
        body->m_gravity = phys_vec3(0.0f, 0.0f, 0.0f);
        body->m_max_delta_t = 0.05f;
    }
};

TEST_F(PhysContactRows, AGapMayCloseWithinTheSubStep)
{
    // 1 unit apart, closing at 100: 20 of the approach is kept (1 / 0.05).
    Make({0.0f, 0.0f, 10.0f}, {0.0f, 0.0f, -100.0f}, {0.0f, 0.0f, -9.0f}, {0.0f, 0.0f, 0.0f});
    phys_run(0.05f);
    EXPECT_NEAR(body->t_vel.z, -20.0f, 0.01f);
}

TEST_F(PhysContactRows, AnOverlapIsPushedOutAtMostFiftyPerSecond)
{
    // 10 deep: 30 % of 10 / 0.05 would be 60; the cap is 50.
    Make({0.0f, 0.0f, 10.0f}, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, -10.0f}, {0.0f, 0.0f, 10.0f});
    phys_run(0.05f);
    EXPECT_NEAR(body->t_vel.z, 50.0f, 0.01f);
}

TEST_F(PhysContactRows, RestitutionBouncesAboveThreeTenthsOfGravity)
{
    const struct {
        float approach;
        float bounce_back;
    } cases[] = {{400.0f, 200.0f}, {240.0f, 0.0f}, {200.0f, 0.0f}};
    for (const auto &c : cases) {
        bounce = 0.5f;
        Make({0.0f, 0.0f, 10.0f}, {0.0f, 0.0f, -c.approach}, {0.0f, 0.0f, -10.0f}, {0.0f, 0.0f, 0.0f});
        body->m_gravity = phys_vec3(0.0f, 0.0f, -800.0f);
        phys_run(0.05f);
        EXPECT_NEAR(body->t_vel.z, c.bounce_back, 0.5f) << c.approach;
        phys_destroy_rigid_body(body);
    }
}

TEST_F(PhysContactRows, FrictionStaysInsideTheCone)
{
    friction = 0.5f;
    Make({0.0f, 0.0f, 10.0f}, {300.0f, 100.0f, -100.0f}, {0.0f, 0.0f, -10.0f}, {0.0f, 0.0f, 0.0f});
    phys_run(0.05f);
    const float tangential = std::sqrt(impulses[1] * impulses[1] + impulses[2] * impulses[2]);
    EXPECT_GT(-impulses[0], 0.0f);
    EXPECT_LE(tangential, 0.5f * -impulses[0] * 1.0001f);
    EXPECT_GT(tangential, 0.0f);
    // The slide slowed by exactly the cone's share of the normal impulse.
    const float lost = std::sqrt(300.0f * 300.0f + 100.0f * 100.0f) - std::sqrt(body->t_vel.x * body->t_vel.x + body->t_vel.y * body->t_vel.y);
    EXPECT_NEAR(lost, 0.5f * 100.0f, 1.0f);
}

} // namespace
