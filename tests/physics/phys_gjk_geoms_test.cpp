// The geometries of the player's convex-shape collision: the standing player's polygonal
// cylinder, its support points and bottom tests in both modes, the walkable face tests of brushes
// and partitions, the contact-plane set's limit and the plane solver.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "bgame/bg_test_support.h"
#include "physics/phys_gjk_geoms.h"
#include "qcommon/cm_local.h"
#include "qcommon/dvar_table.h"
#include "universal/com_bounds.h"
#include "universal/com_vector.h"

namespace {

// The tests on this fixture share one shape, so their expected numbers trace back to the bounds
// and margin in StandingShape(). Changing either moves almost every constant below.
class GjkGeomsTest : public BgTest {
protected:
    static gjk_polygon_cylinder_t StandingShape()
    {
        // The box starts at z 0, so the shape's origin is at the feet, not in the middle. That is
        // why the centre is expected at z 35 and the apexes at 0.375 and 69.625.
        const vec3_t mins = {-15.0f, -15.0f, 0.0f};
        const vec3_t maxs = {15.0f, 15.0f, 70.0f};
        gjk_polygon_cylinder_t shape;
        gjk_polygon_cylinder_setup(mins, maxs, GJK_CHARACTER_MARGIN, &shape);
        return shape;
    }
};

TEST_F(GjkGeomsTest, StandingPlayerShapeHasTheCharacterDimensions)
{
    const gjk_polygon_cylinder_t shape = StandingShape();
    // The core is 0.375 smaller than the bounds on every side: half the height is 35 - 0.375 =
    // 34.625 and the radius is 15 - 0.375 = 14.625. With the 0.5 margin added back, the surface
    // reaches 0.125 beyond the bounds.
    EXPECT_FLOAT_EQ(34.625f, shape.m_half_height);
    EXPECT_FLOAT_EQ(14.625f, shape.m_capsule_radius);
    // The corner radius is larger than the capsule radius because the flats of the ring, not its
    // corners, touch the circle: 14.625 / cos(15 degrees) = 15.140914, the value for twelve sides.
    EXPECT_NEAR(15.140914f, shape.m_polygon_cylinder_radius, 0.000002f);
    EXPECT_FLOAT_EQ(35.0f, shape.m_centre[2]);
    EXPECT_FLOAT_EQ(10.0f, shape.m_head_offset);
    EXPECT_FLOAT_EQ(2.0f, shape.m_foot_offset);
    EXPECT_EQ(GJK_GEOM_POLYGON_CYLINDER, shape.get_geom_type());
    EXPECT_FLOAT_EQ(0.5f, shape.get_margin());
    // In capsule mode the core is only a segment, so the whole radius moves into the margin:
    // 14.625 + 0.5 = 15.125. The mode is changed on a copy, and no new setup is needed for
    // get_margin() to follow it.
    gjk_polygon_cylinder_t capsule = shape;
    capsule.m_mode = gjk_polygon_cylinder_t::MODE_CAPSULE;
    EXPECT_FLOAT_EQ(15.125f, capsule.get_margin());
}

TEST_F(GjkGeomsTest, FootContactsReach2Point125InPolygonModeAnd14InCapsuleMode)
{
    // The adjustment raises the limit by its own amount in both modes: 2.125 + 5 = 7.125 for the
    // polygon and 14 + 5 = 19 for the capsule.
    struct Case {
        float adjust;
        gjk_polygon_cylinder_t::mode_t mode;
        float limit;
    };
    for (const Case &c : {Case{0.0f, gjk_polygon_cylinder_t::MODE_POLYGON, 2.125f},
                          Case{0.0f, gjk_polygon_cylinder_t::MODE_CAPSULE, 14.0f},
                          Case{5.0f, gjk_polygon_cylinder_t::MODE_POLYGON, 7.125f},
                          Case{5.0f, gjk_polygon_cylinder_t::MODE_CAPSULE, 19.0f}}) {
        // The dvar is set before the shape is built, so a case holds whether the value is read
        // during setup or in is_bottom_point().
        SetFloat(phys_player_collision_adjust_height, c.adjust);
        gjk_polygon_cylinder_t shape = StandingShape();
        shape.m_mode = c.mode;
        // The limit itself still counts as bottom and a point 0.01 higher does not, which pins the
        // comparison as inclusive.
        const vec3_t at = {14.0f, 0.0f, c.limit};
        const vec3_t above = {14.0f, 0.0f, c.limit + 0.01f};
        EXPECT_TRUE(shape.is_bottom_point(at)) << c.adjust << " " << c.mode;
        EXPECT_FALSE(shape.is_bottom_point(above)) << c.adjust << " " << c.mode;
    }
}

TEST_F(GjkGeomsTest, SupportPointsAreRingCornersApexesOrSegmentEnds)
{
    gjk_polygon_cylinder_t shape = StandingShape();
    struct Case {
        vec3_t dir;
        vec3_t point;
    };
    // Heights follow from the core: the apexes are at 35 - 34.625 = 0.375 and 35 + 34.625 =
    // 69.625, the bottom ring lies the foot offset of 2 above the lower apex (2.375) and the top
    // ring the head offset of 10 below the upper one (59.625).
    const float r = shape.m_polygon_cylinder_radius;
    const Case cases[] = {
        {{1.0f, 0.1f, -1.0f}, {r, 0.0f, 2.375f}},    // the bottom ring, corner on +x
        {{0.0f, 1.0f, 0.2f}, {0.0f, r, 59.625f}},    // the top ring, corner on +y
        {{0.0f, 0.0f, -1.0f}, {0.0f, 0.0f, 0.375f}}, // the bottom apex
        {{0.1f, 0.0f, 1.0f}, {0.0f, 0.0f, 69.625f}}, // the top apex
    };
    for (const Case &c : cases) {
        vec3_t out;
        // The directions are not unit length; only which point lies farthest along them matters.
        // For {0.1, 0, 1} the top apex scores 69.625 and the ring corner on +x only 1.514 + 59.625
        // = 61.139, so a slight tilt still gives the apex.
        shape.support_point(c.dir, out);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(c.point[i], out[i], 0.0001f) << c.dir[0] << " " << c.dir[1] << " " << c.dir[2];
    }
    shape.m_mode = gjk_polygon_cylinder_t::MODE_CAPSULE;
    const vec3_t down = {0.3f, 0.0f, -1.0f};
    vec3_t out;
    shape.support_point(down, out);
    // The lower segment end is one capsule radius above the bottom of the core: 0.375 + 14.625 =
    // 15. The sideways part of the direction does not change the height, since the radius belongs
    // to the margin and not to the support point.
    EXPECT_FLOAT_EQ(15.0f, out[2]);
}

TEST_F(GjkGeomsTest, BrushFacesAreWalkableOnTopAndAtItsEdgeButNotOnTheSide)
{
    // None of the test points lies on this slanted side. The plane is 80 from the origin along its
    // normal; the top face point is at 67.9 and the top edge point at 90.5, so the answers must
    // hold with a side present that neither point touches.
    CollisionPlane slope = {};
    Vec3Set(slope.normal, 0.70710677f, 0.0f, 0.70710677f);
    slope.dist = 80.0f;
    CollisionBrushSide side = {&slope, 1, 0};
    CollisionBrush brush = {};
    Vec3Set(brush.mins, 0.0f, 0.0f, 0.0f);
    Vec3Set(brush.maxs, 64.0f, 64.0f, 64.0f);
    brush.numsides = 1;
    brush.sides = &side;
    const vec3_t up = {0.0f, 0.0f, 1.0f};
    struct Case {
        vec3_t point;
        bool walkable;
    };
    const Case cases[] = {
        {{32.0f, 32.0f, 64.0f}, true},  // the top face
        {{64.0f, 32.0f, 10.0f}, false}, // the +x side
        {{64.0f, 32.0f, 64.0f}, true},  // the top edge: it lies on the top face too
        {{32.0f, 0.0f, 10.0f}, false},  // the -y side
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.walkable, Phys_GjkBrushFaceWalkable(&brush, c.point, up)) << c.point[0] << " " << c.point[2];
    // Setup receives storage for both forms of the geometry and the test uses only the pointer it
    // returns. Keep both locals alive for as long as geom is used.
    gjk_brush_t geomAsBrush;
    gjk_aabb_t geomAsBox;
    const gjk_base_t &geom = *gjk_brush_setup(&brush, &geomAsBrush, &geomAsBox);
    EXPECT_EQ(&brush, geom.get_brush());
    // The same question asked through the base class must agree with the direct call on the brush.
    EXPECT_TRUE(geom.is_walkable_contact(cases[0].point, up));
}

TEST_F(GjkGeomsTest, PartitionTrianglesDecideWalkabilityAndDegenerateOnesAreSkipped)
{
    // A floor triangle at z 40, a wall triangle through x 0 and a degenerate one, in the clip
    // map's lists; the wall point lies below the floor's plane.
    vec3_t verts[] = {{0.0f, 0.0f, 40.0f}, {64.0f, 0.0f, 40.0f}, {0.0f, 64.0f, 40.0f}, {0.0f, 0.0f, 0.0f},
                      {0.0f, 0.0f, 64.0f}, {0.0f, 64.0f, 64.0f}, {1.0f, 1.0f, 0.0f}};
    // The floor is wound clockwise as seen from above: (b - a) x (c - a) is (0, 64, 0) x (64, 0,
    // 0) = (0, 0, -4096), pointing down, yet it must count as walkable. The last triangle repeats
    // one vertex, so its normal has no length.
    uint16_t tris[][3] = {{0, 2, 1}, {3, 4, 5}, {6, 6, 6}};
    // The clip map is global and the replacement arrays are on this function's stack, so the old
    // pointers must be back before it returns. The checks in between are EXPECTs because a failing
    // ASSERT would return early and skip the restore.
    vec3_t *savedVerts = cm.verts;
    uint16_t(*savedTris)[3] = cm.triIndices;
    cm.verts = verts;
    cm.triIndices = tris;
    CollisionPartition partition = {3, 0, 0, 0};
    const vec3_t up = {0.0f, 0.0f, 1.0f};
    const vec3_t onFloor = {10.0f, 10.0f, 40.0f};
    // The point is inside the wall triangle, which covers 0 <= y <= z <= 64 at x 0, and 10 below
    // the floor's plane.
    const vec3_t onWall = {0.0f, 20.0f, 30.0f};
    EXPECT_TRUE(Phys_GjkPartitionFaceWalkable(&partition, onFloor, up));
    EXPECT_FALSE(Phys_GjkPartitionFaceWalkable(&partition, onWall, up));
    // With a triangle count of 0 there is nothing to stand on, so the answer is false even for a
    // point that lies on the floor triangle.
    CollisionPartition empty = {0, 0, 0, 0};
    EXPECT_FALSE(Phys_GjkPartitionFaceWalkable(&empty, onFloor, up));
    cm.verts = savedVerts;
    cm.triIndices = savedTris;
}

TEST(GjkPlaneSetTest, HoldsAt128PlanesAndIgnoresFurtherContacts)
{
    static gjk_contact_plane_set_t set;
    set.count = 0;
    for (int i = 0; i < GJK_CONTACT_PLANES_MAX; ++i)
        ASSERT_NE(nullptr, set.Add());
    // A full set answers null and leaves the count alone, so a caller has to check the result of
    // Add() before writing a plane.
    EXPECT_EQ(nullptr, set.Add());
    EXPECT_EQ(GJK_CONTACT_PLANES_MAX, set.count);
}

TEST(GjkPlaneSolverTest, FindsTheClosestMoveThatRespectsEveryPlane)
{
    // A plane allows a move when dot(normal, move) >= gap. A negative gap is room left before
    // contact, zero is touching, and a positive gap is depth that the move has to make up.
    struct PlaneCase {
        vec3_t normal;
        float gap;
    };
    struct Case {
        const char *name;
        vec3_t target;
        std::vector<PlaneCase> planes;
        vec3_t expected;
    };
    // In "free" the dot product is -3, which is above -10, so the target stands. In "wall" -3 is
    // below 0, so x is cut to 0 while y stays 4. In the last case -3 is above -5 and z is already
    // 0, so neither plane changes the move.
    const Case cases[] = {
        {"free", {3.0f, 4.0f, 0.0f}, {{{-1.0f, 0.0f, 0.0f}, -10.0f}}, {3.0f, 4.0f, 0.0f}},
        {"wall", {3.0f, 4.0f, 0.0f}, {{{-1.0f, 0.0f, 0.0f}, 0.0f}}, {0.0f, 4.0f, 0.0f}},
        {"2 units inside slides out", {0.0f, 0.0f, 0.0f}, {{{1.0f, 0.0f, 0.0f}, 2.0f}}, {2.0f, 0.0f, 0.0f}},
        {"corner", {3.0f, 4.0f, 1.0f}, {{{-1.0f, 0.0f, 0.0f}, 0.0f}, {{0.0f, -1.0f, 0.0f}, 0.0f}}, {0.0f, 0.0f, 1.0f}},
        {"corner and floor",
         {3.0f, 4.0f, -1.0f},
         {{{-1.0f, 0.0f, 0.0f}, 0.0f}, {{0.0f, -1.0f, 0.0f}, 0.0f}, {{0.0f, 0.0f, 1.0f}, 0.0f}},
         {0.0f, 0.0f, 0.0f}},
        {"a plane behind lets go",
         {-3.0f, 0.0f, 0.0f},
         {{{1.0f, 0.0f, 0.0f}, -5.0f}, {{0.0f, 0.0f, 1.0f}, 0.0f}},
         {-3.0f, 0.0f, 0.0f}},
    };
    for (const Case &c : cases) {
        static gjk_contact_plane_set_t set;
        // The static set keeps the planes of the previous case; resetting the count drops them.
        set.count = 0;
        for (const PlaneCase &p : c.planes) {
            gjk_contact_plane_t *plane = set.Add();
            Vec3Copy(p.normal, plane->normal);
            plane->gap = p.gap;
        }
        vec3_t out;
        EXPECT_TRUE(Phys_GjkSolvePlanes(c.target, &set, out)) << c.name;
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(c.expected[i], out[i], 0.0001f) << c.name << " " << i;
    }
}

} // namespace

namespace {

// A box brush without vertices: its support points are the corners of its bounds.
CollisionBrush BoxBrush(const vec3_t mins, const vec3_t maxs)
{
    // Zeroing leaves the brush with no sides and no vertices, so only the bounds describe it.
    CollisionBrush brush = {};
    Vec3Copy(mins, brush.mins);
    Vec3Copy(maxs, brush.maxs);
    return brush;
}

TEST_F(GjkGeomsTest, DistanceFromTheStandingShapeToAWallAndAFloorCountsBothMargins)
{
    gjk_polygon_cylinder_t shape = StandingShape();
    const vec3_t wallMins = {64.0f, -64.0f, 0.0f};
    const vec3_t wallMaxs = {128.0f, 64.0f, 64.0f};
    CollisionBrush wallBrush = BoxBrush(wallMins, wallMaxs);
    gjk_brush_t wallAsBrush;
    gjk_aabb_t wallAsBox;
    const gjk_base_t &wall = *gjk_brush_setup(&wallBrush, &wallAsBrush, &wallAsBox);
    const vec3_t origin = {0.0f, 0.0f, 0.0f};
    gjk_distance_t d;
    ASSERT_TRUE(PhysGjk_Distance(&shape, origin, &wall, origin, 100.0f, &d));
    // A ring corner points straight at the wall, so the corner radius counts and not the capsule
    // radius: 64 - 15.141 - 0.5 = 48.359. The normal points from the second geometry towards the
    // first, here along -x.
    EXPECT_NEAR(64.0f - shape.m_polygon_cylinder_radius - 0.5f, d.distance, 0.001f);
    EXPECT_NEAR(-1.0f, d.normal[0], 0.001f);

    const vec3_t floorMins = {-64.0f, -64.0f, -16.0f};
    const vec3_t floorMaxs = {64.0f, 64.0f, 0.0f};
    CollisionBrush floorBrush = BoxBrush(floorMins, floorMaxs);
    gjk_brush_t floorAsBrush;
    gjk_aabb_t floorAsBox;
    const gjk_base_t &floor = *gjk_brush_setup(&floorBrush, &floorAsBrush, &floorAsBox);
    const vec3_t above = {0.0f, 0.0f, 10.0f};
    for (gjk_polygon_cylinder_t::mode_t mode : {gjk_polygon_cylinder_t::MODE_POLYGON, gjk_polygon_cylinder_t::MODE_CAPSULE}) {
        shape.m_mode = mode;
        ASSERT_TRUE(PhysGjk_Distance(&shape, above, &floor, origin, 100.0f, &d));
        // Both modes give the same height by different sums. The polygon's apex is at 10.375, less
        // the margin 0.5; the capsule's segment end is at 25, less the margin 15.125. Each leaves
        // 9.875.
        EXPECT_NEAR(9.875f, d.distance, 0.001f) << mode;
        EXPECT_NEAR(1.0f, d.normal[2], 0.001f) << mode;
        EXPECT_NEAR(0.0f, d.pointB[2], 0.001f) << mode;
    }
}

TEST_F(GjkGeomsTest, DistanceToTheEdgeOfALongStairMeetsTheBottomPyramid)
{
    // The bottom pyramid's face over the stair's front edge, the stair 2048 units long: the closest
    // pair is the edge and the face, 0.01 apart, not the top face and a point of the shape.
    const gjk_polygon_cylinder_t shape = StandingShape();
    const vec3_t stairMins = {200.0f, -1024.0f, -16.0f};
    const vec3_t stairMaxs = {400.0f, 1024.0f, 16.0f};
    CollisionBrush stairBrush = BoxBrush(stairMins, stairMaxs);
    gjk_brush_t stairAsBrush;
    gjk_aabb_t stairAsBox;
    const gjk_base_t &stair = *gjk_brush_setup(&stairBrush, &stairAsBrush, &stairAsBox);
    const vec3_t world = {0.0f, 0.0f, 0.0f};
    const float offset = 200.0f - 193.267f;
    for (float z : {15.25f, 16.0f}) {
        const vec3_t origin = {193.267f, 0.0f, z};
        gjk_distance_t d;
        ASSERT_TRUE(PhysGjk_Distance(&shape, origin, &stair, world, 100.0f, &d));
        // Towards +x the pyramid climbs from its apex to a ring corner, 2 over 15.141, or about
        // 0.132 per unit. The stair edge is 6.733 ahead of the apex, so the core is 0.889 higher
        // there than at the apex.
        const float faceRise = shape.m_foot_offset / shape.m_polygon_cylinder_radius;
        const float coreAbove = z + 0.375f + offset * faceRise - 16.0f;
        // Dividing by the root turns the vertical gap into the perpendicular one. At z 15.25 the
        // vertical gap is 0.514, the perpendicular one 0.510, and 0.01 remains after the margin;
        // at z 16 about 0.754 remains.
        EXPECT_NEAR(coreAbove / std::sqrt(1.0f + faceRise * faceRise) - 0.5f, d.distance, 0.002f) << z;
        EXPECT_NEAR(-faceRise, d.normal[0] / d.normal[2], 0.002f) << z;
    }
}

TEST_F(GjkGeomsTest, ABrushTurnedByItsEntityMeetsTheShapeAtItsTurnedCorner)
{
    // A 20-unit box brush of an entity at x 100 turned 45 degrees about z: its corner points at
    // the shape, 10 * sqrt(2) from the entity's origin; the shape's first ring corner lies on +x.
    const gjk_polygon_cylinder_t shape = StandingShape();
    const vec3_t boxMins = {-10.0f, -10.0f, 0.0f};
    const vec3_t boxMaxs = {10.0f, 10.0f, 10.0f};
    CollisionBrush boxBrush = BoxBrush(boxMins, boxMaxs);
    gjk_brush_t boxAsBrush;
    gjk_aabb_t boxAsBox;
    const gjk_base_t &box = *gjk_brush_setup(&boxBrush, &boxAsBrush, &boxAsBox);
    const vec3_t angles = {0.0f, 45.0f, 0.0f};
    vec3_t axis[3];
    AnglesToAxis(angles, axis);
    const vec3_t place = {100.0f, 0.0f, 0.0f};
    const vec3_t origin = {0.0f, 0.0f, 0.0f};
    gjk_distance_t d;
    // The optional last argument turns the second geometry about its own origin before it is
    // placed. The results are in world space: pointB is the turned corner at 100 - 14.142 =
    // 85.858.
    ASSERT_TRUE(PhysGjk_Distance(&shape, origin, &box, place, 200.0f, &d, axis));
    EXPECT_NEAR(100.0f - 10.0f * std::sqrt(2.0f) - shape.m_polygon_cylinder_radius - 0.5f, d.distance, 0.01f);
    EXPECT_NEAR(-1.0f, d.normal[0], 0.01f);
    EXPECT_NEAR(100.0f - 10.0f * std::sqrt(2.0f), d.pointB[0], 0.01f);
    // Unturned, the face is nearer.
    ASSERT_TRUE(PhysGjk_Distance(&shape, origin, &box, place, 200.0f, &d));
    EXPECT_NEAR(90.0f - shape.m_polygon_cylinder_radius - 0.5f, d.distance, 0.01f);

    // The sweep towards it stops at the turned corner.
    const vec3_t toward = {100.0f, 0.0f, 0.0f};
    gjk_sweep_t sweep;
    ASSERT_TRUE(PhysGjk_Sweep(&shape, origin, toward, &box, place, GJK_SKIN, &sweep, axis));
    // The sweep stops one skin short of contact, so the skin is subtracted from the distance found
    // above. Dividing by the motion's length of 100 gives the fraction.
    const float travel = 100.0f - 10.0f * std::sqrt(2.0f) - shape.m_polygon_cylinder_radius - 0.5f - GJK_SKIN;
    EXPECT_NEAR(travel / 100.0f, sweep.fraction, 0.0005f);
}

TEST_F(GjkGeomsTest, SweepStopsWithinTheSkinOfWhatItMeetsAndMissesWhatItLeaves)
{
    const gjk_polygon_cylinder_t shape = StandingShape();
    const vec3_t wallMins = {64.0f, -64.0f, 0.0f};
    const vec3_t wallMaxs = {128.0f, 64.0f, 64.0f};
    CollisionBrush wallBrush = BoxBrush(wallMins, wallMaxs);
    gjk_brush_t wallAsBrush;
    gjk_aabb_t wallAsBox;
    const gjk_base_t &wall = *gjk_brush_setup(&wallBrush, &wallAsBrush, &wallAsBox);
    const vec3_t origin = {0.0f, 0.0f, 0.0f};
    const vec3_t toward = {100.0f, 0.0f, 0.0f};
    gjk_sweep_t sweep;
    ASSERT_TRUE(PhysGjk_Sweep(&shape, origin, toward, &wall, origin, GJK_SKIN, &sweep));
    const float travel = 64.0f - shape.m_polygon_cylinder_radius - 0.5f - GJK_SKIN;
    EXPECT_NEAR(travel / 100.0f, sweep.fraction, 0.0002f);
    const vec3_t away = {-100.0f, 0.0f, 0.0f};
    EXPECT_FALSE(PhysGjk_Sweep(&shape, origin, away, &wall, origin, GJK_SKIN, &sweep));
    // The gap to the wall is 48.359, so a motion of 10 ends far outside the skin. That is reported
    // as no hit, not as a hit with fraction 1.
    const vec3_t tooShort = {10.0f, 0.0f, 0.0f};
    EXPECT_FALSE(PhysGjk_Sweep(&shape, origin, tooShort, &wall, origin, GJK_SKIN, &sweep));
}

} // namespace
