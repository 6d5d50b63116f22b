#include "qcommon/cm_showcollision.h"

#include <cmath>

#include "qcommon/cm_test.h"
#include "qcommon/com_error.h"
#include "universal/assertive.h"
#include "universal/com_bounds.h"
#include "universal/com_vector.h"
#include "universal/memtrack.h"

// Points closer than this on every axis are one point; a point this far in front of a plane
// lies outside the brush.
constexpr float BRUSH_POINT_EPSILON = 0.1f;
constexpr float WINDING_AREA_EPSILON = 0.001f;

namespace {

// Where three of the brush's sides meet: side indices 0 to 5 are the axial sides (minus x, plus
// x, minus y, plus y, minus z, plus z), 6 + s the non-axial side s.
struct BrushPoint {
    vec3_t xyz;
    uint16_t sideIndex[3];
};

struct Winding {
    int32_t numpoints;
    float p[MAX_WINDING_POINTS][3];
};

} // namespace

static Winding s_windingPool;

void TRACK_cm_showcollision()
{
    track_static_alloc(&s_windingPool, sizeof(s_windingPool), "windingPool", TRACK_DEBUG);
}

// Brush points

static void CM_BrushSidePlane(const CollisionBrush *brush, int sideIndex, vec4_t plane)
{
    if (sideIndex >= BRUSH_AXIAL_SIDE_COUNT) {
        const CollisionPlane *side = brush->sides[sideIndex - BRUSH_AXIAL_SIDE_COUNT].plane;
        Vec3Copy(side->normal, plane);
        plane[3] = side->dist;
        return;
    }
    const int axis = sideIndex / 2;
    const bool plus = sideIndex & 1;
    Vec3Clear(plane);
    plane[axis] = plus ? 1.0f : -1.0f;
    plane[3] = plus ? brush->maxs[axis] : -brush->mins[axis];
}

static bool CM_SidesSharePlane(const CollisionBrush *brush, int a, int b)
{
    return a >= BRUSH_AXIAL_SIDE_COUNT && b >= BRUSH_AXIAL_SIDE_COUNT &&
           brush->sides[a - BRUSH_AXIAL_SIDE_COUNT].plane == brush->sides[b - BRUSH_AXIAL_SIDE_COUNT].plane;
}

// The brush's corners: every point where three of its sides meet that lies inside it.
static int CM_BrushPoints(const CollisionBrush *brush, BrushPoint *points)
{
    const int sideCount = BRUSH_AXIAL_SIDE_COUNT + static_cast<int>(brush->numsides);
    int count = 0;
    for (int i = 0; i < sideCount; ++i) {
        for (int j = i + 1; j < sideCount; ++j) {
            if (CM_SidesSharePlane(brush, i, j))
                continue;
            for (int k = j + 1; k < sideCount; ++k) {
                if (CM_SidesSharePlane(brush, i, k) || CM_SidesSharePlane(brush, j, k))
                    continue;
                const int triple[3] = {i, j, k};
                vec4_t planes[3];
                for (int n = 0; n < 3; ++n)
                    CM_BrushSidePlane(brush, triple[n], planes[n]);
                vec3_t xyz;
                if (!IntersectPlanes(planes, xyz))
                    continue;
                SnapPointToIntersectingPlanes(planes, xyz, 0.25f, 0.01f);
                if (!CM_PointInsideBrush(xyz, brush, BRUSH_POINT_EPSILON, triple, 3))
                    continue;
                if (count == MAX_BRUSH_POINTS) {
                    Com_Error(ERR_DROP, "More than %i points from plane intersections on %i-sided brush\n", count,
                              static_cast<int>(brush->numsides));
                }
                BrushPoint *point = &points[count++];
                Vec3Copy(xyz, point->xyz);
                for (int n = 0; n < 3; ++n)
                    point->sideIndex[n] = static_cast<uint16_t>(triple[n]);
            }
        }
    }
    return count;
}

// Face windings

// The points of the face, one for each spot.
static int CM_FacePoints(const BrushPoint *points, int count, int side, const float **facePoints)
{
    int faceCount = 0;
    for (int i = 0; i < count; ++i) {
        const BrushPoint *point = &points[i];
        if (point->sideIndex[0] != side && point->sideIndex[1] != side && point->sideIndex[2] != side)
            continue;
        bool seen = false;
        for (int k = 0; k < faceCount && !seen; ++k)
            seen = VecNCompareEpsilon(point->xyz, facePoints[k], BRUSH_POINT_EPSILON, 3);
        if (seen)
            continue;
        if (faceCount == MAX_WINDING_POINTS)
            Com_Error(ERR_DROP, "Winding point limit (%i) exceeded on brush face", MAX_WINDING_POINTS);
        facePoints[faceCount++] = point->xyz;
    }
    return faceCount;
}

// The plane the face's points are ordered in: the two axes other than the normal's largest.
static void CM_ProjectionAxes(const vec3_t normal, int *x, int *y)
{
    int largest = 0;
    if (std::fabs(normal[1]) > std::fabs(normal[0]))
        largest = 1;
    if (std::fabs(normal[2]) > std::fabs(normal[largest]))
        largest = 2;
    static const int axes[3][2] = {{1, 2}, {0, 2}, {1, 0}};
    *x = axes[largest][0];
    *y = axes[largest][1];
}

static void CM_InsertWindingPoint(Winding *w, int at, const float *point)
{
    for (int i = w->numpoints; i > at; --i)
        Vec3Copy(w->p[i - 1], w->p[i]);
    Vec3Copy(point, w->p[at]);
    ++w->numpoints;
}

// A point on the line of the edge from a to b replaces the end it lies beyond, along the axis in
// which the edge changes more; one between the ends adds nothing.
static void CM_ExtendWindingEdge(float *a, float *b, const float *point, int x, int y)
{
    const int axis = std::fabs(b[y] - a[y]) > std::fabs(b[x] - a[x]) ? y : x;
    const bool rising = b[axis] > a[axis];
    if (rising ? point[axis] > b[axis] : point[axis] < b[axis])
        Vec3Copy(point, b);
    else if (rising ? point[axis] < a[axis] : point[axis] > a[axis])
        Vec3Copy(point, a);
}

// Each further point joins at the edge it lies farthest outside of; points inside are dropped.
static void CM_AddWindingPoint(Winding *w, const float *point, int x, int y)
{
    int best = 0;
    float bestArea = 0.0f;
    for (int m = 0; m < w->numpoints; ++m) {
        const float *a = w->p[(m + w->numpoints - 1) % w->numpoints];
        const float *b = w->p[m];
        const float area = (b[x] - a[x]) * (point[y] - a[y]) - (b[y] - a[y]) * (point[x] - a[x]);
        if (m == 0 || area < bestArea) {
            best = m;
            bestArea = area;
        }
    }
    if (bestArea < -WINDING_AREA_EPSILON)
        CM_InsertWindingPoint(w, best, point);
    else if (bestArea <= WINDING_AREA_EPSILON)
        CM_ExtendWindingEdge(w->p[(best + w->numpoints - 1) % w->numpoints], w->p[best], point, x, y);
}

static void CM_ReverseWinding(Winding *w)
{
    for (int i = 0, k = w->numpoints - 1; i < k; ++i, --k) {
        vec3_t swap;
        Vec3Copy(w->p[i], swap);
        Vec3Copy(w->p[k], w->p[i]);
        Vec3Copy(swap, w->p[k]);
    }
}

// Of the triangles of the winding's points, the one of largest area seen along the normal: false
// when even that is degenerate. Otherwise the winding is turned so that the plane through that
// triangle's points, taken in winding order (normal (c - a) x (b - a), as PlaneFromPoints makes
// it), faces against the face's normal.
static bool CM_OrientWinding(Winding *w, const vec3_t normal)
{
    float best = 0.0f;
    float bestAbs = 0.0f;
    for (int i = 0; i < w->numpoints; ++i) {
        for (int j = i + 1; j < w->numpoints; ++j) {
            for (int k = j + 1; k < w->numpoints; ++k) {
                vec3_t ab;
                vec3_t ac;
                vec3_t cross;
                Vec3Sub(w->p[j], w->p[i], ab);
                Vec3Sub(w->p[k], w->p[i], ac);
                Vec3Cross(ac, ab, cross);
                const float along = Vec3Dot(normal, cross);
                if (std::fabs(along) > bestAbs) {
                    best = along;
                    bestAbs = std::fabs(along);
                }
            }
        }
    }
    if (bestAbs < WINDING_AREA_EPSILON)
        return false;
    if (best > 0.0f)
        CM_ReverseWinding(w);
    return true;
}

static void CM_ShowBrushFace(const CollisionBrush *brush, const BrushPoint *points, int count, int side,
                             const float *colour, ShowCollisionCallback callback)
{
    const float *facePoints[MAX_WINDING_POINTS];
    const int faceCount = CM_FacePoints(points, count, side, facePoints);
    if (faceCount <= 2)
        return;
    vec4_t plane;
    CM_BrushSidePlane(brush, side, plane);
    int x;
    int y;
    CM_ProjectionAxes(plane, &x, &y);
    Winding *w = &s_windingPool;
    Vec3Copy(facePoints[0], w->p[0]);
    Vec3Copy(facePoints[1], w->p[1]);
    w->numpoints = 2;
    for (int i = 2; i < faceCount; ++i)
        CM_AddWindingPoint(w, facePoints[i], x, y);
    if (CM_OrientWinding(w, plane))
        callback(w->numpoints, w->p, colour);
}

void CM_ShowSingleBrushCollision(const CollisionBrush *brush, const float *colour, ShowCollisionCallback callback)
{
    BrushPoint points[MAX_BRUSH_POINTS];
    const int count = CM_BrushPoints(brush, points);
    if (count < 4)
        return;
    const int sideCount = BRUSH_AXIAL_SIDE_COUNT + static_cast<int>(brush->numsides);
    for (int side = 0; side < sideCount; ++side)
        CM_ShowBrushFace(brush, points, count, side, colour, callback);
}

// A box across a plane still reaches its front side.
static bool CM_BoxInFrustum(const vec3_t mins, const vec3_t maxs, const CollisionPlane *planes, int planeCount)
{
    for (int i = 0; i < planeCount; ++i) {
        if (!(BoxOnPlaneSide(mins, maxs, &planes[i]) & 1))
            return false;
    }
    return true;
}

void CM_ShowBrushCollision(int contentMask, const CollisionPlane *frustumPlanes, int frustumPlaneCount,
                           ShowCollisionCallback callback)
{
    int step = 0;
    for (uint32_t i = 0; i < cm.info.numBrushes; ++i) {
        const CollisionBrush *brush = &cm.info.brushes[i];
        if (!(brush->contents & contentMask))
            continue;
        const float colour[4] = {static_cast<float>(step & 1), static_cast<float>((step >> 1) & 1),
                                 static_cast<float>((step >> 2) & 1), 0.5f};
        step = (step + 1) & 7;
        if (CM_BoxInFrustum(brush->mins, brush->maxs, frustumPlanes, frustumPlaneCount))
            CM_ShowSingleBrushCollision(brush, colour, callback);
    }
}
