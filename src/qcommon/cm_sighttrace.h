#pragma once
// Sight traces: whether anything lies in the way, stopping at the first solid met rather than
// looking for the nearest. The walks mirror the traces; the result names what blocked, so that a
// caller can hand it back as a hint and have that obstacle tested first next time:
//   0                                   nothing in the way
//   brush index + 1                     a brush of the clip map
//   numBrushes + AABB-tree index + 1    the triangles of a collision tree (of a leaf or model)
//   numBrushes + 1                      the triangles of a COL_PARTITION primitive
//   -1                                  the temporary box capsule or the temporary collision map
// A hint from 1 to numBrushes names brush hint - 1.
#include <cstdint>

#include "qcommon/cm_trace.h"

int CM_BoxSightTrace(int hint, const vec3_t start, const vec3_t end, const vec3_t mins, const vec3_t maxs,
                     clipHandle_t model, int contentmask);
// A point against the world, or against params' primitive list when it has one; params'
// contentmask is the mask.
int CM_PointSightTrace(int hint, const vec3_t start, const vec3_t end, const IgnoreEntParams *params);
// The box sight trace against a model placed at origin, turned by angles.
int CM_TransformedBoxSightTrace(int hint, const vec3_t start, const vec3_t end, const vec3_t mins, const vec3_t maxs,
                                clipHandle_t model, int contentmask, const vec3_t origin, const vec3_t angles);

// The pieces, on the work record of a sight trace; scratch is a cleared result (fraction 1) that
// the triangle tests write into.
int CM_SightTraceThroughTree(const TraceWork *tw, int num, const vec3_t p1, const vec3_t p2, TraceResults *scratch);
int CM_SightTraceThroughLeaf(const CollisionLeaf *leaf, const TraceWork *tw, TraceResults *scratch);
int CM_SightTraceThroughLeafBrushNode(const CollisionLeaf *leaf, const TraceWork *tw, TraceResults *scratch);
// Brush index + 1 when the swept capsule meets the brush (entering at or after the start),
// writing the entry fraction and the brush's contents into scratch; 0 when not.
int CM_SightTraceThroughBrush(const TraceWork *tw, const CollisionBrush *brush, int brushIndex, TraceResults *scratch);
// Whether the bare segment meets the brush.
bool CM_SegmentHitsBrush(const TraceExtents *extents, const CollisionBrush *brush);
int CM_SightTraceThroughCollmap(const TraceWork *tw, TraceResults *scratch);
int CM_SightTraceCapsuleThroughCapsule(const TraceWork *tw, TraceResults *scratch);
