/*
 * Tests a point or capsule, moving or at rest, against the triangle meshes in `cm`. Each entry
 * function checks the material's contents against the trace first, then goes through a tree or
 * straight to one partition. The partition is stamped and its triangles are tested one after
 * another. Moving traces share `results->fraction`: a hit lowers it, later triangles are measured
 * against it, and the callers compare it with its old value to decide whether to write material
 * flags. Position tests move nothing and end at the first solid triangle instead.
 */
#include "qcommon/cm_mesh.h"

#include <cmath>

#include "universal/assertive.h"
#include "universal/com_vector.h"

enum : int {
    AABB_WALK_STACK_SIZE = 128,
    // Edge numbers of a triangle in triEdgeIsWalkable.
    TRI_EDGE_V1_V2 = 0,
    // An edge has the number of the corner it leaves out: edge 1 joins V0 and V2. The walkable bit
    // is 3 * triangle + edge, so this edge of triangle 5 is bit 16.
    TRI_EDGE_V0_V2 = 1,
    TRI_EDGE_V0_V1 = 2,
};

// The corners of a triangle and its front normal n = (V0 - V2) x (V0 - V1), not normalised.
namespace {

struct MeshTriangle {
    // These point into `cm.verts` and own nothing.
    const float *v[3];
    vec3_t n;
};

} // namespace

static MeshTriangle CM_MeshTriangle(const uint16_t *tri)
{
    MeshTriangle t;
    for (int i = 0; i < 3; ++i)
        t.v[i] = cm.verts[tri[i]];
    CM_TriangleNormal(t.v[0], t.v[1], t.v[2], t.n);
    return t;
}

// Tree walks

// Separating-axis test of the swept segment against the node's box grown by the box size; the
// three cross-product axes are skipped when the swept box is compact.
static bool CM_CullAabbNode(const TraceWork *tw, const CollisionAabbTree *node)
{
    vec3_t ext;
    vec3_t diff;
    for (int i = 0; i < 3; ++i) {
        // Growing the node by the box size lets the sweep be treated as a bare segment. With a
        // node half size of 8, a box size of 2 and a half move of 5, centres more than 15 apart on
        // one axis cull the node. The comparison is strict, so boxes that just touch are kept.
        ext[i] = node->halfSize[i] + tw->size[i];
        diff[i] = tw->midpoint[i] - node->midPoint[i];
        if (std::fabs(diff[i]) > tw->halfDeltaAbs[i] + ext[i])
            return true;
    }
    // Leaving out the remaining axes can only keep a node that might have been culled. It costs
    // time but loses no hit.
    if (tw->axialCullOnly)
        return false;
    const float *hd = tw->halfDelta;
    const float *ha = tw->halfDeltaAbs;
    // With no movement both sides are 0 in this test and the next two, so a standing box is judged
    // by the axis tests above alone.
    if (std::fabs(hd[1] * diff[2] - hd[2] * diff[1]) > ha[1] * ext[2] + ha[2] * ext[1])
        return true;
    if (std::fabs(hd[2] * diff[0] - hd[0] * diff[2]) > ha[0] * ext[2] + ha[2] * ext[0])
        return true;
    return std::fabs(hd[0] * diff[1] - hd[1] * diff[0]) > ha[1] * ext[0] + ha[0] * ext[1];
}

// Visits the partitions of the tree's uncut leaves in depth-first order, first child first,
// until done() holds. The walk keeps at most 128 pending nodes: a node whose children would not
// fit has them walked right away, in order, each with a stack of its own (the load refuses trees
// with loops, so this ends).
template <class Visit, class Done>
static void CM_WalkAabbTree(const TraceWork *tw, const CollisionAabbTree *root, Visit &visit, Done &done)
{
    // The root is tested here and children before they are pushed, so whatever comes off the stack
    // has passed the cull. The cull uses the whole sweep, not the nearest hit so far.
    if (CM_CullAabbNode(tw, root))
        return;
    const CollisionAabbTree *stack[AABB_WALK_STACK_SIZE];
    int sp = 0;
    stack[sp++] = root;
    while (sp) {
        const CollisionAabbTree *node = stack[--sp];
        if (!node->childCount) {
            visit(node);
            if (done())
                return;
            continue;
        }
        const CollisionAabbTree *children = &cm.aabbTrees[node->u.firstChildIndex];
        // The popped node has already freed its slot. With 100 nodes still pending there is room
        // for 28, so a node with 29 children takes the recursive path, even if some of them would
        // be culled.
        if (node->childCount > AABB_WALK_STACK_SIZE - sp) {
            for (int c = 0; c < node->childCount && !done(); ++c)
                CM_WalkAabbTree(tw, &children[c], visit, done);
            if (done())
                return;
            continue;
        }
        // Pushed last to first, so that child 0 is popped first and the visiting order matches the
        // recursive path.
        for (int c = node->childCount - 1; c >= 0; --c) {
            if (!CM_CullAabbNode(tw, &children[c]))
                stack[sp++] = &children[c];
        }
    }
}

// False when this trace has tested the partition already (or the map has no stamps).
static bool CM_StampPartition(const TraceWork *tw, int partitionIndex)
{
    // The global count must stay the same during one trace and differ from the stamps left by
    // earlier ones, or untested partitions would be skipped. Without stamps the callers test no
    // triangles at all.
    uint16_t *stamps = tw->threadInfo.checkcount.partitions;
    if (!stamps || stamps[partitionIndex] == tw->threadInfo.checkcount.global)
        return false;
    stamps[partitionIndex] = tw->threadInfo.checkcount.global;
    return true;
}

// Triangle traces

static void CM_TraceRayThroughTriangle(const TraceWork *tw, const uint16_t *triIndices, TraceResults *results)
{
    const MeshTriangle tri = CM_MeshTriangle(triIndices);
    // Comparisons are written so that a value that is not a number never makes a hit.
    const float dn = Vec3Dot(tw->delta, tri.n);
    // Triangles are one-sided here: a move along the plane or out through its back meets nothing.
    if (!(dn < 0.0f))
        return;
    vec3_t toV0;
    Vec3Sub(tri.v[0], tw->extents.start, toV0);
    // Both `w` and `dn` are negative for a start in front, and the hit fraction is w / dn.
    // Starting 10 above a floor with unit normal and moving 40 down gives dn = -40, w = -10 and
    // fraction 0.25. The next test compares the products, so the division waits until a hit is
    // certain.
    const float w = Vec3Dot(toV0, tri.n);
    // The start lies behind the plane, or the plane is not nearer than the current hit.
    if (!(w <= 0.0f) || !(results->fraction * dn < w))
        return;
    vec3_t c;
    Vec3Cross(tw->delta, toV0, c);
    vec3_t e10;
    vec3_t e20;
    Vec3Sub(tri.v[0], tri.v[1], e10);
    Vec3Sub(tri.v[0], tri.v[2], e20);
    // d / dn is the weight of V2 at the hit point and -a / dn that of V1. The tests ask for both
    // to be at least 0 and their sum at most 1, without dividing. With dn = -40, d = -10 and a =
    // 10 the weights are 0.25 each, leaving 0.5 for V0. Points on an edge count as inside.
    const float d = Vec3Dot(c, e10);
    if (!(d <= 0.0f) || !(dn <= d))
        return;
    const float a = Vec3Dot(c, e20);
    if (!(a >= 0.0f) || !(dn <= d - a))
        return;
    results->walkable = 0;
    Vec3NormalizeTo(tri.n, results->normal);
    const float fraction = w / dn;
    ASSERT_MSG(((fraction >= 0 && fraction <= 1.0f)), "(trace->fraction) = %g", fraction);
    results->fraction = fraction;
}

// 0: wrote a hit or an overlap; 1: no contact; 2, 3: the contact lies beyond the edge's start or
// end (edge points a - x e for x in [0, 1]).
static int CM_TraceSphereThroughEdge(const vec3_t s, const TraceWork *tw, const vec3_t e, const float *a,
                                     TraceResults *results)
{
    // The small addition to the radius makes the sphere stop just short of the edge instead of
    // touching it.
    const float reach = tw->radius + SURFACE_CLIP_EPSILON;
    vec3_t d;
    Vec3Sub(s, a, d);
    vec3_t m;
    Vec3Cross(e, tw->delta, m);
    const float k = Vec3Dot(m, d);
    const float q = Vec3Dot(m, m);
    // A move parallel to the edge, or no move, makes `m` zero and `spread` 0. The test below then
    // returns before anything is divided by `q`.
    const float spread = reach * reach * q - k * k;
    // The lines stay farther apart than the reach.
    if (!(spread > 0.0f))
        return 1;
    const float ee = Vec3Dot(e, e);
    // The sphere is within reach of the endless edge line from fraction l - h to l + h. For a 40
    // unit drop onto an edge from 21 above with a reach of 1, l = 0.525 and h = 0.025, so contact
    // comes at 0.5.
    const float h = std::sqrt(ee * spread) / q;
    vec3_t dxe;
    Vec3Cross(d, e, dxe);
    const float dem = Vec3Dot(dxe, m);
    const float l = dem / q;
    // Contact with the line ended before the move began.
    if (l + h < 0.0f)
        return 1;
    const float t = l - h;
    if (!(t < results->fraction))
        return 1;
    vec3_t off;
    if (t < 0.0f) {
        // The sphere overlaps the cylinder around the edge at the start.
        const float u = -Vec3Dot(e, d);
        if (u <= 0.0f)
            return 2;
        if (u >= ee)
            return 3;
        for (int i = 0; i < 3; ++i)
            off[i] = d[i] + e[i] * u / ee;
        // A sphere that starts in contact but is moving away, or along, is not stopped by this
        // edge.
        if (Vec3Dot(off, tw->delta) >= 0.0f)
            return 1;
        Vec3NormalizeTo(off, results->normal);
        results->fraction = 0.0f;
        // Solid only if the start is inside the true radius. A start that is merely within the
        // added epsilon gets fraction 0 without being solid.
        results->startsolid = (tw->radius * tw->radius * q - k * k) * ee > dem * dem;
        return 0;
    }
    vec3_t x;
    Vec3Mad(d, t, tw->delta, x);
    const float u = -Vec3Dot(e, x);
    if (u <= 0.0f)
        return 2;
    if (u >= ee)
        return 3;
    for (int i = 0; i < 3; ++i) {
        // At contact the centre is exactly `reach` away from the edge, so dividing by `reach`
        // gives a unit normal without a square root.
        off[i] = x[i] + e[i] * u / ee;
        results->normal[i] = off[i] / reach;
    }
    ASSERT_MSG((Vec3IsNormalizedEpsilon(results->normal, 0.003f)),
               "(%g %g %g) from (%g %g %g) / %g;\n\t\tdelta (%g %g %g), scale %g / %g, edge (%g %g %g)",
               results->normal[0], results->normal[1], results->normal[2], off[0], off[1], off[2], reach,
               tw->delta[0], tw->delta[1], tw->delta[2], u, ee, e[0], e[1], e[2]);
    results->fraction = t;
    return 0;
}

static void CM_TraceSphereThroughVertex(const vec3_t s, TraceResults *results, const TraceWork *tw, bool walkable,
                                        const float *v)
{
    vec3_t d;
    Vec3Sub(s, v, d);
    const float b = Vec3Dot(tw->delta, d);
    // This also drops a zero move and a centre lying exactly on the vertex, so `d` and the move
    // both have length in the code below.
    if (!(b < 0.0f))
        return;
    const float deltaLenSq = Vec3Dot(d, d);
    ASSERT_MSG(((deltaLenSq > 0.0f)), "(deltaLenSq) = %g", deltaLenSq);
    const float reach = tw->radius + SURFACE_CLIP_EPSILON;
    const float e = deltaLenSq - reach * reach;
    if (e <= 0.0f) {
        // Within reach at the start.
        Vec3NormalizeTo(d, results->normal);
        results->walkable = walkable;
        results->fraction = 0.0f;
        if (deltaLenSq < tw->radius * tw->radius)
            results->startsolid = 1;
        return;
    }
    const float a = tw->deltaLenSq;
    ASSERT_MSG(((a > 0.0f)), "(tw->deltaLenSq) = %g", a);
    // Solves a t² + 2 b t + e = 0 for the distance to equal `reach`. Moving 40 straight at a
    // vertex 11 away with a reach of 1 gives a = 1600, b = -440, e = 120 and disc = 1600, hence t
    // = 0.25. As `e` is positive here, the root of `disc` is smaller than -b and t cannot be
    // negative.
    const float disc = b * b - a * e;
    // A grazing contact is ignored.
    if (!(b * b * 0.001f <= disc))
        return;
    const float t = (-std::sqrt(disc) - b) / a;
    if (!(t < results->fraction))
        return;
    for (int i = 0; i < 3; ++i)
        results->normal[i] = (d[i] + t * tw->delta[i]) / reach;
    // One correction step towards unit length, again without a square root: a squared length of
    // 1.002 gives a scale of 0.999.
    const float scale = (3.0f - Vec3LengthSq(results->normal)) / 2.0f;
    Vec3Scale(results->normal, scale, results->normal);
    ASSERT_MSG((Vec3IsNormalizedEpsilon(results->normal, 0.003f)), "Vec3IsNormalized (%g %g %g) %g, %g %g",
               results->normal[0], results->normal[1], results->normal[2], Vec3Length(results->normal), t, scale);
    results->walkable = walkable;
    ASSERT_MSG(((t >= 0 && t <= 1.0f)), "(trace->fraction) = %g", t);
    results->fraction = t;
}

namespace {

// The vertex a capsule may still meet after its edge tests passed it on, and whether every edge
// that named it is walkable.
struct VertexContact {
    const float *vertex = nullptr;
    // Starts true because the edges are joined to it with a logical and. It means nothing while
    // `vertex` is null.
    bool walkable = true;
};

} // namespace

// The edge from `from` to `to`; true when it wrote a hit or an overlap.
static bool CM_TraceTriangleEdge(const vec3_t s, const TraceWork *tw, int triIndex, int edge, const float *from,
                                 const float *to, VertexContact *contact, TraceResults *results)
{
    vec3_t e;
    // Taken from end to start, because the edge test describes its points as a - x e.
    Vec3Sub(from, to, e);
    // A contact past an end writes no result yet. It only notes the corner, which is tried after
    // the triangle's other failing edges have been tested.
    switch (CM_TraceSphereThroughEdge(s, tw, e, from, results)) {
    case 0:
        results->walkable = CM_IsEdgeWalkable(edge, triIndex);
        return true;
    case 2:
        contact->vertex = from;
        break;
    case 3:
        contact->vertex = to;
        break;
    default:
        return false;
    }
    contact->walkable = contact->walkable && CM_IsEdgeWalkable(edge, triIndex);
    return false;
}

// The capsule meets the triangle with the one sphere facing it: floors and walls the bottom
// sphere, ceilings the top one.
static void CM_TraceCapsuleThroughTriangle(const TraceWork *tw, int triIndex, const uint16_t *triIndices,
                                           TraceResults *results)
{
    const MeshTriangle tri = CM_MeshTriangle(triIndices);
    const float dn = Vec3Dot(tw->delta, tri.n);
    if (!(dn < 0.0f))
        return;
    vec3_t unit;
    const float nLength = Vec3NormalizeTo(tri.n, unit);
    // A normal too long for its length to be a number (a map's coordinates out of all measure)
    // has no direction.
    if (!(nLength < INFINITY))
        return;
    vec3_t s;
    Vec3Copy(tw->extents.start, s);
    // `offsetZ` is the height of the sphere centres above and below the capsule's middle. The
    // centre that lies further against the normal reaches the plane first.
    s[2] += unit[2] >= 0.0f ? -tw->offsetZ : tw->offsetZ;
    vec3_t toS;
    Vec3Sub(s, tri.v[0], toS);
    // The sphere's deepest point towards the plane, from V0.
    vec3_t p;
    for (int i = 0; i < 3; ++i)
        p[i] = s[i] - tw->radius * unit[i] - tri.v[0][i];
    const float dist = Vec3Dot(p, unit);
    bool touched = false;
    float t;
    if (dist < 0.0f) {
        // `dist` is negative once the deepest point is through the plane, but the centre may still
        // be in front or slightly behind. With radius 15, cd = 10 is an overlap, while cd = -20
        // means the sphere has passed entirely.
        const float cd = Vec3Dot(toS, unit);
        // The sphere lies wholly behind the plane.
        if (!(cd * cd < tw->radius * tw->radius))
            return;
        // The contact point becomes the centre projected onto the plane, and the edge checks below
        // then judge that point.
        Vec3Mad(toS, -cd, unit, p);
        t = 0.0f;
        touched = true;
    } else {
        // -dn / nLength is how far the move goes towards the plane. The epsilon stops the sphere
        // short of it, so a start already within the epsilon gives a slightly negative `t`, which
        // is raised to 0 for a hit inside the triangle.
        t = (dist - SURFACE_CLIP_EPSILON) * nLength / -dn;
        if (!(t < results->fraction))
            return;
    }

    vec3_t c;
    Vec3Cross(tw->delta, p, c);
    vec3_t e10;
    vec3_t e20;
    Vec3Sub(tri.v[0], tri.v[1], e10);
    Vec3Sub(tri.v[0], tri.v[2], e20);
    // These are the weights of the ray test with opposite sign, since `p` runs from V0 to the
    // contact point. A negative d0 puts the contact beyond edge V0-V1, a positive d1 beyond V0-V2,
    // and dn > d1 - d0 beyond V1-V2. At most two of the three can hold, so at most two edges are
    // tested.
    const float d0 = Vec3Dot(c, e10);
    const float d1 = Vec3Dot(c, e20);
    bool edgeTested = false;
    VertexContact contact;
    if (d0 < 0.0f) {
        edgeTested = true;
        if (CM_TraceTriangleEdge(s, tw, triIndex, TRI_EDGE_V0_V1, tri.v[0], tri.v[1], &contact, results))
            return;
    }
    if (d1 > 0.0f) {
        edgeTested = true;
        if (CM_TraceTriangleEdge(s, tw, triIndex, TRI_EDGE_V0_V2, tri.v[0], tri.v[2], &contact, results))
            return;
    }
    if (dn > d1 - d0) {
        edgeTested = true;
        if (CM_TraceTriangleEdge(s, tw, triIndex, TRI_EDGE_V1_V2, tri.v[1], tri.v[2], &contact, results))
            return;
    }
    if (!edgeTested) {
        // The contact point lies inside the triangle.
        Vec3Copy(unit, results->normal);
        ASSERT_MSG(Vec3IsNormalized(results->normal), "(%g %g %g) len %g", results->normal[0], results->normal[1],
                   results->normal[2], Vec3Length(results->normal));
        results->walkable = 0;
        t = t > 0.0f ? t : 0.0f;
        ASSERT_MSG(((t >= 0 && t <= 1.0f)), "(trace->fraction) = %g", t);
        results->fraction = t;
        // Set only when the sphere crossed the plane at the start. A start inside the epsilon gap
        // is stopped at 0 but is not solid.
        results->startsolid = touched;
        return;
    }
    // Reached when no edge stopped the sphere. A null vertex means the tested edges were missed
    // altogether.
    if (contact.vertex)
        CM_TraceSphereThroughVertex(s, results, tw, contact.walkable, contact.vertex);
}

static void CM_TraceThroughPartitionTriangles(const TraceWork *tw, const CollisionPartition *partition,
                                              TraceResults *results)
{
    for (int i = 0; i < partition->triCount; ++i) {
        const int triIndex = partition->firstTri + i;
        // The ray needs no triangle number, because it never reads the walkable bits of edges.
        if (tw->isPoint)
            CM_TraceRayThroughTriangle(tw, cm.triIndices[triIndex], results);
        else
            CM_TraceCapsuleThroughTriangle(tw, triIndex, cm.triIndices[triIndex], results);
    }
}

void CM_TraceThroughPartitionByIndex(const TraceWork *tw, int partitionIndex, TraceResults *results)
{
    // Unlike the tree path, this leaves `results->partitionIndex` as it was.
    if (CM_StampPartition(tw, partitionIndex))
        CM_TraceThroughPartitionTriangles(tw, &cm.partitions[partitionIndex], results);
}

static void CM_TraceThroughPartition(const CollisionAabbTree *node, const TraceWork *tw, TraceResults *results)
{
    const int partitionIndex = node->u.partitionIndex;
    if (!CM_StampPartition(tw, partitionIndex))
        return;
    // Kept to tell whether this partition brought a nearer hit; otherwise the index of an earlier
    // partition must stay.
    const float oldFraction = results->fraction;
    CM_TraceThroughPartitionTriangles(tw, &cm.partitions[partitionIndex], results);
    if (results->fraction < oldFraction)
        results->partitionIndex = partitionIndex;
}

static void CM_TraceThroughAabbTreeNodes(TraceResults *results, const TraceWork *tw, const CollisionAabbTree *tree)
{
    auto visit = [&](const CollisionAabbTree *node) { CM_TraceThroughPartition(node, tw, results); };
    // A move cannot end at its first hit, since a later partition may hold a nearer one.
    auto never = [] { return false; };
    CM_WalkAabbTree(tw, tree, visit, never);
}

// A nearer hit through a tree takes the flags of the tree's material.
static void CM_SetMaterialHit(const CollisionMaterial *material, TraceResults *results)
{
    results->sflags = material->surfaceFlags;
    results->contents = material->contents;
}

void CM_TraceThroughAabbTree(const TraceWork *tw, const CollisionAabbTree *tree, TraceResults *results)
{
    // The root's material stands for the whole tree. Rejecting it here also leaves the partitions
    // below unstamped.
    const CollisionMaterial *material = &cm.info.materials[tree->materialIndex];
    if (!(material->contents & tw->contents))
        return;
    const float oldFraction = results->fraction;
    CM_TraceThroughAabbTreeNodes(results, tw, tree);
    if (results->fraction < oldFraction)
        CM_SetMaterialHit(material, results);
}

void CM_TraceThroughPrimPartition(const TraceWork *tw, const CollisionAabbTree *node, TraceResults *results)
{
    const CollisionMaterial *material = &cm.info.materials[node->materialIndex];
    // The node must be a leaf, as its index is read as a partition without looking at
    // `childCount`. The cull comes before the stamp, so a partition culled here is not marked as
    // tested.
    if (!(material->contents & tw->contents) || CM_CullAabbNode(tw, node))
        return;
    const float oldFraction = results->fraction;
    CM_TraceThroughPartitionByIndex(tw, node->u.partitionIndex, results);
    if (results->fraction < oldFraction)
        CM_SetMaterialHit(material, results);
}

// Position tests

void CM_ClosestPointOnTriangle(const vec3_t p, const float *a, const vec3_t ab, const vec3_t ac, vec3_t out)
{
    // `ab` and `ac` are edge vectors from `a`, not corners. Corners and edges are checked first,
    // and the code at the end is for points that project inside.
    vec3_t ap;
    Vec3Sub(p, a, ap);
    const float d1 = Vec3Dot(ab, ap);
    const float d2 = Vec3Dot(ac, ap);
    if (d1 <= 0.0f && d2 <= 0.0f) {
        Vec3Copy(a, out);
        return;
    }
    vec3_t bp;
    Vec3Sub(ap, ab, bp);
    const float d3 = Vec3Dot(ab, bp);
    const float d4 = Vec3Dot(ac, bp);
    if (d3 >= 0.0f && d4 <= d3) {
        Vec3Add(a, ab, out);
        return;
    }
    const float vc = d1 * d4 - d3 * d2;
    if (vc <= 0.0f && d1 >= 0.0f && d3 <= 0.0f) {
        // d1 - d3 is the squared length of `ab`, so the factor is the position along it: d1 = 3
        // and d3 = -1 give 0.75.
        Vec3Mad(a, d1 / (d1 - d3), ab, out);
        return;
    }
    vec3_t cp;
    Vec3Sub(ap, ac, cp);
    const float d5 = Vec3Dot(ab, cp);
    const float d6 = Vec3Dot(ac, cp);
    if (d6 >= 0.0f && d5 <= d6) {
        Vec3Add(a, ac, out);
        return;
    }
    const float vb = d5 * d2 - d1 * d6;
    if (vb <= 0.0f && d2 >= 0.0f && d6 <= 0.0f) {
        Vec3Mad(a, d2 / (d2 - d6), ac, out);
        return;
    }
    const float va = d3 * d6 - d5 * d4;
    if (va <= 0.0f && d4 - d3 >= 0.0f && d5 - d6 >= 0.0f) {
        // The same ratio for the edge opposite `a`, measured from the end of `ab` towards the end
        // of `ac`.
        const float w = (d4 - d3) / ((d4 - d3) + (d5 - d6));
        vec3_t b;
        vec3_t bc;
        Vec3Add(a, ab, b);
        Vec3Sub(ac, ab, bc);
        Vec3Mad(b, w, bc, out);
        return;
    }
    // The three values are the unscaled corner weights. With va = 2, vb = 1 and vc = 1, v and w
    // are 0.25 and `a` keeps 0.5.
    const float denom = 1.0f / (va + vb + vc);
    const float v = vb * denom;
    const float w = vc * denom;
    for (int i = 0; i < 3; ++i)
        out[i] = a[i] + ab[i] * v + ac[i] * w;
}

static double CM_DotD(const double *a, const double *b)
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

static double CM_ClampUnit(double x)
{
    return x < 0.0 ? 0.0 : x > 1.0 ? 1.0 : x;
}

// The squared distance between the segments edgeStart + t edgeVec and segStart + s segVec.
static float CM_SegmentSegmentDistanceSq(const float *edgeStart, const vec3_t segVec, const vec3_t segStart,
                                         const vec3_t edgeVec)
{
    // The parameters interleave the two lines: `segVec` belongs to `segStart` and `edgeVec` to
    // `edgeStart`. `s` runs along the segment and `t` along the edge.
    const double d1[3] = {segVec[0], segVec[1], segVec[2]};
    const double d2[3] = {edgeVec[0], edgeVec[1], edgeVec[2]};
    const double r[3] = {static_cast<double>(segStart[0]) - edgeStart[0],
                         static_cast<double>(segStart[1]) - edgeStart[1],
                         static_cast<double>(segStart[2]) - edgeStart[2]};
    const double a = CM_DotD(d1, d1);
    const double e = CM_DotD(d2, d2);
    const double f = CM_DotD(d2, r);
    double s = 0.0;
    double t = 0.0;
    // Zero lengths are sorted out first, because each remaining branch divides by `a`, `e` or
    // both.
    if (a == 0.0 && e == 0.0) {
        // Both are points.
    } else if (a == 0.0) {
        t = CM_ClampUnit(f / e);
    } else {
        const double c = CM_DotD(d1, r);
        if (e == 0.0) {
            s = CM_ClampUnit(-c / a);
        } else {
            const double b = CM_DotD(d1, d2);
            // For nearly parallel lines this is a small difference of large products, which single
            // precision would lose. At exactly 0 any `s` serves, so 0 is taken and `t` follows
            // from it.
            const double denom = a * e - b * b;
            s = denom != 0.0 ? CM_ClampUnit((b * f - c * e) / denom) : 0.0;
            t = (b * s + f) / e;
            // When the nearest point falls off the edge, `t` is fixed at that end and `s` must be
            // worked out again for it. Keeping the old `s` could give too large a distance.
            if (t < 0.0) {
                t = 0.0;
                s = CM_ClampUnit(-c / a);
            } else if (t > 1.0) {
                t = 1.0;
                s = CM_ClampUnit((b - c) / a);
            }
        }
    }
    double distSq = 0.0;
    for (int i = 0; i < 3; ++i) {
        const double gap = r[i] + d1[i] * s - d2[i] * t;
        distSq += gap * gap;
    }
    return static_cast<float>(distSq);
}

// Whether x, a point of the triangle's plane, lies inside it (edges included).
static bool CM_PointInTrianglePlane(const double *x, const MeshTriangle &tri, const vec3_t n)
{
    // `n` must follow the winding V0, V1, V2, as (V1 - V0) x (V2 - V0) does. The normal stored in
    // `MeshTriangle` points the other way and would turn the result round.
    const double nd[3] = {n[0], n[1], n[2]};
    for (int i = 0; i < 3; ++i) {
        const float *a = tri.v[i];
        const float *b = tri.v[(i + 1) % 3];
        const double e[3] = {static_cast<double>(b[0]) - a[0], static_cast<double>(b[1]) - a[1],
                             static_cast<double>(b[2]) - a[2]};
        const double w[3] = {x[0] - a[0], x[1] - a[1], x[2] - a[2]};
        const double c[3] = {e[1] * w[2] - e[2] * w[1], e[2] * w[0] - e[0] * w[2], e[0] * w[1] - e[1] * w[0]};
        if (CM_DotD(c, nd) < 0.0)
            return false;
    }
    return true;
}

// Whether the projection of p (at plane distance dp, in units of |n|) lies inside the triangle.
static bool CM_ProjectionInTriangle(const vec3_t p, float dp, const MeshTriangle &tri, const vec3_t n, float nLenSq)
{
    // `dp` carries one factor |n| and `n` another, hence the division by the squared length. With
    // n = (0, 0, 4) and p 3 above the plane, dp is 12, scale 0.75, and z drops by 3.
    const double scale = static_cast<double>(dp) / nLenSq;
    const double x[3] = {p[0] - scale * n[0], p[1] - scale * n[1], p[2] - scale * n[2]};
    return CM_PointInTrianglePlane(x, tri, n);
}

// Whether the segment p..q comes within sqrt(radiusSq) of the triangle.
static bool CM_SegmentNearTriangle(const vec3_t p, const vec3_t q, float radiusSq, const MeshTriangle &tri)
{
    vec3_t e1;
    vec3_t e2;
    vec3_t n;
    Vec3Sub(tri.v[1], tri.v[0], e1);
    Vec3Sub(tri.v[2], tri.v[0], e2);
    Vec3Cross(e1, e2, n);
    vec3_t fromV0;
    Vec3Sub(p, tri.v[0], fromV0);
    const float d0 = Vec3Dot(n, fromV0);
    Vec3Sub(q, tri.v[0], fromV0);
    const float d1 = Vec3Dot(n, fromV0);
    const float nLenSq = Vec3LengthSq(n);
    // The distances are scaled by |n|, so the squared radius is scaled by its square: |n| = 4 and
    // radius 2 give 64, and a point 1.5 away has 6 * 6 = 36, which is near. For a triangle without
    // area everything here is 0, and the function returns false before dividing by `nLenSq`.
    const float reach = nLenSq * radiusSq;
    const bool crosses = d0 * d1 < 0.0f;
    if (crosses) {
        // The share of the way from p to q at which the plane is crossed: d0 = 6 and d1 = -2 give
        // 0.75.
        const double f = static_cast<double>(d0) / (static_cast<double>(d0) - d1);
        const double x[3] = {p[0] + f * (q[0] - p[0]), p[1] + f * (q[1] - p[1]), p[2] + f * (q[2] - p[2])};
        if (CM_PointInTrianglePlane(x, tri, n))
            return true;
    }
    const bool pNear = reach > d0 * d0;
    const bool qNear = reach > d1 * d1;
    // Distance to the plane changes evenly along the segment, so with both ends too far on the
    // same side no point between them is near.
    if (!crosses && !pNear && !qNear)
        return false;
    if (pNear && CM_ProjectionInTriangle(p, d0, tri, n, nLenSq))
        return true;
    if (qNear && CM_ProjectionInTriangle(q, d1, tri, n, nLenSq))
        return true;
    vec3_t segVec;
    Vec3Sub(q, p, segVec);
    vec3_t e12;
    Vec3Sub(tri.v[2], tri.v[1], e12);
    // With no crossing or near end found over the inside, the nearest part of the triangle lies on
    // its border.
    return CM_SegmentSegmentDistanceSq(tri.v[0], segVec, p, e1) < radiusSq ||
           CM_SegmentSegmentDistanceSq(tri.v[0], segVec, p, e2) < radiusSq ||
           CM_SegmentSegmentDistanceSq(tri.v[1], segVec, p, e12) < radiusSq;
}

static void CM_TestCapsuleInTriangle(TraceResults *results, const uint16_t *triIndices, const TraceWork *tw)
{
    const MeshTriangle tri = CM_MeshTriangle(triIndices);
    const float radiusSq = tw->radius * tw->radius;
    bool solid;
    // Without an offset the capsule is a single sphere, and the nearest point of the triangle
    // settles it. Both branches use the plain radius without the epsilon, and a distance equal to
    // the radius is not solid.
    if (tw->offsetZ == 0.0f) {
        vec3_t ab;
        vec3_t ac;
        vec3_t closest;
        Vec3Sub(tri.v[1], tri.v[0], ab);
        Vec3Sub(tri.v[2], tri.v[0], ac);
        CM_ClosestPointOnTriangle(tw->extents.start, tri.v[0], ab, ac, closest);
        solid = Vec3DistanceSq(closest, tw->extents.start) < radiusSq;
    } else {
        vec3_t top;
        vec3_t bottom;
        Vec3Copy(tw->extents.start, top);
        Vec3Copy(tw->extents.start, bottom);
        top[2] += tw->offsetZ;
        bottom[2] -= tw->offsetZ;
        solid = CM_SegmentNearTriangle(top, bottom, radiusSq, tri);
    }
    if (!solid)
        return;
    results->fraction = 0.0f;
    // Nothing moves in a position test, so a solid start is solid throughout. The callers rely on
    // both flags being set together: the walk stops on `startsolid`, the material is written on
    // `allsolid`.
    results->allsolid = 1;
    results->startsolid = 1;
}

static void CM_TestCapsuleInPartition(const TraceWork *tw, int partitionIndex, TraceResults *results)
{
    if (!CM_StampPartition(tw, partitionIndex))
        return;
    const CollisionPartition *partition = &cm.partitions[partitionIndex];
    // One solid triangle is enough, as there is no nearer hit to look for.
    for (int i = 0; i < partition->triCount && !results->startsolid; ++i)
        CM_TestCapsuleInTriangle(results, cm.triIndices[partition->firstTri + i], tw);
}

static void CM_PositionTestInAabbTree_r(const TraceWork *tw, const CollisionAabbTree *node, TraceResults *results)
{
    auto visit = [&](const CollisionAabbTree *leaf) { CM_TestCapsuleInPartition(tw, leaf->u.partitionIndex, results); };
    auto solid = [&] { return results->startsolid != 0; };
    CM_WalkAabbTree(tw, node, visit, solid);
}

void CM_PositionTestInAabbTrees(const TraceWork *tw, const CollisionLeaf *leaf, TraceResults *results)
{
    ASSERT((!tw->isPoint));
    ASSERT((!results->allsolid));
    for (int k = 0; k < leaf->collAabbCount; ++k) {
        const CollisionAabbTree *tree = &cm.aabbTrees[leaf->firstCollAabbIndex + k];
        const CollisionMaterial *material = &cm.info.materials[tree->materialIndex];
        if (!(material->contents & tw->contents))
            continue;
        CM_PositionTestInAabbTree_r(tw, tree, results);
        // The first solid tree supplies the flags, so the order of the leaf's trees decides
        // between overlapping materials.
        if (results->allsolid) {
            CM_SetMaterialHit(material, results);
            return;
        }
    }
}

void CM_PositionTestInPrimPartition(const TraceWork *tw, const CollisionAabbTree *node, TraceResults *results)
{
    ASSERT((!tw->isPoint));
    ASSERT((!results->allsolid));
    const CollisionMaterial *material = &cm.info.materials[node->materialIndex];
    if (!(material->contents & tw->contents))
        return;
    // As in the moving version the node must be a leaf, but here the triangles are tested without
    // culling its box first.
    CM_TestCapsuleInPartition(tw, node->u.partitionIndex, results);
    if (results->allsolid)
        CM_SetMaterialHit(material, results);
}
