/*
 * Finds the nearest hit of a swept capsule among the brushes, leaf geometry, primitives and
 * temporary models it is given. The tree and leaf walks pick candidates by contents mask and hand
 * each brush to one clipping routine, which the sphere and ray casts share. All the tests of a
 * trace share one result: its fraction is the limit for the next test, and a fraction of 0 ends
 * the search early. The temporary box is handled apart, as a capsule met by spheres and cylinders,
 * with a separate test for a capsule at rest.
 */
#include "qcommon/cm_tracebox.h"

#include <algorithm>
#include <cmath>

#include "qcommon/cm_mesh.h"
#include "universal/assertive.h"
#include "universal/com_vector.h"
#include "xanim/xmodel.h"

// The tree walks

static void CM_TraceThroughLeafBrushes(const TraceWork *tw, const LeafBrushNode *node, TraceResults *results)
{
    for (int i = 0; i < node->leafBrushCount; ++i) {
        const CollisionBrush *brush = &cm.info.brushes[node->data.leaf.brushes[i]];
        if (brush->contents & tw->contents)
            CM_TraceThroughBrush(tw, brush, results);
    }
}

namespace {

// The callbacks for the tree walks. Leaf and Brushes return 0 whatever they hit; a hit reaches the
// rest of the walk through results->fraction, which PastNearestHit reads afresh for each piece.
struct TraceWalk {
    static constexpr float kFrac2Limit = 1.0f + TRACE_EPSILON;
    const TraceWork *tw;
    TraceResults *results;
    // The rest of this piece lies beyond the nearest hit so far.
    bool PastNearestHit(const vec4_t p1) const { return p1[3] >= results->fraction; }
    int Leaf(const CollisionLeaf *leaf) const
    {
        CM_TraceThroughLeaf(tw, leaf, results);
        return 0;
    }
    int Brushes(const LeafBrushNode *node) const
    {
        CM_TraceThroughLeafBrushes(tw, node, results);
        return 0;
    }
};

} // namespace

void CM_TraceThroughTree(const TraceWork *tw, int num, const vec4_t p1, const vec4_t p2, TraceResults *results)
{
    CM_WalkWorldTree(tw, num, p1, p2, TraceWalk{tw, results});
}

// Brushes go first, because a brush that brings the fraction to 0 makes the leaf's other geometry
// pointless to test. Otherwise a brush hit only shortens the path for the collision trees that
// follow.
void CM_TraceThroughLeaf(const TraceWork *tw, const CollisionLeaf *leaf, TraceResults *results)
{
    if (results->fraction == 0.0f)
        return;
    if ((leaf->brushContents & tw->contents) && CM_TraceThroughLeafBrushNode(leaf, tw, results))
        return;
    if (!(leaf->terrainContents & tw->contents))
        return;
    for (int k = 0; k < leaf->collAabbCount; ++k) {
        CM_TraceThroughAabbTree(tw, &cm.aabbTrees[leaf->firstCollAabbIndex + k], results);
        if (results->fraction == 0.0f)
            return;
    }
}

// True means the fraction is 0 and nothing can be nearer. False covers an ordinary hit as well as
// a miss, so the caller must read the result to tell them apart.
bool CM_TraceThroughLeafBrushNode(const CollisionLeaf *leaf, const TraceWork *tw, TraceResults *results)
{
    if (!CM_PathReachesLeaf(tw, leaf, results->fraction))
        return false;
    const vec4_t p1 = {tw->extents.start[0], tw->extents.start[1], tw->extents.start[2], 0.0f};
    const vec4_t p2 = {tw->extents.end[0], tw->extents.end[1], tw->extents.end[2], results->fraction};
    CM_WalkLeafBrushNode(tw, &cm.info.leafbrushNodes[leaf->leafBrushNode], p1, p2, TraceWalk{tw, results});
    return results->fraction == 0.0f;
}

// One brush

namespace {

// The side of a brush the path enters last, through which it first touches the brush.
struct BrushLeadSide {
    const CollisionBrushSide *side; // a non-axial side, or null
    // Min y is 0 * 3 + 1 = 1 and max z is 1 * 3 + 2 = 5. CM_LeadSideNormal takes the number apart
    // again with / 3 and % 3, so the two must change together.
    int axial;                      // plus * 3 + axis of an axial side; -1: none
    bool Set() const { return side || axial >= 0; }
};

// How a swept shape meets a brush it does not miss.
struct BrushClip {
    float enterFrac;
    BrushLeadSide lead; // none: the start lies inside every plane
    // Read only when there is no lead side, as the path otherwise starts outside the brush.
    bool allsolid;      // the end lies inside every plane too
};

// The swept shape: a path with its inverse deltas (1 / (start - end) per axis), and how far the
// shape reaches out from the path: per axis against the axial planes, and a radius plus the
// half height of a vertical segment against the others.
struct BrushSweep {
    // The arrays are borrowed, so they must outlive the sweep.
    const float *start;
    const float *end;
    const float *invDelta;
    const float *radiusOffset;
    float radius;
    float offsetZ;
};

} // namespace

// The brush test of every swept trace: false when the path misses the brush before leaveFrac.
// A hit is reported SURFACE_CLIP_EPSILON before the plane the path crosses last. It is the inner
// loop of every trace, so both callers get their own inlined copy.
__attribute__((always_inline)) static inline bool CM_ClipBrush(const BrushSweep &sweep, float leaveFrac,
                                                               const CollisionBrush *brush, BrushClip *clip)
{
    // Starts at 0, so a plane the shape already nearly touches cannot give a negative fraction.
    float enterFrac = 0.0f;
    bool allsolid = true;
    BrushLeadSide lead = {nullptr, -1};

    const float *bounds[2] = {brush->mins, brush->maxs};
    for (int plus = 0; plus < 2; ++plus) {
        const float sign = plus ? 1.0f : -1.0f;
        for (int i = 0; i < 3; ++i) {
            // Distances in front of the face after it is pushed out by the shape's reach; positive
            // is outside. For a min x face at 100, a reach of 15 and a path from x 0 to 200, d1 is
            // 85 and d2 is -115.
            const float d1 = (sweep.start[i] - bounds[plus][i]) * sign - sweep.radiusOffset[i];
            const float d2 = (sweep.end[i] - bounds[plus][i]) * sign - sweep.radiusOffset[i];
            if (d1 > 0.0f) {
                // The path never gets within the epsilon of this plane, or moves away from it.
                if (d2 >= std::min(d1, SURFACE_CLIP_EPSILON))
                    return false;
                // The path approaches the plane here, so invDelta is not 0. With d1 = 85 and
                // invDelta = -0.005 this gives 84.875 * 0.005 = 0.424375: the centre stops at x
                // 84.875 and the shape's front at 99.875, 0.125 short of the face at 100.
                const float f = (d1 - SURFACE_CLIP_EPSILON) * sweep.invDelta[i] * sign;
                if (f >= leaveFrac)
                    return false;
                if (d2 > 0.0f)
                    allsolid = false;
                if (f > enterFrac) {
                    enterFrac = f;
                    lead = {nullptr, plus * 3 + i};
                } else if (!lead.Set()) {
                    // A start within the epsilon of the plane gives a negative f, which never
                    // exceeds enterFrac. The side must still be recorded, or the caller would take
                    // the start for one inside the brush. A later side replaces it only with a
                    // larger fraction.
                    lead = {nullptr, plus * 3 + i};
                }
            } else if (d2 > 0.0f) {
                // The way out has no epsilon. A max x face at 120 with the same reach and path
                // gives d1 = -135 and f = 0.675. A shape that touches a face and moves off it gets
                // f = 0 and misses, so contact alone does not hold it.
                const float f = d1 * sweep.invDelta[i] * sign;
                if (enterFrac >= f)
                    return false;
                allsolid = false;
                if (f < leaveFrac)
                    leaveFrac = f;
            }
        }
    }

    for (uint32_t k = 0; k < brush->numsides; ++k) {
        const CollisionBrushSide *side = &brush->sides[k];
        const CollisionPlane *plane = side->plane;
        // The shape's reach along the normal.
        const float dist = plane->dist + sweep.radius + std::fabs(plane->normal[2] * sweep.offsetZ);
        const float d1 = Vec3Dot(plane->normal, sweep.start) - dist;
        const float d2 = Vec3Dot(plane->normal, sweep.end) - dist;
        if (d1 > 0.0f) {
            if (d2 >= std::min(d1, SURFACE_CLIP_EPSILON))
                return false;
            if (d2 > 0.0f)
                allsolid = false;
            const float delta = d1 - d2;
            ASSERT(delta > 0.0f);
            // Multiplying by delta, which is positive, gives the same answer as comparing the
            // quotient and saves the division for planes that do not raise enterFrac.
            if (d1 - SURFACE_CLIP_EPSILON > delta * enterFrac) {
                enterFrac = (d1 - SURFACE_CLIP_EPSILON) / delta;
                if (enterFrac >= leaveFrac)
                    return false;
                lead = {side, -1};
            } else if (!lead.Set()) {
                lead = {side, -1};
            }
        } else if (d2 > 0.0f) {
            const float delta = d1 - d2;
            ASSERT(delta < 0.0f);
            // Delta is negative, so the comparison is turned round. With d1 = -10 and d2 = 30,
            // delta is -40; against a leaveFrac of 1, -10 > -40 holds and leaveFrac becomes 0.25.
            if (d1 > delta * leaveFrac) {
                leaveFrac = d1 / delta;
                if (enterFrac >= leaveFrac)
                    return false;
            }
            allsolid = false;
        }
    }
    *clip = {enterFrac, lead, allsolid};
    return true;
}

// The normal of the side the path enters through; returns that side's surface flags.
static int32_t CM_LeadSideNormal(const CollisionBrush *brush, const BrushLeadSide &lead, vec3_t normal)
{
    if (lead.side) {
        Vec3Copy(lead.side->plane->normal, normal);
        return lead.side->surfaceFlags;
    }
    const int plus = lead.axial / 3;
    const int axis = lead.axial % 3;
    Vec3Clear(normal);
    normal[axis] = plus ? 1.0f : -1.0f;
    return brush->axialSurfaceFlags[plus][axis];
}

static void CM_SetBrushHit(const CollisionBrush *brush, const BrushLeadSide &lead, float enterFrac,
                           TraceResults *results)
{
    ASSERT_MSG(((enterFrac >= 0 && enterFrac <= 1.0f)), "(trace->fraction) = %g", enterFrac);
    results->fraction = enterFrac;
    results->sflags = CM_LeadSideNormal(brush, lead, results->normal);
    // Left at 0 so that CM_Trace decides from the normal just written.
    results->walkable = 0;
}

// The start lies inside every plane of the brush.
static void CM_SetBrushStartSolid(const CollisionBrush *brush, bool allsolid, TraceResults *results)
{
    results->startsolid = 1;
    // The fraction drops to 0 only if the end is inside too. A path that leads out of the brush
    // keeps its fraction, so the trace goes on and can still hit something else.
    if (allsolid) {
        results->allsolid = 1;
        results->fraction = 0.0f;
    }
    // Index [1][2] is the max z side. No side was crossed, so its flags and contents stand in for
    // the hit, and the contents replace those CM_TraceThroughBrush has just written.
    results->sflags = brush->axialSurfaceFlags[1][2];
    results->contents = brush->axialContents[1][2];
}

void CM_TraceThroughBrush(const TraceWork *tw, const CollisionBrush *brush, TraceResults *results)
{
    const BrushSweep sweep = {tw->extents.start, tw->extents.end, tw->extents.invDelta,
                              tw->radiusOffset,  tw->radius,      tw->offsetZ};
    BrushClip clip;
    if (!CM_ClipBrush(sweep, results->fraction, brush, &clip))
        return;
    results->contents = brush->contents;
    if (clip.lead.Set())
        CM_SetBrushHit(brush, clip.lead, clip.enterFrac, results);
    else
        CM_SetBrushStartSolid(brush, clip.allsolid, results);
}

// dir is the whole displacement, not a unit direction, and the fraction is a share of it. A miss
// writes nothing. A start inside the brush sets startSolid and clears the flags but leaves normal
// as it was, so callers must check startSolid before using the normal. startSolid is never cleared
// here.
void CM_CastSphereThroughBrush(const vec3_t start, const vec3_t dir, float *fraction, float radius,
                               const CollisionBrush *brush, vec3_t normal, int32_t *surfaceFlags, uint8_t *startSolid)
{
    ASSERT(!CM_HasNan(start));
    ASSERT(!CM_HasNan(dir));
    vec3_t end;
    vec3_t invDelta;
    const vec3_t radiusOffset = {radius, radius, radius};
    for (int i = 0; i < 3; ++i) {
        end[i] = start[i] + dir[i];
        // Negated to match the 1 / (start - end) convention CM_ClipBrush expects; the other sign
        // would turn every axial fraction negative.
        invDelta[i] = dir[i] != 0.0f ? 1.0f / -dir[i] : 0.0f;
    }
    const BrushSweep sweep = {start, end, invDelta, radiusOffset, radius, 0.0f};
    BrushClip clip;
    if (!CM_ClipBrush(sweep, *fraction, brush, &clip))
        return;
    if (clip.lead.Set()) {
        *fraction = clip.enterFrac;
        *surfaceFlags = CM_LeadSideNormal(brush, clip.lead, normal);
        return;
    }
    *startSolid = 1;
    *surfaceFlags = 0;
    if (clip.allsolid)
        *fraction = 0.0f;
}

// A ray is a sphere of radius 0, so its hits also stop SURFACE_CLIP_EPSILON before the plane.
void CM_CastRayThroughBrush(const vec3_t start, const vec3_t dir, float *fraction, const CollisionBrush *brush,
                            vec3_t normal, int32_t *surfaceFlags, uint8_t *startSolid)
{
    ASSERT((*fraction >= 0.0f && *fraction <= 1.0f));
    CM_CastSphereThroughBrush(start, dir, fraction, 0.0f, brush, normal, surfaceFlags, startSolid);
    ASSERT((*fraction >= 0.0f && *fraction <= 1.0f));
}

// Primitive lists and the temporary collision map

void CM_TraceThroughPrims(const IgnoreEntParams *params, TraceResults *results, const TraceWork *tw)
{
    if (results->fraction == 0.0f)
        return;
    for (int i = 0; i < params->primCount && !results->allsolid && results->fraction != 0.0f; ++i) {
        const CollisionPrim *prim = &params->prims[i];
        // A partition is passed on without a contents test here, while a brush is masked below.
        if (prim->type == COL_PARTITION) {
            CM_TraceThroughPrimPartition(tw, prim->aabbTree, results);
            continue;
        }
        ASSERT((prim->type == COL_BRUSH));
        if (prim->brush->contents & tw->contents)
            CM_TraceThroughBrush(tw, prim->brush, results);
    }
}

void CM_TraceThroughCollmap(const TraceWork *tw, TraceResults *results)
{
    if (results->fraction == 0.0f)
        return;
    // geoms points at the thread's slot, not at the list, so the copied thread record still
    // reaches the list CM_TempCollmapModel stored.
    const CollmapGeomList *collmap = *tw->threadInfo.geoms;
    ASSERT(collmap);
    for (uint32_t i = 0; i < collmap->count; ++i) {
        const CollisionBrush *brush = collmap->geoms[i].brush;
        // Entries without a brush take no part in this trace.
        if (!brush || !(brush->contents & tw->contents))
            continue;
        CM_TraceThroughBrush(tw, brush, results);
        if (results->fraction == 0.0f)
            return;
    }
}

// The capsule against the temporary box model

static void CM_SetCapsuleContact(const TraceWork *tw, TraceResults *results)
{
    results->contents = tw->threadInfo.box_brush->contents;
    results->sflags = 0;
    results->walkable = 0;
}

// Returns 1 when there is no contact and 0 when the result has been written. Unlike a start inside
// a brush, contact at the start always sets the fraction to 0, even if the path leads away.
int CM_TraceSphereThroughSphere(const vec3_t start, const vec3_t end, TraceResults *results, const TraceWork *tw,
                                const vec3_t centre, float radius)
{
    const CapsuleContact contact = CM_SphereContact(tw, start, centre, radius, results->fraction);
    if (contact.kind == CAPSULE_CONTACT_NONE)
        return 1;
    Vec3NormalizeTo(contact.d, results->normal);
    CM_SetCapsuleContact(tw, results);
    if (contact.kind == CAPSULE_CONTACT_AT_START) {
        results->fraction = 0.0f;
        results->startsolid = 1;
        const float reach = tw->radius + radius;
        // All solid needs the end within reach as well: radii 15 and 16 give 961, so an end 30
        // from the centre (900) counts and one 32 away (1024) does not.
        if (reach * reach >= Vec3DistanceSq(end, centre))
            results->allsolid = 1;
        return 0;
    }
    // A contact time slightly below 0 becomes a hit at the start of the path, which keeps the
    // fraction in range.
    const float t = std::max(contact.t, 0.0f);
    ASSERT_MSG(((t >= 0 && t <= 1.0f)), "(trace->fraction) = %g", t);
    results->fraction = t;
    return 0;
}

int CM_TraceCylinderThroughCylinder(const TraceWork *tw, TraceResults *results, const vec3_t centre, float halfHeight,
                                    float radius)
{
    const CapsuleContact contact = CM_CylinderContact(tw, centre, halfHeight, radius, results->fraction);
    if (contact.kind == CAPSULE_CONTACT_NONE)
        return 1;
    const float length = std::sqrt(contact.d[0] * contact.d[0] + contact.d[1] * contact.d[1]);
    // When the axes coincide the length is 0; dividing by 1 then gives a zero normal instead of
    // NaN.
    const float divisor = length != 0.0f ? length : 1.0f;
    results->normal[0] = contact.d[0] / divisor;
    results->normal[1] = contact.d[1] / divisor;
    results->normal[2] = 0.0f;
    CM_SetCapsuleContact(tw, results);
    if (contact.kind == CAPSULE_CONTACT_AT_START) {
        results->fraction = 0.0f;
        results->startsolid = 1;
        if (contact.total >= std::fabs(tw->extents.end[2] - centre[2]))
            results->allsolid = 1;
        return 0;
    }
    const float t = std::max(contact.t, 0.0f);
    ASSERT_MSG(((t >= 0 && t <= 1.0f)), "(trace->fraction) = %g", t);
    results->fraction = t;
    return 0;
}

namespace {

// Passes the sphere and cylinder tests to the capsule sweep, along with their return values: 1 for
// no contact, 0 for a contact already written to the result.
struct CapsuleTracePieces {
    const TraceWork *tw;
    TraceResults *results;
    int Sphere(const vec3_t start, const vec3_t end, const vec3_t centre, float radius) const
    {
        return CM_TraceSphereThroughSphere(start, end, results, tw, centre, radius);
    }
    int Cylinder(const vec3_t centre, float halfHeight, float radius) const
    {
        return CM_TraceCylinderThroughCylinder(tw, results, centre, halfHeight, radius);
    }
};

} // namespace

void CM_TraceCapsuleThroughCapsule(TraceResults *results, const TraceWork *tw)
{
    CM_SweepCapsuleThroughCapsule(tw, CapsuleTracePieces{tw, results});
}

// Only the start is read, as the path has no length. Two upright capsules overlap if any pair of
// their end spheres does, or if their straight parts overlap in height while the axes are closer
// than the sum of the radii.
void CM_TestCapsuleInCapsule(const TraceWork *tw, TraceResults *results)
{
    const StaticCapsule capsule = CM_BoxModelCapsule(tw->threadInfo.box_model);
    const float *start = tw->extents.start;
    const float reach = tw->radius + capsule.radius;
    const float reachSq = reach * reach;
    const float dx = capsule.centre[0] - start[0];
    const float dy = capsule.centre[1] - start[1];
    const float q = dx * dx + dy * dy;
    const float staticZ[2] = {capsule.top[2], capsule.bottom[2]};
    const float movingZ[2] = {start[2] + tw->offsetZ, start[2] - tw->offsetZ};
    bool solid = false;
    for (int i = 0; i < 2 && !solid; ++i) {
        for (int k = 0; k < 2 && !solid; ++k) {
            const float dz = staticZ[i] - movingZ[k];
            // The comparison is strict, so capsules that just touch are not solid: radii 15 and 16
            // with centres 31 apart at the same height give 961 > 961, which fails.
            solid = reachSq > q + dz * dz;
        }
    }
    if (!solid) {
        // size[2] less the radius is the moving capsule's offsetZ, so total is the largest height
        // difference between the centres at which the sides can still meet.
        const float total = tw->size[2] + capsule.halfHeight - tw->radius;
        ASSERT((total >= 0));
        solid = total >= std::fabs(start[2] - capsule.centre[2]) && reachSq > q;
    }
    if (!solid)
        return;
    results->startsolid = 1;
    results->allsolid = 1;
    results->fraction = 0.0f;
    results->sflags = 0;
}
