#pragma once
// Planes, axis-aligned bounds and the culling and perception tests.
#include <cstdint>

#include "universal/com_vector.h"

// Collision plane record: the plane holds the points p with normal . p = dist.
struct CollisionPlane {
    vec3_t normal;
    float dist;
    uint8_t type;
    uint8_t signbits; // bit i set when normal[i] < 0
    uint8_t pad[2];
};
static_assert(sizeof(CollisionPlane) == 20);

// Cleared bounds are inside out by this much, so the first added point sets them.
constexpr float BOUNDS_CLEAR_VALUE = 131072.0f;

// ---- planes ----

void SetPlaneSignbits(CollisionPlane *plane);
// 1 wholly in front, 2 wholly behind, 3 straddling.
int BoxOnPlaneSide(const vec3_t mins, const vec3_t maxs, const CollisionPlane *plane);
// plane = (normal, dist) through the three points; false when they are (nearly) collinear.
bool PlaneFromPoints(vec4_t plane, const vec3_t a, const vec3_t b, const vec3_t c);
// The common point of the planes n . p = w.
bool IntersectPlanes(const vec4_t *planes, vec3_t out);
void SnapPointToIntersectingPlanes(const vec4_t *planes, vec3_t point, float snapGrid, float snapEpsilon);
bool PointInConvexPolygon2D(const vec3_t *vertices, int count, int a, int b, const vec3_t point);

// ---- bounds ----

void ClearBounds(vec3_t mins, vec3_t maxs);
void AddPointToBounds(const vec3_t p, vec3_t mins, vec3_t maxs);
void AddPointToBounds2D(const vec2_t p, vec2_t mins, vec2_t maxs);
void ExpandBounds(const vec3_t addMins, const vec3_t addMaxs, vec3_t mins, vec3_t maxs);
bool BoundsOverlap(const vec3_t mins1, const vec3_t maxs1, const vec3_t mins2, const vec3_t maxs2);
// Adds each positive component of v to maxs and each other one to mins.
void ExpandBoundsByVector(vec3_t mins, vec3_t maxs, const vec3_t v);
void Bounds_ExpandHeightToWidth(vec3_t mins, vec3_t maxs);

// ---- culling and perception (planes as (normal, w); a point's side is normal . p + w) ----

// False when the box lies wholly on the positive side of some plane.
bool BoxInPlanes(const vec4_t *planes, int planeCount, const vec3_t mins, const vec3_t maxs);
bool SphereInPlanes(const vec4_t *planes, int planeCount, const vec3_t centre, float radius);
// True (culled) when the box is farther from centre than radius.
bool CullBoxFromSphere(const vec3_t centre, float radius, const vec3_t boxCentre, const vec3_t halfSize);
// True (culled) when the box lies wholly outside the cone opening from apex around -axis.
bool CullBoxFromCone(const vec3_t apex, const vec3_t axis, float cosHalfFov, const vec3_t boxCentre,
                     const vec3_t halfSize);
bool CullBoxFromConicSectionOfSphere(const vec3_t apex, const vec3_t axis, float cosHalfFov, float range,
                                     const vec3_t boxCentre, const vec3_t halfSize);
bool CullSphereFromCone(const vec3_t apex, const vec3_t axis, float cosHalfFov, const vec3_t centre, float radius);
bool Vec3InArc(const vec3_t pos, float radius, const vec3_t arcOrigin, float radiusRange, float yawMin,
               float yawMax, float halfHeight);
