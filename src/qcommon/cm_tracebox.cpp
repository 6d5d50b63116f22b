#include "qcommon/cm_tracebox.h"

#include <algorithm>
#include <cmath>

#include "qcommon/cm_mesh.h"
#include "universal/assertive.h"
#include "universal/com_vector.h"
#include "xanim/xmodel.h"

// The tree walks

namespace {

// How a path piece that crosses the band around a split is cut: the near side gets the piece
// up to frac, the far side the piece from frac2.
struct TraceSplit {
    int side;
    float frac;
    float frac2;
};

} // namespace

static TraceSplit CM_SplitPath(float t1, float t2, float offset)
{
    const float diff = t2 - t1;
    if (std::fabs(diff) <= TRACE_EPSILON)
        return {0, 1.0f, 0.0f};
    const int side = diff >= 0.0f ? 1 : 0;
    const float s = side ? -t1 : t1;
    const float length = std::fabs(diff);
    return {side, (s + offset) / length, (s - offset) / length};
}

static void CM_LerpPathPoint(const vec4_t p1, const vec4_t p2, float frac, vec4_t out)
{
    for (int i = 0; i < 4; ++i)
        out[i] = p1[i] + frac * (p2[i] - p1[i]);
}

void CM_TraceThroughTree(const TraceWork *tw, int num, const vec4_t p1In, const vec4_t p2, TraceResults *results)
{
    vec4_t p1;
    Vec4Copy(p1In, p1);
    while (num >= 0) {
        const CollisionNode *node = &cm.nodes[num];
        const CollisionPlane *plane = node->plane;
        float t1;
        float t2;
        float offset;
        if (plane->type < 3) {
            t1 = p1[plane->type] - plane->dist;
            t2 = p2[plane->type] - plane->dist;
            offset = tw->size[plane->type] + SURFACE_CLIP_EPSILON;
        } else {
            t1 = Vec3Dot(plane->normal, p1) - plane->dist;
            t2 = Vec3Dot(plane->normal, p2) - plane->dist;
            offset = tw->isPoint ? SURFACE_CLIP_EPSILON : tw->boundingRadius + SURFACE_CLIP_EPSILON;
        }
        if (std::min(t1, t2) >= offset) {
            num = node->children[0];
            continue;
        }
        if (std::max(t1, t2) <= -offset) {
            num = node->children[1];
            continue;
        }
        // The rest of this piece lies beyond the nearest hit so far.
        if (p1[3] >= results->fraction)
            return;
        TraceSplit split = CM_SplitPath(t1, t2, offset);
        ASSERT((split.frac >= 0));
        split.frac = std::min(split.frac, 1.0f);
        vec4_t mid;
        CM_LerpPathPoint(p1, p2, split.frac, mid);
        CM_TraceThroughTree(tw, node->children[split.side], p1, mid, results);
        ASSERT_MSG(((split.frac2 <= 1.0f)), "(frac2) = %g", split.frac2);
        split.frac2 = std::max(split.frac2, 0.0f);
        CM_LerpPathPoint(p1, p2, split.frac2, p1);
        num = node->children[1 - split.side];
    }
    CM_TraceThroughLeaf(tw, &cm.leafs[-1 - num], results);
}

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

static void CM_TraceThroughLeafBrushes(const TraceWork *tw, const LeafBrushNode *node, TraceResults *results)
{
    for (int i = 0; i < node->leafBrushCount; ++i) {
        const CollisionBrush *brush = &cm.info.brushes[node->data.leaf.brushes[i]];
        if (brush->contents & tw->contents)
            CM_TraceThroughBrush(tw, brush, results);
    }
}

static void CM_TraceThroughLeafBrushNode_r(const TraceWork *tw, const LeafBrushNode *node, const vec4_t p1In,
                                           const vec4_t p2, TraceResults *results)
{
    vec4_t p1;
    Vec4Copy(p1In, p1);
    while (node->contents & tw->contents) {
        if (node->leafBrushCount > 0) {
            CM_TraceThroughLeafBrushes(tw, node, results);
            return;
        }
        // The brushes crossing this node's split.
        if (node->leafBrushCount < 0)
            CM_TraceThroughLeafBrushNode_r(tw, node + 1, p1, p2, results);
        const int axis = node->axis;
        const float t1 = p1[axis] - node->data.children.dist;
        const float t2 = p2[axis] - node->data.children.dist;
        const float offset = tw->size[axis] + SURFACE_CLIP_EPSILON - node->data.children.range;
        if (std::min(t1, t2) >= offset) {
            if (std::max(t1, t2) <= -offset)
                return;
            node += node->data.children.childOffset[0];
        } else if (std::max(t1, t2) <= -offset) {
            node += node->data.children.childOffset[1];
        } else {
            if (p1[3] >= results->fraction)
                return;
            TraceSplit split = CM_SplitPath(t1, t2, offset);
            ASSERT_MSG(split.frac >= 0.0f, "frac >= 0.0f\n\t%g, %g", split.frac, split.frac2);
            split.frac = std::min(split.frac, 1.0f);
            vec4_t mid;
            CM_LerpPathPoint(p1, p2, split.frac, mid);
            CM_TraceThroughLeafBrushNode_r(tw, node + node->data.children.childOffset[split.side], p1, mid, results);
            ASSERT_MSG(split.frac2 <= 1.0f + TRACE_EPSILON, "frac2 <= 1.0f + TRACE_EPSILON\n\t%g, %g", split.frac,
                       split.frac2);
            split.frac2 = std::max(split.frac2, 0.0f);
            CM_LerpPathPoint(p1, p2, split.frac2, p1);
            node += node->data.children.childOffset[1 - split.side];
        }
    }
}

bool CM_TraceThroughLeafBrushNode(const CollisionLeaf *leaf, const TraceWork *tw, TraceResults *results)
{
    ASSERT((leaf->leafBrushNode));
    vec3_t mins;
    vec3_t maxs;
    Vec3Sub(leaf->mins, tw->size, mins);
    Vec3Add(leaf->maxs, tw->size, maxs);
    if (!CM_TraceBox(&tw->extents, mins, maxs, results->fraction))
        return false;
    const vec4_t p1 = {tw->extents.start[0], tw->extents.start[1], tw->extents.start[2], 0.0f};
    const vec4_t p2 = {tw->extents.end[0], tw->extents.end[1], tw->extents.end[2], results->fraction};
    CM_TraceThroughLeafBrushNode_r(tw, &cm.info.leafbrushNodes[leaf->leafBrushNode], p1, p2, results);
    return results->fraction == 0.0f;
}

// One brush

namespace {

// The side of a brush the path enters last, through which it first touches the brush.
struct BrushLeadSide {
    const CollisionBrushSide *side; // a non-axial side, or null
    int axial;                      // plus * 3 + axis of an axial side; -1: none
    bool Set() const { return side || axial >= 0; }
};

} // namespace

static void CM_SetBrushHit(const CollisionBrush *brush, const BrushLeadSide &lead, float enterFrac,
                           TraceResults *results)
{
    ASSERT_MSG(((enterFrac >= 0 && enterFrac <= 1.0f)), "(trace->fraction) = %g", enterFrac);
    results->fraction = enterFrac;
    if (lead.side) {
        Vec3Copy(lead.side->plane->normal, results->normal);
        results->sflags = lead.side->surfaceFlags;
    } else {
        const int plus = lead.axial / 3;
        const int axis = lead.axial % 3;
        Vec3Clear(results->normal);
        results->normal[axis] = plus ? 1.0f : -1.0f;
        results->sflags = brush->axialSurfaceFlags[plus][axis];
    }
    results->walkable = 0;
}

// The start lies inside every plane of the brush.
static void CM_SetBrushStartSolid(const CollisionBrush *brush, bool allsolid, TraceResults *results)
{
    results->startsolid = 1;
    if (allsolid) {
        results->allsolid = 1;
        results->fraction = 0.0f;
    }
    results->sflags = brush->axialSurfaceFlags[1][2];
    results->contents = brush->axialContents[1][2];
}

void CM_TraceThroughBrush(const TraceWork *tw, const CollisionBrush *brush, TraceResults *results)
{
    float enterFrac = 0.0f;
    float leaveFrac = results->fraction;
    bool allsolid = true;
    BrushLeadSide lead = {nullptr, -1};

    const float *bounds[2] = {brush->mins, brush->maxs};
    for (int plus = 0; plus < 2; ++plus) {
        const float sign = plus ? 1.0f : -1.0f;
        for (int i = 0; i < 3; ++i) {
            const float d1 = (tw->extents.start[i] - bounds[plus][i]) * sign - tw->radiusOffset[i];
            const float d2 = (tw->extents.end[i] - bounds[plus][i]) * sign - tw->radiusOffset[i];
            if (d1 > 0.0f) {
                // The path never gets within the epsilon of this plane, or moves away from it.
                if (d2 >= std::min(d1, SURFACE_CLIP_EPSILON))
                    return;
                const float f = (d1 - SURFACE_CLIP_EPSILON) * tw->extents.invDelta[i] * sign;
                if (f >= leaveFrac)
                    return;
                if (d2 > 0.0f)
                    allsolid = false;
                if (f > enterFrac) {
                    enterFrac = f;
                    lead = {nullptr, plus * 3 + i};
                } else if (!lead.Set()) {
                    lead = {nullptr, plus * 3 + i};
                }
            } else if (d2 > 0.0f) {
                const float f = d1 * tw->extents.invDelta[i] * sign;
                if (enterFrac >= f)
                    return;
                allsolid = false;
                if (f < leaveFrac)
                    leaveFrac = f;
            }
        }
    }

    for (uint32_t k = 0; k < brush->numsides; ++k) {
        const CollisionBrushSide *side = &brush->sides[k];
        const CollisionPlane *plane = side->plane;
        // The capsule's reach along the normal.
        const float dist = plane->dist + tw->radius + std::fabs(plane->normal[2] * tw->offsetZ);
        const float d1 = Vec3Dot(plane->normal, tw->extents.start) - dist;
        const float d2 = Vec3Dot(plane->normal, tw->extents.end) - dist;
        if (d1 > 0.0f) {
            if (d2 >= std::min(d1, SURFACE_CLIP_EPSILON))
                return;
            if (d2 > 0.0f)
                allsolid = false;
            const float delta = d1 - d2;
            ASSERT(delta > 0.0f);
            if (d1 - SURFACE_CLIP_EPSILON > delta * enterFrac) {
                enterFrac = (d1 - SURFACE_CLIP_EPSILON) / delta;
                if (enterFrac >= leaveFrac)
                    return;
                lead = {side, -1};
            } else if (!lead.Set()) {
                lead = {side, -1};
            }
        } else if (d2 > 0.0f) {
            const float delta = d1 - d2;
            ASSERT(delta < 0.0f);
            if (d1 > delta * leaveFrac) {
                leaveFrac = d1 / delta;
                if (enterFrac >= leaveFrac)
                    return;
            }
            allsolid = false;
        }
    }

    results->contents = brush->contents;
    if (lead.Set())
        CM_SetBrushHit(brush, lead, enterFrac, results);
    else
        CM_SetBrushStartSolid(brush, allsolid, results);
}

// Primitive lists and the temporary collision map

void CM_TraceThroughPrims(const IgnoreEntParams *params, TraceResults *results, const TraceWork *tw)
{
    if (results->fraction == 0.0f)
        return;
    for (int i = 0; i < params->primCount && !results->allsolid && results->fraction != 0.0f; ++i) {
        const CollisionPrim *prim = &params->prims[i];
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
    const CollmapGeomList *collmap = *tw->threadInfo.geoms;
    ASSERT(collmap);
    for (uint32_t i = 0; i < collmap->count; ++i) {
        const CollisionBrush *brush = collmap->geoms[i].brush;
        if (!brush || !(brush->contents & tw->contents))
            continue;
        CM_TraceThroughBrush(tw, brush, results);
        if (results->fraction == 0.0f)
            return;
    }
}

// The capsule against the temporary box model

namespace {

// The vertical capsule inscribed in the box model: the y extent is not consulted.
struct StaticCapsule {
    vec3_t centre;
    float radius;
    float halfHeight; // from the centre to each sphere centre
    vec3_t top;
    vec3_t bottom;
};

} // namespace

static StaticCapsule CM_BoxModelCapsule(const CollisionModel *model)
{
    StaticCapsule capsule;
    for (int i = 0; i < 3; ++i)
        capsule.centre[i] = (model->mins[i] + model->maxs[i]) * 0.5f;
    const float halfX = model->maxs[0] - capsule.centre[0];
    const float halfZ = model->maxs[2] - capsule.centre[2];
    capsule.radius = std::min(halfX, halfZ);
    capsule.halfHeight = halfZ - capsule.radius;
    Vec3Copy(capsule.centre, capsule.top);
    Vec3Copy(capsule.centre, capsule.bottom);
    capsule.top[2] += capsule.halfHeight;
    capsule.bottom[2] -= capsule.halfHeight;
    return capsule;
}

static void CM_SetCapsuleContact(const TraceWork *tw, TraceResults *results)
{
    results->contents = tw->threadInfo.box_brush->contents;
    results->sflags = 0;
    results->walkable = 0;
}

int CM_TraceSphereThroughSphere(const vec3_t start, const vec3_t end, TraceResults *results, const TraceWork *tw,
                                const vec3_t centre, float radius)
{
    vec3_t d;
    Vec3Sub(start, centre, d);
    const float reach = tw->radius + radius;
    const float reachSq = reach * reach;
    const float e = Vec3Dot(d, d) - reachSq;
    if (e <= 0.0f) {
        results->fraction = 0.0f;
        results->startsolid = 1;
        Vec3NormalizeTo(d, results->normal);
        CM_SetCapsuleContact(tw, results);
        if (reachSq >= Vec3DistanceSq(end, centre))
            results->allsolid = 1;
        return 0;
    }
    const float b = Vec3Dot(tw->delta, d);
    if (b >= 0.0f)
        return 1;
    const float a = tw->deltaLenSq;
    ASSERT_MSG(((a > 0.0f)), "(tw->deltaLenSq) = %g", a);
    const float disc = b * b - a * e;
    if (disc < 0.0f)
        return 1;
    // Moved back by the clip epsilon along the approach (b is negative).
    float t = (-b - std::sqrt(disc)) / a + SURFACE_CLIP_EPSILON * Vec3Length(d) / b;
    if (!(results->fraction > t))
        return 1;
    Vec3NormalizeTo(d, results->normal);
    t = std::max(t, 0.0f);
    ASSERT_MSG(((t >= 0 && t <= 1.0f)), "(trace->fraction) = %g", t);
    results->fraction = t;
    CM_SetCapsuleContact(tw, results);
    return 0;
}

static void CM_HorizontalNormal(float dx, float dy, float length, vec3_t normal)
{
    const float divisor = length != 0.0f ? length : 1.0f;
    normal[0] = dx / divisor;
    normal[1] = dy / divisor;
    normal[2] = 0.0f;
}

int CM_TraceCylinderThroughCylinder(const TraceWork *tw, TraceResults *results, const vec3_t centre,
                                    float halfHeight, float radius)
{
    const float *start = tw->extents.start;
    const float dx = start[0] - centre[0];
    const float dy = start[1] - centre[1];
    const float f = dx * dx + dy * dy;
    const float reach = tw->radius + radius;
    const float g = f - reach * reach;
    const float total = tw->size[2] - tw->radius + halfHeight;
    ASSERT((total >= 0));
    if (g <= 0.0f) {
        if (!(total >= std::fabs(start[2] - centre[2])))
            return 1;
        results->fraction = 0.0f;
        results->startsolid = 1;
        CM_HorizontalNormal(dx, dy, std::sqrt(f), results->normal);
        CM_SetCapsuleContact(tw, results);
        if (total >= std::fabs(tw->extents.end[2] - centre[2]))
            results->allsolid = 1;
        return 0;
    }
    const float l = tw->delta[0] * dx + tw->delta[1] * dy;
    if (l >= 0.0f)
        return 1;
    const float a = tw->delta[0] * tw->delta[0] + tw->delta[1] * tw->delta[1];
    ASSERT_MSG((a > 0.0f), "(fA) = %g", a);
    const float disc = l * l - a * g;
    if (disc < 0.0f)
        return 1;
    const float s = std::sqrt(f);
    const float eps = SURFACE_CLIP_EPSILON * s / l;
    float t = (-l - std::sqrt(disc)) / a + eps;
    if (!(results->fraction > t))
        return 1;
    const float z = (t - eps) * tw->delta[2] + start[2] - centre[2];
    if (!(total >= std::fabs(z)))
        return 1;
    t = std::max(t, 0.0f);
    ASSERT_MSG(((t >= 0 && t <= 1.0f)), "(trace->fraction) = %g", t);
    results->fraction = t;
    CM_HorizontalNormal(dx, dy, s, results->normal);
    CM_SetCapsuleContact(tw, results);
    return 0;
}

// The moving capsule's sphere centres along the path.
static void CM_SpherePath(const TraceWork *tw, float offsetZ, vec3_t start, vec3_t end)
{
    Vec3Copy(tw->extents.start, start);
    Vec3Copy(tw->extents.end, end);
    start[2] += offsetZ;
    end[2] += offsetZ;
}

void CM_TraceCapsuleThroughCapsule(TraceResults *results, const TraceWork *tw)
{
    const CollisionModel *model = tw->threadInfo.box_model;
    for (int i = 0; i < 3; ++i) {
        if (tw->bounds[0][i] > model->maxs[i] + 1.0f || model->mins[i] - 1.0f > tw->bounds[1][i])
            return;
    }
    const StaticCapsule capsule = CM_BoxModelCapsule(model);
    vec3_t topStart;
    vec3_t topEnd;
    vec3_t bottomStart;
    vec3_t bottomEnd;
    CM_SpherePath(tw, tw->offsetZ, topStart, topEnd);
    CM_SpherePath(tw, -tw->offsetZ, bottomStart, bottomEnd);

    // From above or below: the facing spheres first.
    if (bottomStart[2] > capsule.top[2]) {
        if (!CM_TraceSphereThroughSphere(bottomStart, bottomEnd, results, tw, capsule.top, capsule.radius))
            return;
        if (tw->delta[2] >= 0.0f)
            return;
    } else if (topStart[2] < capsule.bottom[2]) {
        if (!CM_TraceSphereThroughSphere(topStart, topEnd, results, tw, capsule.bottom, capsule.radius))
            return;
        if (tw->delta[2] <= 0.0f)
            return;
    }
    if (!CM_TraceCylinderThroughCylinder(tw, results, capsule.centre, capsule.halfHeight, capsule.radius))
        return;
    // The caps at the end of the path.
    if (bottomEnd[2] > capsule.top[2]) {
        if (bottomStart[2] <= capsule.top[2])
            CM_TraceSphereThroughSphere(bottomStart, bottomEnd, results, tw, capsule.top, capsule.radius);
    } else if (capsule.bottom[2] > topEnd[2] && capsule.bottom[2] <= topStart[2]) {
        CM_TraceSphereThroughSphere(topStart, topEnd, results, tw, capsule.bottom, capsule.radius);
    }
}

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
            solid = reachSq > q + dz * dz;
        }
    }
    if (!solid) {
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
