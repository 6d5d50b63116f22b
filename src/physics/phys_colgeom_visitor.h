#pragma once
// Walks of the static world for the physics code: the clip map brushes and partitions (triangle
// sets of the collision AABB trees) that a box touches, each handed once per walk to a hook of
// the visitor. The static visitor keeps what it found for as long as its box holds.
#include <cstdint>

#include "qcommon/cm_traceresults.h"
#include "universal/q_shared.h"

struct CollisionAabbTree;
struct CollisionBrush;
struct CollisionLeaf;
struct LeafBrushNode;
struct TraceCheckCount;

class visitor_base_t {
public:
    virtual ~visitor_base_t() = default;
};

class colgeom_visitor_t : public visitor_base_t {
public:
    enum : int {
        LEAF_LIST_MAX = 2048,
    };

    virtual void clear() {}
    virtual void visit_brush(const CollisionBrush *brush) = 0;
    virtual void visit_partition_leaf(const CollisionAabbTree *leaf) = 0;
    virtual void update_box(const vec3_t mins, const vec3_t maxs, int contents, const vec3_t margin) = 0;

    // Every brush and partition of the world in the box whose contents meet the mask.
    void intersect_box(const vec3_t mins, const vec3_t maxs, int contents);
    // One leaf's brushes (a brush model's leaf), without de-duplication.
    void visit_leaf(const CollisionLeaf *leaf);

    vec3_t m_mins = {};
    vec3_t m_maxs = {};
    int m_contents = 0;
    // The walking thread's marks; null: nothing is skipped.
    TraceCheckCount *m_checkcount = nullptr;

protected:
    // The box lies strictly inside the last walk's box on every axis.
    bool box_inside(const vec3_t mins, const vec3_t maxs) const;
    void intersect_grown_box(const vec3_t mins, const vec3_t maxs, int contents, const vec3_t margin);

private:
    bool box_overlaps(const float *mins, const float *maxs) const;
    bool first_visit(uint16_t *marks, int index) const;
    void walk_leaf(const CollisionLeaf *leaf);
    void walk_brush_node(const LeafBrushNode *node);
    void visit_node_brushes(const LeafBrushNode *node);
    void walk_aabb_tree(const CollisionAabbTree *tree);
};

// Collects up to 512 brushes and 512 partition leaves; the surplus is dropped.
class static_colgeom_visitor_t : public colgeom_visitor_t {
public:
    enum : int {
        MAX_BRUSHES = 512,
        MAX_PARTITION_LEAVES = 512,
    };

    void clear() override;
    void visit_brush(const CollisionBrush *brush) override;
    void visit_partition_leaf(const CollisionAabbTree *leaf) override;
    // Keeps the lists while the contents stay and the box lies strictly inside the last one;
    // otherwise walks the box grown by the margin.
    void update_box(const vec3_t mins, const vec3_t maxs, int contents, const vec3_t margin) override;

    const CollisionAabbTree *m_partition_leaves[MAX_PARTITION_LEAVES];
    int m_partition_leaf_count = 0;
    const CollisionBrush *m_brushes[MAX_BRUSHES];
    int m_brush_count = 0;
};

// Keeps what its walk found as primitives a trace can take ({COL_BRUSH, brush} and
// {COL_PARTITION, leaf}), at most the capacity; a walk that fills it is discarded and marked
// overflowed. The box of the last walk is its cache: a query inside it asking for no new
// contents keeps the list.
class colgeom_visitor_list_t : public colgeom_visitor_t {
public:
    colgeom_visitor_list_t(const colgeom_visitor_list_t &) = delete;
    colgeom_visitor_list_t &operator=(const colgeom_visitor_list_t &) = delete;

    void visit_brush(const CollisionBrush *brush) override;
    void visit_partition_leaf(const CollisionAabbTree *leaf) override;
    void update_box(const vec3_t mins, const vec3_t maxs, int contents, const vec3_t margin) override;
    // Forgets the list and its box (the geometry it names belongs to a map that is going).
    void reset();

    int32_t count = 0;
    int32_t overflowed = 0;
    CollisionPrim *entries;

protected:
    colgeom_visitor_list_t(CollisionPrim *storage, int capacity);

private:
    void reset_box();
    void append(CollisionPrimType type, const void *geom);
    int m_capacity;
};

template <int N> class colgeom_visitor_inlined_t : public colgeom_visitor_list_t {
public:
    colgeom_visitor_inlined_t() : colgeom_visitor_list_t(m_storage, N) {}

private:
    CollisionPrim m_storage[N];
};

class gjk_collision_visitor;

// Turns the brushes of a brush model's leaf into geometries handed to m_allocator, each brush
// the allocator still wants (test_bounds). Partitions and box updates mean nothing to it.
class query_brush_model_gjk_geom_visitor : public colgeom_visitor_t {
public:
    explicit query_brush_model_gjk_geom_visitor(gjk_collision_visitor *allocator) : m_allocator(allocator) {}

    void visit_brush(const CollisionBrush *brush) override;
    void visit_partition_leaf(const CollisionAabbTree *) override {}
    void update_box(const vec3_t, const vec3_t, int, const vec3_t) override {}

    gjk_collision_visitor *m_allocator;
};
