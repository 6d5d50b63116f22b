/*
 * Checks how a brush face becomes a winding, the ordered list of planes that bound it. Boxes,
 * prisms and a pyramid are described as planes, BrushCorners intersects these into corner records,
 * and Wind passes one face with the records to BrushFaceWindings. The degenerate cases write their
 * corner records by hand and call BrushFaceWindings directly. A face is named by its plane's index
 * throughout, so the order in which a helper lists its planes matters to the tests.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "common/brush_edges.h"
#include "support/engine_test_env.h"
#include "universal/com_bounds.h"
#include "universal/com_vector.h"

namespace {

// A point p lies on the plane when dot(normal, p) equals dist. Normals point out of the brush, so
// the inside is where the product is smaller than dist.
struct PlaneDesc {
    float normal[3];
    float dist;
};

// The corners of the convex brush: every point where three planes meet inside the others.
std::vector<BrushCorner> BrushCorners(const std::vector<PlaneDesc> &planes)
{
    std::vector<BrushCorner> corners;
    const int count = static_cast<int>(planes.size());
    // With i < j < k each set of three planes is tried once. A box has 20 such sets: 12 hold a
    // pair of opposite faces and meet in no single point, the other 8 give the corners.
    for (int i = 0; i < count; ++i) {
        for (int j = i + 1; j < count; ++j) {
            for (int k = j + 1; k < count; ++k) {
                vec4_t three[3];
                const int index[3] = {i, j, k};
                for (int n = 0; n < 3; ++n) {
                    Vec3Copy(planes[index[n]].normal, three[n]);
                    three[n][3] = planes[index[n]].dist;
                }
                BrushCorner corner;
                if (!IntersectPlanes(three, corner.xyz))
                    continue;
                bool inside = true;
                // The corner's own three planes are tested too, and rounding can put it slightly
                // outside them or outside a further plane through the same point. The 0.01 slack
                // keeps such corners.
                for (int m = 0; m < count; ++m)
                    inside = inside && Vec3Dot(planes[m].normal, corner.xyz) - planes[m].dist <= 0.01f;
                if (!inside)
                    continue;
                // A point where more than three planes meet gets one record for each set of three,
                // so positions can repeat in the result while index triples cannot.
                corner.planeIndex[0] = i;
                corner.planeIndex[1] = j;
                corner.planeIndex[2] = k;
                corners.push_back(corner);
            }
        }
    }
    return corners;
}

// Planes 2a and 2a + 1 are the two sides of axis a, so index / 2 is equal for a face and its
// opposite. The box test depends on this order.
std::vector<PlaneDesc> BoxPlanes(float half)
{
    return {{{-1, 0, 0}, half}, {{1, 0, 0}, half}, {{0, -1, 0}, half},
            {{0, 1, 0}, half},  {{0, 0, -1}, half}, {{0, 0, 1}, half}};
}

// A prism of n sides around z, capped at z = 0 and z = 8; the caps are planes n and n + 1.
std::vector<PlaneDesc> PrismPlanes(int sides)
{
    std::vector<PlaneDesc> planes;
    // Side 0 faces +x and the others follow counter-clockwise at equal steps, about 27.7 degrees
    // for 13 sides. Each lies 16 units from the axis.
    for (int i = 0; i < sides; ++i) {
        const float angle = 6.2831853f * static_cast<float>(i) / static_cast<float>(sides);
        planes.push_back({{std::cos(angle), std::sin(angle), 0.0f}, 16.0f});
    }
    planes.push_back({{0, 0, -1}, 0.0f});
    planes.push_back({{0, 0, 1}, 8.0f});
    return planes;
}

bool Wind(const std::vector<PlaneDesc> &planes, const std::vector<BrushCorner> &corners, int face,
          BrushWinding *winding, int limit = 12)
{
    const float plane[4] = {planes[face].normal[0], planes[face].normal[1], planes[face].normal[2], planes[face].dist};
    return BrushFaceWindings("test.map", plane, face, corners.data(), static_cast<int>(corners.size()), winding, limit);
}

class BrushFaceWindingsTest : public testing::Test {
protected:
    void SetUp() override { EngineEnv_InitCore(); }
};

} // namespace

TEST_F(BrushFaceWindingsTest, BoxFaceWindsToItsFourSidesAroundTheNormal)
{
    const std::vector<PlaneDesc> planes = BoxPlanes(8.0f);
    const std::vector<BrushCorner> corners = BrushCorners(planes);
    ASSERT_EQ(corners.size(), 8u);
    for (int face = 0; face < 6; ++face) {
        BrushWinding winding;
        ASSERT_TRUE(Wind(planes, corners, face, &winding)) << "face " << face;
        ASSERT_EQ(winding.numsides, 4);
        // Each side is a neighbouring face; the corners between successive sides, taken in
        // order, span a plane (as the loader builds planes from points) facing like the face.
        vec3_t points[4];
        // The face, a side and the side after it share exactly one box corner when the two sides
        // are neighbours: face 5 with sides 0 and 2 meets at (-8, -8, 8). Opposite sides in
        // succession would leave points[k] unset.
        for (int k = 0; k < 4; ++k) {
            const int side = winding.sides[k];
            const int next = winding.sides[(k + 1) % 4];
            EXPECT_NE(side / 2, face / 2) << "a side is never the face or its opposite";
            for (const BrushCorner &corner : corners) {
                if (IsPtFormedByThisPlane(face, &corner) && IsPtFormedByThisPlane(side, &corner) &&
                    IsPtFormedByThisPlane(next, &corner))
                    Vec3Copy(corner.xyz, points[k]);
            }
        }
        vec4_t spanned;
        ASSERT_TRUE(PlaneFromPoints(spanned, points[0], points[1], points[2]));
        // Corners taken in the reverse direction span the same plane facing the other way, which
        // would give a product near -1.
        EXPECT_GT(Vec3Dot(spanned, planes[face].normal), 0.99f) << "face " << face;
    }
}

TEST_F(BrushFaceWindingsTest, PyramidApexOfFourFacesIsOneCorner)
{
    // A square pyramid: four faces meet at the apex, so each face holds three apex records.
    const float s = 0.70710678f;
    // The slopes are x + z = 8 and its three turns around z, so the apex is (0, 0, 8) and the base
    // corners are at 8 and -8 in x and y.
    const std::vector<PlaneDesc> planes = {
        {{0, 0, -1}, 0}, {{s, 0, s}, 8 * s}, {{-s, 0, s}, 8 * s}, {{0, s, s}, 8 * s}, {{0, -s, s}, 8 * s}};
    const std::vector<BrushCorner> corners = BrushCorners(planes);
    int apexRecords = 0;
    for (const BrushCorner &corner : corners)
        apexRecords += corner.xyz[2] > 7.9f;
    // Four slopes through one point make four sets of three, hence four records at the same place.
    ASSERT_EQ(apexRecords, 4);
    // Plane 0 is the base, so the slopes are 1 to 4. A slope is bounded by the base and its two
    // neighbours; the opposite slope touches it only at the apex and must not become a side.
    for (int face = 1; face < 5; ++face) {
        BrushWinding winding;
        ASSERT_TRUE(Wind(planes, corners, face, &winding)) << "face " << face;
        EXPECT_EQ(winding.numsides, 3) << "the apex is one corner of the triangle, face " << face;
        int baseSides = 0;
        for (int k = 0; k < winding.numsides; ++k)
            baseSides += winding.sides[k] == 0;
        EXPECT_EQ(baseSides, 1);
    }
    BrushWinding base;
    ASSERT_TRUE(Wind(planes, corners, 0, &base));
    EXPECT_EQ(base.numsides, 4);
}

TEST_F(BrushFaceWindingsTest, FacesWithoutAnOutlineHaveNoWinding)
{
    // Corners at only two distinct places (within 0.01), and a face of fewer than three corners.
    std::vector<BrushCorner> corners = {
        {{0, 0, 0}, {0, 1, 2}}, {{0.005f, 0, 0}, {0, 2, 3}}, {{4, 0, 0}, {0, 3, 4}}, {{4, 0.008f, 0}, {0, 4, 1}}};
    const float plane[4] = {0, 0, 1, 0};
    BrushWinding winding;
    // The four records lie on plane 0, but the first two are 0.005 apart and the last two 0.008,
    // so they merge into two places, which make an edge and no area.
    EXPECT_FALSE(BrushFaceWindings("test.map", plane, 0, corners.data(), 4, &winding, 12));
    // Only the first and the last record name plane 1, one short of a polygon.
    EXPECT_FALSE(BrushFaceWindings("test.map", plane, 1, corners.data(), 4, &winding, 12));
}

// Records that name only two planes besides the face (the same meeting given at several spots)
// bound no outline: the face has no winding and nothing asserts.
TEST_F(BrushFaceWindingsTest, CornersOfOnlyTwoOtherPlanesHaveNoWinding)
{
    EngineAssertCapture asserts;
    const std::vector<BrushCorner> corners = {
        {{0, 0, 0}, {0, 1, 2}}, {{4, 0, 0}, {0, 2, 1}}, {{0, 4, 0}, {1, 0, 2}}, {{4, 4, 0}, {2, 1, 0}}};
    const float plane[4] = {0, 0, 1, 0};
    // The points are distinct and would make a triangle or a square by position alone. The refusal
    // has to come from the plane indices, which offer face 0 just planes 1 and 2 as sides.
    for (int count = 3; count <= 4; ++count) {
        BrushWinding winding;
        EXPECT_FALSE(BrushFaceWindings("test.map", plane, 0, corners.data(), count, &winding, 12)) << count;
    }
    EXPECT_EQ(0, asserts.Count());
}

TEST_F(BrushFaceWindingsTest, MoreSidesThanTheLimitIsRefused)
{
    const std::vector<PlaneDesc> planes = PrismPlanes(13);
    const std::vector<BrushCorner> corners = BrushCorners(planes);
    ASSERT_EQ(corners.size(), 26u);
    BrushWinding winding;
    EnginePrintCapture prints;
    // Sides are planes 0 to 12, so face 13 is the cap at z = 0, with 13 edges against a limit of
    // 12.
    EXPECT_FALSE(Wind(planes, corners, 13, &winding, 12));
    EXPECT_TRUE(prints.Saw("ERROR: Brush face has too many edges. Approx pos("));
    EXPECT_TRUE(prints.Saw("Map file test.map.\n"));
    // The limit is inclusive: 13 edges pass with a limit of 13.
    EXPECT_TRUE(Wind(planes, corners, 13, &winding, 13));
    EXPECT_EQ(winding.numsides, 13);
    // The limit counts the edges of the one face, not the planes of the brush: a side of this same
    // prism has four edges and passes with 12.
    EXPECT_TRUE(Wind(planes, corners, 0, &winding, 12));
    EXPECT_EQ(winding.numsides, 4);
}

TEST_F(BrushFaceWindingsTest, HelpersNameTheOtherPlanes)
{
    const BrushCorner corner = {{0, 0, 0}, {3, 5, 9}};
    // Given two of a record's planes, the remaining one is returned, whichever slot it stands in.
    EXPECT_EQ(ThirdPlane(&corner, 5, 9), 3);
    EXPECT_EQ(ThirdPlane(&corner, 3, 5), 9);
    EXPECT_TRUE(IsPtFormedByThisPlane(9, &corner));
    EXPECT_FALSE(IsPtFormedByThisPlane(4, &corner));
}
