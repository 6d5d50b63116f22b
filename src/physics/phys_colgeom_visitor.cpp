/*
 * Finds the world brushes and triangle partitions that touch a box and hands them to virtual
 * hooks. intersect_box stores the box and contents mask, gathers the leaves the box touches, and
 * walks each leaf's brush tree and collision AABB trees, using per-thread marks to skip repeats.
 * The collecting visitors walk a box grown by a margin and keep the result, so later queries
 * strictly inside that box need no walk. The last visitor instead turns each brush it is given
 * into a collision geometry.
 */
#include "physics/phys_colgeom_visitor.h"

#include "physics/phys_gjk_geoms.h"
#include "qcommon/cm_local.h"
#include "qcommon/cm_test.h"
#include "qcommon/cm_trace.h"
#include "qcommon/com_print.h"
#include "universal/assertive.h"

// ---------------------------------------------------------------------------------------------
// The walk

bool colgeom_visitor_t::box_overlaps(const float *mins, const float *maxs) const
{
    for (int i = 0; i < 3; ++i) {
        // Boxes that only touch still overlap: a maximum of 8 against a minimum of 8 passes.
        if (mins[i] > m_maxs[i] || maxs[i] < m_mins[i])
            return false;
    }
    return true;
}

// A brush or partition met again in the same walk is skipped.
bool colgeom_visitor_t::first_visit(uint16_t *marks, int index) const
{
    if (!m_checkcount)
        return true;
    if (marks[index] == m_checkcount->global)
        return false;
    marks[index] = m_checkcount->global;
    return true;
}

void colgeom_visitor_t::visit_node_brushes(const LeafBrushNode *node)
{
    for (int i = 0; i < node->leafBrushCount; ++i) {
        const int index = node->data.leaf.brushes[i];
        if (m_checkcount && !first_visit(m_checkcount->brushes, index))
            continue;
        const CollisionBrush *brush = &cm.info.brushes[index];
        if ((brush->contents & m_contents) && box_overlaps(brush->mins, brush->maxs))
            visit_brush(brush);
    }
}

// Child 0 lies above the split, child 1 below it.
void colgeom_visitor_t::walk_brush_node(const LeafBrushNode *node)
{
    while (node->contents & m_contents) {
        if (node->leafBrushCount > 0) {
            visit_node_brushes(node);
            return;
        }
        // A negative count means that the node right after this one has to be walked too,
        // whichever side of the split the box is on.
        if (node->leafBrushCount < 0)
            walk_brush_node(node + 1);
        const int axis = node->axis;
        const float dist = node->data.children.dist;
        int child;
        if (m_mins[axis] > dist) {
            // With dist 64, a box from 10 to 64 takes both children, one from 10 to 63 only child
            // 1, and one from 65 up only child 0. When both are needed, child 0 is walked by
            // recursion and child 1 by the loop.
            child = 0;
        } else if (m_maxs[axis] >= dist) {
            walk_brush_node(node + node->data.children.childOffset[0]);
            child = 1;
        } else {
            child = 1;
        }
        node += node->data.children.childOffset[child];
    }
}

void colgeom_visitor_t::walk_aabb_tree(const CollisionAabbTree *tree)
{
    vec3_t mins, maxs;
    Vec3Sub(tree->midPoint, tree->halfSize, mins);
    Vec3Add(tree->midPoint, tree->halfSize, maxs);
    if (!box_overlaps(mins, maxs))
        return;
    if (tree->childCount) {
        for (int i = 0; i < tree->childCount; ++i)
            walk_aabb_tree(&cm.aabbTrees[tree->u.firstChildIndex + i]);
        return;
    }
    // Several tree leaves can name the same partition; in a marked walk only the first one that
    // touches the box is reported.
    if (m_checkcount && !first_visit(m_checkcount->partitions, tree->u.partitionIndex))
        return;
    visit_partition_leaf(tree);
}

void colgeom_visitor_t::walk_leaf(const CollisionLeaf *leaf)
{
    // Node index 0 means that the leaf has no brush tree.
    if ((leaf->brushContents & m_contents) && leaf->leafBrushNode && box_overlaps(leaf->mins, leaf->maxs))
        walk_brush_node(&cm.info.leafbrushNodes[leaf->leafBrushNode]);
    if (!(leaf->terrainContents & m_contents))
        return;
    for (int i = 0; i < leaf->collAabbCount; ++i) {
        const CollisionAabbTree *tree = &cm.aabbTrees[leaf->firstCollAabbIndex + i];
        if (cm.info.materials[tree->materialIndex].contents & m_contents)
            walk_aabb_tree(tree);
    }
}

void colgeom_visitor_t::visit_leaf(const CollisionLeaf *leaf)
{
    // Tests against m_mins, m_maxs and m_contents as they stand, so the caller must have set them
    // for this query.
    if (leaf->leafBrushNode && box_overlaps(leaf->mins, leaf->maxs))
        walk_brush_node(&cm.info.leafbrushNodes[leaf->leafBrushNode]);
}

bool colgeom_visitor_t::box_inside(const vec3_t mins, const vec3_t maxs) const
{
    // Strict on each side: with a zero margin, even an identical query walks again.
    return mins[0] > m_mins[0] && mins[1] > m_mins[1] && mins[2] > m_mins[2] && maxs[0] < m_maxs[0] &&
           maxs[1] < m_maxs[1] && maxs[2] < m_maxs[2];
}

void colgeom_visitor_t::intersect_grown_box(const vec3_t mins, const vec3_t maxs, int contents, const vec3_t margin)
{
    vec3_t grownMins, grownMaxs;
    Vec3Sub(mins, margin, grownMins);
    // The grown box is what gets stored: a query from 0 to 10 with margin 8 keeps -8 to 18, so a
    // later one from -7 to 17 is still inside.
    Vec3Add(maxs, margin, grownMaxs);
    intersect_box(grownMins, grownMaxs, contents);
}

void colgeom_visitor_t::intersect_box(const vec3_t mins, const vec3_t maxs, int contents)
{
    Vec3Copy(mins, m_mins);
    Vec3Copy(maxs, m_maxs);
    m_contents = contents;

    uint16_t leafs[LEAF_LIST_MAX];
    LeafList ll = {0, LEAF_LIST_MAX, 0, leafs, {{mins[0], mins[1], mins[2]}, {maxs[0], maxs[1], maxs[2]}}, 0};
    CM_BoxLeafnums_r(&ll, 0);
    // An overflow is only reported; the walk goes on with the leaves that fitted.
    if (ll.overflowed)
        Com_Printf(CON_CHANNEL_DONT_FILTER, "colgeom_visitor_t::intersect_box: leafList overflow (max %d)\n",
                   LEAF_LIST_MAX);
    if (!ll.count)
        return;

    TraceThreadInfo threadInfo;
    CM_GetTraceThreadInfo(&threadInfo);
    if (!threadInfo.checkcount.partitions && cm.partitionCount)
        return;
    m_checkcount = &threadInfo.checkcount;
    for (int i = 0; i < ll.count; ++i)
        walk_leaf(&cm.leafs[leafs[i]]);
    // The marks belong to the local threadInfo, so the pointer must not outlive this call.
    m_checkcount = nullptr;
}

// ---------------------------------------------------------------------------------------------
// The static visitor

void static_colgeom_visitor_t::clear()
{
    m_partition_leaf_count = 0;
    m_brush_count = 0;
}

void static_colgeom_visitor_t::visit_brush(const CollisionBrush *brush)
{
    // Compares with the list itself, since visit_leaf walks without marks and could bring the same
    // brush again.
    for (int i = 0; i < m_brush_count; ++i) {
        if (m_brushes[i] == brush)
            return;
    }
    if (m_brush_count < MAX_BRUSHES)
        m_brushes[m_brush_count++] = brush;
}

void static_colgeom_visitor_t::visit_partition_leaf(const CollisionAabbTree *leaf)
{
    if (m_partition_leaf_count < MAX_PARTITION_LEAVES)
        m_partition_leaves[m_partition_leaf_count++] = leaf;
}

void static_colgeom_visitor_t::update_box(const vec3_t mins, const vec3_t maxs, int contents, const vec3_t margin)
{
    // The contents must match exactly here, whereas the list visitor also accepts a subset.
    if (contents == m_contents && box_inside(mins, maxs))
        return;
    clear();
    intersect_grown_box(mins, maxs, contents, margin);
}

// ---------------------------------------------------------------------------------------------
// The visitor with its own list

colgeom_visitor_list_t::colgeom_visitor_list_t(CollisionPrim *storage, int capacity)
    : entries(storage), m_capacity(capacity)
{
    reset_box();
}

// An empty box: the first query never finds its list in the cache.
void colgeom_visitor_list_t::reset_box()
{
    for (int i = 0; i < 3; ++i) {
        m_mins[i] = 1e38f;
        m_maxs[i] = -1e38f;
    }
}

void colgeom_visitor_list_t::reset()
{
    count = 0;
    overflowed = 0;
    m_contents = 0;
    reset_box();
}

void colgeom_visitor_list_t::append(CollisionPrimType type, const void *geom)
{
    // Extra geometry is dropped silently; update_box notices it by the full count.
    if (count >= m_capacity)
        return;
    CollisionPrim *prim = &entries[count++];
    prim->type = type;
    if (type == COL_BRUSH)
        prim->brush = static_cast<const CollisionBrush *>(geom);
    else
        prim->aabbTree = static_cast<const CollisionAabbTree *>(geom);
}

void colgeom_visitor_list_t::visit_brush(const CollisionBrush *brush)
{
    append(COL_BRUSH, brush);
}

void colgeom_visitor_list_t::visit_partition_leaf(const CollisionAabbTree *leaf)
{
    append(COL_PARTITION, leaf);
}

void colgeom_visitor_list_t::update_box(const vec3_t mins, const vec3_t maxs, int contents, const vec3_t margin)
{
    // Only contents bits that the last walk lacked force a new one: after 0x11, a query for 0x01
    // keeps the list and one for 0x02 walks. A kept list may therefore hold geometry outside the
    // requested contents.
    if (!(contents & ~m_contents) && box_inside(mins, maxs))
        return;
    reset();
    intersect_grown_box(mins, maxs, contents, margin);
    // A full list may have lost geometry: none of it is trusted.
    if (count >= m_capacity) {
        // A list that fits exactly is discarded too, as it looks the same as one that lost
        // entries. The box is kept, so queries inside it go on getting an empty list with
        // overflowed set; callers must check the flag before taking zero entries as empty space.
        count = 0;
        overflowed = 1;
    }
}

void query_brush_model_gjk_geom_visitor::visit_brush(const CollisionBrush *brush)
{
    ASSERT((m_allocator));
    if (!m_allocator)
        return;
    const phys_vec3 mins(brush->mins[0], brush->mins[1], brush->mins[2]);
    const phys_vec3 maxs(brush->maxs[0], brush->maxs[1], brush->maxs[2]);
    // Tested before the geometry is created, so a rejected brush costs no allocation.
    if (!m_allocator->test_bounds(mins, maxs, brush))
        return;
    // Bits 20 to 25 of the first axial side's flags, a value from 0 to 63, serve for the whole
    // brush; 0x00700000 gives 7.
    const int stype = (brush->axialSurfaceFlags[0][0] >> 20) & 0x3F;
    if (gjk_base_t *geom = gjk_brush_create(brush, stype, m_allocator))
        m_allocator->push_geom(geom);
}
