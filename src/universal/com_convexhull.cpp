#include "universal/com_convexhull.h"

#include <cmath>

#include "universal/assertive.h"

namespace {

// The hull as indices into the points, in order.
struct HullIndices {
    int index[CONVEX_HULL_MAX_POINTS];
    int count;
};

} // namespace

static constexpr float CONVEX_HULL_EPSILON = 0.001f;

static void ConvexHull_InsertAfter(HullIndices *hull, int after, int point)
{
    int at = 0;
    while (hull->index[at] != after)
        ++at;
    ++at;
    for (int i = hull->count; i > at; --i)
        hull->index[i] = hull->index[i - 1];
    hull->index[at] = point;
    ++hull->count;
}

// Signed distance of p along the right-hand normal of the directed line a -> b.
static float ConvexHull_Distance(const vec2_t a, const vec2_t b, const vec2_t p)
{
    float dx = b[0] - a[0];
    float dy = b[1] - a[1];
    const float length = std::sqrt(dx * dx + dy * dy);
    if (length > 0.0f) {
        dx /= length;
        dy /= length;
    }
    return (p[0] - a[0]) * dy - (p[1] - a[1]) * dx;
}

// Moves the candidates beyond the edge a -> b (more than the tolerance on its left, which is the
// hull's outside) to the front; their number and the farthest of them.
static int ConvexHull_Outside(const vec2_t *points, int a, int b, int *candidates, int count, int *farthest)
{
    int outside = 0;
    float best = -CONVEX_HULL_EPSILON;
    *farthest = -1;
    for (int i = 0; i < count; ++i) {
        const int p = candidates[i];
        const float distance = ConvexHull_Distance(points[a], points[b], points[p]);
        if (distance >= -CONVEX_HULL_EPSILON)
            continue;
        if (distance < best) {
            best = distance;
            *farthest = p;
        }
        candidates[i] = candidates[outside];
        candidates[outside++] = p;
    }
    return outside;
}

// Adds the corners beyond the hull edge a -> b, which follows a in the hull.
static void ConvexHull_Edge(const vec2_t *points, int a, int b, int *candidates, int count, HullIndices *hull)
{
    int corner;
    const int outside = ConvexHull_Outside(points, a, b, candidates, count, &corner);
    if (corner < 0)
        return;
    ConvexHull_InsertAfter(hull, a, corner);
    ConvexHull_Edge(points, a, corner, candidates, outside, hull);
    ConvexHull_Edge(points, corner, b, candidates, outside, hull);
}

int Com_ConvexHull(vec2_t *points, int pointCount, vec2_t *hull)
{
    ASSERT(pointCount >= 3 && pointCount <= CONVEX_HULL_MAX_POINTS);
    ASSERT((hull != points));
    ASSERT(hull + pointCount <= points || points + pointCount <= hull);
    if (pointCount < 3 || pointCount > CONVEX_HULL_MAX_POINTS)
        return 0;

    vec2_t origin = {points[0][0], points[0][1]};
    for (int i = 0; i < pointCount; ++i) {
        points[i][0] -= origin[0];
        points[i][1] -= origin[1];
    }
    int minIndex = 0;
    int maxIndex = 0;
    for (int i = 1; i < pointCount; ++i) {
        if (points[i][1] < points[minIndex][1])
            minIndex = i;
        if (points[i][1] >= points[maxIndex][1])
            maxIndex = i;
    }
    ASSERT((minIndex != maxIndex));
    if (minIndex == maxIndex)
        return 0;

    int candidates[CONVEX_HULL_MAX_POINTS];
    int count = 0;
    for (int i = 0; i < pointCount; ++i) {
        if (i != minIndex && i != maxIndex)
            candidates[count++] = i;
    }
    HullIndices corners;
    corners.index[0] = minIndex;
    corners.index[1] = maxIndex;
    corners.count = 2;
    ConvexHull_Edge(points, minIndex, maxIndex, candidates, count, &corners);
    ConvexHull_Edge(points, maxIndex, minIndex, candidates, count, &corners);

    for (int i = 0; i < corners.count; ++i) {
        hull[i][0] = points[corners.index[i]][0] + origin[0];
        hull[i][1] = points[corners.index[i]][1] + origin[1];
    }
    return corners.count;
}
