/*
 * Draws collision brushes through a callback that records each winding instead of rendering it,
 * then checks the recorded shapes, order and colours. The callback carries no context argument, so
 * its results collect in one shared list that has to be emptied before each drawing call. One test
 * draws single brushes and compares every face with the brush's bounds and planes; the other draws
 * a whole map through a content mask and a one-plane frustum.
 */
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "qcommon/cm_showcollision.h"
#include "qcommon/cm_trace_test_support.h"
#include "universal/com_bounds.h"

namespace {

struct DrawnWinding {
    std::vector<BspVec3> points;
    std::array<float, 4> colour;
};

std::vector<DrawnWinding> g_drawn;

// Copies the points and the four colour floats, so the checks don't depend on how long the
// caller's arrays live.
void Record(int pointCount, const float (*points)[3], const float *colour)
{
    DrawnWinding winding;
    for (int i = 0; i < pointCount; ++i)
        winding.points.push_back({points[i][0], points[i][1], points[i][2]});
    winding.colour = {colour[0], colour[1], colour[2], colour[3]};
    g_drawn.push_back(winding);
}

std::vector<DrawnWinding> DrawBrush(int index)
{
    // Drops windings left by an earlier draw, which would otherwise shift the face indices the
    // tests rely on.
    g_drawn.clear();
    const float colour[4] = {1, 1, 1, 1};
    CM_ShowSingleBrushCollision(&cm.info.brushes[index], colour, Record);
    return std::move(g_drawn);
}

// Every winding turns counter-clockwise seen from outside: its first corner's cross product
// points along the face's outward normal.
BspVec3 TurnOf(const DrawnWinding &w)
{
    // Needs at least three corners, the first three not in one line, or the cross product has no
    // direction.
    const BspVec3 &a = w.points[0];
    const BspVec3 &b = w.points[1];
    const BspVec3 &c = w.points[2];
    const vec3_t ab = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    const vec3_t ac = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
    vec3_t n;
    Vec3Cross(ab, ac, n);
    Vec3Normalize(n);
    return {n[0], n[1], n[2]};
}

} // namespace

TEST(CmShowCollision, BrushesBecomeOneWindingPerFaceAxialFacesFirst)
{
    BspMapBuilder map;
    const int solid = map.AddMaterial("solid", 0, kCmTestSolid);
    const int box = map.AddBrush({-16, -8, 0}, {16, 8, 4}, solid);
    // The brush keeps the side where 0.6x + 0.8y <= 0. At y = 16 that needs x <= -21.3, beyond the
    // box's -16, so no +y face is left.
    const int cut = map.AddBrush({-16, -16, 100}, {16, 16, 132}, solid, {map.AddPlane({0.6f, 0.8f, 0}, 0)});
    const int repeated = map.AddBrush({0, 0, 200}, {8, 8, 208}, solid, {map.AddPlane({1, 0, 0}, 8)});
    map.AddOneLeafWorld({box, cut, repeated});
    BspLoadScope scope;
    scope.LoadMap(map.Write());

    std::vector<DrawnWinding> faces = DrawBrush(box);
    ASSERT_EQ(6u, faces.size());
    const BspVec3 normals[6] = {{-1, 0, 0}, {1, 0, 0}, {0, -1, 0}, {0, 1, 0}, {0, 0, -1}, {0, 0, 1}};
    for (int f = 0; f < 6; ++f) {
        ASSERT_EQ(4u, faces[f].points.size()) << f;
        // Faces come in min, max pairs per axis: f = 3 gives axis 1 and the odd bit picks maxs, so
        // y is 8.
        const int axis = f / 2;
        for (const BspVec3 &p : faces[f].points)
            EXPECT_EQ(f & 1 ? cm.info.brushes[box].maxs[axis] : cm.info.brushes[box].mins[axis], p[axis]) << f;
        EXPECT_EQ(normals[f], TurnOf(faces[f])) << f;
    }

    // Cut through its centre: the +y face lies wholly outside, the cut comes last.
    faces = DrawBrush(cut);
    ASSERT_EQ(6u, faces.size());
    for (const DrawnWinding &face : faces)
        EXPECT_EQ(4u, face.points.size());
    for (const BspVec3 &p : faces[0].points)
        EXPECT_EQ(-16.0f, p[0]);
    EXPECT_NEAR(0.6f, TurnOf(faces[5])[0], 1e-5f);
    EXPECT_NEAR(0.8f, TurnOf(faces[5])[1], 1e-5f);

    // A side repeating the +x plane: the points its triples repeat are merged, and it draws the
    // +x face once more.
    faces = DrawBrush(repeated);
    ASSERT_EQ(7u, faces.size());
    for (const DrawnWinding &face : faces)
        EXPECT_EQ(4u, face.points.size());
    EXPECT_EQ(TurnOf(faces[1]), TurnOf(faces[6]));
}

TEST(CmShowCollision, TheColourCycleSkipsBrushesOutsideTheMaskButNotCulledOnes)
{
    BspMapBuilder map;
    const int solid = map.AddMaterial("solid", 0, kCmTestSolid);
    const int water = map.AddMaterial("water", 0, kCmTestWater);
    const int drawn = map.AddBrush({0, 0, 0}, {10, 10, 10}, solid);
    const int wet = map.AddBrush({50, 0, 0}, {60, 10, 10}, water);
    const int culled = map.AddBrush({200, 0, 0}, {210, 10, 10}, solid);
    const int last = map.AddBrush({100, 0, 0}, {110, 10, 10}, solid);
    map.AddOneLeafWorld({drawn, wet, culled, last});
    BspLoadScope scope;
    scope.LoadMap(map.Write());

    // Everything with x <= 150 is in front.
    CollisionPlane frustum = {{-1, 0, 0}, -150, 3, 0, {0, 0}};
    // Derived from the normal, so it must follow the plane's initialisation, which leaves the bits
    // 0 despite the negative x.
    SetPlaneSignbits(&frustum);
    g_drawn.clear();
    CM_ShowBrushCollision(kCmTestSolid, &frustum, 1, Record);
    // Two brushes of six faces each: the water brush fails the mask and the one at x 200 lies
    // behind the plane.
    ASSERT_EQ(12u, g_drawn.size());
    EXPECT_EQ((std::array<float, 4>{0, 0, 0, 0.5f}), g_drawn[0].colour);
    EXPECT_EQ((std::array<float, 4>{0, 1, 0, 0.5f}), g_drawn[6].colour) << "the third step";
    // Winding 6 is the -x face of the last brush, whose mins x is 100.
    EXPECT_EQ(100.0f, g_drawn[6].points[0][0]);
    g_drawn.clear();
}
