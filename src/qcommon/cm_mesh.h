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
