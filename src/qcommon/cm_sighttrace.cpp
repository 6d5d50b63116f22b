/*
 * Answers whether a swept shape is blocked, giving up the search at the first blocker found. The
 * entry points fill a TraceWork, CM_SetupTraceWork first and CM_SetupMovingTraceWork second, then
 * choose a target: a temporary model, a model's leaf, a primitive list or the world tree. The tree
 * and leaf-brush walks are shared templates that call back into the functions here through
 * SightWalk. Brushes answer through their return value, while triangles answer by lowering the
 * fraction of one scratch result. That scratch must therefore reach each triangle test with its
 * fraction still at 1.
 */
#include "qcommon/cm_sighttrace.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "qcommon/cm_mesh.h"
#include "qcommon/cm_tracebox.h"
#include "universal/assertive.h"
#include "universal/com_vector.h"
#include "xanim/xmodel.h"

// Hints share their numbering with results, so 0, -1 and the triangle results above numBrushes
// also come back as hints and must not index the brush array. With 100 brushes, hint 100 names
// brush 99 and hint 101 is ignored.
static bool CM_IsBrushHint(int hint)
{
    return hint > 0 && hint <= static_cast<int>(cm.info.numBrushes);
}

// The fraction has to be 1 rather than the cleared 0, because the triangle tests are read as a hit
// whenever it ends below 1.
static TraceResults CM_SightScratch()
{
    TraceResults scratch;
    std::memset(&scratch, 0, sizeof(scratch));
    scratch.fraction = 1.0f;
    return scratch;
}

// One brush

// Whether the segment, its shape reaching out by reach on the axial planes and by radius plus the
// vertical segment's reach on the others, meets the brush; the entry fraction when it does. No
// clip epsilon: a path that ends exactly on a face is clear.
static bool CM_SightSweepMeetsBrush(const TraceExtents *extents, const CollisionBrush *brush, const vec3_t reach,
                                    float radius, float offsetZ, float *enterFrac)
{
    vec3_t mins;
    vec3_t maxs;
    Vec3Sub(brush->mins, reach, mins);
    Vec3Add(brush->maxs, reach, maxs);
    // The path is kept as an interval of fractions that each plane can only shorten; the brush is
    // met if something of it remains at the end.
    float enter = 0.0f;
    float leave = 1.0f;
    // The six axial faces are clipped here as a box; brush->sides holds just the non-axial ones,
    // handled by the loop.
    if (!CM_TraceBoxFractions(extents, mins, maxs, &enter, &leave))
        return false;
    for (uint32_t k = 0; k < brush->numsides; ++k) {
        const CollisionPlane *plane = brush->sides[k].plane;
        // Moving the plane outward lets the shape be treated as a point. With radius 15, offsetZ
        // 20 and normal z 0.6 the plane moves by 15 + 12 = 27.
        const float dist = plane->dist + radius + std::fabs(plane->normal[2] * offsetZ);
        const float d1 = Vec3Dot(plane->normal, extents->start) - dist;
        const float d2 = Vec3Dot(plane->normal, extents->end) - dist;
        if (d1 > 0.0f) {
            // Both ends are in front of this one plane, so the whole path is outside the brush.
            if (d2 > 0.0f)
                return false;
            const float delta = d1 - d2;
            ASSERT(delta > 0.0f);
            // Distances of 6 at the start and -2 at the end give an entry at 6 / 8 = 0.75.
            enter = std::max(enter, d1 / delta);
            // Equality counts as a miss: with d2 exactly 0 the entry is 1, which is not before the
            // latest possible exit, so a path ending on the face stays clear.
            if (leave <= enter)
                return false;
        } else if (d2 > 0.0f) {
            const float delta = d1 - d2;
            ASSERT(delta < 0.0f);
            // The start is behind the plane and the end in front: -2 and 6 give an exit at -2 / -8
            // = 0.25. A start exactly on the plane gives an exit of 0 and so a miss, which lets a
            // shape resting on a face move away.
            leave = std::min(leave, d1 / delta);
            if (enter >= leave)
                return false;
        }
    }
    *enterFrac = enter;
    // When both ends are behind a plane it leaves the interval alone, so a path lying wholly
    // inside the brush is also reported as meeting it.
    return true;
}

int CM_SightTraceThroughBrush(const TraceWork *tw, const CollisionBrush *brush, int brushIndex, TraceResults *scratch)
{
    float enterFrac;
    if (!CM_SightSweepMeetsBrush(&tw->extents, brush, tw->radiusOffset, tw->radius, tw->offsetZ, &enterFrac))
        return 0;
    scratch->contents = brush->contents;
    scratch->fraction = enterFrac;
    scratch->sflags = 0;
    // The added 1 keeps brush 0 distinct from the 0 that means clear.
    return brushIndex + 1;
}

bool CM_SegmentHitsBrush(const TraceExtents *extents, const CollisionBrush *brush)
{
    // With no reach, radius or offset the planes stay where they are, and the sweep becomes a
    // plain segment test.
    const vec3_t noReach = {0.0f, 0.0f, 0.0f};
    float enterFrac;
    return CM_SightSweepMeetsBrush(extents, brush, noReach, 0.0f, 0.0f, &enterFrac);
}

// The tree walks

static int CM_SightTraceThroughLeafBrushes(const TraceWork *tw, const LeafBrushNode *node, TraceResults *scratch)
{
    for (int i = 0; i < node->leafBrushCount; ++i) {
        const int index = node->data.leaf.brushes[i];
        const CollisionBrush *brush = &cm.info.brushes[index];
        // The mask is compared before the sweep, so brushes that do not matter cost no plane
        // tests.
        if (!(brush->contents & tw->contents))
            continue;
        if (const int blocker = CM_SightTraceThroughBrush(tw, brush, index, scratch))
            return blocker;
    }
    return 0;
}

namespace {

// Sight walks carry no fractions and never stop early.
struct SightWalk {
    static constexpr float kFrac2Limit = 1.0001f;
    const TraceWork *tw;
    TraceResults *scratch;
    bool PastNearestHit(const vec4_t) const { return false; }
    int Leaf(const CollisionLeaf *leaf) const { return CM_SightTraceThroughLeaf(leaf, tw, scratch); }
    int Brushes(const LeafBrushNode *node) const { return CM_SightTraceThroughLeafBrushes(tw, node, scratch); }
};

} // namespace

// The shared walkers take four-component points; the last one has no use in a sight walk but is
// still given a defined value.
static void CM_SightPathPoint(const vec3_t p, vec4_t out)
{
    out[0] = p[0];
    out[1] = p[1];
    out[2] = p[2];
    out[3] = 0.0f;
}

int CM_SightTraceThroughTree(const TraceWork *tw, int num, const vec3_t p1, const vec3_t p2, TraceResults *scratch)
{
    vec4_t from;
    vec4_t to;
    CM_SightPathPoint(p1, from);
    CM_SightPathPoint(p2, to);
    return CM_WalkWorldTree(tw, num, from, to, SightWalk{tw, scratch});
}

int CM_SightTraceThroughLeaf(const CollisionLeaf *leaf, const TraceWork *tw, TraceResults *scratch)
{
    if (leaf->brushContents & tw->contents) {
        if (const int blocker = CM_SightTraceThroughLeafBrushNode(leaf, tw, scratch))
            return blocker;
    }
    // This holds because CM_SightTraceThroughBrush writes to scratch only when it reports a
    // blocker, and that case has already returned. A lower value here would make the first tree
    // below look like a hit.
    ASSERT((scratch->fraction == 1.0f));
    if (!(leaf->terrainContents & tw->contents))
        return 0;
    for (int k = 0; k < leaf->collAabbCount; ++k) {
        const int tree = leaf->firstCollAabbIndex + k;
        CM_TraceThroughAabbTree(tw, &cm.aabbTrees[tree], scratch);
        // With 200 brushes, a hit in tree 5 returns 206.
        if (scratch->fraction < 1.0f)
            return static_cast<int>(cm.info.numBrushes) + tree + 1;
    }
    return 0;
}

int CM_SightTraceThroughLeafBrushNode(const CollisionLeaf *leaf, const TraceWork *tw, TraceResults *scratch)
{
    if (!CM_PathReachesLeaf(tw, leaf, 1.0f))
        return 0;
    vec4_t from;
    vec4_t to;
    CM_SightPathPoint(tw->extents.start, from);
    CM_SightPathPoint(tw->extents.end, to);
    return CM_WalkLeafBrushNode(tw, &cm.info.leafbrushNodes[leaf->leafBrushNode], from, to, SightWalk{tw, scratch});
}

// The temporary models

int CM_SightTraceThroughCollmap(const TraceWork *tw, TraceResults *scratch)
{
    const CollmapGeomList *collmap = *tw->threadInfo.geoms;
    ASSERT(collmap);
    for (uint32_t i = 0; i < collmap->count; ++i) {
        const CollisionBrush *brush = collmap->geoms[i].brush;
        // These brushes are not taken from the clip map's array, so index 0 is a filler: the
        // result is only tested for being nonzero, and -1 is returned in its place.
        if (brush && (brush->contents & tw->contents) && CM_SightTraceThroughBrush(tw, brush, 0, scratch))
            return -1;
    }
    return 0;
}

namespace {

// The two tests that CM_SweepCapsuleThroughCapsule calls back into. Scratch is read only for its
// fraction, so a contact yields a yes or no and records nothing about the hit.
struct CapsuleSightPieces {
    const TraceWork *tw;
    const TraceResults *scratch;
    // 1 when clear, 0 when blocked before the scratch fraction.
    int Sphere(const vec3_t start, const vec3_t, const vec3_t centre, float radius) const
    {
        return CM_SphereContact(tw, start, centre, radius, scratch->fraction).kind == CAPSULE_CONTACT_NONE;
    }
    int Cylinder(const vec3_t centre, float halfHeight, float radius) const
    {
        return CM_CylinderContact(tw, centre, halfHeight, radius, scratch->fraction).kind == CAPSULE_CONTACT_NONE;
    }
};

} // namespace

int CM_SightTraceCapsuleThroughCapsule(const TraceWork *tw, TraceResults *scratch)
{
    return CM_SweepCapsuleThroughCapsule(tw, CapsuleSightPieces{tw, scratch}) ? 0 : -1;
}

// The entry points

int CM_BoxSightTrace(int hint, const vec3_t start, const vec3_t end, const vec3_t mins, const vec3_t maxs,
                     clipHandle_t model, int contentmask)
{
    TraceWork tw;
    CM_SetupTraceWork(&tw, start, end, mins, maxs, contentmask);
    CM_SetupMovingTraceWork(&tw);
    TraceResults scratch = CM_SightScratch();
    const CollisionModel *cmod = CM_ClipHandleToModel(model);
    // The temporary handles are picked out before the general model test, which would send a
    // nonzero handle to a leaf.
    if (model == CLIPHANDLE_TEMP_BOX) {
        if (!(tw.threadInfo.box_brush->contents & tw.contents))
            return 0;
        return CM_SightTraceCapsuleThroughCapsule(&tw, &scratch);
    }
    if (model == CLIPHANDLE_TEMP_COLLMAP)
        return CM_SightTraceThroughCollmap(&tw, &scratch);
    if (model)
        return CM_SightTraceThroughLeaf(&cmod->leaf, &tw, &scratch);
    // A hint is used only against the world, and is ignored for models. Hint 8 tests brush 7 and
    // returns 8 again if it blocks; otherwise the full walk from node 0 follows.
    if (CM_IsBrushHint(hint)) {
        if (const int blocker = CM_SightTraceThroughBrush(&tw, &cm.info.brushes[hint - 1], hint - 1, &scratch))
            return blocker;
    }
    return CM_SightTraceThroughTree(&tw, 0, tw.extents.start, tw.extents.end, &scratch);
}

static bool CM_AabbNodeTouchesBounds(const CollisionAabbTree *node, const vec3_t bounds[2])
{
    for (int i = 0; i < 3; ++i) {
        // Only a real gap rejects the node. One centred at 10 with half size 4 spans 6 to 14 and
        // still counts as touched by bounds that end at 6.
        if (node->midPoint[i] - node->halfSize[i] > bounds[1][i] ||
            node->midPoint[i] + node->halfSize[i] < bounds[0][i])
            return false;
    }
    return true;
}

static int CM_SightTraceThroughPrims(const TraceWork *tw, const IgnoreEntParams *params, TraceResults *scratch)
{
    for (int i = 0; i < params->primCount; ++i) {
        const CollisionPrim *prim = &params->prims[i];
        if (prim->type == COL_PARTITION) {
            const CollisionAabbTree *node = prim->aabbTree;
            if (!(cm.info.materials[node->materialIndex].contents & tw->contents) ||
                !CM_AabbNodeTouchesBounds(node, tw->bounds))
                continue;
            CM_TraceThroughAabbTree(tw, node, scratch);
            // The result does not tell which partition blocked. As it is above numBrushes, it is
            // ignored when handed back as a hint.
            if (scratch->fraction < 1.0f)
                return static_cast<int>(cm.info.numBrushes) + 1;
            continue;
        }
        ASSERT((prim->type == COL_BRUSH));
        const CollisionBrush *brush = prim->brush;
        if (!(brush->contents & tw->contents))
            continue;
        // The index comes from pointer subtraction, so a primitive's brush has to lie within
        // cm.info.brushes.
        if (const int blocker =
                CM_SightTraceThroughBrush(tw, brush, static_cast<int>(brush - cm.info.brushes), scratch))
            return blocker;
    }
    return 0;
}

int CM_PointSightTrace(int hint, const vec3_t start, const vec3_t end, const IgnoreEntParams *params)
{
    ASSERT(params);
    const vec3_t point = {0.0f, 0.0f, 0.0f};
    TraceWork tw;
    CM_SetupTraceWork(&tw, start, end, point, point, static_cast<int>(params->contentmask));
    CM_SetupMovingTraceWork(&tw);
    if (CM_IsBrushHint(hint) && CM_SegmentHitsBrush(&tw.extents, &cm.info.brushes[hint - 1]))
        return hint;
    TraceResults scratch = CM_SightScratch();
    if (!params->primCount)
        return CM_SightTraceThroughTree(&tw, 0, tw.extents.start, tw.extents.end, &scratch);
    return CM_SightTraceThroughPrims(&tw, params, &scratch);
}

int CM_TransformedBoxSightTrace(int hint, const vec3_t start, const vec3_t end, const vec3_t mins, const vec3_t maxs,
                                clipHandle_t model, int contentmask, const vec3_t origin, const vec3_t angles)
{
    vec3_t halfSize;
    vec3_t localStart;
    vec3_t localEnd;
    for (int i = 0; i < 3; ++i) {
        // The box is made symmetric about the path: z from 0 to 72 gives a centre of 36 and a half
        // size of 36, and both ends move up by 36.
        const float centre = (mins[i] + maxs[i]) * 0.5f;
        halfSize[i] = maxs[i] - centre;
        localStart[i] = start[i] + (centre - origin[i]);
        localEnd[i] = end[i] + (centre - origin[i]);
    }
    if (angles[0] != 0.0f || angles[1] != 0.0f || angles[2] != 0.0f) {
        vec3_t axis[3];
        AnglesToAxis(angles, axis);
        // The unturned points are copied because the loop overwrites localStart and localEnd one
        // component at a time while each dot product needs all three old values.
        const vec3_t movedStart = {localStart[0], localStart[1], localStart[2]};
        const vec3_t movedEnd = {localEnd[0], localEnd[1], localEnd[2]};
        for (int i = 0; i < 3; ++i) {
            localStart[i] = Vec3Dot(movedStart, axis[i]);
            localEnd[i] = Vec3Dot(movedEnd, axis[i]);
        }
    }
    const vec3_t boxMins = {-halfSize[0], -halfSize[1], -halfSize[2]};
    // Only the path was turned. The half sizes are passed on as they are, so the box lies along
    // the model's axes rather than the world's.
    return CM_BoxSightTrace(hint, localStart, localEnd, boxMins, halfSize, model, contentmask);
}
