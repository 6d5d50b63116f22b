#include <gtest/gtest.h>

#include <cmath>

#include "zk/physics/include/collision/phys_contact_manifold.h"
#include "zk/zk_test_support.h"

namespace {

// Two sides in one contact plane (z up): each side's points already projected to (u, v).
class ContactManifoldTest : public testing::Test {
protected:
    ZkCapture capture;
    alignas(16) char buffer[16384];
    contact_manifold_allocator mem;
    contact_manifold_plane plane{{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, nullptr, 0};

    void SetUp() override
    {
        capture.Install();
        mem.reset(buffer, buffer + sizeof(buffer));
    }

    // A side whose mesh points are the given (u, v) corners at z = 0.
    void Side(contact_manifold *cman, std::initializer_list<std::pair<float, float>> corners)
    {
        cman->reset(&mem, phys_vec3(0.0f, 0.0f, 0.0f), phys_vec3(0.0f, 0.0f, 1.0f), 1.0f, 1.0f);
        for (const auto &c : corners)
            cman->add_mesh_point(phys_vec3(c.first, c.second, 0.0f));
        contact_manifold_feature_pass(cman);
        contact_manifold_project(cman, plane);
    }
    static float Area(contact_manifold_mesh_point **pts, int32_t n)
    {
        float a = 0.0f;
        for (int32_t i = 0; i < n; ++i) {
            const auto *p = pts[i], *q = pts[(i + 1) % n];
            a += p->u() * q->v() - q->u() * p->v();
        }
        return 0.5f * a;
    }
};

TEST_F(ContactManifoldTest, OffsetUnitSquaresIntersectInAHalfSquare)
{
    contact_manifold a, b;
    Side(&a, {{0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}, {0.0f, 1.0f}});
    Side(&b, {{0.5f, 0.5f}, {1.5f, 0.5f}, {1.5f, 1.5f}, {0.5f, 1.5f}});
    ASSERT_EQ(a.get_poly_vert_count(), 4);
    contact_manifold_intersect(&a, &b, &plane, &mem);
    ASSERT_EQ(plane.m_list_isect_point_count, 4);
    EXPECT_NEAR(Area(plane.m_list_isect_point, 4), 0.25f, 1e-4f);
    // Two of the four are crossing points, two are vertices of the sides.
    int vertices = 0;
    for (int32_t i = 0; i < 4; ++i) {
        for (contact_manifold *side : {&a, &b})
            for (int32_t j = 0; j < side->m_list_contact_point_count; ++j)
                vertices += plane.m_list_isect_point[i] == side->m_list_contact_point[j];
    }
    EXPECT_EQ(vertices, 2);
    for (int32_t i = 0; i < 4; ++i) {
        EXPECT_GE(plane.m_list_isect_point[i]->u(), 0.5f - 1e-4f);
        EXPECT_LE(plane.m_list_isect_point[i]->u(), 1.0f + 1e-4f);
    }
}

TEST_F(ContactManifoldTest, AnInnerSquareIsTheIntersection)
{
    contact_manifold a, b;
    Side(&a, {{0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}, {0.0f, 1.0f}});
    Side(&b, {{-2.0f, -2.0f}, {3.0f, -2.0f}, {3.0f, 3.0f}, {-2.0f, 3.0f}});
    contact_manifold_intersect(&a, &b, &plane, &mem);
    ASSERT_EQ(plane.m_list_isect_point_count, 4);
    EXPECT_NEAR(Area(plane.m_list_isect_point, 4), 1.0f, 1e-4f);
}

TEST_F(ContactManifoldTest, CollinearEdgesMoveAVertexInside)
{
    contact_manifold a, b;
    Side(&a, {{0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}, {0.0f, 1.0f}});
    Side(&b, {{0.5f, 0.0f}, {1.5f, 0.0f}, {1.5f, 1.0f}, {0.5f, 1.0f}});
    contact_manifold_intersect(&a, &b, &plane, &mem);
    ASSERT_GE(plane.m_list_isect_point_count, 4);
    // A vertex that lay exactly on the other side's edge line moved 0.034 inside it.
    int moved = 0;
    for (contact_manifold *side : {&a, &b}) {
        for (int32_t i = 0; i < side->m_list_contact_point_count; ++i) {
            const float v = side->m_list_contact_point[i]->v();
            moved += std::fabs(v - 0.034f) < 1e-6f || std::fabs(v - (1.0f - 0.034f)) < 1e-6f;
        }
    }
    EXPECT_GE(moved, 1);
    const float area = Area(plane.m_list_isect_point, plane.m_list_isect_point_count);
    EXPECT_GT(area, 0.5f * (1.0f - 2.0f * 0.034f) - 1e-4f);
    EXPECT_LT(area, 0.5f + 1e-4f);
    EXPECT_TRUE(capture.fatals.empty());
}

TEST_F(ContactManifoldTest, DisjointSquaresGiveNothing)
{
    contact_manifold a, b;
    Side(&a, {{0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}, {0.0f, 1.0f}});
    Side(&b, {{3.0f, 0.0f}, {4.0f, 0.0f}, {4.0f, 1.0f}, {3.0f, 1.0f}});
    contact_manifold_intersect(&a, &b, &plane, &mem);
    EXPECT_EQ(plane.m_list_isect_point_count, 0);
}

// A side listed clockwise (a hull gone wrong) makes the inside change hands an odd number of
// times: the chase's polygon is dropped for the side with the smaller perimeter, the first on a
// tie, with a warning. Counter-clockwise sides never take this road (the tests above).
TEST_F(ContactManifoldTest, OddCrossingsFallBackToTheSmallerSide)
{
    struct Case {
        float size; // of the clockwise square at (0.5, 0.5)
        bool first; // the unit square of the first side stands for the contact
    };
    for (const Case c : {Case{2.0f, true}, Case{1.0f, true}, Case{0.8f, false}}) {
        mem.reset(buffer, buffer + sizeof(buffer));
        capture.warnings.clear();
        contact_manifold a, b;
        Side(&a, {{0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}, {0.0f, 1.0f}});
        const float lo = 0.5f, hi = 0.5f + c.size;
        Side(&b, {{lo, lo}, {hi, lo}, {hi, hi}, {lo, hi}});
        ASSERT_EQ(b.get_poly_vert_count(), 4);
        std::swap(b.m_list_contact_point[1], b.m_list_contact_point[3]);
        contact_manifold_intersect(&a, &b, &plane, &mem);
        EXPECT_TRUE(capture.AnyWarningContains("contact manifold intersect poly poly failed.\n")) << c.size;
        const contact_manifold &kept = c.first ? a : b;
        ASSERT_EQ(plane.m_list_isect_point_count, 4) << c.size;
        for (int32_t i = 0; i < 4; ++i)
            EXPECT_EQ(plane.m_list_isect_point[i], kept.m_list_contact_point[i]) << c.size;
    }
}

TEST_F(ContactManifoldTest, HullDropsNearPointsAndSlightTurns)
{
    contact_manifold a;
    // 0.2 from a corner (under 0.34), and a midpoint turning by under a degree.
    Side(&a, {{0.0f, 0.0f}, {2.0f, 0.0f}, {2.0f, 2.0f}, {0.0f, 2.0f}, {0.2f, 0.0f}, {1.0f, 2.0f + 0.005f}});
    EXPECT_EQ(a.get_poly_vert_count(), 4);
}

TEST_F(ContactManifoldTest, SegmentOutsideThePolygonGivesNothing)
{
    contact_manifold a, b;
    Side(&a, {{0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}, {0.0f, 1.0f}});
    Side(&b, {{3.0f, 0.0f}, {3.0f, 1.0f}});
    ASSERT_EQ(b.get_poly_vert_count(), 2);
    contact_manifold_intersect(&a, &b, &plane, &mem);
    EXPECT_EQ(plane.m_list_isect_point_count, 0);
    // A crossing segment is clipped to the polygon.
    contact_manifold c;
    Side(&c, {{-1.0f, 0.5f}, {2.0f, 0.5f}});
    contact_manifold_intersect(&a, &c, &plane, &mem);
    ASSERT_EQ(plane.m_list_isect_point_count, 2);
    EXPECT_NEAR(std::fabs(plane.m_list_isect_point[1]->u() - plane.m_list_isect_point[0]->u()), 1.0f, 1e-4f);
}

TEST_F(ContactManifoldTest, TwoNearPointsTakeTheContactNormal)
{
    contact_manifold a;
    a.reset(&mem, phys_vec3(0.0f, 0.0f, 0.0f), phys_vec3(0.0f, 0.0f, 1.0f), 1.0f, 1.0f);
    a.add_mesh_point(phys_vec3(1.0f, 0.0f, 0.0f));
    a.add_mesh_point(phys_vec3(1.002f, 0.0f, 0.0f));
    contact_manifold_feature_pass(&a);
    EXPECT_EQ(a.m_feature_normal.z, 1.0f);
    EXPECT_EQ(a.m_feature_normal.x, 0.0f);
    EXPECT_TRUE(capture.fatals.empty());
}

} // namespace
