#pragma once
// Ray and sphere casts against a caller's primitive list: lighter than a trace, for callers that
// already know which pieces of the world can matter (physics, inverse kinematics, aim traces).
// There is no tree walk: the brushes and triangle partitions of the list are cast at in order,
// after the piece hit by the previous call. The hit index names that piece, in and out:
//   <= 0 (in)              no hint
//   1 .. numBrushes - 1    a brush
//   numBrushes + t         triangle t of the clip map
//   -1 (out)               the hinted piece was not hit and nothing else was
// A hit is recorded as the world entity (hit type 1, id 1022).
#include <cstdint>

#include "qcommon/cm_traceresults.h"

// The ray cast clears the whole result (fraction 1, no part); the sphere cast sets only the
// fraction and leaves the caller's other fields.
void CM_RayCastPrims(TraceResults *results, const vec3_t start, const vec3_t end, const IgnoreEntParams *params,
                     int *hitIndex);
void CM_RayCastPrimsInMap(TraceResults *results, const vec3_t start, const vec3_t end, const IgnoreEntParams *params,
                          int *hitIndex, const ClipMap *map);
void CM_SphereCastPrimsInMap(TraceResults *results, const vec3_t start, const vec3_t end, float radius,
                             const IgnoreEntParams *params, int *hitIndex, const ClipMap *map);

// The front-facing triangles of a partition (n . dir < 0, n = (V0 - V2) x (V0 - V1)); a nearer
// hit lowers *fraction, writes the unit normal and names the triangle in *hitIndex.
void CM_CastRayThroughPartition(const vec3_t start, const vec3_t dir, float *fraction,
                                const CollisionPartition *partition, TraceResults *results, int *hitIndex,
                                const ClipMap *map);
void CM_CastSphereThroughPartition(const vec3_t start, const vec3_t dir, float *fraction, float radius,
                                   const CollisionPartition *partition, TraceResults *results, int *hitIndex,
                                   const ClipMap *map);

// The ray start + t * dir against the triangle, either face, for t up to maxFraction.
bool CM_RayHitsTriangle(const vec3_t start, const vec3_t dir, const vec3_t v0, const vec3_t v1, const vec3_t v2,
                        float maxFraction, float *fraction);
// The sphere of radius r moving from start along dir against the triangle of unit normal n,
// before *fraction; a hit lowers it.
bool CM_SphereHitsTriangle(const vec3_t start, const vec3_t dir, float *fraction, float r, const vec3_t v0,
                           const vec3_t v1, const vec3_t v2, const vec3_t n);
void CM_ClosestPointOnTriangleToPoint(const vec3_t p, const vec3_t v0, const vec3_t v1, const vec3_t v2, vec3_t out);
// Whether p, in the triangle's plane, lies inside it; tested on the two axes along which the
// normal n is smallest. A point on an edge lies outside.
bool CM_PointInTriangle(const vec3_t p, const vec3_t v0, const vec3_t v1, const vec3_t v2, const vec3_t n);
