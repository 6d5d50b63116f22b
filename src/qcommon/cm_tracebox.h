#pragma once
// Moving traces against brushes: the walk down the world's BSP to the leaves the path crosses,
// the walk down a leaf's brush tree, the swept capsule against one brush, a caller's primitive
// list, the brushes of the thread's temporary collision map; and the capsule against the
// thread's temporary box model, which is traced as the vertical capsule inscribed in the box.
// Path ends are (x, y, z, fraction of the whole trace).
#include "qcommon/cm_trace.h"

void CM_TraceThroughTree(const TraceWork *tw, int num, const vec4_t p1, const vec4_t p2, TraceResults *results);
// The brushes, then the mesh trees, of a leaf (also of a brush model).
void CM_TraceThroughLeaf(const TraceWork *tw, const CollisionLeaf *leaf, TraceResults *results);
// True when the fraction became 0.
bool CM_TraceThroughLeafBrushNode(const CollisionLeaf *leaf, const TraceWork *tw, TraceResults *results);
void CM_TraceThroughBrush(const TraceWork *tw, const CollisionBrush *brush, TraceResults *results);
void CM_TraceThroughPrims(const IgnoreEntParams *params, TraceResults *results, const TraceWork *tw);
void CM_TraceThroughCollmap(const TraceWork *tw, TraceResults *results);

void CM_TraceCapsuleThroughCapsule(TraceResults *results, const TraceWork *tw);
// 0 when it wrote a hit or an overlap, 1 when not.
int CM_TraceSphereThroughSphere(const vec3_t start, const vec3_t end, TraceResults *results, const TraceWork *tw,
                                const vec3_t centre, float radius);
int CM_TraceCylinderThroughCylinder(const TraceWork *tw, TraceResults *results, const vec3_t centre,
                                    float halfHeight, float radius);
void CM_TestCapsuleInCapsule(const TraceWork *tw, TraceResults *results);
