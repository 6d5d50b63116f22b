#pragma once
// Questions about a point or a box at rest: the contents at a point (of the world's brushes or of
// a brush model, also placed with an origin and angles), the BSP leaves a box touches, and the
// position tests of a trace whose start equals its end: which brushes (world, brush model,
// primitive list, temporary collision map) hold the capsule's box at the start.
#include <cstdint>

#include "qcommon/cm_trace.h"

enum : int {
    // The six axial sides of a brush come before its non-axial ones.
    BRUSH_AXIAL_SIDE_COUNT = 6,
    // Leaves the world position test collects.
    POSITION_TEST_MAX_LEAFS = 1024,
};

// The caller's record for collecting the leaves a box touches.
struct LeafList {
    int32_t count;
    int32_t maxcount;
    int32_t overflowed; // 1 when a leaf did not fit
    uint16_t *list;     // maxcount entries of the caller's
    float bounds[2][3];
    int32_t lastLeaf; // the last leaf collected that has a cluster
};

// Contents of the brushes at the point; triangle geometry takes no part.
int32_t CM_PointContents(const vec3_t p, clipHandle_t model);
int32_t CM_TransformedPointContents(const vec3_t p, clipHandle_t model, const vec3_t origin, const vec3_t angles);
// No non-axial side of the brush has the point in front of it (on the plane counts as behind).
bool CM_PointBehindBrushSides(const vec3_t p, const CollisionBrush *brush);
// Whether no side of the brush has the point more than epsilon in front of it (a point on a face
// is inside). Sides are numbered x min, x max, y min, y max, z min, z max, then the non-axial
// ones; those in skip take no part.
bool CM_PointInsideBrush(const vec3_t p, const CollisionBrush *brush, float epsilon = 0.0f,
                         const int *skip = nullptr, int skipCount = 0);
int32_t CM_PointContentsLeafBrushNode_r(const vec3_t p, const LeafBrushNode *node);
// Collects the leaves below node num that the list's box touches, front children first.
void CM_BoxLeafnums_r(LeafList *ll, int num);
void CM_StoreLeafs(LeafList *ll, int num);

void CM_PositionTestWorld(const TraceWork *tw, TraceResults *results, const IgnoreEntParams *params);
// True when the result is all solid.
bool CM_TestInLeafBrushNode(const CollisionLeaf *leaf, const TraceWork *tw, TraceResults *results);
void CM_TestBoxInBrush(const TraceWork *tw, const CollisionBrush *brush, TraceResults *results);
void CM_TestInCollmap(const TraceWork *tw, TraceResults *results);
