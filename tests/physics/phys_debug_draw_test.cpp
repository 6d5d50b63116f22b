// The collision brush store's face windings and limits, the rotation between two directions, the
// render mask table and the one-shot debug_trace tools.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "bgame/bg_entity_state.h"
#include "bgame/bg_movers.h"
#include "cgame/cg_main.h"
#include "cgame/cg_local.h"
#include "cgame/cg_spawn.h"
#include "cgame/cg_entity_record.h"
#include "physics/phys_debug.h"
#include "gfx_d3d/r_debug.h"
#include "physics/phys_debug_draw.h"
#include "physics/phys_hull.h"
#include "physics/phys_gjk_geoms.h"
#include "support/cg_world_fixture.h"
#include "support/cl_debug_capture.h"
#include "gfx_d3d/rb_tess.h"
#include "zk/physics/include/collision/contact_point_info.h"
#include "zk/physics/include/physics_system.h"
#include "zk/physics/include/rbc_defs/rbc_contact.h"
#include "zk/physics/include/rbc_defs/rbc_ragdoll.h"
#include "zk/physics/include/rigid_body.h"
#include "physics/phys_world.h"
#include "qcommon/cm_local.h"
#include "qcommon/dvar.h"
#include "support/engine_env.h"
#include "support/phys_game_world.h"
#include "support/xmodel_in_memory.h"

namespace {

// A box brush from (-8, -8, 0) to (8, 8, 32) with its eight corners as vertices.
struct BoxBrush {
    // brush.verts, and brush.sides once a side is added, point into this same object, so a copied
    // BoxBrush would still refer to the original's arrays.
    vec3_t verts[8];
    CollisionPlane extraPlane = {};
    CollisionBrushSide extraSide = {};
    CollisionBrush brush = {};
    BoxBrush()
    {
        Vec3Set(brush.mins, -8.0f, -8.0f, 0.0f);
        Vec3Set(brush.maxs, 8.0f, 8.0f, 32.0f);
        // The bits of i pick the corner: bit 0 chooses x, bit 1 y and bit 2 z, so corner 5 (binary
        // 101) is (8, -8, 32). The winding test recognises faces by these numbers: even ones lie
        // on x = -8, and 4 to 7 on z = 32.
        for (int i = 0; i < 8; ++i)
            Vec3Set(verts[i], (i & 1) ? 8.0f : -8.0f, (i & 2) ? 8.0f : -8.0f, (i & 4) ? 32.0f : 0.0f);
        brush.numverts = 8;
        brush.verts = verts;
    }
    // A side plane that repeats the +x face.
    void AddDuplicateOfPlusX()
    {
        // The same plane then reaches the brush twice: once from this side and once from maxs[0] =
        // 8 as the box's own axial +x face.
        Vec3Set(extraPlane.normal, 1.0f, 0.0f, 0.0f);
        extraPlane.dist = 8.0f;
        extraSide.plane = &extraPlane;
        brush.numsides = 1;
        brush.sides = &extraSide;
    }
};

// The collision store is shared between tests, so each one starts from an emptied store and frees
// the geometry afterwards. The tests read brushes, windings and indices from slot 0, which holds
// only if nothing was added earlier.
class PhysDebugStoreTest : public testing::Test {
protected:
    void SetUp() override { phys_debug_reset_collision_store(); }
    void TearDown() override { Phys_FreeDebugGeometry(); }
    static const debug_brush_info &Store() { return *phys_debug_brush_store(); }
};

// This brush has no side of its own, so its windings all come from mins and maxs: 6 faces with 4
// points each make 24 indices. Positions 0 to 3 belong to the first face and 20 to 23 to the last.
TEST_F(PhysDebugStoreTest, AnAxialBoxBrushYieldsSixFourPointWindingsOnItsCorners)
{
    BoxBrush box;
    phys_debug_add_brush(&box.brush, nullptr);
    ASSERT_EQ(Store().brushCount, 1);
    const phys_debug_brush_t &record = Store().brushes[0];
    EXPECT_EQ(record.windingCount, 6);
    EXPECT_EQ(record.indexCount, 24);
    for (int w = 0; w < 6; ++w)
        EXPECT_EQ(Store().windingSizes[w], 4) << w;
    // The -x face (first axial plane) lies on the four corners with x = -8: even vertex numbers.
    for (int p = 0; p < 4; ++p)
        EXPECT_EQ(Store().indices[p] & 1, 0) << p;
    // The +z face (last) on the four with z = 32.
    for (int p = 20; p < 24; ++p)
        EXPECT_GE(Store().indices[p], 4) << p;
}

// The plane that loses its face still takes up a winding, of size 0, so the count is 7 while the
// indices stay at 0 + 6 * 4 = 24. The axial +x plane sits at slot 4, behind the side plane and
// three other axial planes.
TEST_F(PhysDebugStoreTest, OfTwoIdenticalPlanesOnlyTheLaterGetsTheFace)
{
    BoxBrush box;
    box.AddDuplicateOfPlusX();
    phys_debug_add_brush(&box.brush, nullptr);
    ASSERT_EQ(Store().brushCount, 1);
    EXPECT_EQ(Store().brushes[0].windingCount, 7);
    EXPECT_EQ(Store().windingSizes[0], 0) << "the side plane comes first";
    EXPECT_EQ(Store().windingSizes[4], 4) << "the axial +x plane";
    EXPECT_EQ(Store().brushes[0].indexCount, 24);
}

TEST_F(PhysDebugStoreTest, TheBrushPastTheLimitAndATransformedBrushChangeNothing)
{
    BoxBrush box;
    for (int i = 0; i < PHYS_DEBUG_MAX_BRUSHES; ++i)
        phys_debug_add_brush(&box.brush, nullptr);
    ASSERT_EQ(Store().brushCount, PHYS_DEBUG_MAX_BRUSHES);
    // The totals are taken with the store full, so a refused brush that had already written some
    // windings or indices would show up as a difference.
    const int windings = Store().windingCount;
    const int indices = Store().indexCount;
    EnginePrintCapture prints;
    phys_debug_add_brush(&box.brush, nullptr);
    EXPECT_TRUE(prints.Saw("Debug brush limit exceeded, limit=5000\n"));
    EXPECT_EQ(Store().brushCount, PHYS_DEBUG_MAX_BRUSHES);
    EXPECT_EQ(Store().windingCount, windings);
    EXPECT_EQ(Store().indexCount, indices);

    // With the store emptied first, the count that stays 0 below is down to the transform and not
    // to the brush limit.
    phys_debug_reset_collision_store();
    EXPECT_EQ(Store().brushCount, 0);
    // Three axis rows and a zero origin, which move nothing: even an identity transform is
    // refused, so a caller whose brush is not moved has to pass nullptr.
    const float transform[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
    phys_debug_add_brush(&box.brush, transform);
    EXPECT_TRUE(prints.Saw("Debug rendering for xformed brushes is not supported at the moment\n"));
    EXPECT_EQ(Store().brushCount, 0);
}

TEST(PhysDebugDrawTest, RotationBetweenTurnsTheFirstDirectionIntoTheSecond)
{
    const vec3_t x = {1, 0, 0};
    const vec3_t minusX = {-1, 0, 0};
    const vec3_t y = {0, 1, 0};
    float m[4][3];
    // Equal and opposite directions must both give the exact identity; opposite ones have no
    // unique axis to turn about. Row 3 is the origin: r == c never holds there, so the loop
    // expects zeros in it.
    for (const float *b : {x, minusX}) {
        phys_rotation_between(m, x, b);
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 3; ++c)
                EXPECT_EQ(m[r][c], r == c ? 1.0f : 0.0f) << r << c;
    }
    phys_rotation_between(m, x, y);
    // The x axis row maps to y, the y row to -x; z stays.
    EXPECT_NEAR(m[0][1], 1.0f, 1e-6f);
    EXPECT_NEAR(m[1][0], -1.0f, 1e-6f);
    EXPECT_NEAR(m[2][2], 1.0f, 1e-6f);
    EXPECT_NEAR(m[0][0], 0.0f, 1e-6f);
}

TEST(PhysDebugDrawTest, RenderMasksFollowTheTableAndAnythingPastItRendersAll)
{
    // 11 still has a mask of its own, while 12 lies past the table and -1 before it; both give all
    // bits set, just as 0 does.
    const struct {
        int value;
        unsigned int contents;
    } rows[] = {{0, 0xFFFFFFFFu}, {1, 0x02818011u}, {9, 0x0280EC93u}, {11, 0x00807821u}, {12, 0xFFFFFFFFu},
                {-1, 0xFFFFFFFFu}};
    for (const auto &row : rows)
        EXPECT_EQ(Phys_DebugRenderMaskToContents(row.value), row.contents) << row.value;
}

// A placed geometry without a brush draws the 12 edges of its local bounds at its origin.
TEST(PhysDebugDrawTest, APlacedBoxGeometryDrawsItsBoundsAtItsOrigin)
{
    gjk_aabb_t box;
    box.m_half_extents = phys_vec3(1.0f, 2.0f, 3.0f);
    // The drawing uses the local bounds, so they have to be refreshed after the half extents are
    // set.
    box.update_local_aabb();
    const vec3_t origin = {100.0f, 0.0f, 0.0f};
    const phys_debug_geom_t placed = {&box, origin, nullptr};
    // Captured lines pile up across draws and tests, so the exact count of 12 needs an empty list
    // first.
    TestDebug_ClearLines();
    PhysDebug_DrawProximitySet(&placed, 1);
    ASSERT_EQ(TestDebug_LineCount(), 12);
    // Both start far outside the box, so the first line replaces them. With a half extent of 1
    // around x = 100 the edges must then span 99 to 101.
    float minX = 1e9f;
    float maxX = -1e9f;
    for (int i = 0; i < 12; ++i) {
        const TestDebugLine &line = TestDebug_Lines()[i];
        minX = std::fmin(minX, std::fmin(line.start[0], line.end[0]));
        maxX = std::fmax(maxX, std::fmax(line.start[0], line.end[0]));
    }
    EXPECT_FLOAT_EQ(minX, 99.0f);
    EXPECT_FLOAT_EQ(maxX, 101.0f);
    TestDebug_ClearLines();
}

TEST(PhysDebugTessTest, ReservingDrawsOutWhenTheRequestDoesNotFitAndRefusesWhatNeverCan)
{
    // The brush fans reserve in the back end's own buffer, at the dedicated configuration's size.
    RB_SetTessCapacity(TESS_DEDICATED_CAPACITY, TESS_DEDICATED_CAPACITY);
    EXPECT_TRUE(RB_CheckTessOverflow(1, 1));
    EXPECT_TRUE(RB_CheckTessOverflow(2, 2)) << "drawn out first";
    // Drawing out frees at most the whole buffer, so a request larger than the buffer is refused
    // rather than retried. A negative count is refused as well, while an empty request succeeds.
    EXPECT_FALSE(RB_CheckTessOverflow(4, 6));
    EXPECT_FALSE(RB_CheckTessOverflow(-1, 0));
    EXPECT_TRUE(RB_CheckTessOverflow(0, 0));
}

// The helpers read one shared list of captured lines, which is emptied before and after each test.
// A test that draws twice has to clear it in between, or Line(0) would still be the first
// drawing's line.
class PhysDebugLinesTest : public testing::Test {
protected:
    void SetUp() override { TestDebug_ClearLines(); }
    void TearDown() override { TestDebug_ClearLines(); }
    static int Lines() { return TestDebug_LineCount(); }
    static const TestDebugLine &Line(int i) { return TestDebug_Lines()[i]; }
    static float Length(const TestDebugLine &line)
    {
        return std::sqrt(Vec3DistanceSq(line.start, line.end));
    }
};

TEST_F(PhysDebugLinesTest, AxesAndOrientedBoxesFollowTheTransformRows)
{
    // Three axis rows, then the origin. Each axis line runs from the origin along its row: row 0
    // at length 5 ends at (10, 20 + 5, 30), row 1 at (10 - 5, 20, 30).
    const float transform[4][3] = {{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}, {10, 20, 30}};
    phys_debug_draw_axes(transform, 5.0f);
    ASSERT_EQ(Lines(), 3);
    const float ends[3][3] = {{10, 25, 30}, {5, 20, 30}, {10, 20, 35}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(Line(i).depthTest, 0);
        for (int k = 0; k < 3; ++k) {
            EXPECT_FLOAT_EQ(Line(i).start[k], transform[3][k]);
            EXPECT_FLOAT_EQ(Line(i).end[k], ends[i][k]) << i << k;
        }
    }
    EXPECT_FLOAT_EQ(Line(0).color[0], 0.5f);
    EXPECT_FLOAT_EQ(Line(2).color[2], 0.5f);

    TestDebug_ClearLines();
    const vec4_t white = {1, 1, 1, 1};
    phys_debug_draw_oriented_box(transform, white, 2.0f);
    ASSERT_EQ(Lines(), 12);
    // 14 x 6 x 6 times the scale, turned: the long side runs along y.
    float maxY = -1e9f;
    // At scale 2 the box measures 28 x 12 x 12 and half of each size lies beyond the origin, so y
    // reaches 20 + 14 = 34 and x reaches 10 + 6 = 16.
    float maxX = -1e9f;
    for (int i = 0; i < 12; ++i) {
        maxY = std::fmax(maxY, std::fmax(Line(i).start[1], Line(i).end[1]));
        maxX = std::fmax(maxX, std::fmax(Line(i).start[0], Line(i).end[0]));
    }
    EXPECT_FLOAT_EQ(maxY, 20.0f + 14.0f);
    EXPECT_FLOAT_EQ(maxX, 10.0f + 6.0f);
}

// Two bodies a unit apart; the second stands 10 up.
struct TwoBodies {
    rigid_body a = {};
    rigid_body b = {};
    TwoBodies()
    {
        for (rigid_body *body : {&a, &b})
            phys_transform_identity(&body->m_xform);
        b.m_xform.m_origin = phys_vec3(0.0f, 0.0f, 10.0f);
    }
};

TEST_F(PhysDebugLinesTest, AHingeShowsItsReferenceAndASwingJointItsAxesAndBodies)
{
    TwoBodies bodies;
    rbc_ragdoll joint;
    joint.m_rb1 = &bodies.a;
    joint.m_rb2 = &bodies.b;
    joint.m_anchor1 = phys_vec3(1.0f, 0.0f, 0.0f);
    // The reference is at right angles to both axes set below. The turn that takes axis 1 (x) into
    // axis 2 (z) goes about y and so leaves it unchanged, which keeps the expected end easy to
    // state.
    joint.m_twist_ref = phys_vec3(0.0f, 1.0f, 0.0f);
    joint.m_axis1 = phys_vec3(1.0f, 0.0f, 0.0f);
    joint.m_axis2 = phys_vec3(0.0f, 0.0f, 1.0f);
    joint.m_flags = rbc_ragdoll::FLAG_HINGE;
    phys_debug_draw_constraint(&joint);
    ASSERT_EQ(Lines(), 1);
    EXPECT_FLOAT_EQ(Line(0).start[0], 1.0f);
    EXPECT_FLOAT_EQ(Line(0).end[1], 9.0f);
    EXPECT_EQ(Line(0).depthTest, 0);

    TestDebug_ClearLines();
    joint.m_flags = rbc_ragdoll::FLAG_CONE;
    phys_debug_draw_constraint(&joint);
    // The star at the second anchor (three lines), the reference and both axes, the two boxes.
    ASSERT_EQ(Lines(), 3 + 3 + 2 * 12);
    // The reference turned as the first axis turns into the second: y stays y.
    EXPECT_NEAR(Line(3).end[1], 15.0f, 1e-4f);
    EXPECT_NEAR(Length(Line(4)), 15.0f, 1e-4f);
    EXPECT_NEAR(Line(5).end[2], 15.0f, 1e-4f) << "along the second body's axis";

    TestDebug_ClearLines();
    // With neither flag set the joint has no drawing at all, although its bodies and axes are
    // still filled in.
    joint.m_flags = 0;
    phys_debug_draw_constraint(&joint);
    EXPECT_EQ(Lines(), 0);
}

// Every point pair shows the normal at length 20 and a box at its tip; against the world the
// normal turns round.
TEST_F(PhysDebugLinesTest, ContactPointsShowTheirNormalReversedAgainstTheWorld)
{
    TwoBodies bodies;
    phys_vec3 points1[2] = {phys_vec3(1.0f, 0.0f, 0.0f), phys_vec3(-1.0f, 0.0f, 0.0f)};
    phys_vec3 points2[2] = {};
    contact_point_info cpi = {};
    cpi.m_normal = phys_vec3(0.0f, 0.0f, 1.0f);
    cpi.m_point_pair_count = 2;
    cpi.m_list_b1_r_loc = points1;
    cpi.m_list_b2_r_loc = points2;
    rbc_contact contact;
    // The raised body is the contact's first one, so its local point (1, 0, 0) lands at (1, 0, 10)
    // in the world, and the normal of length 20 ends at z = 10 + 20 = 30.
    contact.m_rb1 = &bodies.b;
    contact.m_rb2 = &bodies.a;
    contact.m_cpi_list = &cpi;
    phys_debug_draw_contacts(&contact);
    ASSERT_EQ(Lines(), 2 * 13);
    EXPECT_FLOAT_EQ(Line(0).start[0], 1.0f);
    EXPECT_FLOAT_EQ(Line(0).start[2], 10.0f);
    EXPECT_FLOAT_EQ(Line(0).end[2], 30.0f);
    EXPECT_FLOAT_EQ(Line(13).start[0], -1.0f);

    TestDebug_ClearLines();
    // Marking the first body as the environment flips the normal while its start stays put: the
    // tip moves from z = 30 to 10 - 20 = -10. The number of lines does not change.
    bodies.b.m_flags |= rigid_body::FLAG_ENVIRONMENT_RIGID_BODY;
    phys_debug_draw_contacts(&contact);
    ASSERT_EQ(Lines(), 2 * 13);
    EXPECT_FLOAT_EQ(Line(0).end[2], -10.0f);
}

TEST_F(PhysDebugLinesTest, OrientedBoxGeometriesDrawUnderTheirOwnAndTheGivenTransform)
{
    gjk_obb_t box;
    box.m_half_extents = phys_vec3(1.0f, 2.0f, 3.0f);
    box.m_axes = phys_mat33_identity();
    // The box's own position and the given transform add up: x reaches 5 + 1 = 6, and z starts at
    // 100 - 3 = 97. Dropping either one would miss one of the two limits checked below.
    box.m_position = phys_vec3(5.0f, 0.0f, 0.0f);
    const float transform[4][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 100}};
    phys_debug_draw_geom(&box, transform);
    ASSERT_EQ(Lines(), 12);
    float minZ = 1e9f;
    float maxX = -1e9f;
    for (int i = 0; i < 12; ++i) {
        minZ = std::fmin(minZ, std::fmin(Line(i).start[2], Line(i).end[2]));
        maxX = std::fmax(maxX, std::fmax(Line(i).start[0], Line(i).end[0]));
    }
    EXPECT_FLOAT_EQ(minZ, 97.0f);
    EXPECT_FLOAT_EQ(maxX, 6.0f);
    EXPECT_FLOAT_EQ(Line(0).color[0], 0.5f);
}

class PhysDebugFrameTest : public testing::Test {
protected:
    PhysGameWorld world;
    void SetUp() override { world.Start(); }
    void TearDown() override
    {
        // The dvar outlives the test, and some tests leave it at 11, so it is put back to 0 here
        // for the next one.
        Dvar_SetInt(debug_trace, 0);
        world.Stop();
    }
};

TEST_F(PhysDebugFrameTest, MoverInfosPrintOnceAndSwitchThemselvesOff)
{
    const vec3_t start = {0, 0, 0};
    const vec3_t end = {5000, 0, 0};
    for (int tool : {10, 11}) {
        Dvar_SetInt(debug_trace, tool);
        // The capture is created inside the loop so that each tool's heading is counted from zero.
        EnginePrintCapture prints;
        // The value is read from the dvar anew for each call. The first call sets it to 0, so the
        // second one passes 0 and prints no further heading.
        Phys_DebugTraceTool(Dvar_GetInt(debug_trace), start, end);
        Phys_DebugTraceTool(Dvar_GetInt(debug_trace), start, end);
        EXPECT_EQ(prints.Count("++++++++++++ MOVER INFOS ++++++++++++\n"), 1) << tool;
        EXPECT_EQ(Dvar_GetInt(debug_trace), 0) << tool;
    }
}

// A hull drawn for the second list goes to the renderer's global polygon set without depth
// tests; otherwise to the frame's set.
TEST_F(PhysDebugFrameTest, AHullForTheSecondListReachesTheGlobalPolygonSet)
{
    vec3_t tetra[4] = {{0, 0, 0}, {10, 0, 0}, {0, 10, 0}, {0, 0, 10}};
    CollisionBrush brush = {};
    brush.numverts = 4;
    brush.verts = tetra;
    const float identity[4][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0}};
    const vec4_t red = {1, 0, 0, 1};
    // The limits must leave room for the whole hull, because the polygon count is compared exactly
    // below: a tetrahedron has 4 faces, each a single triangle. They go back to 0 at the end.
    R_SetDebugPolygonLimits(8, 32);
    DebugPolySet &frame = R_GetFrameDebugGlobals()->polySet;
    // The frame's set may already hold polygons, so the test checks that its count stays the same
    // and not that it is 0.
    const int framePolys = frame.polyCount;
    const phys_hull_mesh_t *mesh = Phys_HullForBrush(&brush);
    ASSERT_NE(mesh, nullptr);
    phys_debug_draw_hull(&brush, identity, red, false, nullptr, true, true, red);
    const DebugPolySet *global = R_GetGlobalDebugPolygons();
    ASSERT_EQ(global->polyCount, mesh->indexCount / 3) << "the hull's triangles";
    for (int i = 0; i < global->polyCount; ++i) {
        EXPECT_EQ(global->polys[i].vertCount, 3);
        EXPECT_EQ(global->polys[i].faceDepthTest, 0);
        EXPECT_EQ(global->polys[i].edgeDepthTest, 0);
    }
    EXPECT_EQ(frame.polyCount, framePolys);
    R_ClearDebugPolygons();
    R_SetDebugPolygonLimits(0, 0);
    // The brush and its vertices are locals, so the hull built from them must not stay cached
    // after the test. This comes last because mesh is still read above.
    Phys_HullCacheClear();
}

// With a client game the tool also lists the client's movers and their history points.
TEST_F(PhysDebugFrameTest, MoverInfosListTheClientsMoversToo)
{
    CgWorldFixture client;
    const vec3_t origin = {1.0f, 2.0f, 3.0f};
    const vec3_t angles = {0.0f, 0.0f, 0.0f};
    centity_t &mover = client.Place(20, origin);
    PosHistory *history = BG_CreateClientPositionHistory(0, &mover);
    ASSERT_NE(history, nullptr);
    // Every sample is filled with the same time and origin, which is why the identical line for
    // time 500 is expected POS_HISTORY_SAMPLES times.
    PosHistory_Init(history, origin, angles, 500);
    client.Globals().movers[0] = 20;
    client.Globals().moversCount = 1;
    const vec3_t start = {0, 0, 0};
    const vec3_t end = {5000, 0, 0};
    Dvar_SetInt(debug_trace, 11);
    EnginePrintCapture prints;
    Phys_DebugTraceTool(11, start, end);
    EXPECT_TRUE(prints.Saw("cl_mover index: 20\n")) << prints.Text();
    EXPECT_EQ(prints.Count("500 (  1.00,  2.00,  3.00)\n"), POS_HISTORY_SAMPLES);
    // The mover entry and its history are taken back so that no later test finds entity 20 listed.
    client.Globals().moversCount = 0;
    BG_ClearClientPositionHistories(0);
}

TEST_F(PhysDebugFrameTest, ADedicatedServerRunsNoViewToolAndPrintsNothing)
{
    // This test goes through the per-frame entry instead of calling the tool directly. Without a
    // client view the request must stay at 11, where a tool that ran would have set it to 0.
    Dvar_SetInt(debug_trace, 11);
    EnginePrintCapture prints;
    Phys_DebugFrame();
    EXPECT_EQ(prints.Text(), "");
    EXPECT_EQ(Dvar_GetInt(debug_trace), 11) << "no client view: the tool waits";
}

} // namespace

namespace {

// Client entities 5 (a character box), 9 (no solid value) and 1030 (a client-only vehicle) stand
// around the view, each with a model instance and filed in the collision tree.
class PhysDebugClientBoxesTest : public PhysDebugLinesTest {
protected:
    void SetUp() override
    {
        PhysDebugLinesTest::SetUp();
        m_model.Get()->contents = 1;
        // Built here and not with the test object, so that TearDown can destroy it at a chosen
        // moment, before the line list is emptied for the last time.
        m_world.emplace();
        const vec3_t character = {100.0f, 0.0f, 0.0f};
        m_world->Place(5, character);
        m_world->Place(9, character);
        const vec3_t vehicle = {-300.0f, 0.0f, 0.0f};
        m_world->Place(1030, vehicle);
        for (int entity : {5, 9, 1030}) {
            m_world->GiveModel(entity, m_model.Get());
            // The linked bounds are placed around each entity's own origin, 20 to each side and
            // below and 80 above. They are larger than the boxes expected later, so a drawing that
            // used them in place of the solid value would fail.
            const float *at = CG_GetEntity(0, entity)->pose.origin;
            const vec3_t mins = {at[0] - 20.0f, at[1] - 20.0f, at[2] - 20.0f};
            const vec3_t maxs = {at[0] + 20.0f, at[1] + 20.0f, at[2] + 80.0f};
            m_world->Link(entity, mins, maxs);
        }
        centity_t *cent = CG_GetEntity(0, 5);
        cent->nextState.eType = ET_PLAYER;
        // The low byte sets the horizontal size: 16 here is drawn as 15 to each side, which gives
        // x = 85 to 115 around the pose at 100. With 1 and 104 in the next two bytes the box runs
        // from z = 1 to 71.
        cent->nextState.solid = static_cast<int32_t>(16u | 1u << 8 | 104u << 16);
        cent = CG_GetEntity(0, 1030);
        cent->nextState.eType = ET_VEHICLE;
        // For the vehicle the low byte 20 is drawn in full, so x runs from -320 to -280 around
        // -300; the whole value gives z = -10 to 30. The entity type therefore matters when the
        // value is unpacked.
        cent->nextState.solid = static_cast<int32_t>(20u | 138u << 8 | 1u << 16);
    }
    void TearDown() override
    {
        m_world.reset();
        PhysDebugLinesTest::TearDown();
    }
    // The lowest and highest corner the lines reach from first to first + 12.
    static void Extent(int first, vec3_t lo, vec3_t hi)
    {
        // Both corners start beyond any coordinate used here, so the first point replaces them.
        // The caller has to make sure that 12 lines from first on were captured, since the loop
        // does not check.
        Vec3Set(lo, 1e9f, 1e9f, 1e9f);
        Vec3Set(hi, -1e9f, -1e9f, -1e9f);
        for (int i = first; i < first + 12; ++i) {
            for (const float *p : {Line(i).start, Line(i).end}) {
                for (int k = 0; k < 3; ++k) {
                    lo[k] = std::min(lo[k], p[k]);
                    hi[k] = std::max(hi[k], p[k]);
                }
            }
        }
    }

    // Declared before m_world and so destroyed after it, because the entities in that world were
    // given this model.
    InMemoryModel m_model{1};
    std::optional<CgWorldFixture> m_world;
};

TEST_F(PhysDebugClientBoxesTest, ToolSevenBoxesEachSolidClientEntityAtItsPose)
{
    const vec3_t view = {0.0f, 0.0f, 60.0f};
    const vec3_t end = {5000.0f, 0.0f, 60.0f};
    Phys_DebugTraceTool(7, view, end);
    ASSERT_EQ(Lines(), 24) << "two boxes; the entity without a solid value has none";
    vec3_t lo, hi;
    Extent(0, lo, hi);
    EXPECT_EQ(lo[0], 85.0f);
    EXPECT_EQ(hi[0], 115.0f);
    EXPECT_EQ(lo[2], 1.0f);
    EXPECT_EQ(hi[2], 71.0f);
    Extent(12, lo, hi);
    EXPECT_EQ(lo[0], -320.0f);
    EXPECT_EQ(hi[0], -280.0f);
    EXPECT_EQ(lo[2], -10.0f);
    EXPECT_EQ(hi[2], 30.0f);
}

// Near the view the client's own entities (numbers 1024 and up) show too: a client box trigger in
// the trigger colour with its bounds; the snapshot entities are the server's to show.
TEST_F(PhysDebugClientBoxesTest, EntityBrushesShowTheClientsOwnTriggersWithTheirBounds)
{
    // Of the three placed entities only this one is numbered 1024 or higher, so 5 and 9 must add
    // no lines even though they stand near the view too.
    centity_t *trigger = CG_GetEntity(0, 1030);
    trigger->flags |= CENT_FLAG_CLIENT_TRIGGER | CENT_FLAG_TRIGGER_BOX;
    // These are world coordinates, so the box is expected exactly here and is not shifted again by
    // the pose at x = -300.
    Vec3Set(trigger->pose.absMin, -310.0f, -10.0f, 0.0f);
    Vec3Set(trigger->pose.absMax, -290.0f, 10.0f, 40.0f);
    Dvar_SetBool(g_bDebugRenderEntityBrushes, true);
    const vec3_t view = {0.0f, 0.0f, 60.0f};
    // The view looks along +x while the trigger lies behind it, at x = -300: an entity near the
    // view is shown whether or not it is in front.
    const vec3_t forward = {1.0f, 0.0f, 0.0f};
    Phys_DebugViewDisplays(view, forward);
    // The switch and the flags are put back before the first ASSERT, which would leave the
    // function on failure and keep the switch on for later tests.
    Dvar_SetBool(g_bDebugRenderEntityBrushes, false);
    trigger->flags &= ~(CENT_FLAG_CLIENT_TRIGGER | CENT_FLAG_TRIGGER_BOX);
    ASSERT_EQ(Lines(), 12) << "the box; the model has no collision map to show";
    EXPECT_FLOAT_EQ(Line(0).color[0], 1.0f);
    EXPECT_FLOAT_EQ(Line(0).color[1], 0.5f);
    vec3_t lo, hi;
    Extent(0, lo, hi);
    EXPECT_EQ(lo[0], -310.0f);
    EXPECT_EQ(hi[2], 40.0f);
}

} // namespace
