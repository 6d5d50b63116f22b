/*
 * Plane, bounds and culling maths on plain float arrays, with no state kept between calls. Two
 * plane conventions meet here: the plane builders and the snapping code hold points with normal .
 * p = fourth value, while BoxInPlanes and SphereInPlanes add the fourth value, so a plane passed
 * from one group to the other needs that value negated. BoxOnPlaneSide depends on SetPlaneSignbits
 * having run for the plane's current normal. The culling tests mostly compare squared lengths to
 * spare a square root, which is why their sign checks come first.
 */
#include "universal/com_bounds.h"

#include <cmath>

// ---- planes ----

void SetPlaneSignbits(CollisionPlane *plane)
{
    // A normal of (0, -0.6, -0.8) gives binary 110, that is 6. The bits go stale when the normal
    // changes, so they must be set again before the next BoxOnPlaneSide.
    uint8_t bits = 0;
    for (int i = 0; i < 3; ++i) {
        if (plane->normal[i] < 0.0f)
            bits |= static_cast<uint8_t>(1u << i);
    }
    plane->signbits = bits;
}

int BoxOnPlaneSide(const vec3_t mins, const vec3_t maxs, const CollisionPlane *plane)
{
    if (plane->signbits > 7) {
        if (!Assert_ReportFailure(__FILE__, __LINE__, 1, "(plane->signbits < 8)",
                                  "BoxOnPlaneSide: invalid signbits for plane"))
            Assert_Break();
        return 3;
    }

    // dist1 from the corner furthest along the normal, dist2 from the opposite one.
    const float *n = plane->normal;
    float dist1 = 0.0f;
    float dist2 = 0.0f;
    for (int i = 0; i < 3; ++i) {
        // The sign bit picks the corner: for a negative component the minimum coordinate lies
        // further along the normal.
        bool negative = (plane->signbits >> i) & 1;
        float farCoord = negative ? mins[i] : maxs[i];
        float nearCoord = negative ? maxs[i] : mins[i];
        if (i == 0) {
            dist1 = n[0] * farCoord;
            dist2 = n[0] * nearCoord;
        } else {
            dist1 = dist1 + n[i] * farCoord;
            dist2 = dist2 + n[i] * nearCoord;
        }
    }

    int sides = 0;
    // The two comparisons differ on equality. With normal (1, 0, 0) and dist 1, a box from x = 1
    // to 3 returns 1, while one from -1 to 1 returns 3, because touching the plane from behind
    // already counts as reaching the front.
    if (dist1 >= plane->dist)
        sides = 1;
    if (dist2 < plane->dist)
        sides |= 2;
    return sides;
}

bool PlaneFromPoints(vec4_t plane, const vec3_t a, const vec3_t b, const vec3_t c)
{
    vec3_t v1;
    vec3_t v2;
    // The order of the edges fixes which way the normal faces: a = (0,0,0), b = (1,0,0), c =
    // (0,1,0) gives (0, 0, -1). Swapping two points flips the plane.
    Vec3Sub(c, a, v1);
    Vec3Sub(b, a, v2);
    Vec3Cross(v1, v2, plane);
    float lengthSq = Vec3LengthSq(plane);
    if (lengthSq == 0.0f)
        return false;

    // Nearly collinear: the cross product is tiny against the edge lengths, so try the
    // other pair of edges before giving up.
    if (lengthSq < 2.0f && lengthSq <= Vec3LengthSq(v1) * Vec3LengthSq(v2) * 0.0000010000001f) {
        // Edges taken from b instead of a give a cross product with the same direction, so the
        // retry can't flip the normal. The limit compares squares: about 0.000001 means a sine of
        // about 0.001 between the edges.
        Vec3Sub(a, b, v1);
        Vec3Sub(c, b, v2);
        Vec3Cross(v1, v2, plane);
        lengthSq = Vec3LengthSq(plane);
        if (lengthSq < 2.0f && lengthSq <= Vec3LengthSq(v1) * Vec3LengthSq(v2) * 0.0000010000001f)
            return false;
    }

    Vec3Normalize(plane);
    // Must follow the normalizing, or the distance would be scaled by the length of the cross
    // product.
    plane[3] = Vec3Dot(a, plane);
    return true;
}

bool IntersectPlanes(const vec4_t *planes, vec3_t out)
{
    vec3_t n12;
    vec3_t n20;
    vec3_t n01;
    Vec3Cross(planes[1], planes[2], n12);
    Vec3Cross(planes[2], planes[0], n20);
    Vec3Cross(planes[0], planes[1], n01);
    // The determinant is the volume spanned by the three normals and nears zero when two planes
    // are almost parallel or all three share a direction. The function then fails and leaves out
    // untouched.
    float det = Vec3Dot(planes[0], n12);
    if (std::fabs(det) < 0.001f)
        return false;

    for (int i = 0; i < 3; ++i)
        out[i] = (planes[0][3] * n12[i] + planes[1][3] * n20[i] + planes[2][3] * n01[i]) / det;
    return true;
}

static float PlaneError(const vec4_t plane, const vec3_t p)
{
    return std::fabs(Vec3Dot(p, plane) - plane[3]);
}

void SnapPointToIntersectingPlanes(const vec4_t *planes, vec3_t point, float snapGrid, float snapEpsilon)
{
    vec3_t snapped;
    bool changed = false;
    for (int axis = 0; axis < 3; ++axis) {
        float rounded = I_rint(point[axis] / snapGrid + 0x1p-30f) * snapGrid;
        // An axis moves only when its grid value is within snapEpsilon. With a grid of 1 and an
        // epsilon of 0.01, 4.995 becomes 5 while 4.9 stays.
        if (std::fabs(rounded - point[axis]) <= snapEpsilon && rounded != point[axis]) {
            snapped[axis] = rounded;
            changed = true;
        } else {
            snapped[axis] = point[axis];
        }
    }
    if (!changed)
        return;

    float maxSnapError = 0.0f;
    // Starting at snapEpsilon lets a snapped point drift off the planes by less than that, even
    // when the original point lay exactly on them. A worse original error widens the allowance.
    // The point is replaced as a whole or not at all.
    float maxBaseError = snapEpsilon;
    for (int i = 0; i < 3; ++i) {
        float snapError = PlaneError(planes[i], snapped);
        if (snapError > maxSnapError)
            maxSnapError = snapError;
        float baseError = PlaneError(planes[i], point);
        if (baseError > maxBaseError)
            maxBaseError = baseError;
    }
    if (maxSnapError < maxBaseError)
        Vec3Copy(snapped, point);
}

bool PointInConvexPolygon2D(const vec3_t *vertices, int count, int a, int b, const vec3_t point)
{
    if (count <= 0)
        return true;
    const float *prev = vertices[count - 1];
    for (int i = 0; i < count; ++i) {
        const float *cur = vertices[i];
        // Zero on the edge and positive inside, for vertices that run clockwise with a to the
        // right and b up. The edge (0,0) to (1,0) with the point (0.5, -1) gives 1. The opposite
        // winding would reject interior points.
        float side = (point[b] - prev[b]) * (prev[a] - cur[a]) + (point[a] - prev[a]) * (cur[b] - prev[b]);
        if (side < 0.0f)
            return false;
        prev = cur;
    }
    return true;
}

// ---- bounds ----

void ClearBounds(vec3_t mins, vec3_t maxs)
{
    Vec3Set(mins, BOUNDS_CLEAR_VALUE, BOUNDS_CLEAR_VALUE, BOUNDS_CLEAR_VALUE);
    Vec3Set(maxs, -BOUNDS_CLEAR_VALUE, -BOUNDS_CLEAR_VALUE, -BOUNDS_CLEAR_VALUE);
}

void AddPointToBounds(const vec3_t p, vec3_t mins, vec3_t maxs)
{
    for (int i = 0; i < 3; ++i) {
        // Two separate tests, not an else, because the first point after ClearBounds has to set
        // both sides. That works for coordinates within BOUNDS_CLEAR_VALUE of zero.
        if (p[i] < mins[i])
            mins[i] = p[i];
        if (p[i] > maxs[i])
            maxs[i] = p[i];
    }
}

void AddPointToBounds2D(const vec2_t p, vec2_t mins, vec2_t maxs)
{
    for (int i = 0; i < 2; ++i) {
        if (p[i] < mins[i])
            mins[i] = p[i];
        if (p[i] > maxs[i])
            maxs[i] = p[i];
    }
}

void ExpandBounds(const vec3_t addMins, const vec3_t addMaxs, vec3_t mins, vec3_t maxs)
{
    for (int i = 0; i < 3; ++i) {
        if (addMins[i] < mins[i])
            mins[i] = addMins[i];
        if (addMaxs[i] > maxs[i])
            maxs[i] = addMaxs[i];
    }
}

bool BoundsOverlap(const vec3_t mins1, const vec3_t maxs1, const vec3_t mins2, const vec3_t maxs2)
{
    for (int i = 0; i < 3; ++i) {
        // Boxes that only touch count as overlapping.
        if (mins1[i] > maxs2[i] || mins2[i] > maxs1[i])
            return false;
    }
    return true;
}

void ExpandBoundsByVector(vec3_t mins, vec3_t maxs, const vec3_t v)
{
    for (int i = 0; i < 3; ++i) {
        // The result encloses the box both before and after a move by v: (5, -3, 0) raises maxs[0]
        // by 5 and lowers mins[1] by 3.
        if (v[i] > 0.0f)
            maxs[i] += v[i];
        else
            mins[i] += v[i];
    }
}

void Bounds_ExpandHeightToWidth(vec3_t mins, vec3_t maxs)
{
    ASSERT(maxs[0] >= mins[0]);
    ASSERT(maxs[1] >= mins[1]);
    ASSERT(maxs[2] >= mins[2]);
    float width = maxs[0] - mins[0];
    float depth = maxs[1] - mins[1];
    if (depth > width)
        width = depth;
    float height = maxs[2] - mins[2];
    // Grows evenly about the middle, so the centre stays put: a 30 by 40 by 20 box gains 10 above
    // and 10 below. A taller box isn't shrunk.
    if (height < width) {
        float grow = (width - height) * 0.5f;
        mins[2] -= grow;
        maxs[2] += grow;
    }
}

// ---- culling and perception ----

bool BoxInPlanes(const vec4_t *planes, int planeCount, const vec3_t mins, const vec3_t maxs)
{
    for (int p = 0; p < planeCount; ++p) {
        const float *plane = planes[p];
        // The corner lowest along the normal; when even it is on the positive side, all are.
        float d = 0.0f;
        for (int i = 0; i < 3; ++i) {
            float corner = plane[i] >= 0.0f ? mins[i] : maxs[i];
            d = i == 0 ? plane[0] * corner : d + plane[i] * corner;
        }
        // Only the sign matters, so the normals need not be unit length. A box that merely touches
        // a plane from outside is rejected, and one outside near a corner of several planes may
        // still pass.
        if (d + plane[3] >= 0.0f)
            return false;
    }
    return true;
}

bool SphereInPlanes(const vec4_t *planes, int planeCount, const vec3_t centre, float radius)
{
    for (int p = 0; p < planeCount; ++p) {
        // Subtracting the radius needs unit normals. Unlike the box test, a sphere that just
        // touches from outside is kept.
        if (Vec3Dot(planes[p], centre) + planes[p][3] - radius > 0.0f)
            return false;
    }
    return true;
}

// Squared distance from a point to a box given by centre and half sizes.
static float BoxDistanceSq(const vec3_t point, const vec3_t boxCentre, const vec3_t halfSize)
{
    float distSq = 0.0f;
    for (int i = 0; i < 3; ++i) {
        // Negative while the point is within the box's span on this axis, so a point inside the
        // box has distance 0.
        float gap = std::fabs(point[i] - boxCentre[i]) - halfSize[i];
        if (gap > 0.0f)
            distSq += gap * gap;
    }
    return distSq;
}

bool CullBoxFromSphere(const vec3_t centre, float radius, const vec3_t boxCentre, const vec3_t halfSize)
{
    return BoxDistanceSq(centre, boxCentre, halfSize) > radius * radius;
}

bool CullBoxFromCone(const vec3_t apex, const vec3_t axis, float cosHalfFov, const vec3_t boxCentre,
                     const vec3_t halfSize)
{
    ASSERT(cosHalfFov >= 0.0f);

    vec3_t delta;
    Vec3Sub(boxCentre, apex, delta);
    // The corner furthest back along the axis.
    vec3_t corner;
    for (int i = 0; i < 3; ++i)
        corner[i] = axis[i] >= 0.0f ? delta[i] - halfSize[i] : delta[i] + halfSize[i];

    float along = Vec3Dot(axis, corner);
    // Visible points have a negative product with axis. If even this corner doesn't, the whole box
    // is behind the apex.
    if (along >= 0.0f)
        return true;

    vec3_t across;
    Vec3Mad(corner, -along, axis, across);
    float acrossSq = Vec3Dot(across, across);
    float cosSq = cosHalfFov * cosHalfFov;
    // Compares the corner's angle with the half angle without a root. A corner straight ahead has
    // acrossSq 0 and always returns here, so the division below never sees that zero.
    if (cosSq * acrossSq <= along * along * (1.0f - cosSq))
        return false;

    // Normal of the cone's surface plane nearest the corner; the box is culled when it lies
    // wholly beyond that plane.
    vec3_t normal;
    Vec3Mad(axis, cosHalfFov / std::sqrt((1.0f - cosSq) * acrossSq), across, normal);
    float d = Vec3Dot(normal, delta) - std::fabs(halfSize[0] * normal[0]) - std::fabs(halfSize[1] * normal[1]) -
              std::fabs(halfSize[2] * normal[2]);
    return d >= 0.0f;
}

bool CullBoxFromConicSectionOfSphere(const vec3_t apex, const vec3_t axis, float cosHalfFov, float range,
                                     const vec3_t boxCentre, const vec3_t halfSize)
{
    ASSERT(cosHalfFov >= 0.0f);
    // Range is measured along the axis, but the rim of the cone's flat end is farther from the
    // apex: a range of 100 with a cosine of 0.5 needs a sphere of 200. Near a cosine of zero the
    // range is used unchanged.
    if (cosHalfFov > 0.000001f)
        range = std::ceil(range / cosHalfFov);
    if (BoxDistanceSq(apex, boxCentre, halfSize) > range * range)
        return true;
    return CullBoxFromCone(apex, axis, cosHalfFov, boxCentre, halfSize);
}

bool CullSphereFromCone(const vec3_t apex, const vec3_t axis, float cosHalfFov, const vec3_t centre, float radius)
{
    ASSERT(cosHalfFov >= 0.0f);
    vec3_t delta;
    Vec3Sub(centre, apex, delta);
    float along = Vec3Dot(axis, delta);
    if (along >= radius)
        return true;
    vec3_t across;
    Vec3Mad(delta, -along, axis, across);
    float cosSq = cosHalfFov * cosHalfFov;
    // Once along is below the radius, edge can't be positive, so comparing squares compares plain
    // magnitudes. With cosine 0.6, along -10 and radius 2, edge is -10 and the sphere is culled
    // from about 16.7 off the axis.
    float edge = std::sqrt(1.0f - cosSq) * along - radius;
    return cosSq * Vec3Dot(across, across) >= edge * edge;
}

bool Vec3InArc(const vec3_t pos, float radius, const vec3_t arcOrigin, float radiusRange, float yawMin,
               float yawMax, float halfHeight)
{
    vec3_t delta;
    Vec3Sub(pos, arcOrigin, delta);
    float dist = std::sqrt(delta[0] * delta[0] + delta[1] * delta[1]);
    float radial = dist - radius;
    if (radial * radial > radiusRange * radiusRange)
        return false;
    if (std::fabs(delta[2]) > halfHeight)
        return false;

    float yaw = Vec3ToYaw(delta);
    // When yawMin isn't below yawMax the arc wraps: with 350 and 10, a yaw of 355 passes the first
    // test and 5 the second. Both limits must use the same range as Vec3ToYaw.
    if (yawMin < yawMax)
        return yaw > yawMin && yaw < yawMax;
    return yaw > yawMin || yaw < yawMax;
}
