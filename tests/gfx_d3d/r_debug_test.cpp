#include <gtest/gtest.h>

#include <string>

#include "gfx_d3d/r_debug.h"
#include "gfx_d3d/r_dvars.h"
#include "gfx_d3d/r_rendercmds.h"
#include "gfx_d3d/r_test_support.h"
#include "physics/phys_debug_draw.h"
#include "qcommon/dvar.h"
#include "support/bsp_writer.h"

namespace {

const float kRed[4] = {1, 0, 0, 1};
const float kTriangle[3][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};

// A record of its own, with the limits the renderer's start-up sets.
class DebugStores : public RendererTest {
protected:
    void SetUp() override
    {
        RendererTest::SetUp();
        R_InitDebugGlobals(&m_record);
    }
    void TearDown() override
    {
        R_FreeDebugGlobals(&m_record);
        R_SetDebugPolygonLimits(0, 0);
        RendererTest::TearDown();
    }
    DebugGlobals m_record = {};
};

TEST_F(DebugStores, LinesPastTheLimitAreDroppedSilentlyAndStringsKeepTheirCapacity)
{
    EnginePrintCapture prints;
    const float start[3] = {0, 0, 0};
    const float end[3] = {1, 2, 3};
    for (int i = 0; i < DEBUG_LINE_LIMIT + 1; ++i)
        R_AddDebugLine(&m_record, start, end, kRed, 1);
    EXPECT_EQ(m_record.lines.count, 16384);
    EXPECT_EQ(prints.Text(), "");
    const std::string longText(200, 's');
    R_AddDebugString(&m_record, start, kRed, 0.5f, longText.c_str());
    ASSERT_EQ(m_record.strings.count, 1);
    EXPECT_EQ(std::string(m_record.strings.entries[0].text), std::string(95, 's'));
    EXPECT_EQ(m_record.strings.entries[0].scale, 0.5f);
}

TEST_F(DebugStores, ShapesAddTheirEdges)
{
    const float mins[3] = {0, 0, 0};
    const float maxs[3] = {1, 1, 1};
    const float axis[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    R_AddDebugBox(&m_record, mins, maxs, kRed);
    EXPECT_EQ(m_record.lines.count, 12);
    EXPECT_EQ(m_record.lines.entries[0].depthTest, 0);
    R_AddDebugPolyline(&m_record, 3, kTriangle, kRed, 1);
    EXPECT_EQ(m_record.lines.count, 15);
    EXPECT_EQ(m_record.lines.entries[14].end[1], 0.0f) << "the last point back to the first";
    R_AddDebugAxis(&m_record, mins, axis, 30.0f, 1);
    ASSERT_EQ(m_record.lines.count, 18);
    EXPECT_EQ(m_record.lines.entries[16].end[1], 30.0f);
    EXPECT_EQ(m_record.lines.entries[16].color[1], 1.0f);
}

TEST_F(DebugStores, TheGlobalPolygonSetHoldsNothingUntilItHasRoom)
{
    // The dedicated server never gives the set limits: physics and vehicle polygons are dropped.
    R_AddDebugPolygonGlobal(3, kTriangle, kRed, true, kRed, false);
    phys_debug_reset_draw_calls();
    g_physDebugDrawCalls.polygon(kRed, kRed, true, 3, kTriangle, true);
    EXPECT_EQ(R_GetGlobalDebugPolygons()->polyCount, 0);
    R_SetDebugPolygonLimits(2, 5);
    g_physDebugDrawCalls.polygon(kRed, kRed, true, 3, kTriangle, true);
    EXPECT_EQ(R_GetGlobalDebugPolygons()->polyCount, 1) << "the physics drawing reaches the global set";
    R_ClearDebugPolygons();
    R_AddDebugPolygonGlobal(3, kTriangle, kRed, true, kRed, false);
    R_AddDebugPolygonGlobal(3, kTriangle, kRed, true, kRed, false); // 6 vertices > 5
    ASSERT_EQ(R_GetGlobalDebugPolygons()->polyCount, 1);
    const GfxDebugPoly &poly = R_GetGlobalDebugPolygons()->polys[0];
    EXPECT_EQ(poly.vertCount, 3);
    EXPECT_EQ(poly.faceDepthTest, 1);
    EXPECT_EQ(poly.edgeDepthTest, 0);
    // The frame end hands the set to the frame's record.
    if (!R_GetFrameDebugGlobals()->polySet.polyLimit)
        R_InitDebugGlobals(R_GetFrameDebugGlobals()); // as the renderer's start-up does
    DebugPolySet &frame = R_GetFrameDebugGlobals()->polySet;
    const int polys = frame.polyCount;
    const int verts = frame.vertCount;
    R_AddGlobalDebugPolygonsToFrame();
    EXPECT_EQ(frame.polyCount, polys + 1);
    frame.polyCount = polys;
    frame.vertCount = verts;
    R_ClearDebugPolygons();
    EXPECT_EQ(R_GetGlobalDebugPolygons()->polyCount, 0);
}

TEST_F(DebugStores, TheClientsCopiesKeepAtMostTheirCapacity)
{
    trDebugLine_t lines[3] = {};
    lines[2].depthTest = 7;
    R_CopyDebugLines(lines, 2, lines + 2, 1, 3);
    const trDebugLine_t *copied = nullptr;
    ASSERT_EQ(R_GetDebugLineCopy(&copied), 3);
    EXPECT_EQ(copied[2].depthTest, 7);
    R_CopyDebugLines(lines, 3, lines, 3, 2); // more than the capacity it asks for
    EXPECT_EQ(R_GetDebugLineCopy(&copied), 3) << "the array keeps its larger capacity";
    R_FreeDebugCopies();
    EXPECT_EQ(R_GetDebugLineCopy(&copied), 0);
    R_CopyDebugLines(lines, 3, lines, 3, 4);
    EXPECT_EQ(R_GetDebugLineCopy(&copied), 4);
    R_FreeDebugCopies();
}

class CollisionDisplay : public RendererTest {
protected:
    void TearDown() override
    {
        Dvar_Reset(r_showCollision, DVAR_SOURCE_INTERNAL);
        Dvar_Reset(r_showCollisionGroups, DVAR_SOURCE_INTERNAL);
        RendererTest::TearDown();
    }
};

TEST_F(CollisionDisplay, TerrainOnlyDrawsNoBrush)
{
    BspMapBuilder map;
    const int clip = map.AddMaterial("clip", 0, 0x10000);
    const int box = map.AddBrush({-0.5f, -0.5f, 0.0f}, {0.5f, 0.5f, 0.5f}, clip);
    map.AddOneLeafWorld({box});
    BspLoadScope scope;
    scope.LoadMap(map.Write());
    GfxViewParms view = {};
    for (int i = 0; i < 4; ++i)
        view.viewProjectionMatrix[i][i] = 1.0f;
    const struct {
        const char *show, *groups;
        int polygons;
    } cases[] = {{"Player", "All", 6}, {"Player", "Brush", 6}, {"Player", "Terrain", 0}, {"None", "All", 0},
                 {"Bullet", "All", 0}};
    for (const auto &c : cases) {
        Dvar_SetStringFromSource(r_showCollision, c.show, DVAR_SOURCE_INTERNAL);
        Dvar_SetStringFromSource(r_showCollisionGroups, c.groups, DVAR_SOURCE_INTERNAL);
        EXPECT_EQ(RB_ShowCollision(&view), c.polygons) << c.show << " " << c.groups;
    }
}

} // namespace
