/*
 * Calls the debug shape functions and checks the lines and strings they leave in a global capture
 * store, so nothing has to be rendered. Tests assert the number of records before they index into
 * them, then compare positions, durations and depth flags with values worked out from the shape.
 * Because the store is shared, the plain fixture empties it before and after a test, while the
 * brush test runs on the game fixture and clears the lines itself. That last test also passes its
 * lines on to the renderer's submission.
 */
#include "game/g_debug_draw.h"

#include <gtest/gtest.h>

#include <cmath>

#include "game/g_test_support.h"
#include "game/g_utils.h"
#include "gfx_d3d/r_debug.h"
#include "support/cl_debug_capture.h"
#include "support/missile_test_map.h"

namespace {

class DebugDrawTest : public testing::Test {
protected:
    void SetUp() override
    {
        TestDebug_ClearLines();
        TestDebug_ClearStrings();
    }
    void TearDown() override
    {
        TestDebug_ClearLines();
        TestDebug_ClearStrings();
    }
    static constexpr float kColor[4] = {1.0f, 0.0f, 0.0f, 1.0f};
};

TEST_F(DebugDrawTest, AnArcFrom350To10IsTheTwentyDegreesThroughZero)
{
    const float center[3] = {0.0f, 0.0f, 5.0f};
    G_DebugArc(center, 100.0f, 350.0f, 10.0f, kColor, 1, 7);
    ASSERT_EQ(15, TestDebug_LineCount());
    const TestDebugLine *lines = TestDebug_Lines();
    // Dividing by the radians in one degree gives degrees. atan2 returns -180 to 180, so the start
    // at 350 reads as -10.
    const float first = std::atan2(lines[0].start[1], lines[0].start[0]) / 0.017453292f;
    const float last = std::atan2(lines[14].end[1], lines[14].end[0]) / 0.017453292f;
    EXPECT_NEAR(-10.0f, first, 1e-3f);
    EXPECT_NEAR(10.0f, last, 1e-3f);
    // Every point stays on the near side of the circle: the short way round.
    for (int i = 0; i < 15; ++i)
        EXPECT_GT(lines[i].start[0], 98.0f);
    EXPECT_EQ(5.0f, lines[7].start[2]);
    EXPECT_EQ(7, lines[0].duration);
}

// A star with text is one star of three lines and its string; the 3-D debug text of the server's
// displays is its string alone.
TEST_F(DebugDrawTest, AStarWithTextIsOneStarAndTextAloneIsOneString)
{
    const float at[3] = {1.0f, 2.0f, 3.0f};
    G_DebugStarWithText(at, kColor, kColor, "star", 1.0f);
    EXPECT_EQ(3, TestDebug_LineCount());
    ASSERT_EQ(1, TestDebug_StringCount());
    EXPECT_STREQ("star", TestDebug_Strings()[0].text);

    G_DebugText(at, kColor, 0.5f, "label");
    ASSERT_EQ(2, TestDebug_StringCount());
    EXPECT_STREQ("label", TestDebug_Strings()[1].text);
    EXPECT_EQ(0.5f, TestDebug_Strings()[1].scale);
    EXPECT_EQ(3.0f, TestDebug_Strings()[1].origin[2]);
    // Still the three lines of the star, so the text call drew none.
    EXPECT_EQ(3, TestDebug_LineCount());
}

TEST_F(DebugDrawTest, ABoxAtYaw90SwapsItsExtentsAndAFullCircleCloses)
{
    const float center[3] = {0.0f, 0.0f, 0.0f}, mins[3] = {-10.0f, -2.0f, 0.0f}, maxs[3] = {10.0f, 2.0f, 4.0f};
    G_DebugBox(center, mins, maxs, 90.0f, kColor, 0, 0);
    ASSERT_EQ(12, TestDebug_LineCount());
    // Edge 0-1 runs along the box's x: turned a quarter, it runs along world y, 20 long.
    const TestDebugLine &edge = TestDebug_Lines()[0];
    EXPECT_NEAR(0.0f, edge.end[0] - edge.start[0], 1e-4f);
    // The x extent is 10 minus -10, so 20. The absolute value leaves the direction of the edge
    // open.
    EXPECT_NEAR(20.0f, std::fabs(edge.end[1] - edge.start[1]), 1e-4f);

    TestDebug_ClearLines();
    // The normal has length 3 while the points must still lie 8 from the centre, so its length
    // must not scale the circle.
    const float up[3] = {0.0f, 0.0f, 3.0f};
    G_DebugCircleEx(center, 8.0f, up, kColor, true, 0);
    ASSERT_EQ(16, TestDebug_LineCount());
    const TestDebugLine *lines = TestDebug_Lines();
    for (int i = 0; i < 16; ++i) {
        EXPECT_NEAR(8.0f, std::hypot(lines[i].start[0], lines[i].start[1]), 1e-4f);
        EXPECT_NEAR(0.0f, lines[i].start[2], 1e-4f);
    }
    // The last end point must equal the first start point exactly, without tolerance, so no gap is
    // left in the ring.
    EXPECT_EQ(lines[15].end[0], lines[0].start[0]);
    EXPECT_EQ(lines[15].end[1], lines[0].start[1]);
}

TEST_F(DebugDrawTest, ACylinderIsTwoFaceUpCirclesAtItsBaseAndRaisedByItsHeight)
{
    const float origin[3] = {10.0f, 20.0f, 5.0f};
    G_DebugCylinderCircles(origin, kColor, 40.0f, 12.0f, 1, 3);
    // Two circles of 16 lines each. The first 16 lie at the base height of 5, the rest at 5 + 40 =
    // 45.
    ASSERT_EQ(32, TestDebug_LineCount());
    const TestDebugLine *lines = TestDebug_Lines();
    for (int i = 0; i < 32; ++i) {
        EXPECT_EQ(i < 16 ? 5.0f : 45.0f, lines[i].start[2]) << i;
        EXPECT_EQ(lines[i].start[2], lines[i].end[2]) << i;
        EXPECT_NEAR(12.0f, std::hypot(lines[i].start[0] - 10.0f, lines[i].start[1] - 20.0f), 1e-4f) << i;
        EXPECT_EQ(1, lines[i].depthTest);
        EXPECT_EQ(3, lines[i].duration);
    }
}

// The room's crate, brush model 1 (-16..16, -16..16, 0..32), drawn for an entity standing at
// (100, 0, 0) turned a quarter: its faces' outlines lie in the turned box, and they reach the
// renderer's submission.
class BrushDrawTest : public GameTest {
protected:
    std::vector<uint8_t> BuildMap() const override { return MissileTestMap_Build(); }
};

TEST_F(BrushDrawTest, ABrushEntityIsOutlinedInItsFrameAndOtherEntitiesDrawNothing)
{
    static constexpr float kColor[4] = {0.0f, 1.0f, 0.0f, 0.75f};
    game_entity_t *ent = G_Spawn();
    // This fixture does not empty the capture store in its set-up, and the count of 0 below
    // depends on a clean start.
    TestDebug_ClearLines();
    G_DebugBrush(ent, kColor, 1, 9);
    EXPECT_EQ(0, TestDebug_LineCount()) << "no brush model";

    // Selects the crate's brush model; until this is set, the same call draws nothing.
    ent->s.index = 1;
    const vec3_t origin = {100.0f, 0.0f, 0.0f}, angles = {0.0f, 90.0f, 0.0f};
    Vec3Copy(origin, ent->r.currentOrigin);
    Vec3Copy(angles, ent->r.currentAngles);
    G_DebugBrush(ent, kColor, 1, 9);
    ASSERT_EQ(24, TestDebug_LineCount()) << "six faces of four edges";
    const TestDebugLine *lines = TestDebug_Lines();
    // The bounds start out reversed, so the first point replaces them whatever its value.
    float minX = 1e9f, maxX = -1e9f, maxZ = -1e9f;
    for (int i = 0; i < 24; ++i) {
        // Walks both ends of the line through pointers to its start and end arrays.
        for (const float *p : {lines[i].start, lines[i].end}) {
            minX = std::fmin(minX, p[0]);
            maxX = std::fmax(maxX, p[0]);
            maxZ = std::fmax(maxZ, p[2]);
        }
        EXPECT_EQ(9, lines[i].duration);
        EXPECT_EQ(1, lines[i].depthTest);
        EXPECT_EQ(0.75f, lines[i].color[3]);
    }
    // The entity stands at x 100 and the crate reaches 16 to either side, which gives 84 and 116.
    // Its footprint is square, so the quarter turn keeps that reach.
    EXPECT_NEAR(84.0f, minX, 1e-3f);
    EXPECT_NEAR(116.0f, maxX, 1e-3f);
    EXPECT_NEAR(32.0f, maxZ, 1e-3f);
    // Hands the captured lines to the renderer, whose copy must hold the same 24.
    CL_SubmitDebugData();
    const trDebugLine_t *submitted = nullptr;
    EXPECT_EQ(24, R_GetDebugLineCopy(&submitted));
    G_FreeEntity(ent);
}

} // namespace
