/*
 * Exact hand-worked cases pin down edge behaviour such as touching, empty and degenerate input,
 * and two random sweeps compare BoxOnPlaneSide and CullBoxFromCone with the slow references
 * BruteForceSide and PointInCone. Lcg feeds the sweeps from a constant seed, so a failing index
 * printed by a test can be reproduced. Where a test also passes invalid input, it first creates a
 * MathAssertCapture and then checks how many asserts were raised.
 */
#include "universal/com_bounds.h"

#include <gtest/gtest.h>

#include <cmath>

#include "math_test_support.h"

namespace {

// Corner-by-corner reference for BoxOnPlaneSide.
int BruteForceSide(const vec3_t mins, const vec3_t maxs, const CollisionPlane &plane)
{
    bool front = false;
    bool back = false;
    for (int corner = 0; corner < 8; ++corner) {
        // The bits of the corner index pick the side per axis: corner 5 is binary 101, so it takes
        // maxs on x, mins on y and maxs on z.
        vec3_t p;
        for (int i = 0; i < 3; ++i)
            p[i] = (corner >> i) & 1 ? maxs[i] : mins[i];
        // A corner exactly on the plane counts as front. That is why a box that just touches from
        // the front gives 1 and not 3.
        float d = Vec3Dot(plane.normal, p);
        if (d >= plane.dist)
            front = true;
        if (d < plane.dist)
            back = true;
    }
    // The result is a bit pair, 1 for front and 2 for back, with 3 meaning the plane cuts the box.
    // If no comparison held, as with NaN, it also falls through to 3.
    return (front && !back) ? 1 : (back && !front) ? 2 : 3;
}

// Deterministic values in [-1, 1).
struct Lcg {
    // The unsigned state wraps modulo 2^32, which the generator relies on. Each test makes its own
    // Lcg, so one test's draws don't shift another's.
    uint32_t state = 12345;
    float Next()
    {
        state = state * 1664525u + 1013904223u;
        // Dropping the low 8 bits leaves 24, which a float holds exactly. The quotient runs from 0
        // to just under 2, so -1 can come out but 1 cannot.
        return static_cast<float>(state >> 8) / 8388608.0f - 1.0f;
    }
};

// True when p lies inside the cone that opens from apex around -axis.
bool PointInCone(const vec3_t apex, const vec3_t axis, float cosHalfFov, const vec3_t p)
{
    // The axis must have unit length, because only the distance is divided out before the result
    // is compared as a cosine.
    vec3_t d;
    Vec3Sub(p, apex, d);
    float length = Vec3Length(d);
    // The apex itself counts as inside, and returning here also avoids dividing by zero.
    if (length == 0.0f)
        return true;
    return -Vec3Dot(d, axis) / length >= cosHalfFov;
}

} // namespace

TEST(ComBoundsPlanes, SignbitsAndBoxSides)
{
    CollisionPlane plane = {};
    Vec3Set(plane.normal, -1.0f, 0.0f, 0.0f);
    SetPlaneSignbits(&plane);
    // Bit i is set when component i of the normal is negative: x alone gives 1, while y and z
    // together give 2 + 4 = 6.
    EXPECT_EQ(1, plane.signbits);
    Vec3Set(plane.normal, 0.0f, -0.6f, -0.8f);
    SetPlaneSignbits(&plane);
    EXPECT_EQ(6, plane.signbits);

    // A box whose minimum touches the plane from the front is wholly in front.
    Vec3Set(plane.normal, 0.0f, 0.0f, 1.0f);
    plane.dist = 10.0f;
    SetPlaneSignbits(&plane);
    const vec3_t mins = {-5.0f, -5.0f, 10.0f};
    const vec3_t maxs = {5.0f, 5.0f, 20.0f};
    EXPECT_EQ(1, BoxOnPlaneSide(mins, maxs, &plane));
    // The box spans z from 10 to 20, so a plane at 20.5 leaves it wholly behind and one at 15 cuts
    // it.
    plane.dist = 20.5f;
    EXPECT_EQ(2, BoxOnPlaneSide(mins, maxs, &plane));
    plane.dist = 15.0f;
    EXPECT_EQ(3, BoxOnPlaneSide(mins, maxs, &plane));

    Lcg rng;
    for (int i = 0; i < 400; ++i) {
        Vec3Set(plane.normal, rng.Next(), rng.Next(), rng.Next());
        // Each fifth normal gets a zero component on a changing axis (x at 0, z at 5, y at 10), so
        // planes parallel to an axis are covered too.
        if (i % 5 == 0)
            plane.normal[i % 3] = 0.0f;
        Vec3Normalize(plane.normal);
        plane.dist = rng.Next() * 20.0f;
        // The sign bits must be refreshed after the normal changes, since BoxOnPlaneSide relies on
        // them and not just on the normal.
        SetPlaneSignbits(&plane);
        vec3_t a = {rng.Next() * 20.0f, rng.Next() * 20.0f, rng.Next() * 20.0f};
        // Each size lies in [0, 20), so adding it to a can't produce a box whose minimum exceeds
        // its maximum.
        vec3_t size = {rng.Next() * 10.0f + 10.0f, rng.Next() * 10.0f + 10.0f, rng.Next() * 10.0f + 10.0f};
        vec3_t b;
        Vec3Add(a, size, b);
        EXPECT_EQ(BruteForceSide(a, b, plane), BoxOnPlaneSide(a, b, &plane)) << i;
    }

    MathAssertCapture asserts;
    // Three sign bits reach 7 at most, so 9 is invalid. The call must assert once and still return
    // 3, the answer for a cut box.
    plane.signbits = 9;
    EXPECT_EQ(3, BoxOnPlaneSide(mins, maxs, &plane));
    // This has to be an ASSERT, because Last() below needs a captured entry.
    ASSERT_EQ(1, asserts.Count());
    EXPECT_EQ(1, asserts.Last().type);
    EXPECT_EQ("BoxOnPlaneSide: invalid signbits for plane", asserts.Last().message);
}

TEST(ComBoundsPlanes, PlaneFromPoints)
{
    const vec3_t a = {0.0f, 0.0f, 5.0f};
    const vec3_t b = {0.0f, 1.0f, 5.0f};
    const vec3_t c = {1.0f, 0.0f, 5.0f};
    vec4_t plane;
    // The normal points along (c - a) x (b - a), here (1,0,0) x (0,1,0) = (0,0,1). Swapping b and
    // c would flip it.
    ASSERT_TRUE(PlaneFromPoints(plane, a, b, c));
    EXPECT_EQ(0.0f, plane[0]);
    EXPECT_EQ(0.0f, plane[1]);
    EXPECT_EQ(1.0f, plane[2]);
    EXPECT_EQ(5.0f, plane[3]);

    const vec3_t d = {2.0f, 2.0f, 2.0f};
    const vec3_t e = {4.0f, 4.0f, 4.0f};
    // A repeated point, or three points on one line as with the origin, d and e below, spans no
    // plane, so the function must report failure.
    EXPECT_FALSE(PlaneFromPoints(plane, a, a, c));
    const vec3_t origin = {0.0f, 0.0f, 0.0f};
    EXPECT_FALSE(PlaneFromPoints(plane, origin, d, e));

    // A sliver whose angle at the first point is tiny: the corner at the second point decides.
    const vec3_t p0 = {0.0f, 0.0f, 0.0f};
    // With p1 just 0.0005 from p2, the angle at p0 is about 0.0005 radians, while the one at p1 is
    // close to 90 degrees and gives a usable normal.
    const vec3_t p1 = {1.0f, 0.0005f, 0.0f};
    const vec3_t p2 = {1.0f, 0.0f, 0.0f};
    ASSERT_TRUE(PlaneFromPoints(plane, p0, p1, p2));
    EXPECT_EQ(0.0f, plane[0]);
    EXPECT_EQ(0.0f, plane[1]);
    EXPECT_EQ(1.0f, plane[2]);
    EXPECT_EQ(0.0f, plane[3]);
}

TEST(ComBoundsPlanes, IntersectAndSnap)
{
    const vec4_t axial[3] = {{1.0f, 0.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 0.0f, 2.0f}, {0.0f, 0.0f, 1.0f, 3.0f}};
    vec3_t p;
    ASSERT_TRUE(IntersectPlanes(axial, p));
    EXPECT_EQ(1.0f, p[0]);
    EXPECT_EQ(2.0f, p[1]);
    EXPECT_EQ(3.0f, p[2]);

    // The first two planes are x = 1 and x = 2, which never meet, so there is no common point.
    const vec4_t parallel[3] = {{1.0f, 0.0f, 0.0f, 1.0f}, {1.0f, 0.0f, 0.0f, 2.0f}, {0.0f, 0.0f, 1.0f, 3.0f}};
    EXPECT_FALSE(IntersectPlanes(parallel, p));

    // The grid step is 0.25 and the tolerance 0.01. 1.004 is 0.004 from 1.0 and snaps, while 1.1
    // further down is 0.1 from its nearest grid value and stays.
    vec3_t nearGrid = {1.004f, 2.0f, 3.0f};
    SnapPointToIntersectingPlanes(axial, nearGrid, 0.25f, 0.01f);
    EXPECT_EQ(1.0f, nearGrid[0]);
    vec3_t offGrid = {1.1f, 2.0f, 3.0f};
    SnapPointToIntersectingPlanes(axial, offGrid, 0.25f, 0.01f);
    EXPECT_EQ(1.1f, offGrid[0]);

    // Three planes through (1.009, 2.009, 3.009): snapping all three axes would move the
    // point off the diagonal plane by more than it gains, so it stays.
    const float r3 = 1.0f / std::sqrt(3.0f);
    const float r2 = 1.0f / std::sqrt(2.0f);
    const float r6 = 1.0f / std::sqrt(6.0f);
    vec4_t tilted[3] = {{r3, r3, r3, 0.0f}, {r2, -r2, 0.0f, 0.0f}, {r6, r6, -2.0f * r6, 0.0f}};
    // Each coordinate is 0.009 above a whole number, inside the 0.01 tolerance on its own. Moving
    // all three shifts the point 0.009 * sqrt(3), about 0.0156, off the first plane.
    const vec3_t corner = {1.009f, 2.009f, 3.009f};
    // The distances are derived from the corner, so the point starts on all three planes up to
    // rounding.
    for (vec4_t &plane : tilted)
        plane[3] = Vec3Dot(plane, corner);
    vec3_t kept = {1.009f, 2.009f, 3.009f};
    SnapPointToIntersectingPlanes(tilted, kept, 1.0f, 0.01f);
    EXPECT_EQ(corner[0], kept[0]);
    EXPECT_EQ(corner[1], kept[1]);
    EXPECT_EQ(corner[2], kept[2]);
}

TEST(ComBoundsPlanes, PointInConvexPolygon)
{
    // Every edge must have the point on its right: a clockwise square in (x, y).
    const vec3_t square[4] = {{0.0f, 0.0f, 9.0f}, {0.0f, 4.0f, 9.0f}, {4.0f, 4.0f, 9.0f}, {4.0f, 0.0f, 9.0f}};
    // The z values differ from the polygon's on purpose: just the two axes passed by index take
    // part.
    const vec3_t inside = {1.0f, 3.0f, 0.0f};
    const vec3_t outside = {5.0f, 1.0f, 0.0f};
    const vec3_t onEdge = {4.0f, 2.0f, 0.0f};
    EXPECT_TRUE(PointInConvexPolygon2D(square, 4, 0, 1, inside));
    EXPECT_FALSE(PointInConvexPolygon2D(square, 4, 0, 1, outside));
    EXPECT_TRUE(PointInConvexPolygon2D(square, 4, 0, 1, onEdge));
    // With the axes swapped the winding is reversed.
    EXPECT_FALSE(PointInConvexPolygon2D(square, 4, 1, 0, inside));
    // With no vertices there is no edge to reject the point, so even the outside one is accepted.
    EXPECT_TRUE(PointInConvexPolygon2D(square, 0, 0, 1, outside));
}

TEST(ComBounds, ClearAddExpandOverlap)
{
    vec3_t mins;
    vec3_t maxs;
    ClearBounds(mins, maxs);
    // Cleared bounds are inverted, with mins high and maxs low, so the first point added replaces
    // both.
    EXPECT_EQ(131072.0f, mins[0]);
    EXPECT_EQ(-131072.0f, maxs[2]);
    const vec3_t p = {1.0f, -2.0f, 3.0f};
    AddPointToBounds(p, mins, maxs);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(p[i], mins[i]);
        EXPECT_EQ(p[i], maxs[i]);
    }
    const vec3_t q = {-1.0f, 5.0f, 3.0f};
    AddPointToBounds(q, mins, maxs);
    EXPECT_EQ(-1.0f, mins[0]);
    EXPECT_EQ(5.0f, maxs[1]);
    EXPECT_EQ(-2.0f, mins[1]);

    vec2_t mins2 = {0.0f, 0.0f};
    vec2_t maxs2 = {1.0f, 1.0f};
    const vec2_t p2 = {-3.0f, 4.0f};
    AddPointToBounds2D(p2, mins2, maxs2);
    EXPECT_EQ(-3.0f, mins2[0]);
    EXPECT_EQ(4.0f, maxs2[1]);

    // The first pair is the box to add and the second pair is grown in place. A side that already
    // reaches further is kept, such as mins[1] at -2.
    const vec3_t addMins = {-10.0f, 0.0f, 0.0f};
    const vec3_t addMaxs = {0.0f, 0.0f, 10.0f};
    ExpandBounds(addMins, addMaxs, mins, maxs);
    EXPECT_EQ(-10.0f, mins[0]);
    EXPECT_EQ(-2.0f, mins[1]);
    EXPECT_EQ(10.0f, maxs[2]);

    const vec3_t aMins = {0.0f, 0.0f, 0.0f};
    const vec3_t aMaxs = {1.0f, 1.0f, 1.0f};
    // This box shares just the face x = 1 with the first one, and touching counts as overlap.
    const vec3_t touchMins = {1.0f, 0.5f, 0.5f};
    const vec3_t touchMaxs = {2.0f, 2.0f, 2.0f};
    const vec3_t apartMins = {0.0f, 0.0f, 1.5f};
    const vec3_t apartMaxs = {1.0f, 1.0f, 2.0f};
    EXPECT_TRUE(BoundsOverlap(aMins, aMaxs, touchMins, touchMaxs));
    EXPECT_FALSE(BoundsOverlap(aMins, aMaxs, apartMins, apartMaxs));
    EXPECT_FALSE(BoundsOverlap(apartMins, apartMaxs, aMins, aMaxs));

    vec3_t bMins = {0.0f, 0.0f, 0.0f};
    vec3_t bMaxs = {1.0f, 1.0f, 1.0f};
    // A positive component raises maxs and a negative one lowers mins, so the result covers both
    // the start and the end of the move. Zero changes neither.
    const vec3_t move = {2.0f, -3.0f, 0.0f};
    ExpandBoundsByVector(bMins, bMaxs, move);
    EXPECT_EQ(3.0f, bMaxs[0]);
    EXPECT_EQ(0.0f, bMins[0]);
    EXPECT_EQ(-3.0f, bMins[1]);
    EXPECT_EQ(1.0f, bMaxs[1]);
    EXPECT_EQ(0.0f, bMins[2]);
    EXPECT_EQ(1.0f, bMaxs[2]);
}

TEST(ComBounds, ExpandHeightToWidth)
{
    vec3_t mins = {-10.0f, -20.0f, 0.0f};
    vec3_t maxs = {10.0f, 20.0f, 8.0f};
    Bounds_ExpandHeightToWidth(mins, maxs);
    // The larger width is 40 and the height 8, so the missing 32 is split evenly: 0 - 16 and 8 +
    // 16.
    EXPECT_EQ(-16.0f, mins[2]);
    EXPECT_EQ(24.0f, maxs[2]);
    EXPECT_EQ(-20.0f, mins[1]);

    vec3_t tallMins = {-1.0f, -1.0f, 0.0f};
    vec3_t tallMaxs = {1.0f, 1.0f, 50.0f};
    Bounds_ExpandHeightToWidth(tallMins, tallMaxs);
    EXPECT_EQ(0.0f, tallMins[2]);
    EXPECT_EQ(50.0f, tallMaxs[2]);

    MathAssertCapture asserts;
    // x is inverted here while y and z are valid, so a single assert is expected.
    vec3_t badMins = {1.0f, 0.0f, 0.0f};
    vec3_t badMaxs = {0.0f, 1.0f, 1.0f};
    Bounds_ExpandHeightToWidth(badMins, badMaxs);
    EXPECT_EQ(1, asserts.Count());
}

TEST(ComBoundsCulling, PlanesAndSpheres)
{
    // A view pointing down +x: points with x < 0 are outside (positive side of the plane).
    const vec4_t planes[2] = {{-1.0f, 0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f, -100.0f}};
    const vec3_t aheadMins = {1.0f, -1.0f, -1.0f};
    const vec3_t aheadMaxs = {2.0f, 1.0f, 1.0f};
    // This box reaches x = 0, exactly on the plane, and is still rejected: a box must cross to the
    // negative side to be kept.
    const vec3_t behindMins = {-3.0f, -1.0f, -1.0f};
    const vec3_t behindMaxs = {0.0f, 1.0f, 1.0f};
    const vec3_t straddleMins = {-1.0f, -1.0f, -1.0f};
    const vec3_t straddleMaxs = {1.0f, 1.0f, 1.0f};
    EXPECT_TRUE(BoxInPlanes(planes, 2, aheadMins, aheadMaxs));
    EXPECT_FALSE(BoxInPlanes(planes, 2, behindMins, behindMaxs));
    EXPECT_TRUE(BoxInPlanes(planes, 2, straddleMins, straddleMaxs));
    EXPECT_TRUE(BoxInPlanes(planes, 0, behindMins, behindMaxs));
    // The fourth plane value is added to the dot product, unlike CollisionPlane's dist: 100 +
    // (-100) = 0, which already counts as outside.
    const vec3_t highMins = {1.0f, -1.0f, 100.0f};
    const vec3_t highMaxs = {2.0f, 1.0f, 101.0f};
    EXPECT_FALSE(BoxInPlanes(planes, 2, highMins, highMaxs));

    const vec3_t behind = {-3.0f, 0.0f, 0.0f};
    EXPECT_FALSE(SphereInPlanes(planes, 2, behind, 2.0f));
    // The centre is 3 outside the plane. Unlike a box, a sphere that just touches is kept.
    EXPECT_TRUE(SphereInPlanes(planes, 2, behind, 3.0f));
    EXPECT_TRUE(SphereInPlanes(planes, 0, behind, 0.0f));

    const vec3_t centre = {0.0f, 0.0f, 0.0f};
    const vec3_t boxCentre = {5.0f, 6.0f, 0.0f};
    const vec3_t halfSize = {2.0f, 2.0f, 2.0f};
    // The box's nearest point to the origin is (3, 4, 0), at distance 5, so radius 4.9 misses it
    // and 5.0 just touches.
    EXPECT_TRUE(CullBoxFromSphere(centre, 4.9f, boxCentre, halfSize));
    EXPECT_FALSE(CullBoxFromSphere(centre, 5.0f, boxCentre, halfSize));
    EXPECT_FALSE(CullBoxFromSphere(boxCentre, 0.0f, boxCentre, halfSize));
}

TEST(ComBoundsCulling, ConesNeverCullWhatTheyContain)
{
    const vec3_t apex = {0.0f, 0.0f, 0.0f};
    const vec3_t axis = {1.0f, 0.0f, 0.0f};
    const float cos45 = std::sqrt(0.5f);
    const vec3_t unit = {1.0f, 1.0f, 1.0f};
    const vec3_t along = {-10.0f, 0.0f, 0.0f};
    const vec3_t ahead = {10.0f, 0.0f, 0.0f};
    const vec3_t aside = {-10.0f, 30.0f, 0.0f};
    // The centre lies slightly outside the 45-degree cone, but the corner at (-11, 9.5) is inside,
    // so testing the centre alone would cull wrongly.
    const vec3_t edge = {-10.0f, 10.5f, 0.0f};
    EXPECT_FALSE(CullBoxFromCone(apex, axis, cos45, along, unit));
    EXPECT_TRUE(CullBoxFromCone(apex, axis, cos45, ahead, unit));
    EXPECT_TRUE(CullBoxFromCone(apex, axis, cos45, aside, unit));
    EXPECT_FALSE(CullBoxFromCone(apex, axis, cos45, edge, unit));

    EXPECT_FALSE(CullSphereFromCone(apex, axis, cos45, along, 1.0f));
    EXPECT_TRUE(CullSphereFromCone(apex, axis, cos45, ahead, 1.0f));
    EXPECT_TRUE(CullSphereFromCone(apex, axis, cos45, aside, 1.0f));

    // The range is first widened to ceil(range / cos).
    const vec3_t far = {-20.0f, 0.0f, 0.0f};
    // The box begins 19 away along the cone. Range 14 widens to ceil(19.8) = 20 and reaches it,
    // while 12 widens to ceil(16.97) = 17 and doesn't.
    EXPECT_FALSE(CullBoxFromConicSectionOfSphere(apex, axis, cos45, 14.0f, far, unit));
    EXPECT_TRUE(CullBoxFromConicSectionOfSphere(apex, axis, cos45, 12.0f, far, unit));
    EXPECT_TRUE(CullBoxFromConicSectionOfSphere(apex, axis, cos45, 100.0f, aside, unit));
    // A zero cosine opens the cone into the half space x < 0, which contains this box.
    EXPECT_FALSE(CullBoxFromConicSectionOfSphere(apex, axis, 0.0f, 100.0f, aside, unit));

    // Whatever the test culls has no sampled point inside the cone.
    Lcg rng;
    int culled = 0;
    for (int i = 0; i < 300; ++i) {
        vec3_t dir = {rng.Next(), rng.Next(), rng.Next()};
        Vec3Normalize(dir);
        // The cosine stays within about 0.05 to 0.95, clear of the negative values that assert.
        float cosine = (rng.Next() + 1.0f) * 0.45f + 0.05f;
        vec3_t boxCentre = {rng.Next() * 30.0f, rng.Next() * 30.0f, rng.Next() * 30.0f};
        vec3_t half = {rng.Next() * 3.0f + 3.5f, rng.Next() * 3.0f + 3.5f, rng.Next() * 3.0f + 3.5f};
        // The check is one-sided: keeping a box that lies outside the cone is allowed, so kept
        // boxes are skipped.
        if (!CullBoxFromCone(apex, dir, cosine, boxCentre, half))
            continue;
        ++culled;
        for (int s = 0; s < 27; ++s) {
            vec3_t p;
            // s is read as three base-3 digits, each less 1: s = 5 gives 1, 0, -1. The 27 samples
            // are the corners, edge middles, face centres and centre.
            for (int k = 0; k < 3; ++k)
                p[k] = boxCentre[k] + half[k] * static_cast<float>((s / (k == 0 ? 1 : k == 1 ? 3 : 9)) % 3 - 1);
            // The slightly larger cosine narrows the reference cone, so rounding at its boundary
            // doesn't fail the test.
            EXPECT_FALSE(PointInCone(apex, dir, cosine * 1.0001f, p)) << i << " " << s;
        }
    }
    // Without this the loop could pass by culling nothing.
    EXPECT_GT(culled, 50);

    MathAssertCapture asserts;
    CullBoxFromCone(apex, axis, -0.5f, along, unit);
    CullSphereFromCone(apex, axis, -0.5f, along, 1.0f);
    EXPECT_EQ(2, asserts.Count());
}

TEST(ComBoundsCulling, PointInArcSector)
{
    // The origin is away from zero, so a yaw taken from the raw position instead of the difference
    // would give wrong answers.
    const vec3_t origin = {100.0f, 100.0f, 0.0f};
    struct Case {
        float yawDeg;
        float dist;
        float z;
        float yawMin;
        float yawMax;
        bool expected;
    };
    // The range 350 to 10 wraps through 0, so 5 and 355 are inside and 180 is not; 30 to 60 is the
    // plain case.
    const Case cases[] = {
        {5.0f, 50.0f, 0.0f, 350.0f, 10.0f, true},   {180.0f, 50.0f, 0.0f, 350.0f, 10.0f, false},
        {355.0f, 50.0f, 0.0f, 350.0f, 10.0f, true}, {45.0f, 50.0f, 0.0f, 30.0f, 60.0f, true},
        {90.0f, 50.0f, 0.0f, 30.0f, 60.0f, false},  {45.0f, 80.0f, 0.0f, 30.0f, 60.0f, false},
        {45.0f, 50.0f, 25.0f, 30.0f, 60.0f, false}, {45.0f, 50.0f, 15.0f, 30.0f, 60.0f, true},
    };
    for (const Case &c : cases) {
        float rad = DegToRad(c.yawDeg);
        vec3_t pos = {origin[0] + c.dist * std::cos(rad), origin[1] + c.dist * std::sin(rad), c.z};
        // Within 60 of the object's radius 5, and within 20 in height.
        EXPECT_EQ(c.expected, Vec3InArc(pos, 5.0f, origin, 60.0f, c.yawMin, c.yawMax, 20.0f))
            << c.yawDeg << " " << c.dist << " " << c.z;
    }
}
