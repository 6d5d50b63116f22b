#pragma once
// Traces through the triangle geometry of the clip map: triangles grouped into partitions, the
// partitions bounded by AABB trees of one material each. A point trace is a ray against the
// triangles; a capsule meets a triangle with the one sphere that faces it, through the face, an
// edge (whose walkable bit the result takes) or a vertex. Partitions reached twice by one trace
// are tested once (per-thread stamps). Triangles only stop motion against their front face.
#include "qcommon/cm_trace.h"

// The tree's material filter, the tree walk and the material's flags on a nearer hit.
void CM_TraceThroughAabbTree(const TraceWork *tw, const CollisionAabbTree *tree, TraceResults *results);
// One partition without recording it in partitionIndex (primitive lists, sight traces).
void CM_TraceThroughPartitionByIndex(const TraceWork *tw, int partitionIndex, TraceResults *results);
// A COL_PARTITION primitive: the material filter, the node's cull, its partition's triangles.
void CM_TraceThroughPrimPartition(const TraceWork *tw, const CollisionAabbTree *node, TraceResults *results);

// Position tests (start equals end): a triangle never writes the normal here.
void CM_PositionTestInAabbTrees(const TraceWork *tw, const CollisionLeaf *leaf, TraceResults *results);
void CM_PositionTestInPrimPartition(const TraceWork *tw, const CollisionAabbTree *node, TraceResults *results);

// The standard region-by-region closest point of the triangle a, a + ab, a + ac to p.
void CM_ClosestPointOnTriangle(const vec3_t p, const float *a, const vec3_t ab, const vec3_t ac, vec3_t out);

// A triangle's front normal n = (V0 - V2) x (V0 - V1), not normalised.
inline void CM_TriangleNormal(const float *v0, const float *v1, const float *v2, vec3_t n)
{
    const vec3_t e20 = {v0[0] - v2[0], v0[1] - v2[1], v0[2] - v2[2]};
    const vec3_t e10 = {v0[0] - v1[0], v0[1] - v1[1], v0[2] - v1[2]};
    n[0] = e20[1] * e10[2] - e20[2] * e10[1];
    n[1] = e20[2] * e10[0] - e20[0] * e10[2];
    n[2] = e20[0] * e10[1] - e20[1] * e10[0];
}
