// The collision brush store's face windings and limits, the rotation between two directions, the
// render mask table and the one-shot debug_trace tools.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "physics/phys_debug.h"
#include "physics/phys_debug_draw.h"
#include "physics/phys_gjk_geoms.h"
#include "client/cl_services_debug.h"
#include "physics/phys_world.h"
#include "qcommon/cm_local.h"
#include "qcommon/dvar.h"
#include "support/engine_env.h"
#include "support/phys_game_world.h"

namespace {

// A box brush from (-8, -8, 0) to (8, 8, 32) with its eight corners as vertices.
struct BoxBrush {
    vec3_t verts[8];
    CollisionPlane extraPlane = {};
    CollisionBrushSide extraSide = {};
    CollisionBrush brush = {};
    BoxBrush()
    {
        Vec3Set(brush.mins, -8.0f, -8.0f, 0.0f);
        Vec3Set(brush.maxs, 8.0f, 8.0f, 32.0f);
        for (int i = 0; i < 8; ++i)
            Vec3Set(verts[i], (i & 1) ? 8.0f : -8.0f, (i & 2) ? 8.0f : -8.0f, (i & 4) ? 32.0f : 0.0f);
        brush.numverts = 8;
        brush.verts = verts;
    }
    // A side plane that repeats the +x face.
    void AddDuplicateOfPlusX()
    {
        Vec3Set(extraPlane.normal, 1.0f, 0.0f, 0.0f);
        extraPlane.dist = 8.0f;
        extraSide.plane = &extraPlane;
        brush.numsides = 1;
        brush.sides = &extraSide;
    }
};

class PhysDebugStoreTest : public testing::Test {
protected:
    void SetUp() override { phys_debug_reset_collision_store(); }
    void TearDown() override { phys_debug_free_collision_store(); }
    static const debug_brush_info &Store() { return *phys_debug_brush_store(); }
};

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
    const int windings = Store().windingCount;
    const int indices = Store().indexCount;
    EnginePrintCapture prints;
    phys_debug_add_brush(&box.brush, nullptr);
    EXPECT_TRUE(prints.Saw("Debug brush limit exceeded, limit=5000\n"));
    EXPECT_EQ(Store().brushCount, PHYS_DEBUG_MAX_BRUSHES);
    EXPECT_EQ(Store().windingCount, windings);
    EXPECT_EQ(Store().indexCount, indices);

    phys_debug_reset_collision_store();
    EXPECT_EQ(Store().brushCount, 0);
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
    box.update_local_aabb();
    const vec3_t origin = {100.0f, 0.0f, 0.0f};
    const phys_debug_geom_t placed = {&box, origin, nullptr};
    CL_ClearServerDebugLines();
    PhysDebug_DrawProximitySet(&placed, 1);
    ASSERT_EQ(CL_GetServerDebugLineCount(), 12);
    float minX = 1e9f;
    float maxX = -1e9f;
    for (int i = 0; i < 12; ++i) {
        const clDebugLine_t &line = CL_GetServerDebugLines()[i];
        minX = std::fmin(minX, std::fmin(line.start[0], line.end[0]));
        maxX = std::fmax(maxX, std::fmax(line.start[0], line.end[0]));
    }
    EXPECT_FLOAT_EQ(minX, 99.0f);
    EXPECT_FLOAT_EQ(maxX, 101.0f);
    CL_ClearServerDebugLines();
}

class PhysDebugFrameTest : public testing::Test {
protected:
    PhysGameWorld world;
    void SetUp() override { world.Start(); }
    void TearDown() override
    {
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
        EnginePrintCapture prints;
        Phys_DebugTraceTool(Dvar_GetInt(debug_trace), start, end);
        Phys_DebugTraceTool(Dvar_GetInt(debug_trace), start, end);
        EXPECT_EQ(prints.Count("++++++++++++ MOVER INFOS ++++++++++++\n"), 1) << tool;
        EXPECT_EQ(Dvar_GetInt(debug_trace), 0) << tool;
    }
}

TEST_F(PhysDebugFrameTest, ADedicatedServerRunsNoViewToolAndPrintsNothing)
{
    Dvar_SetInt(debug_trace, 11);
    EnginePrintCapture prints;
    Phys_DebugFrame();
    EXPECT_EQ(prints.Text(), "");
    EXPECT_EQ(Dvar_GetInt(debug_trace), 11) << "no client view: the tool waits";
}

} // namespace
