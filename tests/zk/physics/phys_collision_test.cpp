/*
 * Drops boxes in a running collision world and steps it in ticks of 0.05 s, checking that they
 * come to rest upright instead of sinking, tipping or jittering. The fixture brings up physics
 * memory first and the world on top of it, and takes them down in reverse. The tests read the
 * results straight from each box's rigid body, its contact with the world body and the captured
 * fatals.
 */
#include <cmath>

#include "phys_test_support.h"
#include "support/phys_collision_world.h"
#include "zk/physics/include/phys_task_manager.h"

namespace {

using phys_collision_world::Body;

class PhysCollision : public PhysMemoryTest {
protected:
    phys_collision_world::CollisionWorld world;

    void SetUp() override
    {
        PhysMemoryTest::SetUp();
        phys_collision_world::g_friction = 0.5f;
        phys_collision_world::g_bounce = 0.0f;
        world.Start();
    }
    void TearDown() override
    {
        world.Stop();
        PhysMemoryTest::TearDown();
    }
    void Run(float seconds)
    {
        // Adding a half rounds to the nearest tick, since the float quotient may land just under a
        // whole number; 3 seconds gives 60 ticks.
        for (int i = 0; i < static_cast<int>(seconds / 0.05f + 0.5f); ++i)
            phys_run(0.05f);
    }
    // Holds only while the box stands upright, since it takes the half height straight down from
    // the centre.
    static float Bottom(const Body *b) { return b->m_rb->position().z - b->m_box->m_half.z; }
};

TEST_F(PhysCollision, ABoxDroppedFlatRestsOnItsFaceAndSleeps)
{
    Body *box = world.AddBox({0.0f, 0.0f, 30.0f}, {10.0f, 10.0f, 10.0f}, 10.0f, 4);
    int32_t points = 0;
    float settled_at = -1.0f, rest_at = -1.0f, asleep_at = -1.0f;
    for (int i = 0; i < 80; ++i) {
        phys_run(0.05f);
        EXPECT_LE(g_phys_task_manager_current_worker_count, PHYS_TASK_MANAGER_MAX_WORKERS);
        const float t = 0.05f * static_cast<float>(i + 1);
        rbc_contact *c = phys_find_rbc_contact(box->m_rb, phys_get_world_rigid_body());
        // On a tick without contact data, points keeps the last count seen.
        if (c && c->m_cpi_list_prev)
            points = c->m_cpi_list_prev->m_point_pair_count;
        const float speed_sq = phys_dot(box->m_rb->t_vel, box->m_rb->t_vel);
        // Speed is compared squared; the limit is about 11.9 units per second. Requiring contact
        // points keeps a slow box still in the air from counting as settled.
        if (settled_at < 0.0f && points > 0 && speed_sq < 141.60999f)
            settled_at = t;
        if (rest_at < 0.0f && box->m_rb->get_flag(rigid_body::FLAG_AT_REST))
            rest_at = t;
        if (asleep_at < 0.0f && box->m_rb->get_flag(rigid_body::FLAG_ISLAND_ASLEEP))
            asleep_at = t;
    }
    EXPECT_EQ(points, 4);
    EXPECT_NEAR(box->m_rb->m_xform.m_axes.z.z, 1.0f, 1e-3f);
    EXPECT_GE(Bottom(box), -0.1f);
    EXPECT_LE(Bottom(box), 0.68f + 0.1f);
    ASSERT_GT(settled_at, 0.0f);
    ASSERT_GT(rest_at, 0.0f);
    // Both times are read at tick ends, so the tolerance allows two ticks of 0.05 and a little
    // rounding.
    EXPECT_NEAR(rest_at - settled_at, 0.5f, 0.11f);
    EXPECT_GE(asleep_at, rest_at);
    // The message after the arrow is evaluated only on failure, so front() is never called on an
    // empty list.
    EXPECT_TRUE(capture.fatals.empty()) << capture.fatals.front();
}

TEST_F(PhysCollision, ThreeStackedBoxesStayStanding)
{
    Body *boxes[3];
    // Centres start at 11, 32 and 53 with a half height of 10, so each box has a gap of 1 beneath
    // it.
    for (int i = 0; i < 3; ++i)
        boxes[i] = world.AddBox({0.0f, 0.0f, 11.0f + 21.0f * static_cast<float>(i)}, {10.0f, 10.0f, 10.0f}, 10.0f, 4);
    Run(3.0f);
    for (Body *b : boxes) {
        const phys_vec3 p = b->m_rb->position();
        EXPECT_LT(std::sqrt(p.x * p.x + p.y * p.y), 5.0f); // a quarter of the width
        EXPECT_NEAR(b->m_rb->m_xform.m_axes.z.z, 1.0f, 1e-2f);
    }
    // Stacked exactly face to face the top centre would be at 50, so a greater height shows that
    // the boxes have not sunk into each other.
    EXPECT_GT(boxes[2]->m_rb->position().z, 50.0f);
    EXPECT_TRUE(capture.fatals.empty()) << capture.fatals.front();
}

} // namespace
