/*
 * Runs the collision step for single pairs on small scenes and inspects the contact records it
 * makes. The fixture starts physics memory and then a collision world; a test places bodies, and
 * Collide refreshes their broad phase data, runs the pair and looks up the resulting contact. The
 * scenes fix the number of points, the direction of the normal, which points survive a reduction
 * and the hit fraction. The merge test skips the collision and hands in records it has filled
 * itself.
 */
#include <cmath>

#include "phys_test_support.h"
#include "support/phys_collision_world.h"

namespace {

using phys_collision_world::Body;

// A prism over a regular octagon (radius r, half height h): its face gives eight contact points.
class OctagonPrism : public phys_gjk_geom {
public:
    float m_r = 10.0f, m_h = 5.0f;
    phys_vec3 vert(uint32_t i) const
    {
        // The angle is a multiple of pi/4. The low three bits choose the corner and bit 3 the end
        // face: i = 10 is corner 2, at 90 degrees, on the upper face.
        const float a = 0.78539816f * static_cast<float>(i & 7);
        return {m_r * std::cos(a), m_r * std::sin(a), i & 8 ? m_h : -m_h};
    }
    void support(const phys_vec3 &dir, phys_vec3 *v, phys_gjk_vertex_id *info) const override
    {
        uint32_t best = 0;
        // The strict comparison keeps the lowest index on a tie. For straight up, vertices 8 to 15
        // are all equal and 8 is returned, so equal directions give equal ids.
        for (uint32_t i = 1; i < 16; ++i) {
            if (phys_dot(vert(i), dir) > phys_dot(vert(best), dir))
                best = i;
        }
        *v = vert(best);
        *info = {{best, 0u, 0u}};
    }
    void recompute_verts(const phys_gjk_vertex_id *infos, int32_t count, phys_vec3 *verts,
                         phys_gjk_vertex_id *out) const override
    {
        for (int32_t i = 0; i < count; ++i) {
            // The id is the vertex index that support stored, so the point is rebuilt without a
            // search. The mask keeps the index within the 16 vertices.
            verts[i] = vert(infos[i].m_id[0] & 15u);
            out[i] = infos[i];
        }
    }
    phys_vec3 local_centre() const override { return {0.0f, 0.0f, 0.0f}; }
    void visit_verts(contact_manifold *m) const override
    {
        for (uint32_t i = 0; i < 16; ++i)
            m->add_mesh_point(vert(i));
    }
    void world_box(const phys_transform &xf, phys_vec3 *mins, phys_vec3 *maxs) const override
    {
        *mins = *maxs = phys_xform_point(xf, vert(0));
        // The box is taken from the transformed vertices, starting from vertex 0, so it stays
        // tight when the prism is turned.
        for (uint32_t i = 1; i < 16; ++i) {
            *mins = phys_vec_min(*mins, phys_xform_point(xf, vert(i)));
            *maxs = phys_vec_max(*maxs, phys_xform_point(xf, vert(i)));
        }
    }
    bool ray_test(const phys_vec3 &, const phys_vec3 &, float, float *, phys_vec3 *) const override { return false; }
};

class NarrowPhase : public PhysMemoryTest {
protected:
    phys_collision_world::CollisionWorld world;

    void SetUp() override
    {
        // The world starts after the physics memory and stops before it; TearDown must keep this
        // reverse order.
        PhysMemoryTest::SetUp();
        world.Start();
    }
    void TearDown() override
    {
        world.Stop();
        PhysMemoryTest::TearDown();
    }
    // Passes the axis as an angular velocity and the angle as the time, so a unit axis turns by
    // exactly that angle; the limit of 1000 never matters here. The return value can be ignored
    // because a tiny turn still writes a matrix.
    static phys_transform Turned(const phys_vec3 &origin, const phys_vec3 &axis, float angle)
    {
        phys_transform xf = phys_geoms::PoseAt(origin);
        RotationFromAngularVelocity(&xf.m_axes, axis, angle, 1000.0f);
        return xf;
    }
    // Changes the pose only. The broad phase data catches up when Collide updates it.
    Body *Place(Body *b, const phys_transform &xf)
    {
        b->m_rb->m_xform = xf;
        return b;
    }
    // The record the narrow phase makes for the pair (a, b) at hit time 0.
    contact_point_info *Collide(Body *a, Body *b)
    {
        broad_phase_info_update(a->m_bpi);
        broad_phase_info_update(b->m_bpi);
        // The pair is a fixture member because a record points to its pair through m_pcp and is
        // read after this function returns. Another call overwrites it.
        pair = {nullptr, a->m_bpi, b->m_bpi, 0.0f, nullptr};
        phys_collide_pairs(&pair, 1);
        rbc_contact *c = phys_find_rbc_contact(a->m_rb, b->m_rb);
        // Null means that the bodies have no contact, so callers assert the result before reading
        // it.
        return c ? c->m_cpi_list : nullptr;
    }
    phys_collision_pair pair{};
};

TEST_F(NarrowPhase, ABoxFlatOnABoxGivesFourPoints)
{
    // The half heights add up to 20 and the centres are 20.5 apart, which leaves a gap of 0.5. The
    // four points are the corners of the smaller upper face, hence an x of 10 and not 20.
    Body *low = world.AddBox({0.0f, 0.0f, 0.0f}, {20.0f, 20.0f, 10.0f}, 10.0f, 0, false);
    Body *high = world.AddBox({0.0f, 0.0f, 20.5f}, {10.0f, 10.0f, 10.0f}, 10.0f, 0, false);
    contact_point_info *cpi = Collide(high, low);
    ASSERT_NE(cpi, nullptr);
    EXPECT_EQ(cpi->m_point_pair_count, 4);
    EXPECT_NEAR(cpi->m_normal.z, -1.0f, 1e-4f); // from the upper body down to the lower
    for (int32_t i = 0; i < cpi->m_point_pair_count; ++i) {
        EXPECT_NEAR(std::fabs(cpi->m_list_b1_r_loc[i].x), 10.0f, 1e-3f);
        EXPECT_NEAR(cpi->m_list_b1_r_loc[i].z, -10.34f, 1e-3f);
        EXPECT_NEAR(cpi->m_list_b2_r_loc[i].z, 10.34f, 1e-3f);
    }
    EXPECT_FLOAT_EQ(cpi->m_fric_coef, phys_collision_world::g_friction);
    EXPECT_FLOAT_EQ(cpi->m_max_restitution_vel, 3400.0f);
    // The streamed text is evaluated only when the expectation fails, so front() is never called
    // on an empty list.
    EXPECT_TRUE(capture.fatals.empty()) << capture.fatals.front();
}

TEST_F(NarrowPhase, AnEdgeOnAnEdgeGivesOnePoint)
{
    Body *low = world.AddBox({0.0f, 0.0f, 0.0f}, {10.0f, 10.0f, 10.0f}, 10.0f, 0, false);
    Body *high = world.AddBox({0.0f, 0.0f, 0.0f}, {10.0f, 10.0f, 10.0f}, 10.0f, 0, false);
    // A box turned by 45 degrees reaches 10 * sqrt(2), about 14.14, down to its edge. Centres 2 *
    // 14.14 + 0.5 apart leave a gap of 0.5. One box turns about x and the other about y, so the
    // two edges cross at a single point.
    const float edge = 10.0f * std::sqrt(2.0f);
    Place(low, Turned({0.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, 0.78539816f));
    Place(high, Turned({0.0f, 0.0f, 2.0f * edge + 0.5f}, {0.0f, 1.0f, 0.0f}, 0.78539816f));
    contact_point_info *cpi = Collide(high, low);
    ASSERT_NE(cpi, nullptr);
    EXPECT_EQ(cpi->m_point_pair_count, 1);
    EXPECT_TRUE(capture.fatals.empty()) << capture.fatals.front();
}

TEST_F(NarrowPhase, AFaceOfMoreThanFivePointsKeepsFiveWithTheDeepest)
{
    OctagonPrism prism;
    world.AddBox({0.0f, 0.0f, 0.0f}, {30.0f, 30.0f, 10.0f}, 10.0f, 0, false);
    Body *low = &world.m_bodies.back();
    rigid_body *rb = phys_create_rigid_body(true);
    // The box top at 10 and the prism's half height of 5 leave a gap of 0.2 at height 15.2. The
    // turn of 0.002 radians lowers the vertex at y = -10 by 10 * 0.002 = 0.02, enough to make it
    // the single deepest one.
    rigid_body_init(rb, 10.0f, {100.0f, 100.0f, 100.0f}, Turned({0.0f, 0.0f, 15.2f}, {1.0f, 0.0f, 0.0f}, 0.002f),
                    {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, 0);
    phys_transform geom_xform = rb->m_xform, local = phys_geoms::PoseAt({0.0f, 0.0f, 0.0f});
    // The body is assembled by hand, and its info receives the addresses of the local prism and
    // transforms. It must therefore be freed before the test returns, as is done below.
    Body octagon{rb, world.MakeInfo(rb, &prism, &geom_xform, &local), geom_xform, local, nullptr};
    contact_point_info *cpi = Collide(&octagon, low);
    ASSERT_NE(cpi, nullptr);
    EXPECT_EQ(cpi->m_point_pair_count, 5);
    // The turn about x lowers the vertex at -y most: it stays.
    bool deepest = false;
    // The neighbouring vertices lie at y = -7.07, far outside the tolerance of 0.05, so no other
    // point can pass for the deepest.
    for (int32_t i = 0; i < cpi->m_point_pair_count; ++i)
        deepest = deepest || std::fabs(cpi->m_list_b1_r_loc[i].y + 10.0f) < 0.05f;
    EXPECT_TRUE(deepest);
    broad_phase_free_info(octagon.m_bpi);
    EXPECT_TRUE(capture.fatals.empty()) << capture.fatals.front();
}

TEST_F(NarrowPhase, APairInTheContactsOppositeOrderIsTurned)
{
    Body *low = world.AddBox({0.0f, 0.0f, 0.0f}, {20.0f, 20.0f, 10.0f}, 10.0f, 0, false);
    Body *high = world.AddBox({0.0f, 0.0f, 20.5f}, {10.0f, 10.0f, 10.0f}, 10.0f, 0, false);
    // The contact is made as (low, high) but the pair is run as (high, low). The existing contact
    // is reused and the record is turned to its order: the normal changes sign and the two point
    // lists change places.
    rbc_contact *existing = phys_create_rbc_contact(low->m_rb, high->m_rb, false);
    contact_point_info *cpi = Collide(high, low);
    ASSERT_NE(cpi, nullptr);
    EXPECT_EQ(phys_find_rbc_contact(high->m_rb, low->m_rb), existing);
    EXPECT_NEAR(cpi->m_normal.z, 1.0f, 1e-4f); // now from the lower body up
    EXPECT_NEAR(cpi->m_list_b1_r_loc[0].z, 10.34f, 1e-3f);
    EXPECT_NEAR(cpi->m_list_b2_r_loc[0].z, -10.34f, 1e-3f);
}

// A record goes only onto a live contact of its own pair: a stale pointer or another pair's contact
// is reported and left untouched.
TEST_F(NarrowPhase, MergeAttachesOnlyToALiveContactOfThePair)
{
    Body *low = world.AddBox({0.0f, 0.0f, 0.0f}, {20.0f, 20.0f, 10.0f}, 10.0f, 0, false);
    Body *high = world.AddBox({0.0f, 0.0f, 20.5f}, {10.0f, 10.0f, 10.0f}, 10.0f, 0, false);
    Body *aside = world.AddBox({100.0f, 0.0f, 0.0f}, {10.0f, 10.0f, 10.0f}, 10.0f, 0, false);
    // This contact holds the pair's bodies in reverse order, which the merge must accept. The next
    // one shares only the lower body with the pair.
    rbc_contact *own = phys_create_rbc_contact(high->m_rb, low->m_rb, false);
    rbc_contact *other = phys_create_rbc_contact(low->m_rb, aside->m_rb, false);
    // Names the right two bodies but lives on the stack, so only the test for a live pool slot can
    // turn it down.
    rbc_contact foreign{};
    foreign.m_rb1 = low->m_rb;
    foreign.m_rb2 = high->m_rb;
    pair = {nullptr, low->m_bpi, high->m_bpi, 0.0f, nullptr};
    phys_vec3 points[2] = {};
    float impulses[3] = {};
    const struct {
        rbc_contact *stored;
        const char *report; // null: attached
    } cases[] = {
        {other, "(b1 == b1_ && b2 == b2_) || (b1 == b2_ && b2 == b1_)"},
        {&foreign, "slot does not belong to this slot_pool."},
        {own, nullptr},
    };
    for (const auto &c : cases) {
        capture.fatals.clear();
        contact_point_info cpi{};
        cpi.m_flags = 3;
        cpi.m_point_pair_count = 1;
        cpi.m_list_b1_r_loc = &points[0];
        cpi.m_list_b2_r_loc = &points[1];
        cpi.m_list_pulse_sum_cache_info = impulses;
        cpi.m_pcp = &pair;
        cpi.m_prev_rbc = c.stored;
        phys_merge_contact_infos(&cpi);
        EXPECT_EQ(c.stored->m_cpi_list == &cpi, c.report == nullptr);
        // An attached contact takes order class 3, the value given to m_flags; a refused one keeps
        // 0.
        EXPECT_EQ(c.stored->m_order_class, c.report ? 0u : 3u);
        if (c.report)
            EXPECT_TRUE(capture.AnyFatalContains(c.report)) << c.report;
        else
            EXPECT_TRUE(capture.fatals.empty()) << capture.fatals.front();
        // The record is local to this pass, so it is unhooked before the contact is left pointing
        // at a dead object.
        c.stored->m_cpi_list = nullptr;
    }
}

TEST_F(NarrowPhase, ASlowApproachClosesAtTheEndOfTheSubStep)
{
    // The centres are 21.5 apart, which leaves a gap of 1.5. A sweep of 0.1 cannot close it, and
    // the fraction is exactly 1; a sweep of 5 closes it partway.
    const struct {
        float approach;
        bool whole;
    } cases[] = {{0.1f, true}, {5.0f, false}};
    for (const auto &c : cases) {
        Body *low = world.AddBox({0.0f, 0.0f, 0.0f}, {20.0f, 20.0f, 10.0f}, 10.0f, 0, false);
        Body *high = world.AddBox({0.0f, 0.0f, 21.5f}, {10.0f, 10.0f, 10.0f}, 10.0f, 0, false);
        high->m_rb->m_sweep = phys_vec3(0.0f, 0.0f, -c.approach);
        contact_point_info *cpi = Collide(high, low);
        ASSERT_NE(cpi, nullptr) << c.approach;
        if (c.whole)
            EXPECT_EQ(cpi->m_hit_fraction, 1.0f);
        else
            EXPECT_LT(cpi->m_hit_fraction, 1.0f);
        // Contacts go first because they refer to the bodies, then each body's info, then the body
        // itself. The list is cleared last, as its entries still point to what was destroyed.
        phys_destroy_all_rbc_contact();
        for (Body *b : {low, high}) {
            broad_phase_free_info(b->m_bpi);
            phys_destroy_rigid_body(b->m_rb);
        }
        world.m_bodies.clear();
    }
}

} // namespace
