// The debug-draw calls: lines to the sky, stars and oriented boxes reach the client's debug
// queues with the corners and edges in their order.
#include <gtest/gtest.h>

#include <thread>

#include "cgame/cg_draw_debug.h"
#include "support/cl_debug_capture.h"

namespace {

class DrawDebugTest : public testing::Test {
protected:
    void SetUp() override { TestDebug_ClearLines(); }
    void TearDown() override { TestDebug_ClearLines(); }
};

constexpr float kColor[4] = {1.0f, 0.5f, 0.25f, 1.0f};

void ExpectPoint(const float *point, float x, float y, float z)
{
    EXPECT_EQ(x, point[0]);
    EXPECT_EQ(y, point[1]);
    EXPECT_EQ(z, point[2]);
}

TEST_F(DrawDebugTest, ALineToTheSkyRisesTenThousandUnits)
{
    const float start[3] = {1.0f, 2.0f, 3.0f};
    // Game code on the server thread queues into that thread's buffer.
    std::thread([&] { CG_DebugLineToSky(start, kColor, 1, 7); }).join();
    ASSERT_EQ(1, TestDebug_LineCount());
    const TestDebugLine &line = TestDebug_Lines()[0];
    ExpectPoint(line.start, 1.0f, 2.0f, 3.0f);
    ExpectPoint(line.end, 1.0f, 2.0f, 10003.0f);
    EXPECT_EQ(1, line.depthTest);
    EXPECT_EQ(7, line.duration);
}

TEST_F(DrawDebugTest, ABoxHasTwelveEdgesBetweenItsTurnedCorners)
{
    const float mins[3] = {-1.0f, -2.0f, -3.0f};
    const float maxs[3] = {4.0f, 5.0f, 6.0f};
    const int edges[12][2] = {{0, 1}, {0, 2}, {0, 4}, {1, 3}, {1, 5}, {2, 3},
                              {2, 6}, {3, 7}, {4, 5}, {4, 6}, {5, 7}, {6, 7}};
    auto corner = [&](int i, float *out) {
        out[0] = (i & 1) ? maxs[0] : mins[0];
        out[1] = (i & 2) ? maxs[1] : mins[1];
        out[2] = (i & 4) ? maxs[2] : mins[2];
    };
    const float identity[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    const float origin[3] = {0, 0, 0};
    CG_DebugBox(origin, mins, maxs, identity, kColor, 0, 3);
    ASSERT_EQ(12, TestDebug_LineCount());
    for (int e = 0; e < 12; ++e) {
        float a[3], b[3];
        corner(edges[e][0], a);
        corner(edges[e][1], b);
        const TestDebugLine &line = TestDebug_Lines()[e];
        ExpectPoint(line.start, a[0], a[1], a[2]);
        ExpectPoint(line.end, b[0], b[1], b[2]);
        EXPECT_EQ(3, line.duration);
    }

    // A quarter turn about z: forward becomes left, and the origin moves every corner.
    TestDebug_ClearLines();
    const float turned[3][3] = {{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}};
    const float moved[3] = {10, 20, 30};
    CG_DebugBox(moved, mins, maxs, turned, kColor, 0, 3);
    ASSERT_EQ(12, TestDebug_LineCount());
    // Corner 0 (-1, -2, -3) goes to (2, -1, -3) + origin; corner 1 (4, -2, -3) to (2, 4, -3).
    ExpectPoint(TestDebug_Lines()[0].start, 12.0f, 19.0f, 27.0f);
    ExpectPoint(TestDebug_Lines()[0].end, 12.0f, 24.0f, 27.0f);
}

// A star with text keeps the caller's depth test on its three lines; its text sits at the point.
TEST_F(DrawDebugTest, AStarWithTextKeepsItsDepthTest)
{
    const float point[3] = {10.0f, 20.0f, 30.0f};
    for (int depthTest : {1, 0}) {
        TestDebug_ClearLines();
        TestDebug_ClearStrings();
        CG_DebugStarWithText(point, kColor, "marked", depthTest, 2.0f, 4);
        ASSERT_EQ(3, TestDebug_LineCount());
        for (int axis = 0; axis < 3; ++axis) {
            const TestDebugLine &line = TestDebug_Lines()[axis];
            EXPECT_EQ(depthTest, line.depthTest) << axis;
            EXPECT_EQ(point[axis] + 10.0f, line.start[axis]);
            EXPECT_EQ(point[axis] - 10.0f, line.end[axis]);
            EXPECT_EQ(4, line.duration);
        }
        ASSERT_EQ(1, TestDebug_StringCount());
        EXPECT_STREQ("marked", TestDebug_Strings()[0].text);
    }
    TestDebug_ClearStrings();
    CG_DebugStarWithText(point, kColor, "", 1, 1.0f, 0);
    EXPECT_EQ(0, TestDebug_StringCount()) << "an empty text adds none";
}

} // namespace
