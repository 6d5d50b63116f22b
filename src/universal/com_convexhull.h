#pragma once
// The convex hull of a few 2-D points (QuickHull in fixed stack memory).
#include "universal/q_shared.h"

enum : int {
    CONVEX_HULL_MAX_POINTS = 256,
};

// Writes the hull corners to hull (room for pointCount points, apart from points) and returns
// their number: the smallest-y corner first, clockwise with y up. Points within 0.001 of a hull
// edge are no corners. The input is left relative to its first point, which reads (0, 0).
int Com_ConvexHull(vec2_t *points, int pointCount, vec2_t *hull);
