/*
 * Answers questions about things that stand still: the contents at a point, the leaves a box
 * reaches and whether a placed box is stuck in something solid. Point queries descend to one leaf
 * and combine the contents of the brushes around the point. Position tests gather the leaves near
 * the box, then try their brushes and triangles. The results' allsolid flag is their shared stop
 * signal: the loops here end once it is set and nothing here clears it, so it has to be clear at
 * the start.
 */
#include "qcommon/cm_test.h"

#include <cmath>

#include "qcommon/cm_mesh.h"
#include "universal/assertive.h"
#include "universal/com_bounds.h"
#include "universal/com_vector.h"
#include "xanim/xmodel.h"

// Point contents

bool CM_PointBehindBrushSides(const vec3_t p, const CollisionBrush *brush)
{
    // Only the non-axial sides are looked at, so this alone does not prove a point inside the
    // brush; mins and maxs have to be checked separately. A point exactly on a plane counts as
    // behind it.
    for (uint32_t k = 0; k < brush->numsides; ++k) {
        const CollisionPlane *plane = brush->sides[k].plane;
        if (Vec3Dot(plane->normal, p) > plane->dist)
            return false;
    }
    return true;
}

static bool CM_SideSkipped(int side, const int *skip, int skipCount)
{
    // With a skipCount of 0 the array is not read, so a null skip is acceptable then.
    for (int i = 0; i < skipCount; ++i) {
        if (skip[i] == side)
            return true;
    }
    return false;
}

bool CM_PointInsideBrush(const vec3_t p, const CollisionBrush *brush, float epsilon, const int *skip, int skipCount)
{
    for (int axis = 0; axis < 3; ++axis) {
        // Sides are numbered with the axial ones first, the minimum face of an axis at 2 * axis
        // and the maximum face next: y has 2 and 3. The non-axial sides follow from
        // BRUSH_AXIAL_SIDE_COUNT. Epsilon lets a point lie slightly outside: with maxs 64 and
        // epsilon 0.1, 64.05 is still inside.
        if (!CM_SideSkipped(2 * axis, skip, skipCount) && brush->mins[axis] - p[axis] > epsilon)
            return false;
        if (!CM_SideSkipped(2 * axis + 1, skip, skipCount) && p[axis] - brush->maxs[axis] > epsilon)
            return false;
    }
    for (uint32_t k = 0; k < brush->numsides; ++k) {
        const CollisionPlane *plane = brush->sides[k].plane;
        if (!CM_SideSkipped(BRUSH_AXIAL_SIDE_COUNT + static_cast<int>(k), skip, skipCount) &&
            Vec3Dot(plane->normal, p) - plane->dist > epsilon)
            return false;
    }
    return true;
}

int32_t CM_PointContentsLeafBrushNode_r(const vec3_t p, const LeafBrushNode *node)
{
    ASSERT((node));
    int32_t contents = 0;
    // The sign of leafBrushCount tells the node kinds apart: positive is a leaf, 0 a plain split,
    // and negative a split with a further subtree stored right after it. That subtree is not
    // covered by either child, so it is searched as well.
    while (node->leafBrushCount <= 0) {
        if (node->leafBrushCount < 0)
            contents |= CM_PointContentsLeafBrushNode_r(p, node + 1);
        // A point on the dividing plane goes to child 1: with dist 128, a coordinate of 128 takes
        // child 1 and 129 takes child 0.
        const int side = node->data.children.dist >= p[node->axis] ? 1 : 0;
        // Child offsets are relative to the current node, not to the start of the array.
        node += node->data.children.childOffset[side];
    }
    for (int i = 0; i < node->leafBrushCount; ++i) {
        const CollisionBrush *brush = &cm.info.brushes[node->data.leaf.brushes[i]];
        if (CM_PointInsideBrush(p, brush))
            contents |= brush->contents;
    }
    return contents;
}

int32_t CM_PointContents(const vec3_t p, clipHandle_t model)
{
    ASSERT((cm.numNodes));
    const CollisionLeaf *leaf = model ? &CM_ClipHandleToModel(model)->leaf : &cm.leafs[CM_PointLeafnum_r(p, 0)];
    // Node index 0 stands for a leaf without brushes.
    if (!leaf->leafBrushNode)
        return 0;
    // A point on the leaf's bounds is outside it.
    for (int i = 0; i < 3; ++i) {
        // The negated form also turns away a NaN coordinate.
        if (!(p[i] > leaf->mins[i] && p[i] < leaf->maxs[i]))
            return 0;
    }
    return CM_PointContentsLeafBrushNode_r(p, &cm.info.leafbrushNodes[leaf->leafBrushNode]);
}

int32_t CM_TransformedPointContents(const vec3_t p, clipHandle_t model, const vec3_t origin, const vec3_t angles)
{
    vec3_t local;
    Vec3Sub(p, origin, local);
    if (angles[0] != 0.0f || angles[1] != 0.0f || angles[2] != 0.0f) {
        vec3_t axis[3];
        AnglesToAxis(angles, axis);
        // The offset is copied because local is overwritten one component at a time while each
        // projection needs all three original values.
        const vec3_t offset = {local[0], local[1], local[2]};
        for (int i = 0; i < 3; ++i)
            local[i] = Vec3Dot(offset, axis[i]);
    }
    return CM_PointContents(local, model);
}

// Leaf lists

void CM_StoreLeafs(LeafList *ll, int num)
{
    // The tree encodes leaves as negative child numbers: -1 is leaf 0 and -6 is leaf 5.
    const int leafNum = -1 - num;
    // This precedes the capacity check, so lastLeaf goes on being updated when the list is full.
    // Leaves with cluster -1 are listed but never become lastLeaf.
    if (cm.leafs[leafNum].cluster != -1)
        ll->lastLeaf = leafNum;
    if (ll->count >= ll->maxcount) {
        // Leaves already stored are kept; the one that does not fit is dropped and the overflow is
        // recorded.
        ll->overflowed = 1;
        return;
    }
    // The list holds 16-bit entries, so a leaf number above 65535 would be stored as a different
    // leaf.
    ASSERT((static_cast<uint16_t>(leafNum) == leafNum));
    ll->list[ll->count++] = static_cast<uint16_t>(leafNum);
}

void CM_BoxLeafnums_r(LeafList *ll, int num)
{
    ASSERT(((cm.nodes)));
    ASSERT((ll));
    while (num >= 0) {
        const CollisionNode *node = &cm.nodes[num];
        // A result of 1 means wholly in front and 2 wholly behind. Only a box that straddles the
        // plane needs a recursive call, for one child, while the loop carries on with the other.
        const int sides = BoxOnPlaneSide(ll->bounds[0], ll->bounds[1], node->plane);
        if (sides == 1) {
            num = node->children[0];
        } else if (sides == 2) {
            num = node->children[1];
        } else {
            CM_BoxLeafnums_r(ll, node->children[0]);
            num = node->children[1];
        }
    }
    CM_StoreLeafs(ll, num);
}

// Position tests of brushes

// Strict overlap: boxes that only touch do not overlap.
static bool CM_BoundsOverlapStrictly(const float *mins1, const float *maxs1, const float *mins2, const float *maxs2)
{
    for (int i = 0; i < 3; ++i) {
        if (mins1[i] >= maxs2[i] || mins2[i] >= maxs1[i])
            return false;
    }
    return true;
}

void CM_TestBoxInBrush(const TraceWork *tw, const CollisionBrush *brush, TraceResults *results)
{
    if (!CM_BoundsOverlapStrictly(tw->bounds[0], tw->bounds[1], brush->mins, brush->maxs))
        return;
    for (uint32_t k = 0; k < brush->numsides; ++k) {
        const CollisionPlane *plane = brush->sides[k].plane;
        // Each plane is moved outward by the shape's reach, so that testing the start point alone
        // is enough: radius 15, offsetZ 20 and normal z 0.5 move it by 25.
        const float dist = plane->dist + tw->radius + std::fabs(plane->normal[2] * tw->offsetZ);
        // A start exactly on the moved plane counts as inside, unlike touching boxes in the test
        // above.
        if (Vec3Dot(plane->normal, tw->extents.start) - dist > 0.0f)
            return;
    }
    results->startsolid = 1;
    results->allsolid = 1;
    results->fraction = 0.0f;
    results->contents = brush->contents;
    results->sflags = 0;
}

static void CM_TestInLeafBrushNode_r(const TraceWork *tw, const LeafBrushNode *node, TraceResults *results)
{
    // A node's contents are tested before anything below it, so a subtree without a match is
    // dropped in one step.
    while (node->contents & tw->contents) {
        if (node->leafBrushCount > 0) {
            for (int i = 0; i < node->leafBrushCount && !results->allsolid; ++i) {
                const CollisionBrush *brush = &cm.info.brushes[node->data.leaf.brushes[i]];
                if (brush->contents & tw->contents)
                    CM_TestBoxInBrush(tw, brush, results);
            }
            return;
        }
        if (node->leafBrushCount < 0) {
            // The extra subtree is searched whichever side of the split the box lies on.
            CM_TestInLeafBrushNode_r(tw, node + 1, results);
            if (results->allsolid)
                return;
        }
        const float dist = node->data.children.dist;
        // Child 0 holds the side above dist. For a box from 10 to 20, dist 5 leads to child 0
        // alone, dist 25 to child 1 alone, and dist 15 to both. Dist 10 or 20 also takes both, as
        // an edge on the plane counts as straddling.
        if (dist < tw->bounds[0][node->axis]) {
            node += node->data.children.childOffset[0];
            continue;
        }
        if (dist <= tw->bounds[1][node->axis]) {
            CM_TestInLeafBrushNode_r(tw, node + node->data.children.childOffset[0], results);
            if (results->allsolid)
                return;
        }
        node += node->data.children.childOffset[1];
    }
}

bool CM_TestInLeafBrushNode(const CollisionLeaf *leaf, const TraceWork *tw, TraceResults *results)
{
    ASSERT((leaf->leafBrushNode));
    if (!CM_BoundsOverlapStrictly(tw->bounds[0], tw->bounds[1], leaf->mins, leaf->maxs))
        return false;
    CM_TestInLeafBrushNode_r(tw, &cm.info.leafbrushNodes[leaf->leafBrushNode], results);
    // The flag is returned as it stands, so true also results when it was already set before the
    // call.
    return results->allsolid;
}

static void CM_PositionTestPrims(const TraceWork *tw, const IgnoreEntParams *params, TraceResults *results)
{
    for (int i = 0; i < params->primCount && !results->allsolid; ++i) {
        const CollisionPrim *prim = &params->prims[i];
        if (prim->type == COL_PARTITION) {
            CM_PositionTestInPrimPartition(tw, prim->aabbTree, results);
            continue;
        }
        ASSERT((prim->type == COL_BRUSH));
        if (prim->brush->contents & tw->contents)
            CM_TestBoxInBrush(tw, prim->brush, results);
    }
}

void CM_PositionTestWorld(const TraceWork *tw, TraceResults *results, const IgnoreEntParams *params)
{
    // A primitive list replaces the world: when it has entries, the tree is not searched at all.
    if (params && params->primCount) {
        CM_PositionTestPrims(tw, params, results);
        return;
    }
    if (results->allsolid)
        return;
    uint16_t leafs[POSITION_TEST_MAX_LEAFS];
    LeafList ll;
    ll.count = 0;
    ll.maxcount = POSITION_TEST_MAX_LEAFS;
    ll.overflowed = 0;
    ll.list = leafs;
    ll.lastLeaf = 0;
    for (int i = 0; i < 3; ++i) {
        // The box is widened by one unit on each side just for collecting leaves: size 15 at 100
        // gives 84 to 116. The tests themselves still use the bounds in tw.
        ll.bounds[0][i] = tw->extents.start[i] - (tw->size[i] + 1.0f);
        ll.bounds[1][i] = tw->extents.start[i] + (tw->size[i] + 1.0f);
    }
    CM_BoxLeafnums_r(&ll, 0);
    for (int i = 0; i < ll.count && !results->allsolid; ++i) {
        const CollisionLeaf *leaf = &cm.leafs[leafs[i]];
        // A solid brush makes the triangle test pointless; the loop condition then ends the
        // search.
        if ((leaf->brushContents & tw->contents) && CM_TestInLeafBrushNode(leaf, tw, results))
            continue;
        if (leaf->terrainContents & tw->contents)
            CM_PositionTestInAabbTrees(tw, leaf, results);
    }
}

void CM_TestInCollmap(const TraceWork *tw, TraceResults *results)
{
    const CollmapGeomList *collmap = *tw->threadInfo.geoms;
    ASSERT(collmap);
    for (uint32_t i = 0; i < collmap->count && !results->allsolid; ++i) {
        const CollisionBrush *brush = collmap->geoms[i].brush;
        // An entry without a brush is passed over.
        if (brush && (brush->contents & tw->contents))
            CM_TestBoxInBrush(tw, brush, results);
    }
}
