/*
 * Runs point sets through Com_ConvexHull and compares the corners it returns, in order, with the
 * expected ring. Hull copies the points into fixed arrays and back, so the tests can compare plain
 * vectors.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "universal/com_convexhull.h"

namespace {

struct P {
    float x, y;
    bool operator==(const P &o) const { return x == o.x && y == o.y; }
};

// The input may hold at most CONVEX_HULL_MAX_POINTS points. Com_ConvexHull rewrites its input
// array, and after, when given, receives those changed points.
std::vector<P> Hull(std::vector<P> input, std::vector<P> *after = nullptr)
{
    vec2_t points[CONVEX_HULL_MAX_POINTS];
    vec2_t hull[CONVEX_HULL_MAX_POINTS];
    for (size_t i = 0; i < input.size(); ++i) {
        points[i][0] = input[i].x;
        points[i][1] = input[i].y;
    }
    const int count = Com_ConvexHull(points, static_cast<int>(input.size()), hull);
    if (after) {
        after->clear();
        for (size_t i = 0; i < input.size(); ++i)
            after->push_back({points[i][0], points[i][1]});
    }
    std::vector<P> result;
    for (int i = 0; i < count; ++i)
        result.push_back({hull[i][0], hull[i][1]});
    return result;
}

} // namespace

TEST(ConvexHullTest, CornersStartAtTheLowestPointAndRunClockwise)
{
    std::vector<P> moved;
    EXPECT_EQ(Hull({{5, 5}, {1, 2}, {3, 9}}, &moved), (std::vector<P>{{1, 2}, {3, 9}, {5, 5}}));
    // The first point (5, 5) is subtracted from each: (1, 2) becomes (-4, -3) and (3, 9) becomes
    // (-2, 4). The hull itself keeps the original coordinates.
    EXPECT_EQ(moved, (std::vector<P>{{0, 0}, {-4, -3}, {-2, 4}})) << "the input is left relative to its first point";

    EXPECT_EQ(Hull({{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0.5f, 0.5f}}),
              (std::vector<P>{{0, 0}, {0, 1}, {1, 1}, {1, 0}}))
        << "the centre of a square is no corner";
    // The point at x = -0.002 leans out of the left edge x = 0 by more than the tolerance and
    // becomes a corner.
    EXPECT_EQ(Hull({{0, 0}, {4, 0}, {4, 4}, {0, 4}, {-0.0005f, 2}, {-0.002f, 1}}),
              (std::vector<P>{{0, 0}, {-0.002f, 1}, {0, 4}, {4, 4}, {4, 0}}))
        << "points within 0.001 of an edge are dropped";
}

TEST(ConvexHullTest, ManyPointsKeepOnlyTheOuterRing)
{
    std::vector<P> input;
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x)
            input.push_back({static_cast<float>(x), static_cast<float>(y)});
    }
    EXPECT_EQ(Hull(input), (std::vector<P>{{0, 0}, {0, 15}, {15, 15}, {15, 0}}));
}
