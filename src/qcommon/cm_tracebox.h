#pragma once
// Moving traces against brushes: the walk down the world's BSP to the leaves the path crosses,
// the walk down a leaf's brush tree, the swept capsule against one brush, a caller's primitive
// list, the brushes of the thread's temporary collision map; and the capsule against the
// thread's temporary box model, which is traced as the vertical capsule inscribed in the box.
// Path ends are (x, y, z, fraction of the whole trace).
#include <algorithm>
#include <cmath>

#include "qcommon/cm_trace.h"
#include "universal/assertive.h"

// How a path piece that crosses the band of half width offset around a split is cut: the near
// side gets the piece up to frac, the far side the piece from frac2. Pieces whose distances
// differ by no more than TRACE_EPSILON count as parallel: both sides get all of it.
struct TraceSplit {
    int side;
    float frac;
    float frac2;
};

// The distances of both path ends from a world node's plane; returns how far the shape reaches
// across it.
inline float CM_NodePlaneDistances(const TraceWork *tw, const CollisionPlane *plane, const float *p1, const float *p2,
                                   float *t1, float *t2)
{
    if (plane->type < 3) {
        *t1 = p1[plane->type] - plane->dist;
        *t2 = p2[plane->type] - plane->dist;
        return tw->size[plane->type] + SURFACE_CLIP_EPSILON;
    }
    *t1 = plane->normal[0] * p1[0] + plane->normal[1] * p1[1] + plane->normal[2] * p1[2] - plane->dist;
    *t2 = plane->normal[0] * p2[0] + plane->normal[1] * p2[1] + plane->normal[2] * p2[2] - plane->dist;
    return tw->isPoint ? SURFACE_CLIP_EPSILON : tw->boundingRadius + SURFACE_CLIP_EPSILON;
}

inline TraceSplit CM_SplitPath(float t1, float t2, float offset)
{
    const float diff = t2 - t1;
    if (std::fabs(diff) <= TRACE_EPSILON)
        return {0, 1.0f, 0.0f};
    const int side = diff >= 0.0f ? 1 : 0;
    const float s = side ? -t1 : t1;
    const float length = std::fabs(diff);
    return {side, (s + offset) / length, (s - offset) / length};
}

// The walks the traces and the sight traces share. The walk object says when a piece lies past
// the nearest hit (sight walks never stop early), and tests a leaf or a brush-tree leaf; a
// non-zero test result ends the walk and is returned.

inline void CM_LerpPathPoint(const vec4_t p1, const vec4_t p2, float frac, vec4_t out)
{
    for (int i = 0; i < 4; ++i)
        out[i] = p1[i] + frac * (p2[i] - p1[i]);
}

// Whether the path, up to the fraction limit, reaches the leaf's bounds grown by the box size.
inline bool CM_PathReachesLeaf(const TraceWork *tw, const CollisionLeaf *leaf, float fractionLimit)
{
    ASSERT((leaf->leafBrushNode));
    vec3_t mins;
    vec3_t maxs;
    for (int i = 0; i < 3; ++i) {
        mins[i] = leaf->mins[i] - tw->size[i];
        maxs[i] = leaf->maxs[i] + tw->size[i];
    }
    return CM_TraceBox(&tw->extents, mins, maxs, fractionLimit);
}

// The world's BSP below node num that the piece p1..p2 crosses, the near side of a split first.
template <class Walk>
int CM_WalkWorldTree(const TraceWork *tw, int num, const vec4_t p1In, const vec4_t p2, const Walk &walk)
{
    vec4_t p1;
    for (int i = 0; i < 4; ++i)
        p1[i] = p1In[i];
    while (num >= 0) {
        const CollisionNode *node = &cm.nodes[num];
        float t1;
        float t2;
        const float offset = CM_NodePlaneDistances(tw, node->plane, p1, p2, &t1, &t2);
        if (std::min(t1, t2) >= offset) {
            num = node->children[0];
            continue;
        }
        if (std::max(t1, t2) <= -offset) {
            num = node->children[1];
            continue;
        }
        if (walk.PastNearestHit(p1))
            return 0;
        TraceSplit split = CM_SplitPath(t1, t2, offset);
        ASSERT((split.frac >= 0));
        split.frac = std::min(split.frac, 1.0f);
        vec4_t mid;
        CM_LerpPathPoint(p1, p2, split.frac, mid);
        if (const int result = CM_WalkWorldTree(tw, node->children[split.side], p1, mid, walk))
            return result;
        ASSERT_MSG(((split.frac2 <= 1.0f)), "(frac2) = %g", split.frac2);
        split.frac2 = std::max(split.frac2, 0.0f);
        CM_LerpPathPoint(p1, p2, split.frac2, p1);
        num = node->children[1 - split.side];
    }
    return walk.Leaf(&cm.leafs[-1 - num]);
}

// A leaf's brush tree below node, pieces split as in the world walk, skipping every node whose
// contents miss the trace's.
template <class Walk> int CM_WalkLeafBrushNode(const TraceWork *tw, const LeafBrushNode *node, const vec4_t p1In,
                                               const vec4_t p2, const Walk &walk)
{
    ASSERT((node));
    vec4_t p1;
    for (int i = 0; i < 4; ++i)
        p1[i] = p1In[i];
    while (node->contents & tw->contents) {
        if (node->leafBrushCount > 0)
            return walk.Brushes(node);
        // The brushes crossing this node's split.
        if (node->leafBrushCount < 0) {
            if (const int result = CM_WalkLeafBrushNode(tw, node + 1, p1, p2, walk))
                return result;
        }
        const int axis = node->axis;
        const float t1 = p1[axis] - node->data.children.dist;
        const float t2 = p2[axis] - node->data.children.dist;
        const float offset = tw->size[axis] + SURFACE_CLIP_EPSILON - node->data.children.range;
        if (std::min(t1, t2) >= offset) {
            if (std::max(t1, t2) <= -offset)
                return 0;
            node += node->data.children.childOffset[0];
        } else if (std::max(t1, t2) <= -offset) {
            node += node->data.children.childOffset[1];
        } else {
            if (walk.PastNearestHit(p1))
                return 0;
            TraceSplit split = CM_SplitPath(t1, t2, offset);
            ASSERT_MSG(split.frac >= 0.0f, "frac >= 0.0f\n\t%g, %g", split.frac, split.frac2);
            split.frac = std::min(split.frac, 1.0f);
            vec4_t mid;
            CM_LerpPathPoint(p1, p2, split.frac, mid);
            const LeafBrushNode *near = node + node->data.children.childOffset[split.side];
            if (const int result = CM_WalkLeafBrushNode(tw, near, p1, mid, walk))
                return result;
            ASSERT_MSG(split.frac2 <= Walk::kFrac2Limit, "frac2 <= %g\n\t%g, %g", Walk::kFrac2Limit, split.frac,
                       split.frac2);
            split.frac2 = std::max(split.frac2, 0.0f);
            CM_LerpPathPoint(p1, p2, split.frac2, p1);
            node += node->data.children.childOffset[1 - split.side];
        }
    }
    return 0;
}

void CM_TraceThroughTree(const TraceWork *tw, int num, const vec4_t p1, const vec4_t p2, TraceResults *results);
// The brushes, then the mesh trees, of a leaf (also of a brush model).
void CM_TraceThroughLeaf(const TraceWork *tw, const CollisionLeaf *leaf, TraceResults *results);
// True when the fraction became 0.
bool CM_TraceThroughLeafBrushNode(const CollisionLeaf *leaf, const TraceWork *tw, TraceResults *results);
void CM_TraceThroughBrush(const TraceWork *tw, const CollisionBrush *brush, TraceResults *results);
// A sphere (radius 0: a ray) cast from start along dir against one brush, with the brush test of
// the traces. A hit nearer than *fraction writes it, the normal and the surface flags; a start
// inside the brush sets *startSolid and clears the flags, and a path wholly inside it also
// makes the fraction 0.
void CM_CastSphereThroughBrush(const vec3_t start, const vec3_t dir, float *fraction, float radius,
                               const CollisionBrush *brush, vec3_t normal, int32_t *surfaceFlags, uint8_t *startSolid);
void CM_CastRayThroughBrush(const vec3_t start, const vec3_t dir, float *fraction, const CollisionBrush *brush,
                            vec3_t normal, int32_t *surfaceFlags, uint8_t *startSolid);
void CM_TraceThroughPrims(const IgnoreEntParams *params, TraceResults *results, const TraceWork *tw);
void CM_TraceThroughCollmap(const TraceWork *tw, TraceResults *results);

void CM_TraceCapsuleThroughCapsule(TraceResults *results, const TraceWork *tw);
// 0 when it wrote a hit or an overlap, 1 when not.
int CM_TraceSphereThroughSphere(const vec3_t start, const vec3_t end, TraceResults *results, const TraceWork *tw,
                                const vec3_t centre, float radius);
int CM_TraceCylinderThroughCylinder(const TraceWork *tw, TraceResults *results, const vec3_t centre, float halfHeight,
                                    float radius);
void CM_TestCapsuleInCapsule(const TraceWork *tw, TraceResults *results);

// The vertical capsule inscribed in the thread's box model: the y extent is not consulted.
struct StaticCapsule {
    vec3_t centre;
    float radius;
    float halfHeight; // from the centre to each sphere centre
    vec3_t top;
    vec3_t bottom;
};

inline StaticCapsule CM_BoxModelCapsule(const CollisionModel *model)
{
    StaticCapsule capsule;
    for (int i = 0; i < 3; ++i)
        capsule.centre[i] = (model->mins[i] + model->maxs[i]) * 0.5f;
    const float halfX = model->maxs[0] - capsule.centre[0];
    const float halfZ = model->maxs[2] - capsule.centre[2];
    capsule.radius = std::min(halfX, halfZ);
    capsule.halfHeight = halfZ - capsule.radius;
    for (int i = 0; i < 3; ++i) {
        capsule.top[i] = capsule.centre[i];
        capsule.bottom[i] = capsule.centre[i];
    }
    capsule.top[2] += capsule.halfHeight;
    capsule.bottom[2] -= capsule.halfHeight;
    return capsule;
}

// One sphere centre of the moving capsule along the path: offsetZ above the capsule's centre.
inline void CM_SpherePath(const TraceWork *tw, float offsetZ, vec3_t start, vec3_t end)
{
    for (int i = 0; i < 3; ++i) {
        start[i] = tw->extents.start[i];
        end[i] = tw->extents.end[i];
    }
    start[2] += offsetZ;
    end[2] += offsetZ;
}

// Where a moving sphere or the moving capsule's cylinder first meets the static capsule's
// sphere or cylinder, before fractionLimit. A moving contact is moved back by the clip epsilon
// measured along the approach.
enum CapsuleContactKind {
    CAPSULE_CONTACT_NONE,
    CAPSULE_CONTACT_AT_START, // overlapping where the path starts
    CAPSULE_CONTACT_MOVING,
};

struct CapsuleContact {
    CapsuleContactKind kind;
    float t;     // the fraction of a moving contact
    vec3_t d;    // from the static centre to the moving start (cylinders: x and y only)
    float total; // cylinders: the two half heights together
};

// The sphere of the moving capsule starting at start against the sphere at centre.
inline CapsuleContact CM_SphereContact(const TraceWork *tw, const vec3_t start, const vec3_t centre, float radius,
                                       float fractionLimit)
{
    CapsuleContact contact = {CAPSULE_CONTACT_NONE, 0.0f, {0.0f, 0.0f, 0.0f}, 0.0f};
    for (int i = 0; i < 3; ++i)
        contact.d[i] = start[i] - centre[i];
    const float *d = contact.d;
    const float reach = tw->radius + radius;
    const float distSq = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
    const float e = distSq - reach * reach;
    if (e <= 0.0f) {
        contact.kind = CAPSULE_CONTACT_AT_START;
        return contact;
    }
    const float b = tw->delta[0] * d[0] + tw->delta[1] * d[1] + tw->delta[2] * d[2];
    if (b >= 0.0f)
        return contact;
    const float a = tw->deltaLenSq;
    ASSERT_MSG(((a > 0.0f)), "(tw->deltaLenSq) = %g", a);
    const float disc = b * b - a * e;
    if (disc < 0.0f)
        return contact;
    // b is negative: the epsilon term moves the contact back.
    const float t = (-b - std::sqrt(disc)) / a + SURFACE_CLIP_EPSILON * std::sqrt(distSq) / b;
    if (!(fractionLimit > t))
        return contact;
    contact.kind = CAPSULE_CONTACT_MOVING;
    contact.t = t;
    return contact;
}

// The moving capsule's cylinder against the vertical cylinder at centre, compared in the
// horizontal plane; the heights must overlap at the contact.
inline CapsuleContact CM_CylinderContact(const TraceWork *tw, const vec3_t centre, float halfHeight, float radius,
                                         float fractionLimit)
{
    const float *start = tw->extents.start;
    CapsuleContact contact = {CAPSULE_CONTACT_NONE, 0.0f, {start[0] - centre[0], start[1] - centre[1], 0.0f}, 0.0f};
    const float dx = contact.d[0];
    const float dy = contact.d[1];
    const float f = dx * dx + dy * dy;
    const float reach = tw->radius + radius;
    const float g = f - reach * reach;
    contact.total = tw->size[2] - tw->radius + halfHeight;
    ASSERT((contact.total >= 0));
    if (g <= 0.0f) {
        if (contact.total >= std::fabs(start[2] - centre[2]))
            contact.kind = CAPSULE_CONTACT_AT_START;
        return contact;
    }
    const float l = tw->delta[0] * dx + tw->delta[1] * dy;
    if (l >= 0.0f)
        return contact;
    const float a = tw->delta[0] * tw->delta[0] + tw->delta[1] * tw->delta[1];
    ASSERT_MSG((a > 0.0f), "(fA) = %g", a);
    const float disc = l * l - a * g;
    if (disc < 0.0f)
        return contact;
    const float eps = SURFACE_CLIP_EPSILON * std::sqrt(f) / l;
    const float t = (-l - std::sqrt(disc)) / a + eps;
    if (!(fractionLimit > t))
        return contact;
    if (!(contact.total >= std::fabs((t - eps) * tw->delta[2] + start[2] - centre[2])))
        return contact;
    contact.kind = CAPSULE_CONTACT_MOVING;
    contact.t = t;
    return contact;
}

// The decisions of a capsule swept against the thread's box model: a cull 1 unit outside its
// bounds, the facing spheres when the path starts above or below it, the cylinders, then the caps
// at the end of the path. The pieces (Sphere: moving sphere's start and end, static centre and
// radius; Cylinder: static centre, half height, radius) answer 0 for a contact, which ends the
// sweep; 1 when the sweep found none.
template <class Pieces> int CM_SweepCapsuleThroughCapsule(const TraceWork *tw, const Pieces &pieces)
{
    const CollisionModel *model = tw->threadInfo.box_model;
    for (int i = 0; i < 3; ++i) {
        if (tw->bounds[0][i] > model->maxs[i] + 1.0f || model->mins[i] - 1.0f > tw->bounds[1][i])
            return 1;
    }
    const StaticCapsule capsule = CM_BoxModelCapsule(model);
    vec3_t topStart;
    vec3_t topEnd;
    vec3_t bottomStart;
    vec3_t bottomEnd;
    CM_SpherePath(tw, tw->offsetZ, topStart, topEnd);
    CM_SpherePath(tw, -tw->offsetZ, bottomStart, bottomEnd);

    // From above or below: the facing spheres first.
    if (bottomStart[2] > capsule.top[2]) {
        if (!pieces.Sphere(bottomStart, bottomEnd, capsule.top, capsule.radius))
            return 0;
        if (tw->delta[2] >= 0.0f)
            return 1;
    } else if (topStart[2] < capsule.bottom[2]) {
        if (!pieces.Sphere(topStart, topEnd, capsule.bottom, capsule.radius))
            return 0;
        if (tw->delta[2] <= 0.0f)
            return 1;
    }
    if (!pieces.Cylinder(capsule.centre, capsule.halfHeight, capsule.radius))
        return 0;
    // The caps at the end of the path.
    if (bottomEnd[2] > capsule.top[2]) {
        if (bottomStart[2] <= capsule.top[2])
            return pieces.Sphere(bottomStart, bottomEnd, capsule.top, capsule.radius);
    } else if (capsule.bottom[2] > topEnd[2] && capsule.bottom[2] <= topStart[2]) {
        return pieces.Sphere(topStart, topEnd, capsule.bottom, capsule.radius);
    }
    return 1;
}
