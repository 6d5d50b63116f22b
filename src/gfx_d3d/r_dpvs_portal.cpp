// The camera's portal walk: from the eye's cell, portals are taken nearest-first, clipped by the
// planes that lead to them, merged into one convex hull per portal and turned into at most 16
// planes for the cell behind. Every cell reached is cached with the planes bounding what is seen
// inside it; the culling jobs read the cache.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "gfx_d3d/r_debug.h"
#include "gfx_d3d/r_dpvs.h"
#include "gfx_d3d/r_dvars.h"
#include "gfx_d3d/r_init.h"
#include "gfx_d3d/r_scene.h"
#include "gfx_d3d/r_workercmds.h"
#include "qcommon/com_error.h"
#include "qcommon/com_print.h"
#include "qcommon/dvar_table.h"
#include "universal/assertive.h"
#include "universal/blackbox.h"
#include "universal/com_convexhull.h"
#include "universal/com_filters.h"
#include "universal/com_vector.h"
#include "win32/win_threads.h"

namespace {

// The band around a portal's plane in which the eye counts as standing in the portal. Beyond it on
// the positive side the portal faces away; beyond it on the negative side it can be clipped and
// queued.
constexpr float EYE_ON_PLANE = 0.125f;
constexpr int HULL_BLOCKS = DPVS_MAX_QUEUED_PORTALS;
constexpr const char *RENDERER_CONTACT = "renderer";
constexpr const char *OUT_OF_CACHED_CELLS = "DPVS OUT OF CACHED CELLS";

using Point2 = float[2];
using Point3 = float[3];

// The walk's scratch: 256 hull-point blocks of 64 points, kept on a free list.
struct HullBlock {
    // A free block keeps its list link in the bytes that hold points when it is in use. Writing
    // the link therefore destroys the first point, and a block may be freed only after its points
    // have been read.
    union {
        HullBlock *next;
        float points[DPVS_HULL_BLOCK_POINTS][2];
    };
};
static_assert(sizeof(HullBlock) == 512);
HullBlock s_hullBlocks[HULL_BLOCKS];

// The settings are read once as a camera walk starts, so all of its tests agree.
struct WalkSettings {
    int walkLimit;
    int minRecurseDepth;
    bool bevelsOnly;
    float bevels;
    float minClipArea;
    bool useForceInvisible;
    bool occluderTest;
    int showPortals;
};
WalkSettings s_walk;

const float kPortalColor[4] = {1.0f, 1.0f, 1.0f, 1.0f};
const float kBevelColor[4] = {0.0f, 1.0f, 0.0f, 1.0f};
const float kSkippedBevelColor[4] = {1.0f, 0.0f, 0.0f, 1.0f};
const float kCellLabelColor[4] = {1.0f, 1.0f, 0.0f, 1.0f};

// The end of the planes the camera walk has taken from dpvsGlob.childPlanes. It can run ahead of
// numCachedPlanes, which rises only when a cell using such planes is cached.
int s_childPlanesCount;

// The eye is homogeneous. With viewOrg[3] at 0, as the sun walk sets it, the plane's distance
// drops out and the result is the dot product of the normal and a direction.
float PlaneDistToEye(const DpvsPlane &plane)
{
    return plane.coeffs[0] * dpvsGlob.viewOrg[0] + plane.coeffs[1] * dpvsGlob.viewOrg[1] +
           plane.coeffs[2] * dpvsGlob.viewOrg[2] + plane.coeffs[3] * dpvsGlob.viewOrg[3];
}

// Relies on both plane types starting with the normal and then the distance. WalkCell also copies
// the result whole into a plane list, so the two layouts have to stay matched.
const DpvsClipPlane *AsClipPlane(const DpvsPlane *plane)
{
    return reinterpret_cast<const DpvsClipPlane *>(plane);
}

float ClipValue(const DpvsClipPlane &plane, const float p[3])
{
    return Vec3Dot(plane.normal, p) + plane.dist;
}

int CellIndex(const GfxCell *cell)
{
    return static_cast<int>(cell - rgp.world->cells);
}

// Cells past DPVS_MAX_CELLS are left out, because the per-cell arrays and bit sets have that many
// entries.
int WalkableCellCount()
{
    return std::min(rgp.world->dpvsPlanes.cellCount, static_cast<int>(DPVS_MAX_CELLS));
}

bool CellForcedInvisible(int cell)
{
    return s_walk.useForceInvisible && dpvsGlob.cellForceInvisible[cell];
}

// The hull of the points, 0 when they span no area (Com_ConvexHull needs three points at two
// heights at least).
int ConvexHull(float (*points)[2], int count, float (*hull)[2])
{
    if (count < 3)
        return 0;
    bool twoHeights = false;
    for (int i = 1; i < count && !twoHeights; ++i)
        twoHeights = points[i][1] != points[0][1];
    if (!twoHeights)
        return 0;
    return Com_ConvexHull(points, count, hull);
}

// ---- hull points ----

void InitHullBlocks()
{
    // The list is rebuilt for each walk, so blocks still held when a walk was cut short are
    // available again.
    for (int i = 0; i < HULL_BLOCKS; ++i)
        s_hullBlocks[i].next = i + 1 < HULL_BLOCKS ? &s_hullBlocks[i + 1] : nullptr;
    dpvsGlob.nextFreeHullPoints = &s_hullBlocks[0];
}

void FreeHullBlock(GfxPortalWritable *w)
{
    auto *block = reinterpret_cast<HullBlock *>(w->hullPoints);
    block->next = static_cast<HullBlock *>(dpvsGlob.nextFreeHullPoints);
    dpvsGlob.nextFreeHullPoints = block;
    w->hullPoints = nullptr;
    w->hullPointCount = 0;
}

// Stores the point as two coordinates along the portal's hull axes. Pieces of one portal seen by
// different routes collect in the same block, and the convex hull taken on dequeuing merges them.
void AddHullPoint(GfxPortal *portal, const float p[3])
{
    GfxPortalWritable *w = R_PortalWritable(portal);
    if (!w->hullPoints) {
        auto *block = static_cast<HullBlock *>(dpvsGlob.nextFreeHullPoints);
        if (!block)
            Com_Error(ERR_DROP, "more than %i queued portals", static_cast<int>(DPVS_MAX_QUEUED_PORTALS));
        dpvsGlob.nextFreeHullPoints = block->next;
        w->hullPoints = block->points;
        w->hullPointCount = 0;
    }
    // A full block is reduced to its convex hull to make room: if 64 points have a hull of 8,
    // there is space for 56 more. A hull that still uses all 64 leaves no room and ends in the
    // drop error.
    if (w->hullPointCount == DPVS_HULL_BLOCK_POINTS) {
        float hull[DPVS_HULL_BLOCK_POINTS][2];
        const int n = ConvexHull(w->hullPoints, DPVS_HULL_BLOCK_POINTS, hull);
        if (n >= DPVS_HULL_BLOCK_POINTS)
            Com_Error(ERR_DROP, "More than %i points on a clipped portal's convex hull\n",
                      static_cast<int>(DPVS_HULL_BLOCK_POINTS));
        std::memcpy(w->hullPoints, hull, sizeof(hull[0]) * static_cast<size_t>(n));
        w->hullPointCount = static_cast<uint8_t>(n);
    }
    w->hullPoints[w->hullPointCount][0] = Vec3Dot(p, portal->hullAxis[0]);
    w->hullPoints[w->hullPointCount][1] = Vec3Dot(p, portal->hullAxis[1]);
    ++w->hullPointCount;
}

// ---- queue ----

float PortalMaxDist(const DpvsClipPlane &plane, const GfxPortal *portal)
{
    // Around a convex polygon the distances rise to one peak and fall again, so the search starts
    // at the larger of the first and last vertices and stops at the first drop. Distances 1, 4, 6,
    // 3 start from 3, go back to 6 and stop at 4. It needs the vertices in order.
    const int n = portal->vertexCount;
    const float first = ClipValue(plane, portal->vertices[0]);
    const float last = ClipValue(plane, portal->vertices[n - 1]);
    float best;
    if (first <= last) {
        best = last;
        for (int i = n - 2; i >= 0; --i) {
            const float d = ClipValue(plane, portal->vertices[i]);
            if (d < best)
                break;
            best = d;
        }
    } else {
        best = first;
        for (int i = 1; i < n; ++i) {
            const float d = ClipValue(plane, portal->vertices[i]);
            if (d < best)
                break;
            best = d;
        }
    }
    return best;
}

void EnqueuePortal(GfxPortal *portal)
{
    ASSERT(portal);
    GfxPortalWritable *w = R_PortalWritable(portal);
    ASSERT(!w->isQueued);
    ASSERT(w->hullPoints);
    ASSERT(w->hullPointCount >= 3);
    if (dpvsGlob.queuedCount == DPVS_MAX_QUEUED_PORTALS)
        Com_Error(ERR_DROP, "More than %i queued portals", static_cast<int>(DPVS_MAX_QUEUED_PORTALS));
    w->isQueued = 1;
    const float dist = PortalMaxDist(dpvsGlob.nearPlane, portal);
    int heapIndex = dpvsGlob.queuedCount;
    DpvsQueuedPortal *queue = dpvsGlob.portalQueue;
    // Sifts up a binary heap with the smallest distance at the root. A distance of 3 added at
    // index 4 moves a parent of 8 from index 1 down to 4, then stops below a root of 2.
    while (heapIndex > 0) {
        const int parent = (heapIndex - 1) / 2;
        if (!(queue[parent].dist > dist))
            break;
        queue[heapIndex] = queue[parent];
        heapIndex = parent;
    }
    ASSERT((heapIndex >= 0 && heapIndex <= dpvsGlob.queuedCount));
    queue[heapIndex] = {portal, dist};
    ++dpvsGlob.queuedCount;
}

// Takes the root and sifts the last entry down from the top, following the nearer child. The
// portal keeps its hull points, parent and depth for the caller, who must free the hull block.
GfxPortal *DequeuePortal()
{
    ASSERT((dpvsGlob.queuedCount > 0));
    DpvsQueuedPortal *queue = dpvsGlob.portalQueue;
    GfxPortal *portal = queue[0].portal;
    R_PortalWritable(portal)->isQueued = 0;
    --dpvsGlob.queuedCount;
    const DpvsQueuedPortal moving = queue[dpvsGlob.queuedCount];
    int at = 0;
    for (;;) {
        int child = 2 * at + 1;
        if (child >= dpvsGlob.queuedCount)
            break;
        if (child + 1 < dpvsGlob.queuedCount && queue[child].dist > queue[child + 1].dist)
            ++child;
        if (queue[child].dist >= moving.dist)
            break;
        queue[at] = queue[child];
        at = child;
    }
    if (dpvsGlob.queuedCount)
        queue[at] = moving;
    return portal;
}

// A portal with new hull points: queued at this depth under its parent, or, queued already, at
// the lower of the two depths and without a parent when reached from two.
void QueueOrLowerDepth(GfxPortal *portal, GfxPortal *parentPortal, int depth)
{
    GfxPortalWritable *w = R_PortalWritable(portal);
    if (!w->isQueued) {
        if (w->hullPointCount < 3)
            return;
        w->recursionDepth = static_cast<uint8_t>(depth);
        w->queuedParent = parentPortal;
        EnqueuePortal(portal);
        return;
    }
    // The lower depth makes it likelier that the minimum recursion depth forces clipping. Clearing
    // the parent ends the ancestor chain at this portal, so the portals of one route are not
    // barred for what was seen through the other.
    w->recursionDepth = static_cast<uint8_t>(std::min(static_cast<int>(w->recursionDepth), depth));
    if (w->queuedParent != parentPortal)
        w->queuedParent = nullptr;
}

// The hull of a dequeued portal as points on its plane.
void HullToPolygon(const GfxPortal *portal, const float (*hull)[2], int n, Point3 *polygon)
{
    // The reverse of the projection in AddHullPoint: -coeffs[3] * normal is the plane's point
    // nearest the origin, and the two hull coordinates lead on from there. With normal (1, 0, 0)
    // and coeffs[3] = -8 the points get x = 8.
    const float *normal = portal->plane.coeffs;
    for (int i = 0; i < n; ++i) {
        for (int k = 0; k < 3; ++k)
            polygon[i][k] = -portal->plane.coeffs[3] * normal[k] + hull[i][0] * portal->hullAxis[0][k] +
                            hull[i][1] * portal->hullAxis[1][k];
    }
}

// ---- clipping ----

int ClipWinding(const Point3 *in, int n, const DpvsClipPlane &plane, Point3 *out)
{
    float s[DPVS_CLIP_POINTS];
    int side[DPVS_CLIP_POINTS];
    bool anyFront = false, anyBack = false;
    for (int i = 0; i < n; ++i) {
        // Subtracting 0.001 and allowing 0.001 either way makes plane distances from 0 to 0.002
        // count as on the plane. Such points are kept but cause no crossing, so an edge lying on
        // the plane is not split into slivers.
        s[i] = ClipValue(plane, in[i]) - 0.001f;
        side[i] = s[i] > 0.001f ? 1 : s[i] < -0.001f ? -1 : 0;
        anyFront |= side[i] > 0;
        anyBack |= side[i] < 0;
    }
    // A winding that merely touches the plane counts as clipped away.
    if (!anyFront)
        return 0;
    if (!anyBack) {
        std::memcpy(out, in, sizeof(Point3) * static_cast<size_t>(n));
        return n;
    }
    int count = 0;
    for (int i = 0; i < n && count < DPVS_CLIP_POINTS; ++i) {
        const int j = i + 1 < n ? i + 1 : 0;
        if (side[i] >= 0)
            Vec3Copy(in[i], out[count++]);
        // A new point is made only between strictly opposite sides. With s at 3 and -1, t is 3 /
        // 4, three quarters of the way to the next point. Output beyond DPVS_CLIP_POINTS is cut
        // off, and in and out must be different buffers.
        if (side[i] && side[j] && side[i] != side[j] && count < DPVS_CLIP_POINTS) {
            const float t = s[i] / (s[i] - s[j]);
            for (int k = 0; k < 3; ++k)
                out[count][k] = in[i][k] + t * (in[j][k] - in[i][k]);
            ++count;
        }
    }
    ASSERT((count >= 3));
    return count;
}

// The part of the portal inside every plane; its points in *result.
int ClipPortal(const DpvsClipPlane &parentPlane, const GfxPortal *portal, const DpvsClipPlane *planes, int count,
               Point3 scratch[2][DPVS_CLIP_POINTS], const Point3 **result)
{
    // The two scratch buffers take turns as source and target. The plane of the portal leading
    // into this cell comes first, so nothing in front of it survives, then the far plane, then the
    // cell's planes. The result points into scratch and lasts until the next clip with it.
    int n = std::min(static_cast<int>(portal->vertexCount), static_cast<int>(DPVS_CLIP_POINTS));
    int buffer = 0;
    n = ClipWinding(portal->vertices, n, parentPlane, scratch[buffer]);
    if (n && dpvsGlob.farPlaneEnabled) {
        n = ClipWinding(scratch[buffer], n, dpvsGlob.farPlane, scratch[buffer ^ 1]);
        buffer ^= 1;
    }
    for (int i = 0; i < count && n; ++i) {
        n = ClipWinding(scratch[buffer], n, planes[i], scratch[buffer ^ 1]);
        buffer ^= 1;
    }
    *result = scratch[buffer];
    return n;
}

// A quick test that rejects a portal lying wholly outside one plane. A portal outside two planes
// only in combination passes here and is left to ClipPortal. With no planes, just a portal without
// vertices is culled.
bool PortalCulled(const GfxPortal *portal, const DpvsClipPlane *planes, int count)
{
    if (!portal->vertexCount)
        return true;
    for (int i = 0; i < count; ++i) {
        bool allOutside = true;
        for (int v = 0; v < portal->vertexCount && allOutside; ++v)
            allOutside = ClipValue(planes[i], portal->vertices[v]) <= 0.0f;
        if (allOutside)
            return true;
    }
    return false;
}

bool PortalOccluded(const GfxPortal *portal)
{
    return s_walk.occluderTest && dpvsGlob.numOccluders &&
           R_DpvsBoxOccluded(portal->mins, portal->maxs, dpvsGlob.numOccluders, dpvsGlob.occluderPlanes);
}

// A portal the walk may go through from the eye's side.
bool PortalOpen(const GfxPortal *portal, const DpvsClipPlane *planes, int planeCount)
{
    GfxPortal *p = const_cast<GfxPortal *>(portal);
    // An ancestor portal is closed so that the walk cannot circle back through the route it came
    // by. These tests and the cell limit run before the costlier plane and occluder tests.
    if (R_PortalWritable(p)->isAncestor || PlaneDistToEye(portal->plane) > EYE_ON_PLANE)
        return false;
    if (CellIndex(portal->cell) >= DPVS_MAX_CELLS)
        return false;
    return !PortalCulled(portal, planes, planeCount) && !PortalOccluded(portal);
}

// ---- planes of a portal ----

void EdgeNormals(const Point3 *polygon, int n, Point3 *normals)
{
    ASSERT(n <= DPVS_CLIP_POINTS);
    for (int i = 0; i < n; ++i) {
        const float *a = polygon[i];
        const float *b = polygon[i + 1 < n ? i + 1 : 0];
        float normal[3];
        // For an eye position, the plane holds the eye and both ends of the edge. For a direction,
        // it holds the edge and runs parallel to the direction. The polygon's winding decides
        // which side is positive.
        if (dpvsGlob.viewOrg[3] != 0.0f) {
            float da[3], db[3];
            Vec3Sub(a, dpvsGlob.viewOrg, da);
            Vec3Sub(b, dpvsGlob.viewOrg, db);
            Vec3Cross(db, da, normal);
        } else {
            float edge[3];
            Vec3Sub(b, a, edge);
            Vec3Cross(dpvsGlob.viewOrg, edge, normal);
        }
        // An edge without length, or one in line with the eye, keeps a zero normal. The loops that
        // add edge planes skip those.
        if (Vec3Length(normal) > 0.0f)
            Vec3Normalize(normal);
        Vec3Copy(normal, normals[i]);
    }
}

void AppendPlane(DpvsClipPlane *out, int *count, const float normal[3], const float point[3])
{
    DpvsClipPlane &plane = out[(*count)++];
    Vec3Copy(normal, plane.normal);
    // The plane is moved outward by 0.001, so the point it was built from has the value 0.001.
    // ClipWinding takes the same 0.001 off again, which makes a portal sharing that edge count as
    // on the plane rather than cut by rounding.
    plane.dist = 0.001f - Vec3Dot(normal, point);
    plane.pad = 0;
    R_DpvsFillCorners(&plane);
}

float ClipW(const float p[3], int column)
{
    const float(*m)[4] = dpvsGlob.viewProjectionMatrix;
    return p[0] * m[0][column] + p[1] * m[1][column] + p[2] * m[2][column] + m[3][column];
}

// Whether the portal is large enough on screen for its children to be clipped; its screen bounds.
bool PortalScreenBounds(const Point3 *polygon, int n, float mins[2], float maxs[2])
{
    ASSERT(n >= 3);
    mins[0] = mins[1] = 1.0f;
    maxs[0] = maxs[1] = -1.0f;
    float x[DPVS_CLIP_POINTS], y[DPVS_CLIP_POINTS];
    for (int i = 0; i < n; ++i) {
        const float w = ClipW(polygon[i], 3);
        // A point this near the eye, or behind it, cannot be divided by w sensibly. The portal
        // then counts as covering the whole screen and its children are clipped.
        if (w < 0.125f) {
            mins[0] = mins[1] = -1.0f;
            maxs[0] = maxs[1] = 1.0f;
            return true;
        }
        x[i] = ClipW(polygon[i], 0) / w;
        y[i] = ClipW(polygon[i], 1) / w;
        mins[0] = std::min(mins[0], x[i]);
        mins[1] = std::min(mins[1], y[i]);
        maxs[0] = std::max(maxs[0], x[i]);
        maxs[1] = std::max(maxs[1], y[i]);
    }
    // Areas are fractions of the screen: the full range of 2 by 2 gives 4 * 0.25 = 1.
    const float boundsArea = (maxs[0] - mins[0]) * (maxs[1] - mins[1]) * 0.25f;
    if (boundsArea < s_walk.minClipArea)
        return false;
    float area = 0.0f;
    // This sum is twice the polygon's signed area, so multiplying by 0.125 gives the same screen
    // fraction: a full-screen square sums to 8 and yields 1. It is needed beside the bounds
    // because a thin diagonal portal has large bounds but little area.
    for (int i = 0; i < n; ++i)
        area += x[i] * (y[i + 1 < n ? i + 1 : 0] - y[i > 0 ? i - 1 : n - 1]);
    area *= 0.125f;
    // A polygon that rounding turned round is clipped, which never hides anything.
    return !(area >= 0.0f) || area >= s_walk.minClipArea;
}

void AddBevelPlanes(DpvsClipPlane *out, int *count, const float mins[2], const float maxs[2], int n,
                    const Point3 *edgeNormals, bool untested)
{
    // The corners of the screen rectangle are carried back into the world at depth 1. Planes
    // through the eye and each side of it cut off what sharp polygon corners would let through.
    const float screen[4][2] = {{mins[0], maxs[1]}, {mins[0], mins[1]}, {maxs[0], mins[1]}, {maxs[0], maxs[1]}};
    Point3 corners[4];
    const float(*inv)[4] = dpvsGlob.inverseViewProjectionMatrix;
    for (int i = 0; i < 4; ++i) {
        float h[4];
        for (int c = 0; c < 4; ++c)
            h[c] = inv[0][c] * screen[i][0] + inv[1][c] * screen[i][1] + inv[2][c] + inv[3][c];
        for (int k = 0; k < 3; ++k)
            corners[i][k] = h[k] / h[3];
    }
    Point3 bevels[4];
    EdgeNormals(corners, 4, bevels);
    for (int i = 0; i < 4; ++i) {
        // A bevel pointing almost the same way as an edge plane would add little and is left out.
        // The setting is compared with a cosine: 0.7 drops bevels within about 45 degrees of an
        // edge normal. With untested set, all four are added.
        bool parallel = false;
        for (int e = 0; !untested && e < n && !parallel; ++e)
            parallel = Vec3Dot(bevels[i], edgeNormals[e]) > s_walk.bevels;
        // A bevel shows as the screen edge it was built from.
        const float *edgeEnd = corners[(i + 1) & 3];
        if (parallel) {
            if (s_walk.showPortals & 2)
                R_AddDebugLine(R_GetFrameDebugGlobals(), corners[i], edgeEnd, kSkippedBevelColor, 0);
            continue;
        }
        AppendPlane(out, count, bevels[i], corners[i]);
        if (s_walk.showPortals)
            R_AddDebugLine(R_GetFrameDebugGlobals(), corners[i], edgeEnd, kBevelColor, 0);
    }
}

int BuildPortalPlanes(DpvsClipPlane *out, const Point3 *polygon, int n, int *clipChildren)
{
    ASSERT(n >= 3);
    // A polygon with more edges than the plane limit gets no edge planes at all. The four bevels
    // are then its only side planes, which is why they are added without the parallel test.
    const bool fewEdges = n <= DPVS_PORTAL_EDGE_PLANES && !s_walk.bevelsOnly;
    const bool useBevels = fewEdges ? s_walk.bevels > 0.0f : true;
    const bool untested = !fewEdges;
    Point3 edgeNormals[DPVS_CLIP_POINTS];
    EdgeNormals(polygon, n, edgeNormals);
    int count = 0;
    // The screen bounds are also needed without bevels when a minimum area is set, since the same
    // call decides whether the portal's children get clipped.
    if (useBevels || s_walk.minClipArea > 0.0f) {
        float mins[2], maxs[2];
        *clipChildren = PortalScreenBounds(polygon, n, mins, maxs) ? 1 : 0;
        if (useBevels)
            AddBevelPlanes(out, &count, mins, maxs, n, edgeNormals, untested);
    } else {
        *clipChildren = 1;
    }
    if (n <= DPVS_PORTAL_EDGE_PLANES) {
        for (int i = 0; i < n; ++i) {
            if (Vec3Length(edgeNormals[i]) > 0.0f)
                AppendPlane(out, &count, edgeNormals[i], polygon[i]);
        }
    }
    // The near plane is pushed forward to the polygon's nearest point, so nothing in front of the
    // portal passes. Vertex values of 30, 45 and 60 lower dist by 30 and become 0, 15 and 30. If a
    // vertex is on or behind the near plane, it stays where it is.
    DpvsClipPlane &nearPlane = out[count++];
    nearPlane = dpvsGlob.nearPlane;
    float s = ClipValue(nearPlane, polygon[0]);
    for (int i = 1; i < n; ++i)
        s = std::min(s, ClipValue(nearPlane, polygon[i]));
    if (s > 0.0f)
        nearPlane.dist -= s;
    if (dpvsGlob.farPlaneEnabled)
        out[count++] = dpvsGlob.farPlane;
    ASSERT(count <= DPVS_PORTAL_PLANES);
    return count;
}

// ---- cells ----

void SetAncestors(GfxPortal *portal, uint8_t value)
{
    // Marks or clears the whole chain of parents. Each setting call needs a clearing call with the
    // chain unchanged in between; otherwise portals stay closed to the rest of the walk.
    for (GfxPortal *p = portal; p; p = R_PortalWritable(p)->queuedParent) {
        ASSERT(R_PortalWritable(p)->isAncestor != value);
        R_PortalWritable(p)->isAncestor = value;
    }
}

// The cheap way on through a small portal: a flood that tests every further portal against the
// same planes and builds no new ones. Each cell enters the stack at most once, so the stack cannot
// outgrow DPVS_MAX_CELLS. The starting cell was already added by WalkCell.
void AddReachableCells(int cell, const DpvsClipPlane &parentPlane, const DpvsClipPlane *planes, int planeCount,
                       int frustumPlaneCount)
{
    bool collected[DPVS_MAX_CELLS] = {};
    int stack[DPVS_MAX_CELLS];
    int depth = 0;
    collected[cell] = true;
    stack[depth++] = cell;
    Point3 scratch[2][DPVS_CLIP_POINTS];
    while (depth) {
        const GfxCell &from = rgp.world->cells[stack[--depth]];
        for (int i = 0; i < from.portalCount; ++i) {
            const GfxPortal *portal = &from.portals[i];
            const int next = CellIndex(portal->cell);
            if (next >= DPVS_MAX_CELLS || collected[next])
                continue;
            if (R_PortalWritable(const_cast<GfxPortal *>(portal))->isAncestor ||
                PlaneDistToEye(portal->plane) > EYE_ON_PLANE || PortalCulled(portal, planes, planeCount))
                continue;
            const Point3 *clipped;
            if (!ClipPortal(parentPlane, portal, planes, planeCount, scratch, &clipped))
                continue;
            collected[next] = true;
            stack[depth++] = next;
            // A cell forced invisible is left out of the cache but still passed through, so cells
            // behind it can be found.
            if (!CellForcedInvisible(next)) {
                R_DpvsAddCell(planes, next, planeCount, frustumPlaneCount);
                R_DpvsMarkCellVisible(next);
            }
        }
    }
}

// The two axes left after dropping the portal normal's largest component, in an order that keeps
// the polygon's turning direction.
void ProjectionAxes(const float n[3], int *a0, int *a1)
{
    const float x = n[0] * n[0], y = n[1] * n[1], z = n[2] * n[2];
    if (z >= x && z >= y) {
        *a0 = n[2] > 0.0f ? 0 : 1;
        *a1 = n[2] > 0.0f ? 1 : 0;
    } else if (y >= x) {
        *a0 = n[1] > 0.0f ? 2 : 0;
        *a1 = n[1] > 0.0f ? 0 : 2;
    } else {
        *a0 = n[0] > 0.0f ? 1 : 2;
        *a1 = n[0] > 0.0f ? 2 : 1;
    }
}

bool EyeInsidePortal(const GfxPortal *portal)
{
    int a0, a1;
    ProjectionAxes(portal->plane.coeffs, &a0, &a1);
    const float *e = dpvsGlob.viewOrg;
    const int n = portal->vertexCount;
    for (int i = 0; i < n; ++i) {
        const float *prev = portal->vertices[i > 0 ? i - 1 : n - 1];
        const float *cur = portal->vertices[i];
        const float ex = e[a0] - prev[a0], ey = e[a1] - prev[a1];
        const float cx = cur[a0] - prev[a0], cy = cur[a1] - prev[a1];
        // The sign tells on which side of the edge the eye lies. For an edge from (0, 0) to (0,
        // 4), an eye at (1, 1) gives 4 and is inside, while (-1, 1) gives -4 and is outside. An
        // eye exactly on an edge counts as inside.
        if (ex * cy - ey * cx < 0.0f)
            return false;
    }
    return n > 0;
}

// Caches a cell and moves on through its portals: those ahead are clipped and queued for
// WalkPortals, those the eye stands in are entered at once by recursion. Returns the most entries
// of planes in use at any time, so that the caller can reserve planes appended behind the ones it
// passed.
int WalkCell(int cell, GfxPortal *parentPortal, const DpvsClipPlane &parentPlane, DpvsClipPlane *planes, int capacity,
             int planeCount, int frustumPlaneCount, int depth, int clipChildren)
{
    if (!CellForcedInvisible(cell)) {
        R_DpvsAddCell(planes, cell, planeCount, frustumPlaneCount);
        R_DpvsMarkCellVisible(cell);
    }
    SetAncestors(parentPortal, 1);
    int largest = planeCount;
    if (!clipChildren) {
        AddReachableCells(cell, parentPlane, planes, planeCount, frustumPlaneCount);
        SetAncestors(parentPortal, 0);
        return largest;
    }
    ASSERT((clipChildren == DPVS_CLIP_CHILDREN));
    const GfxCell &from = rgp.world->cells[cell];
    Point3 scratch[2][DPVS_CLIP_POINTS];
    for (int i = 0; i < from.portalCount; ++i) {
        GfxPortal *portal = &from.portals[i];
        if (!PortalOpen(portal, planes, planeCount))
            continue;
        ASSERT(!dpvsGlob.viewOrgIsDir);
        GfxPortalWritable *w = R_PortalWritable(portal);
        const float d = PlaneDistToEye(portal->plane);
        // The clipped points are added even if the portal is already queued, because another route
        // may show a different part of it. The queue entry then needs just its depth and parent
        // adjusted.
        if (d <= -EYE_ON_PLANE) {
            const Point3 *clipped;
            const int n = ClipPortal(parentPlane, portal, planes, planeCount, scratch, &clipped);
            if (!n)
                continue;
            for (int v = 0; v < n; ++v)
                AddHullPoint(portal, clipped[v]);
            QueueOrLowerDepth(portal, parentPortal, depth);
            continue;
        }
        ASSERT(!w->isAncestor && !w->isQueued);
        // With the eye almost in the portal's plane, edge planes would be degenerate. The walk
        // instead steps through with the current planes, provided the eye lies within the polygon.
        if (!EyeInsidePortal(portal))
            continue;
        // Without a parent, the recursive call marks and clears this portal alone. Linked to
        // parentPortal, it would mark the outer chain a second time and clear it while this loop
        // still depends on it.
        w->queuedParent = nullptr;
        // The next cell gets this portal's plane as its parent plane, so the present one joins the
        // list to stay in force. When the list is full it is left out, which can only let more be
        // seen.
        if (planeCount < capacity)
            planes[planeCount++] = parentPlane;
        const int used = WalkCell(CellIndex(portal->cell), portal, *AsClipPlane(&portal->plane), planes, capacity,
                                  planeCount, frustumPlaneCount, w->recursionDepth + 1, clipChildren);
        largest = std::max(largest, std::max(used, planeCount));
        ASSERT(!w->isAncestor);
        ASSERT(!parentPortal || R_PortalWritable(parentPortal)->isAncestor);
    }
    SetAncestors(parentPortal, 0);
    return largest;
}

// Puts every portal of the world back to rest, also when a drop error leaves the walk.
struct PortalStateGuard {
    ~PortalStateGuard()
    {
        dpvsGlob.queuedCount = 0;
        // The queue is an array on the walk's stack, so the global pointer must not outlive the
        // walk. Clearing the portals' state also drops hull pointers and marks that would block or
        // mislead the next walk.
        dpvsGlob.portalQueue = nullptr;
        for (int c = 0; c < rgp.world->dpvsPlanes.cellCount; ++c) {
            const GfxCell &cell = rgp.world->cells[c];
            for (int i = 0; i < cell.portalCount; ++i)
                std::memset(cell.portals[i].writable, 0, sizeof(cell.portals[i].writable));
        }
    }
};

// Fresh hull blocks and an empty queue for one walk.
void StartWalk(DpvsQueuedPortal *queue)
{
    InitHullBlocks();
    dpvsGlob.portalQueue = queue;
    dpvsGlob.queuedCount = 0;
}

void ReadWalkSettings()
{
    s_walk.walkLimit = Dvar_GetInt(r_portalWalkLimit);
    s_walk.minRecurseDepth = Dvar_GetInt(r_portalMinRecurseDepth);
    s_walk.bevelsOnly = Dvar_GetBool(r_portalBevelsOnly);
    s_walk.bevels = Dvar_GetFloat(r_portalBevels);
    s_walk.minClipArea = Dvar_GetFloat(r_portalMinClipArea);
    s_walk.useForceInvisible = Dvar_GetBool(r_dpvs_useCellForceInvisibleBits);
    s_walk.occluderTest = Dvar_GetBool(r_portalOccluderTest);
    s_walk.showPortals = Dvar_GetInt(r_showPortals);
}

// What a walk that stops early leaves queued goes back at rest.
void DropQueuedPortals()
{
    while (dpvsGlob.queuedCount) {
        GfxPortal *rest = DequeuePortal();
        if (R_PortalWritable(rest)->hullPoints)
            FreeHullBlock(R_PortalWritable(rest));
    }
}

void WalkPortals(int eyeCell, DpvsClipPlane *planes, int planeCount)
{
    ASSERT(Sys_IsMainThread());
    PortalStateGuard guard;
    DpvsQueuedPortal queue[DPVS_MAX_QUEUED_PORTALS];
    StartWalk(queue);
    ReadWalkSettings();
    s_childPlanesCount = dpvsGlob.numCachedPlanes;
    // The eye's cell uses the view's frustum planes. A frustum plane count above 0 marks its cache
    // entries as referring to those planes and not to childPlanes.
    WalkCell(eyeCell, nullptr, dpvsGlob.nearPlane, planes, DPVS_FRUSTUM_PLANES, planeCount, planeCount, 0,
             DPVS_CLIP_CHILDREN);
    int walked = 0;
    // Taking the nearest portal first gives routes through nearer portals the chance to add their
    // points before a farther portal's hull is built. A portal reached again after it was taken is
    // queued anew, so one cell can have several cache entries with different planes.
    while (dpvsGlob.queuedCount) {
        GfxPortal *portal = DequeuePortal();
        ASSERT(portal);
        GfxPortalWritable *w = R_PortalWritable(portal);
        float hull[DPVS_HULL_BLOCK_POINTS][2];
        const int n = ConvexHull(w->hullPoints, w->hullPointCount, hull);
        FreeHullBlock(w);
        if (!n)
            continue;
        // A limit of 0 is never met, since the count is raised before the comparison. A limit of 1
        // stops before the first queued portal is entered.
        if (++walked == s_walk.walkLimit)
            break;
        // A map whose portals need more planes than the frame holds (a long run of many-sided
        // portals) is seen as far as they last.
        if (s_childPlanesCount + DPVS_PORTAL_PLANES > DPVS_CHILD_PLANES)
            break;
        ASSERT((PlaneDistToEye(portal->plane) <= 0.125f * 0.999f));
        Point3 polygon[DPVS_HULL_BLOCK_POINTS];
        HullToPolygon(portal, hull, n, polygon);
        if (s_walk.showPortals && !s_walk.bevelsOnly)
            R_AddDebugPolyline(R_GetFrameDebugGlobals(), n, polygon, kPortalColor, 0);
        ASSERT(((!dpvsGlob.cellsCached) || (s_childPlanesCount >= dpvsGlob.numCachedPlanes)));
        int clipChildren = 1;
        const int m = BuildPortalPlanes(dpvsGlob.childPlanes + s_childPlanesCount, polygon, n, &clipChildren);
        ASSERT(m <= DPVS_PORTAL_PLANES);
        s_childPlanesCount += m;
        // Near the start of the walk even a small portal has its children clipped.
        if (w->recursionDepth < s_walk.minRecurseDepth)
            clipChildren = 1;
        DpvsClipPlane *childPlanes = dpvsGlob.childPlanes + s_childPlanesCount - m;
        const int capacity = std::min(static_cast<int>(DPVS_PORTAL_PLANES),
                                      static_cast<int>(DPVS_CHILD_PLANES) - (s_childPlanesCount - m));
        // A frustum plane count of 0 makes the cells cached from here refer to childPlanes by
        // index.
        const int used = WalkCell(CellIndex(portal->cell), portal, *AsClipPlane(&portal->plane), childPlanes,
                                  capacity, m, 0, w->recursionDepth + 1, clipChildren);
        // Cached cells may refer to planes that WalkCell appended behind this portal's own, so
        // they must not be overwritten by the next portal. With m = 9 and used = 10 the end moves
        // on by one more.
        if (used > m) {
            s_childPlanesCount += used - m;
            ASSERT((s_childPlanesCount <= 2048));
        }
    }
    DropQueuedPortals();
}

void AddAllCells(const DpvsViewState *view)
{
    for (int cell = 0; cell < WalkableCellCount(); ++cell) {
        R_DpvsAddCell(view->frustumPlanes, cell, view->frustumPlaneCount, view->frustumPlaneCount);
        R_DpvsMarkCellVisible(cell);
    }
}

// Brings the entries of one cell together. Frustum entries are stored with plane start 0, where a
// child plane set can also begin; the last comparison separates the two and puts the frustum entry
// first.
bool CachedCellLess(uint32_t a, uint32_t b)
{
    if (DpvsCachedCell_Cell(a) != DpvsCachedCell_Cell(b))
        return DpvsCachedCell_Cell(a) < DpvsCachedCell_Cell(b);
    if (DpvsCachedCell_PlaneStart(a) != DpvsCachedCell_PlaneStart(b))
        return DpvsCachedCell_PlaneStart(a) < DpvsCachedCell_PlaneStart(b);
    return DpvsCachedCell_FrustumPlaneCount(a) > DpvsCachedCell_FrustumPlaneCount(b);
}

} // namespace

void R_DpvsCacheCell(int cellIndex, int planeStart, int planeCount, int frustumPlaneCount)
{
    ASSERT(dpvsGlob.cacheCells);
    if (dpvsGlob.numCachedCells >= DPVS_MAX_CACHED_CELLS) {
        // A map with many visible cells: the frame goes on with the cells already cached.
        Com_PrintWarning(CON_CHANNEL_GFX, "%s\n", OUT_OF_CACHED_CELLS);
        Blackbox_Notification(0, RENDERER_CONTACT, OUT_OF_CACHED_CELLS, false);
        return;
    }
    ASSERT(cellIndex < DPVS_MAX_CELLS);
    ASSERT((planeCount <= (10 + 4 + 2)));
    ASSERT(frustumPlaneCount <= DPVS_FRUSTUM_PLANES);
    const int index = dpvsGlob.numCachedCells++;
    // Frustum planes stay in the view's own state, so only entries using childPlanes raise the
    // number of planes that must be kept.
    if (frustumPlaneCount == 0) {
        const int newMaxPlanes = std::max(dpvsGlob.numCachedPlanes, planeStart + planeCount);
        ASSERT(((newMaxPlanes <= 2048)));
        dpvsGlob.numCachedPlanes = newMaxPlanes;
    }
    // Packs 10 bits of cell, 12 of plane start, 5 of plane count and 5 of frustum plane count.
    // Cell 5 with 9 child planes from index 100 becomes 5 + (100 << 10) + (9 << 22) = 0x2419005. A
    // value wider than its field would lose its upper bits.
    dpvsGlob.cachedCells[index] = (static_cast<uint32_t>(cellIndex) & 0x3FF) |
                                  (static_cast<uint32_t>(planeStart) & 0xFFF) << 10 |
                                  (static_cast<uint32_t>(planeCount) & 0x1F) << 22 |
                                  (static_cast<uint32_t>(frustumPlaneCount) & 0x1F) << 27;
}

// With a frustum plane count of 0, planes must point into dpvsGlob.childPlanes, because the entry
// keeps the offset from its start. For frustum planes the start is stored as 0 and has no meaning.
void R_DpvsAddCell(const DpvsClipPlane *planes, int cellIndex, int planeCount, int frustumPlaneCount)
{
    R_DpvsCacheCell(cellIndex, frustumPlaneCount ? 0 : static_cast<int>(planes - dpvsGlob.childPlanes), planeCount,
                    frustumPlaneCount);
}

void R_DpvsMarkCellVisible(int cellIndex)
{
    ASSERT(cellIndex < DPVS_MAX_CELLS);
    // The forced bits count here even when the walk's setting ignores them, so a cell can be
    // cached and still not be flagged visible.
    dpvsGlob.cellVisible[cellIndex] = dpvsGlob.cellForceInvisible[cellIndex] == 0;
    if (!Dvar_GetInt(r_showPortals))
        return;
    const GfxCell &cell = rgp.world->cells[cellIndex];
    float centre[3];
    Vec3Add(cell.mins, cell.maxs, centre);
    Vec3Scale(centre, 0.5f, centre);
    char label[12];
    std::snprintf(label, sizeof(label), "%i", cellIndex);
    R_AddDebugString(R_GetFrameDebugGlobals(), centre, kCellLabelColor, 1.0f, label);
}

void R_DpvsFindVisibleCells(int cellIndex)
{
    ASSERT(rgp.world->dpvsPlanes.cellCount != 0);
    DpvsViewState *view = &dpvsGlob.views[scene.dpvs.localClientNum][SCENE_VIEW_CAMERA];
    ASSERT(view == g_dpvsView);
    if (Dvar_GetBool(r_skipPvs))
        return;
    // Without a usable eye cell there is nowhere to start the walk, so every cell is taken with
    // the frustum planes alone.
    if (cellIndex < 0 || cellIndex >= DPVS_MAX_CELLS) {
        AddAllCells(view);
        return;
    }
    if (Dvar_GetBool(r_singleCell)) {
        dpvsGlob.farPlaneEnabled = 0;
        R_DpvsAddCell(view->frustumPlanes, cellIndex, view->frustumPlaneCount, view->frustumPlaneCount);
        R_DpvsMarkCellVisible(cellIndex);
        return;
    }
    if (!Dvar_GetBool(r_showForcedInvisibleCells)) {
        WalkPortals(cellIndex, view->frustumPlanes, view->frustumPlaneCount);
        return;
    }
    int listed[DPVS_MAX_CELLS];
    int count = 0;
    const bool useBits = Dvar_GetBool(r_dpvs_useCellForceInvisibleBits);
    for (int cell = 0; cell < WalkableCellCount(); ++cell) {
        if (useBits && dpvsGlob.cellForceInvisible[cell])
            listed[count++] = cell;
    }
    dpvsGlob.farPlaneEnabled = 0;
    uint8_t saved[DPVS_MAX_CELLS];
    std::memcpy(saved, dpvsGlob.cellForceInvisible, sizeof(saved));
    // The bits are cleared for the time being, as R_DpvsMarkCellVisible would otherwise flag the
    // very cells to be shown as not visible.
    std::memset(dpvsGlob.cellForceInvisible, 0, sizeof(dpvsGlob.cellForceInvisible));
    for (int i = 0; i < count; ++i) {
        R_DpvsAddCell(view->frustumPlanes, listed[i], view->frustumPlaneCount, view->frustumPlaneCount);
        R_DpvsMarkCellVisible(listed[i]);
    }
    // The four kinds of cell job must finish before the saved bits go back, so that none still
    // running meets the array while it is rewritten.
    Com_WaitWorkerCmdsOfType(&r_dpvs_staticWorkerCmd);
    Com_WaitWorkerCmdsOfType(&r_dpvs_dynmodelWorkerCmd);
    Com_WaitWorkerCmdsOfType(&r_dpvs_dynbrushWorkerCmd);
    Com_WaitWorkerCmdsOfType(&r_dpvs_sceneentWorkerCmd);
    std::memcpy(dpvsGlob.cellForceInvisible, saved, sizeof(saved));
}

void R_DpvsGetVisibleCells(int cameraCellIndex)
{
    const PixNamedEventScope event("R_DpvsGetVisibleCells");
    ASSERT(rgp.world);
    ASSERT(!dpvsGlob.cacheCells);
    ASSERT((g_viewIndex == (unsigned)SCENE_VIEW_CAMERA));
    const int start = dpvsGlob.numCachedCells;
    // Caching is open only during the walk, which R_DpvsCacheCell asserts. The base and count
    // recorded around it mark off the camera's stretch of the shared cache.
    dpvsGlob.cacheCells = 1;
    dpvsGlob.cachedCellBase[SCENE_VIEW_CAMERA] = start;
    R_DpvsFindVisibleCells(cameraCellIndex);
    dpvsGlob.cacheCells = 0;
    dpvsGlob.cachedCellCount[SCENE_VIEW_CAMERA] = dpvsGlob.numCachedCells - start;
    // Sorting has to come before the jobs are submitted: they name their cells by position in the
    // cache. Entries before start belong to earlier work and keep their places.
    std::sort(dpvsGlob.cachedCells + start, dpvsGlob.cachedCells + dpvsGlob.numCachedCells, CachedCellLess);
    dpvsGlob.cellsCached = 1;
    R_DpvsSubmitCellJobs(1, SCENE_VIEW_CAMERA);
}

void R_AddWorldSurfacesDpvs()
{
    const PixNamedEventScope event("R_AddWorldSurfacesDpvs");
    ASSERT(rgp.world);
    ASSERT(!dpvsGlob.cacheCells);
    // Submits the entity and dynamic object jobs for the cells R_DpvsGetVisibleCells cached, so
    // that call has to come first. The static jobs were already submitted there.
    R_DpvsSubmitCellJobs(2, SCENE_VIEW_CAMERA);
}

void R_DpvsSubmitCellJobs(uint32_t flags, int viewIndex)
{
    ASSERT(static_cast<unsigned>(viewIndex) == g_viewIndex);
    const DpvsViewState *view = &dpvsGlob.views[scene.dpvs.localClientNum][viewIndex];
    const int base = dpvsGlob.cachedCellBase[viewIndex];
    const int total = dpvsGlob.cachedCellCount[viewIndex];
    // Splits the view's entries into ranges of limited length. If a job held 32, then 70 entries
    // would become ranges of 32, 32 and 6; a view with no entries submits nothing.
    for (int first = 0; first < total; first += DPVS_CELL_JOB_ENTRIES) {
        DpvsCellCmd cmd{};
        cmd.type = 1;
        cmd.viewIndex = static_cast<uint8_t>(viewIndex);
        cmd.frustumPlaneCount = static_cast<uint8_t>(view->frustumPlaneCount);
        cmd.planes = view->frustumPlanes;
        cmd.cells = rgp.world->cells;
        cmd.first = static_cast<uint16_t>(base + first);
        cmd.cachedCellCount = static_cast<uint16_t>(std::min(total - first, static_cast<int>(DPVS_CELL_JOB_ENTRIES)));
        if (flags & 1)
            Com_AddWorkerCmd(&r_dpvs_staticWorkerCmd, &cmd, nullptr);
        if (flags & 2) {
            Com_AddWorkerCmd(&r_dpvs_sceneentWorkerCmd, &cmd, nullptr);
            Com_AddWorkerCmd(&r_dpvs_dynmodelWorkerCmd, &cmd, nullptr);
            Com_AddWorkerCmd(&r_dpvs_dynbrushWorkerCmd, &cmd, nullptr);
        }
    }
}

bool R_DpvsBoxInCachedCells(const float mins[3], const float maxs[3], int localClientNum, int viewIndex)
{
    // Before any cells are cached the answer is yes, so nothing is dropped for lack of data.
    if (!dpvsGlob.cellsCached)
        return true;
    // A cell can have several entries, so its bounds are tested once and the outcome is kept in
    // these bits. Once rejected, its other entries are skipped; otherwise each entry's planes
    // still have to be tried.
    uint32_t tested[DPVS_MAX_CELLS / 32] = {};
    uint32_t rejected[DPVS_MAX_CELLS / 32] = {};
    const DpvsViewState &view = dpvsGlob.views[localClientNum][viewIndex];
    const int base = dpvsGlob.cachedCellBase[viewIndex];
    for (int i = 0; i < dpvsGlob.cachedCellCount[viewIndex]; ++i) {
        const uint32_t entry = dpvsGlob.cachedCells[base + i];
        const int cell = DpvsCachedCell_Cell(entry);
        const uint32_t bit = 1u << (cell & 31);
        if (rejected[cell >> 5] & bit)
            continue;
        if (!(tested[cell >> 5] & bit)) {
            tested[cell >> 5] |= bit;
            const GfxCell &bounds = rgp.world->cells[cell];
            bool apart = false;
            for (int k = 0; k < 3; ++k)
                apart = apart || maxs[k] < bounds.mins[k] || mins[k] > bounds.maxs[k];
            if (apart) {
                rejected[cell >> 5] |= bit;
                continue;
            }
        }
        const int planeCount = DpvsCachedCell_PlaneCount(entry);
        const DpvsClipPlane *planes = DpvsCachedCell_FrustumPlaneCount(entry)
                                          ? view.frustumPlanes
                                          : dpvsGlob.childPlanes + DpvsCachedCell_PlaneStart(entry);
        // One entry that fails to cull the box is enough. An entry without planes, as the sun
        // views can store, accepts every box that touches the cell.
        if (!planeCount || !R_DpvsBoxCulledByPlanes(mins, maxs, planes, planeCount))
            return true;
    }
    return false;
}

// ---- the sun's caster cells ----
// At load a portal walk from every cell toward the sun records the cells reachable along it;
// each frame the sun views take the cells inside their frustum (with strict culling, only those
// that can cast into a cell the camera reached).

namespace {

// The caster bits form a square table with one row per cell, rounded up to whole words. With 70
// cells a row takes 3 words and row 2 starts at word 6.
uint32_t *CasterRow(int cell)
{
    const int words = (rgp.world->dpvsPlanes.cellCount + 31) / 32;
    return rgp.world->cellCasterBits + size_t(cell) * size_t(words);
}

// Records the cell in the starting cell's row and queues the portals leading on. Unlike WalkCell
// it caches nothing and steps into no portal directly. The first call has no planes, so its
// portals are taken whole; later ones are clipped to what was seen through the portal before.
void SunWalkCell(int cell, GfxPortal *parentPortal, const DpvsClipPlane *parentPlane, const DpvsClipPlane *planes,
                 int planeCount, int depth)
{
    ASSERT((dpvsGlob.cellCasterBitsForCell));
    reinterpret_cast<uint32_t *>(dpvsGlob.cellCasterBitsForCell)[cell >> 5] |= 1u << (cell & 31);
    SetAncestors(parentPortal, 1);
    const GfxCell &from = rgp.world->cells[cell];
    Point3 scratch[2][DPVS_CLIP_POINTS];
    for (int i = 0; i < from.portalCount; ++i) {
        GfxPortal *portal = &from.portals[i];
        GfxPortalWritable *w = R_PortalWritable(portal);
        if (w->isAncestor || PlaneDistToEye(portal->plane) > EYE_ON_PLANE || CellIndex(portal->cell) >= DPVS_MAX_CELLS ||
            PortalCulled(portal, planes, planeCount))
            continue;
        if (!parentPlane) {
            for (int v = 0; v < portal->vertexCount; ++v)
                AddHullPoint(portal, portal->vertices[v]);
        } else {
            const Point3 *clipped;
            const int n = ClipPortal(*parentPlane, portal, planes, planeCount, scratch, &clipped);
            if (!n)
                continue;
            for (int v = 0; v < n; ++v)
                AddHullPoint(portal, clipped[v]);
        }
        QueueOrLowerDepth(portal, parentPortal, depth);
    }
    SetAncestors(parentPortal, 0);
}

void SunWalkFromCell(int cell)
{
    ASSERT(Sys_IsMainThread());
    PortalStateGuard guard;
    DpvsQueuedPortal queue[DPVS_MAX_QUEUED_PORTALS];
    StartWalk(queue);
    SunWalkCell(cell, nullptr, nullptr, nullptr, 0, 0);
    while (dpvsGlob.queuedCount) {
        GfxPortal *portal = DequeuePortal();
        ASSERT((portal));
        GfxPortalWritable *w = R_PortalWritable(portal);
        float hull[DPVS_HULL_BLOCK_POINTS][2];
        const int n = ConvexHull(w->hullPoints, w->hullPointCount, hull);
        FreeHullBlock(w);
        if (!n)
            continue;
        if (dpvsGlob.numCachedPlanes + DPVS_SUN_PORTAL_PLANES > DPVS_CHILD_PLANES)
            break;
        Point3 polygon[DPVS_HULL_BLOCK_POINTS];
        HullToPolygon(portal, hull, n, polygon);
        // Each portal builds its planes in the same place, over those of the last. That works
        // because SunWalkCell is done with them when it returns: the queue keeps hull points and
        // not planes.
        DpvsClipPlane *planes = dpvsGlob.childPlanes + dpvsGlob.numCachedPlanes;
        const int count = R_DpvsBuildSunPortalPlanes(polygon, n, planes);
        ASSERT(count <= DPVS_SUN_PORTAL_PLANES);
        SunWalkCell(CellIndex(portal->cell), portal, AsClipPlane(&portal->plane), planes, count, w->recursionDepth + 1);
    }
    DropQueuedPortals();
}

} // namespace

int R_DpvsBuildSunPortalPlanes(const float (*points)[3], int n, DpvsClipPlane *out)
{
    ASSERT(Sys_IsMainThread());
    ASSERT(n >= 3);
    n = std::min(n, static_cast<int>(DPVS_CLIP_POINTS));
    Point3 normals[DPVS_CLIP_POINTS];
    EdgeNormals(points, n, normals);
    int count = 0;
    auto take = [&](int i) {
        if (Vec3LengthSq(normals[i]) != 0.0f)
            AppendPlane(out, &count, normals[i], points[i]);
    };
    if (n <= DPVS_SUN_PORTAL_PLANES) {
        for (int i = 0; i < n; ++i)
            take(i);
        return count;
    }
    // With too many edges, a spread of them is chosen. If the limit were 4, ten edges would give
    // step 2 and longSteps 6, and edges 0, 3, 6 and 8 would be taken. Leaving out planes of a
    // convex portal can only widen what is reached.
    const int step = n / DPVS_SUN_PORTAL_PLANES;
    const int longSteps = (step + 1) * (n % DPVS_SUN_PORTAL_PLANES);
    int edge = 0;
    for (int chosen = 0; chosen < DPVS_SUN_PORTAL_PLANES; ++chosen) {
        take(edge);
        edge += edge < longSteps ? step + 1 : step;
    }
    return count;
}

void R_DpvsInitSunCasterBits()
{
    GfxWorld *world = rgp.world;
    ASSERT(world);
    const int cellCount = world->dpvsPlanes.cellCount;
    if (!world->cellCasterBits || cellCount <= 0)
        return;
    std::memset(world->cellCasterBits, 0, size_t(cellCount) * size_t((cellCount + 31) / 32) * sizeof(uint32_t));
    if (!world->sunPrimaryLightIndex || !world->sunLight)
        return;
    const float *dir = world->sunLight->dir;
    // A map whose sun has no direction casts along nothing.
    if (!(Vec3LengthSq(dir) > 0.0f) || !std::isfinite(Vec3LengthSq(dir)))
        return;
    // The eye becomes a direction: with a fourth component of 0, the plane and edge helpers work
    // with parallel rays. The near plane faces along the light direction so that the queue orders
    // portals by distance that way. These camera values stay changed afterwards.
    Vec3Scale(dir, -1.0f, dpvsGlob.viewOrg);
    dpvsGlob.viewOrg[3] = 0.0f;
    dpvsGlob.viewOrgIsDir = 1;
    Vec3Copy(dir, dpvsGlob.nearPlane.normal);
    dpvsGlob.nearPlane.dist = 0.0f;
    R_DpvsFillCorners(&dpvsGlob.nearPlane);
    dpvsGlob.farPlaneEnabled = 0;
    const int planesBefore = dpvsGlob.numCachedPlanes;
    for (int cell = 0; cell < WalkableCellCount(); ++cell) {
        // The row receives a bit for each cell the walk from this cell reaches, the cell itself
        // included.
        dpvsGlob.cellCasterBitsForCell = reinterpret_cast<uint8_t *>(CasterRow(cell));
        SunWalkFromCell(cell);
    }
    dpvsGlob.cellCasterBitsForCell = nullptr;
    dpvsGlob.numCachedPlanes = planesBefore;
}

// Reads bit toCell of row fromCell, which is set if the load-time walk that started in fromCell
// reached toCell. Neither index is checked.
bool R_DpvsCellCastsInto(int fromCell, int toCell)
{
    return (CasterRow(fromCell)[toCell >> 5] >> (toCell & 31)) & 1;
}

void R_DpvsSunShadowCells(int viewIndex, bool cache)
{
    ASSERT((((viewIndex >= SCENE_VIEW_SUNSHADOW_0) && (viewIndex <= SCENE_VIEW_SUNSHADOW_1))));
    const int cellCount = WalkableCellCount();
    ASSERT((cellCount));
    const unsigned savedIndex = g_viewIndex;
    DpvsViewState *savedView = g_dpvsView;
    R_DpvsSetViewContext(scene.dpvs.localClientNum, static_cast<unsigned>(viewIndex));
    // Without cache, the caller must already have opened caching, since adding a cell asserts it.
    // The base has to be 0 on entry, so it must be reset before a view is cached again.
    if (cache) {
        dpvsGlob.cacheCells = 1;
        ASSERT((0 == dpvsGlob.cachedCellBase[viewIndex]));
        dpvsGlob.cachedCellBase[viewIndex] = dpvsGlob.numCachedCells;
    }
    uint32_t candidates[DPVS_MAX_CELLS / 32] = {};
    const int words = (rgp.world->dpvsPlanes.cellCount + 31) / 32;
    if (!Dvar_GetBool(sm_strictCull) || !rgp.world->cellCasterBits) {
        for (int cell = 0; cell < cellCount; ++cell)
            candidates[cell >> 5] |= 1u << (cell & 31);
    } else {
        // Joins the rows of all cells the camera sees, so the camera's visible cells must be known
        // by now. A cell in none of those rows cannot cast into view and is dropped.
        for (int cell = 0; cell < cellCount; ++cell) {
            if (!dpvsGlob.cellVisible[cell])
                continue;
            const uint32_t *row = CasterRow(cell);
            for (int w = 0; w < words && w < DPVS_MAX_CELLS / 32; ++w)
                candidates[w] |= row[w];
        }
    }
    const DpvsViewState *view = g_dpvsView;
    for (int cell = 0; cell < cellCount; ++cell) {
        if (!((candidates[cell >> 5] >> (cell & 31)) & 1))
            continue;
        const GfxCell &bounds = rgp.world->cells[cell];
        if (R_DpvsBoxCulledByPlanes(bounds.mins, bounds.maxs, view->frustumPlanes, view->frustumPlaneCount))
            continue;
        // Without frustum planes the entry is stored directly with zeros. R_DpvsAddCell would take
        // a count of 0 to mean child planes and work out an index from a pointer that does not lie
        // in childPlanes.
        if (view->frustumPlaneCount)
            R_DpvsAddCell(view->frustumPlanes, cell, view->frustumPlaneCount, view->frustumPlaneCount);
        else
            R_DpvsCacheCell(cell, 0, 0, 0);
    }
    if (cache) {
        dpvsGlob.cacheCells = 0;
        dpvsGlob.cachedCellCount[viewIndex] = dpvsGlob.numCachedCells - dpvsGlob.cachedCellBase[viewIndex];
    }
    g_viewIndex = savedIndex;
    g_dpvsView = savedView;
}

void R_DpvsSubmitSunShadowJobs(int viewIndex, uint32_t flags)
{
    ASSERT((((viewIndex >= SCENE_VIEW_SUNSHADOW_0) && (viewIndex <= SCENE_VIEW_SUNSHADOW_1))));
    const unsigned savedIndex = g_viewIndex;
    DpvsViewState *savedView = g_dpvsView;
    // R_DpvsSubmitCellJobs asserts that its view is the current one, so the sun view is made
    // current for the call and the former one put back. Its cells must have been cached by
    // R_DpvsSunShadowCells before.
    R_DpvsSetViewContext(scene.dpvs.localClientNum, static_cast<unsigned>(viewIndex));
    R_DpvsSubmitCellJobs(flags, viewIndex);
    g_viewIndex = savedIndex;
    g_dpvsView = savedView;
}
