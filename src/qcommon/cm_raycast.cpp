/*
 * Casts a ray or a moving sphere along start + t * dir and keeps the nearest hit's t in
 * results->fraction. CM_CastPrims is the common path of both: it tries the piece hit last time,
 * walks the primitive list, then sets the hit type from the fraction. RayShape and SphereShape
 * supply the tests of a brush, a triangle and a partition to those templates. The fraction is
 * handed down by pointer and limits the later triangle tests, so it has to be 1 when CM_CastPrims
 * starts.
 */
#include "qcommon/cm_raycast.h"

#include <cmath>
#include <cstring>

#include "qcommon/cm_mesh.h"
#include "qcommon/cm_tracebox.h"
#include "qcommon/cm_traceresults.h"
#include "universal/assertive.h"
#include "universal/com_bounds.h"
#include "universal/com_vector.h"

// Triangles

namespace {

// A triangle of a clip map with its front normal n = (V0 - V2) x (V0 - V1), not normalised.
struct CastTriangle {
    // These point into map->verts, so a CastTriangle must not outlive the map's vertices.
    const float *v[3];
    vec3_t n;
};

} // namespace

// triIndex is not checked here: CM_CastHint compares it with triCount first, and a partition
// supplies it from its own range.
static CastTriangle CM_CastTriangle(const ClipMap *map, int triIndex)
{
    CastTriangle tri;
    for (int i = 0; i < 3; ++i)
        tri.v[i] = map->verts[map->triIndices[triIndex][i]];
    CM_TriangleNormal(tri.v[0], tri.v[1], tri.v[2], tri.n);
    return tri;
}

// Solves toStart = t * back + v * e1 + w * e2, where v and w are the weights of v1 and v2. For the
// triangle (0,0,0), (1,0,0), (0,1,0), start (0.25,0.25,1) and dir (0,0,-2), m is (0,0,1), det is
// 2, t is 1 / 2 = 0.5 and both weights are 0.25: a hit halfway along. *fraction is written only on
// a hit.
bool CM_RayHitsTriangle(const vec3_t start, const vec3_t dir, const vec3_t v0, const vec3_t v1, const vec3_t v2,
                        float maxFraction, float *fraction)
{
    ASSERT((maxFraction >= 0.0f && maxFraction <= 1.0f));
    vec3_t e1;
    vec3_t e2;
    vec3_t m;
    const vec3_t back = {-dir[0], -dir[1], -dir[2]};
    Vec3Sub(v1, v0, e1);
    Vec3Sub(v2, v0, e2);
    // m points opposite to CastTriangle::n, so det is negative for a front face and positive for a
    // back face; dividing by it gives the right t, v and w for both.
    Vec3Cross(e1, e2, m);
    // The threshold applies to the unnormalised product.
    const float det = Vec3Dot(m, back);
    // A small det means a path nearly parallel to the plane, or a very small triangle or short
    // path: legs of 0.01 met head-on by a path of length 0.5 give 0.00005, which is no hit.
    if (std::fabs(det) < 1e-4f)
        return false;
    vec3_t toStart;
    Vec3Sub(start, v0, toStart);
    const float t = Vec3Dot(m, toStart) / det;
    // A hit exactly at maxFraction counts, so of two triangles of a partition at the same distance
    // the later one is kept.
    if (t < 0.0f || t > maxFraction)
        return false;
    vec3_t c;
    Vec3Cross(toStart, back, c);
    const float v = -Vec3Dot(c, e2) / det;
    if (v < 0.0f)
        return false;
    const float w = Vec3Dot(c, e1) / det;
    // v + w = 1 is the edge from v1 to v2; edges count as inside here, unlike in
    // CM_PointInTriangle.
    if (w < 0.0f || v + w > 1.0f)
        return false;
    ASSERT((t >= 0.0f && t <= 1.0f));
    *fraction = t;
    return true;
}

static int CM_Sign(float x)
{
    // Gives -1, 0 or 1. The 0 makes CM_InAngle refuse a point on an edge, as it differs from the
    // turn of a triangle with area.
    return (x > 0.0f) - (x < 0.0f);
}

// Whether c (from the corner) lies strictly inside the angle at the corner between a and b, in
// the plane of axes i and j.
static bool CM_InAngle(const vec3_t c, const vec3_t a, const vec3_t b, int i, int j)
{
    // Comparing against the corner's own turn makes the test independent of the winding order.
    const int turn = CM_Sign(b[i] * a[j] - b[j] * a[i]);
    return CM_Sign(c[i] * a[j] - c[j] * a[i]) == turn && CM_Sign(b[i] * c[j] - b[j] * c[i]) == turn;
}

bool CM_PointInTriangle(const vec3_t p, const vec3_t v0, const vec3_t v1, const vec3_t v2, const vec3_t n)
{
    const float ax = std::fabs(n[0]);
    const float ay = std::fabs(n[1]);
    const float az = std::fabs(n[2]);
    int dropped;
    // Dropping the normal's largest axis keeps the projected triangle from collapsing to a line: n
    // = (0,0,1) drops z and leaves x and y.
    if (ax > ay)
        dropped = ax > az ? 0 : 2;
    else
        dropped = ay > az ? 1 : 2;
    const int i = dropped == 0 ? 1 : 0;
    const int j = dropped == 2 ? 1 : 2;
    vec3_t a;
    vec3_t b;
    vec3_t c;
    Vec3Sub(v1, v0, a);
    Vec3Sub(v2, v0, b);
    Vec3Sub(p, v0, c);
    // The angle at v0 covers the two edges that meet there and the angle at v2 adds the edge from
    // v1 to v2, so two corners are enough.
    if (!CM_InAngle(c, a, b, i, j))
        return false;
    Vec3Sub(v1, v2, a);
    Vec3Sub(v0, v2, b);
    Vec3Sub(p, v2, c);
    return CM_InAngle(c, a, b, i, j);
}

void CM_ClosestPointOnTriangleToPoint(const vec3_t p, const vec3_t v0, const vec3_t v1, const vec3_t v2, vec3_t out)
{
    vec3_t ab;
    vec3_t ac;
    Vec3Sub(v1, v0, ab);
    Vec3Sub(v2, v0, ac);
    CM_ClosestPointOnTriangle(p, v0, ab, ac, out);
}

// Where the sphere first touches the triangle's face: the point of the plane it reaches first, or
// its centre's projection when it already overlaps the plane. False when the start lies on or
// behind the plane, or the touching point lies outside the face.
static bool CM_SphereHitsFace(const vec3_t start, const vec3_t dir, float *fraction, float r, const vec3_t v0,
                              const vec3_t v1, const vec3_t v2, const vec3_t n, float k, float u, vec3_t contact)
{
    // Stays 0 when the sphere already overlaps the plane, which puts the hit at the very start.
    float v = 0.0f;
    if (u > r) {
        vec3_t deepest;
        vec3_t deepestEnd;
        Vec3Mad(start, -r, n, deepest);
        Vec3Add(deepest, dir, deepestEnd);
        // With u = 10, r = 2 and dir going 16 against n, d0 is 8, d1 is -8 and v is 0.5. The
        // caller has made sure that the sphere comes within r of the plane before *fraction, so d0
        // - d1 is above zero and v stays below the old fraction.
        const float d0 = Vec3Dot(n, deepest) + k;
        const float d1 = Vec3Dot(n, deepestEnd) + k;
        v = d0 / (d0 - d1);
        Vec3Mad(deepest, v, dir, contact);
    } else {
        // Written before u is checked, because CM_SphereHitsTriangle uses contact after a false
        // return too.
        Vec3Mad(start, -u, n, contact);
        if (u <= 0.0f)
            return false;
    }
    if (!CM_PointInTriangle(contact, v0, v1, v2, n))
        return false;
    *fraction = v;
    return true;
}

// The sphere swept back along the covered part of the path against one point of the triangle.
static bool CM_SphereHitsPoint(const vec3_t start, const vec3_t dir, float *fraction, float r, const vec3_t point)
{
    vec3_t back;
    vec3_t q;
    Vec3Scale(dir, -*fraction, back);
    Vec3Sub(point, start, q);
    const float f = Vec3Dot(back, back);
    const float s = Vec3Dot(q, back);
    // For a start at the origin, dir (10,0,0), fraction 1, r = 1 and the point (5,0,0), f is 100,
    // s is -50, disc is 100 and sigma is 50 - 10 = 40, so the fraction becomes 0.4: the centre
    // stops at x = 4.
    const float disc = (r * r - Vec3Dot(q, q)) * f + s * s;
    // Without movement f, s and disc are all 0, so this exit also keeps the division by f from
    // being reached.
    if (disc <= 0.0f)
        return false;
    const float root = std::sqrt(disc);
    // Both contacts lie before the start, so the sphere is moving away from the point.
    if (root - s < 0.0f)
        return false;
    // The earlier contact, scaled by f. It is negative when the sphere overlaps the point at the
    // start, and the fraction then becomes 0.
    const float sigma = -s - root;
    // f * f as computed: the square of the squared length.
    if (!(sigma <= f && sigma < f * f + 1e-4f))
        return false;
    *fraction = sigma / f > 0.0f ? *fraction * sigma / f : 0.0f;
    return true;
}

bool CM_SphereHitsTriangle(const vec3_t start, const vec3_t dir, float *fraction, float r, const vec3_t v0,
                           const vec3_t v1, const vec3_t v2, const vec3_t n)
{
    // u is compared with r as a distance, so n has to have unit length.
    const float k = -Vec3Dot(n, v0);
    const float u = Vec3Dot(n, start) + k;
    if (u <= -r)
        return false;
    vec3_t reached;
    // Only the path up to *fraction counts: a sphere still r or more in front of the plane there
    // cannot beat the hit already found.
    Vec3Mad(start, *fraction, dir, reached);
    if (Vec3Dot(n, reached) + k >= r)
        return false;
    vec3_t contact;
    if (CM_SphereHitsFace(start, dir, fraction, r, v0, v1, v2, n, k, u, contact))
        return true;
    vec3_t closest;
    // One point stands for all edges and vertices: the triangle's closest point to the contact
    // that the failed face test left behind.
    CM_ClosestPointOnTriangleToPoint(contact, v0, v1, v2, closest);
    return CM_SphereHitsPoint(start, dir, fraction, r, closest);
}

// Each front-facing triangle of the partition through hits(tri, unit normal); a hit writes the
// normal and names the triangle.
template <class Hits> static void CM_CastThroughPartition(const vec3_t dir, const CollisionPartition *partition,
                                                          TraceResults *results, int *hitIndex, const ClipMap *map,
                                                          Hits hits)
{
    for (int i = 0; i < partition->triCount; ++i) {
        const int triIndex = partition->firstTri + i;
        const CastTriangle tri = CM_CastTriangle(map, triIndex);
        // Written as a negation so that a zero or NaN product is skipped too. This drops triangles
        // without area before they are normalised, and every triangle when dir is zero.
        if (!(Vec3Dot(tri.n, dir) < 0.0f))
            continue;
        vec3_t normal;
        Vec3NormalizeTo(tri.n, normal);
        if (!hits(tri, normal))
            continue;
        // The normal is the face's even where a sphere touched an edge or a vertex. Triangle
        // numbers follow the brushes: triangle 7 in a map of 100 brushes becomes 107, which
        // CM_CastHint turns back into 7.
        Vec3Copy(normal, results->normal);
        *hitIndex = static_cast<int>(map->info.numBrushes) + triIndex;
    }
}

void CM_CastRayThroughPartition(const vec3_t start, const vec3_t dir, float *fraction,
                                const CollisionPartition *partition, TraceResults *results, int *hitIndex,
                                const ClipMap *map)
{
    // Each hit lowers the caller's *fraction, so it is the limit for the triangles after it.
    CM_CastThroughPartition(dir, partition, results, hitIndex, map, [&](const CastTriangle &tri, const vec3_t) {
        ASSERT((*fraction >= 0.0f && *fraction <= 1.0f));
        return CM_RayHitsTriangle(start, dir, tri.v[0], tri.v[1], tri.v[2], *fraction, fraction);
    });
}

void CM_CastSphereThroughPartition(const vec3_t start, const vec3_t dir, float *fraction, float radius,
                                   const CollisionPartition *partition, TraceResults *results, int *hitIndex,
                                   const ClipMap *map)
{
    CM_CastThroughPartition(dir, partition, results, hitIndex, map, [&](const CastTriangle &tri, const vec3_t n) {
        ASSERT((*fraction >= 0.0f && *fraction <= 1.0f));
        return CM_SphereHitsTriangle(start, dir, fraction, radius, tri.v[0], tri.v[1], tri.v[2], n);
    });
}

// The casts

namespace {

// What differs between the ray and the sphere: the tests of one brush, one triangle and one
// partition, and how far the shape reaches out from its path.
struct RayShape {
    float reach = 0.0f;
    void Brush(const vec3_t start, const vec3_t dir, const CollisionBrush *brush, TraceResults *results) const
    {
        CM_CastRayThroughBrush(start, dir, &results->fraction, brush, results->normal, &results->sflags,
                               &results->startsolid);
    }
    bool Triangle(const vec3_t start, const vec3_t dir, const CastTriangle &tri, TraceResults *results) const
    {
        // The limit is 1 because only CM_CastHint calls this, while the fraction is still 1.
        if (!CM_RayHitsTriangle(start, dir, tri.v[0], tri.v[1], tri.v[2], 1.0f, &results->fraction))
            return false;
        Vec3NormalizeTo(tri.n, results->normal);
        return true;
    }
    void Partition(const vec3_t start, const vec3_t dir, const CollisionPartition *partition, TraceResults *results,
                   int *hitIndex, const ClipMap *map) const
    {
        CM_CastRayThroughPartition(start, dir, &results->fraction, partition, results, hitIndex, map);
    }
};

struct SphereShape {
    // The radius, used both in the tests and to widen the path's bounds.
    float reach;
    void Brush(const vec3_t start, const vec3_t dir, const CollisionBrush *brush, TraceResults *results) const
    {
        CM_CastSphereThroughBrush(start, dir, &results->fraction, reach, brush, results->normal, &results->sflags,
                                  &results->startsolid);
    }
    bool Triangle(const vec3_t start, const vec3_t dir, const CastTriangle &tri, TraceResults *results) const
    {
        vec3_t normal;
        Vec3NormalizeTo(tri.n, normal);
        if (!CM_SphereHitsTriangle(start, dir, &results->fraction, reach, tri.v[0], tri.v[1], tri.v[2], normal))
            return false;
        Vec3Copy(normal, results->normal);
        return true;
    }
    void Partition(const vec3_t start, const vec3_t dir, const CollisionPartition *partition, TraceResults *results,
                   int *hitIndex, const ClipMap *map) const
    {
        CM_CastSphereThroughPartition(start, dir, &results->fraction, reach, partition, results, hitIndex, map);
    }
};

} // namespace

static void CM_SetWorldHit(TraceResults *results)
{
    Trace_SetHit(results, TRACE_HITTYPE_ENTITY, ENTITYNUM_WORLD);
}

// The piece the previous call hit, tested first; the hint becomes -1 when it is missed. A
// triangle index past the map's triangles is no hint.
template <class Shape> static void CM_CastHint(const Shape &shape, const vec3_t start, const vec3_t dir,
                                               TraceResults *results, int *hitIndex, const ClipMap *map)
{
    const int numBrushes = static_cast<int>(map->info.numBrushes);
    // Brush 0 cannot serve as a hint, since 0 already means none.
    if (*hitIndex <= 0) {
        *hitIndex = -1;
        return;
    }
    if (*hitIndex < numBrushes) {
        // The hinted piece is tested whether or not the primitive list holds it.
        shape.Brush(start, dir, &map->info.brushes[*hitIndex], results);
        if (results->fraction < 1.0f)
            CM_SetWorldHit(results);
        else
            *hitIndex = -1;
        return;
    }
    const int triIndex = *hitIndex - numBrushes;
    if (static_cast<uint32_t>(triIndex) < map->triCount &&
        shape.Triangle(start, dir, CM_CastTriangle(map, triIndex), results)) {
        CM_SetWorldHit(results);
        return;
    }
    *hitIndex = -1;
}

template <class Shape> static void CM_CastThroughPrims(const Shape &shape, const vec3_t start, const vec3_t end,
                                                       const vec3_t dir, const IgnoreEntParams *params,
                                                       TraceResults *results, int *hitIndex, const ClipMap *map)
{
    vec3_t mins;
    vec3_t maxs;
    for (int i = 0; i < 3; ++i) {
        // The bounds cover the whole path, not just the part before the current hit: from x = 10
        // to x = 4 with a reach of 2 they run from 2 to 12.
        mins[i] = (start[i] < end[i] ? start[i] : end[i]) - shape.reach;
        maxs[i] = (start[i] < end[i] ? end[i] : start[i]) + shape.reach;
    }
    for (int i = 0; i < params->primCount; ++i) {
        const CollisionPrim *prim = &params->prims[i];
        const float oldFraction = results->fraction;
        if (prim->type == COL_PARTITION) {
            const CollisionAabbTree *node = prim->aabbTree;
            vec3_t nodeMins;
            vec3_t nodeMaxs;
            Vec3Sub(node->midPoint, node->halfSize, nodeMins);
            Vec3Add(node->midPoint, node->halfSize, nodeMaxs);
            if (!BoundsOverlap(nodeMins, nodeMaxs, mins, maxs))
                continue;
            shape.Partition(start, dir, &map->partitions[node->u.partitionIndex], results, hitIndex, map);
            // The partition cast knows no material, so the flags come from the node, and only when
            // this primitive brought the hit nearer.
            if (results->fraction < oldFraction)
                results->sflags = map->info.materials[node->materialIndex].surfaceFlags;
            continue;
        }
        ASSERT((prim->type == COL_BRUSH));
        const CollisionBrush *brush = prim->brush;
        if (!BoundsOverlap(brush->mins, brush->maxs, mins, maxs))
            continue;
        shape.Brush(start, dir, brush, results);
        // The index is the brush's place in the array, so prim->brush has to point into this map's
        // brushes.
        if (results->fraction < oldFraction)
            *hitIndex = static_cast<int>(brush - map->info.brushes);
    }
}

template <class Shape> static void CM_CastPrims(const Shape &shape, TraceResults *results, const vec3_t start,
                                                const vec3_t end, const IgnoreEntParams *params, int *hitIndex,
                                                const ClipMap *map)
{
    ASSERT(!CM_HasNan(start) && !CM_HasNan(end));
    vec3_t dir;
    Vec3Sub(end, start, dir);
    // Infinite ends pass the first check but can subtract to NaN.
    ASSERT(!CM_HasNan(dir));
    // The hint goes first so that a repeated hit limits the tests of the list from the start.
    CM_CastHint(shape, start, dir, results, hitIndex, map);
    CM_CastThroughPrims(shape, start, end, dir, params, results, hitIndex, map);
    // Decided from the fraction alone, so a touch exactly at the end of the path is reported as no
    // hit.
    if (results->fraction < 1.0f)
        CM_SetWorldHit(results);
    else
        Trace_SetHit(results, TRACE_HITTYPE_NONE, 0);
}

void CM_RayCastPrimsInMap(TraceResults *results, const vec3_t start, const vec3_t end, const IgnoreEntParams *params,
                          int *hitIndex, const ClipMap *map)
{
    // The clear comes first, as it would wipe the two values set after it.
    std::memset(results, 0, sizeof(*results));
    results->fraction = 1.0f;
    results->partIndex = TRACE_PART_INDEX_NONE;
    CM_CastPrims(RayShape{}, results, start, end, params, hitIndex, map);
}

void CM_RayCastPrims(TraceResults *results, const vec3_t start, const vec3_t end, const IgnoreEntParams *params,
                     int *hitIndex)
{
    // A hit index carried between calls numbers the pieces of one map, so it must come from a cast
    // in cm.
    CM_RayCastPrimsInMap(results, start, end, params, hitIndex, &cm);
}

void CM_SphereCastPrimsInMap(TraceResults *results, const vec3_t start, const vec3_t end, float radius,
                             const IgnoreEntParams *params, int *hitIndex, const ClipMap *map)
{
    // CM_CastHint reads any lower fraction as a hit on the hinted brush.
    results->fraction = 1.0f;
    CM_CastPrims(SphereShape{radius}, results, start, end, params, hitIndex, map);
}
