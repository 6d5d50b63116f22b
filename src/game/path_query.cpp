/*
 * Finds path nodes around a point and answers yes-or-no questions about pairs of nodes. A range
 * query fills one shared record, walks the spatial tree, adds the nodes that ride on entities, and
 * passes both sets through the same filter into the caller's array, unsorted. The nearest-node
 * search sorts that array and sight-traces from the point to the candidates until one is clear.
 * The pair questions read bits from matrices indexed by node number, which cover the map's
 * original nodes and not those added at run time.
 */
#include "game/path_query.h"

#include <algorithm>
#include <cmath>

#include "game/actor_dvars.h"
#include "game/pathnode_parented.h"
#include "qcommon/cm_tracequery.h"
#include "qcommon/cm_traceresults.h"
#include "qcommon/cm_world.h"
#include "qcommon/com_sessionmode.h"
#include "qcommon/dvar.h"
#include "server/sv_world.h"
#include "universal/assertive.h"

// Shared result buffer of the two nearest-node wrappers at the end of the search code; the next
// call of either one overwrites it.
path_query_result_t g_nearestNodes[PATH_NEAREST_NODES];

namespace {

constexpr int PATH_TRACE_CONTENTS = 0x820011;
constexpr float PATH_FLIGHT_TRACE_DIST = 700.0f;

// The running tree query.
struct PathCircle {
    vec3_t centre;
    // A point in the horizontal plane, not a direction: a node passes when this point is not
    // behind the node's own forward.
    float facing[2];
    bool hasFacing;
    float radiusSq;
    // Compared with the squared height difference, so the height reaches as far below the centre
    // as above it.
    float heightSq;
    uint32_t typeMask;
    // Zero switches this filter off; otherwise one shared bit is enough.
    uint32_t spawnFlagMask;
    path_query_result_t *out;
    int maxNodes;
    int nodeCount;
};
// One query at a time: the tree walk and the riding pass both append here, so nothing called
// during a query may start another.
PathCircle s_circle;

enum : int {
    PATH_MAX_RIDING_PARENTS = 1024,
    PATH_RIDING_CONTENTS = 0x820011,
};

float HorizontalDistSq(const float *a, const float *b)
{
    const float dx = a[0] - b[0];
    const float dy = a[1] - b[1];
    return dx * dx + dy * dy;
}

float DistSq(const float *a, const float *b)
{
    const float dz = a[2] - b[2];
    return HorizontalDistSq(a, b) + dz * dz;
}

// Filters one node and appends it. The caller must have checked that there is room, since the
// array is written without a further test.
void OfferNode(path_node_t *node)
{
    const pathnode_constant_t &c = node->constant;
    // A node outside the world has no distance the callers could sort or trace to.
    if (!Path_IsOriginInWorld(c.origin))
        return;
    // The stored distance ignores height, so a node on the floor above can sort ahead of one on
    // the same level.
    const float distSq = HorizontalDistSq(c.origin, s_circle.centre);
    if (distSq > s_circle.radiusSq)
        return;
    if (s_circle.hasFacing && c.forward[0] * (s_circle.facing[0] - c.origin[0]) +
                                      c.forward[1] * (s_circle.facing[1] - c.origin[1]) < 0.0f)
        return;
    // The range test comes first because shifting by a negative count or by 32 and more is
    // undefined.
    if (c.type < 0 || c.type >= 32 || !(s_circle.typeMask & (1u << c.type)))
        return;
    if (s_circle.spawnFlagMask && !(c.spawnflags & s_circle.spawnFlagMask))
        return;
    // Bit 0 of the type mask also admits the nodes flagged as not linked. A mask of -2 has all
    // bits but that one, so it leaves out both these and type 0.
    if ((c.spawnflags & PNF_DONTLINK) && !(s_circle.typeMask & 1u))
        return;
    const float dz = c.origin[2] - s_circle.centre[2];
    if (dz * dz > s_circle.heightSq)
        return;
    ASSERT(s_circle.nodeCount < s_circle.maxNodes);
    s_circle.out[s_circle.nodeCount++] = {node, distSq};
}

// Descends to the leaves the radius can touch. Child 1 holds the side above the split and child 0
// the side below; when the split lies within the radius, child 0 is handled by recursion and child
// 1 by the loop. With dist 100, radius 50 and a centre at 160, d is 60 and child 0 is skipped.
// Once the array is full, further nodes are dropped in tree order, not by distance.
void WalkTree(const path_tree_node_t *tree, float radius)
{
    while (tree->axis >= 0) {
        const float d = s_circle.centre[tree->axis] - tree->dist;
        if (d > radius) {
            tree = tree->u.child[1];
        } else if (d < -radius) {
            tree = tree->u.child[0];
        } else {
            WalkTree(tree->u.child[0], radius);
            tree = tree->u.child[1];
        }
    }
    const bool anyRiding = Path_HasParentedNodes();
    for (int i = 0; i < tree->u.s.nodeCount && s_circle.nodeCount < s_circle.maxNodes; ++i) {
        path_node_t *node = &g_pathData.nodes[tree->u.s.nodes[i]];
        // Riding nodes are met through their parents.
        if (!anyRiding || Path_GetParentedNode(node)->parentEntNum == ENTITYNUM_WORLD)
            OfferNode(node);
    }
}

// The nodes riding on the entities near the query.
void OfferRidingNodes(float radius, float height)
{
    const float reach = radius + 17.0f;
    const vec3_t mins = {s_circle.centre[0] - reach, s_circle.centre[1] - reach, s_circle.centre[2] - 2.0f};
    const vec3_t maxs = {s_circle.centre[0] + reach, s_circle.centre[1] + reach, s_circle.centre[2] + height + 32.0f};
    static int entities[PATH_MAX_RIDING_PARENTS];
    const int count = CM_AreaEntities(mins, maxs, entities, PATH_MAX_RIDING_PARENTS, PATH_RIDING_CONTENTS);
    for (int i = 0; i < count; ++i) {
        for (const path_parented_node_t *record = Path_ParentedNodesOf(entities[i]);
             record && s_circle.nodeCount < s_circle.maxNodes; record = record->next)
            OfferNode(record->node);
    }
}

struct TestBox {
    vec3_t mins;
    vec3_t maxs;
};

// Builds the box swept towards a node. The default half width on foot is 15 - 5 = 10, or 15 - 14 =
// 1 in zombies. A given width of 30 and height of 48 ask for 25, but the box is 48 - 17 = 31 tall,
// so 15.5 is used.
TestBox NearestNodeBox(const path_nearest_params_t &params, bool flying)
{
    TestBox box = flying ? TestBox{{-28.0f, -28.0f, -46.0f}, {28.0f, 28.0f, 10.0f}}
                         : TestBox{{-15.0f, -15.0f, 17.0f}, {15.0f, 15.0f, 48.0f}};
    float half = Path_IsUnitSizeGiven(params.width) ? params.width - 5.0f
                                                    : box.maxs[0] - (Com_SessionMode_IsZombiesGame() ? 14.0f : 5.0f);
    if (Path_IsUnitSizeGiven(params.height) && !flying)
        box.maxs[2] = std::max(params.height, box.mins[2]);
    // The sight trace sweeps a capsule, as wide as the box is tall at most: a unit wider than
    // tall is tested with the widest box its height allows.
    half = std::clamp(half, 0.0f, (box.maxs[2] - box.mins[2]) * 0.5f);
    box.mins[0] = box.mins[1] = -half;
    box.maxs[0] = box.maxs[1] = half;
    return box;
}

// True when the point is within 16 units of the position on both horizontal axes and between 1
// below and 49 above it; the search then accepts the node without a trace.
bool StandsOn(const vec3_t point, const vec3_t pos)
{
    return point[0] > pos[0] - 16.0f && point[0] < pos[0] + 16.0f && point[1] > pos[1] - 16.0f &&
           point[1] < pos[1] + 16.0f && point[2] > pos[2] - 1.0f && point[2] < pos[2] + 49.0f;
}

bool BoxSightClear(const vec3_t from, const vec3_t to, const TestBox &box, int ignoreEntNum)
{
    IgnoreEntParams params;
    IgnoreEntParams_Init(&params);
    params.contentmask = PATH_TRACE_CONTENTS;
    params.entityNum = ignoreEntNum;
    int hit = 0;
    return SV_SightTrace(&hit, from, box.mins, box.maxs, to, &params);
}

bool PointSightClear(const vec3_t from, const vec3_t to)
{
    const vec3_t none = {};
    IgnoreEntParams params;
    IgnoreEntParams_Init(&params);
    params.contentmask = PATH_TRACE_CONTENTS;
    int hit = 0;
    return SV_SightTrace(&hit, from, none, none, to, &params);
}

void TestPosition(const path_node_t *node, bool flying, vec3_t out)
{
    Vec3Copy(node->constant.origin, out);
    if (flying)
        out[2] = Path_NodeFlightLevel(node);
}

// Zombies units go to the nearest visible candidate, else the nearest.
path_node_t *ZombiesFallback(const vec3_t point, const path_query_result_t *candidates, int count)
{
    path_node_t *nearest = nullptr;
    path_node_t *nearestVisible = nullptr;
    float nearestSq = 0.0f;
    float visibleSq = 0.0f;
    // With this dvar on, no traces are made and the plain nearest node wins.
    const bool oldFallback = Dvar_IsOnByName("zombie_useOldPathFallback");
    vec3_t raisedPoint = {point[0], point[1], point[2] + 1.0f};
    for (int i = 0; i < count; ++i) {
        path_node_t *node = candidates[i].node;
        const float distSq = DistSq(node->constant.origin, point);
        if (!nearestVisible && (!nearest || distSq < nearestSq)) {
            nearest = node;
            nearestSq = distSq;
        }
        if (oldFallback || (nearestVisible && distSq >= visibleSq))
            continue;
        vec3_t raised = {node->constant.origin[0], node->constant.origin[1], node->constant.origin[2] + 1.0f};
        if (PointSightClear(raised, raisedPoint)) {
            nearestVisible = node;
            visibleSq = distSq;
        }
    }
    return nearestVisible ? nearestVisible : nearest;
}

int FindCandidates(const vec3_t point, path_query_result_t *candidates, int capacity,
                   const path_nearest_params_t &params)
{
    if (params.useRadiusQuery)
        return Path_NodesInRadius(point, params.radius, candidates, capacity, params.typeMask, params.spawnFlagMask);
    const dvar_t *bias = Dvar_FindByName("zombiemode_path_minz_bias");
    // Lowering the centre by h and using a height of h + 64 keeps the top 64 above the point while
    // reaching further down. For h = 120 the band runs from 304 below the point to 64 above it.
    const float h = Com_SessionMode_IsZombiesGame() ? (bias ? Dvar_GetFloat(bias) : 50.0f) : 120.0f;
    const vec3_t lowered = {point[0], point[1], point[2] - h};
    return Path_NodesInCylinder(lowered, nullptr, params.radius, h + 64.0f, candidates, capacity, params.typeMask,
                                params.spawnFlagMask);
}

// A horizontal test: the planes' third component is not read. A position exactly on a plane is
// inside, and without a hull nothing is outside.
bool OutsideHull(const path_hull_t *hull, const vec3_t pos)
{
    if (!hull)
        return false;
    for (int i = 0; i < hull->planeCount; ++i) {
        const float *plane = hull->planes[i];
        if (plane[0] * pos[0] + plane[1] * pos[1] > plane[3])
            return true;
    }
    return false;
}

uint16_t NodeIndex(const path_node_t *node)
{
    return static_cast<uint16_t>(Path_ConvertNodeToIndex(node));
}

// Bits are packed lowest first: bit 13 is bit 5 of byte 1.
bool MatrixBit(const uint8_t *bits, uint32_t bit)
{
    return (bits[bit >> 3] >> (bit & 7)) & 1;
}

} // namespace

// Height counts both up and down from the centre. The return value is the number of entries
// written, at most capacity, in no useful order. Riding nodes are left out of the tree walk
// whether or not moving paths are enabled, so with those disabled they are not returned.
int Path_NodesInCylinder(const vec3_t centre, const float *facing, float radius, float height,
                         path_query_result_t *out, int capacity, int typeMask, uint32_t spawnFlagMask)
{
    Vec3Copy(centre, s_circle.centre);
    s_circle.hasFacing = facing != nullptr;
    if (facing) {
        s_circle.facing[0] = facing[0];
        s_circle.facing[1] = facing[1];
    }
    s_circle.radiusSq = radius * radius;
    s_circle.heightSq = height * height;
    s_circle.typeMask = static_cast<uint32_t>(typeMask);
    s_circle.spawnFlagMask = spawnFlagMask;
    s_circle.out = out;
    s_circle.maxNodes = capacity;
    s_circle.nodeCount = 0;
    if (g_pathData.nodeTree && capacity > 0)
        WalkTree(g_pathData.nodeTree, radius);
    if (capacity > 0 && Path_HasParentedNodes() && Path_MovingPathsEnabled())
        OfferRidingNodes(radius, height);
    return s_circle.nodeCount;
}

int Path_NodesInRadius(const vec3_t centre, float radius, path_query_result_t *out, int capacity, int typeMask,
                       uint32_t spawnFlagMask)
{
    return Path_NodesInCylinder(centre, nullptr, radius, 1e9f, out, capacity, typeMask, spawnFlagMask);
}

// Linked nodes sort before unlinked ones whatever their distance; the nearest-node search relies
// on this.
bool Path_CompareNodeDistances(const path_query_result_t &a, const path_query_result_t &b)
{
    const bool aLinked = a.node->dynamic.wLinkCount != 0;
    const bool bLinked = b.node->dynamic.wLinkCount != 0;
    if (aLinked != bLinked)
        return aLinked;
    return a.distSq < b.distSq;
}

// Two passes over the sorted candidates. The first takes the nearest linked node inside the hull
// that the point stands on or sees; the second tries the deferred ones, linked nodes outside the
// hull before unlinked ones because of the sort. If both fail, the result is null outside zombies.
// The candidates stay sorted for the caller, and candidateCount must not be null.
path_node_t *Path_NearestNode(const vec3_t point, path_query_result_t *candidates, int capacity,
                              const path_nearest_params_t &params, int *candidateCount)
{
    // No node is walked to from outside the world, and no sight trace starts there.
    if (!Path_IsOriginInWorld(point)) {
        *candidateCount = 0;
        return nullptr;
    }
    const int count = FindCandidates(point, candidates, capacity, params);
    *candidateCount = count;
    std::sort(candidates, candidates + count, Path_CompareNodeDistances);
    const bool flying = (params.spawnFlagMask & PNF_QUADROTOR) != 0;
    const TestBox box = NearestNodeBox(params, flying);
    path_node_t *deferred[PATH_MAX_DEFERRED_NODES];
    int deferredCount = 0;
    for (int i = 0; i < count; ++i) {
        path_node_t *node = candidates[i].node;
        if (!node->dynamic.wLinkCount) {
            // Nodes beyond the limit miss the second pass but are still seen by the zombies
            // fallback.
            if (deferredCount < PATH_MAX_DEFERRED_NODES)
                deferred[deferredCount++] = node;
            continue;
        }
        vec3_t pos;
        TestPosition(node, flying, pos);
        // Tested before the hull, so a node underfoot wins even when it lies outside.
        if (StandsOn(point, pos))
            return node;
        if (OutsideHull(params.hull, pos)) {
            if (deferredCount < PATH_MAX_DEFERRED_NODES)
                deferred[deferredCount++] = node;
            continue;
        }
        if (BoxSightClear(point, pos, box, params.ignoreEntNum))
            return node;
    }
    for (int i = 0; i < deferredCount; ++i) {
        vec3_t pos;
        TestPosition(deferred[i], flying, pos);
        if (BoxSightClear(point, pos, box, params.ignoreEntNum))
            return deferred[i];
    }
    if (!Com_SessionMode_IsZombiesGame())
        return nullptr;
    return ZombiesFallback(point, candidates, count);
}

path_node_t *Path_NearestNodeFromRadius(const vec3_t point, int ignoreEntNum, float width, float height,
                                        uint32_t spawnFlagMask)
{
    // The radius query sets a height of 1e9, so nodes at practically any height are candidates,
    // unlike in the hull variant below.
    const path_nearest_params_t params = {-2, 192.0f, true, ignoreEntNum, width, height, spawnFlagMask};
    int count = 0;
    return Path_NearestNode(point, g_nearestNodes, PATH_NEAREST_NODES, params, &count);
}

path_node_t *Path_NearestNodeInHull(const vec3_t point, const path_hull_t *hull, int ignoreEntNum, float width,
                                    float height, uint32_t spawnFlagMask)
{
    path_nearest_params_t params = {-2, 192.0f, false, ignoreEntNum, width, height, spawnFlagMask};
    params.hull = hull;
    int count = 0;
    return Path_NearestNode(point, g_nearestNodes, PATH_NEAREST_NODES, params, &count);
}

// A bit of the vis matrix for the pair: the node with itself is in both relations, a run-time
// node in neither.
static bool Path_VisRelation(const path_node_t *node0, const path_node_t *node1, bool second)
{
    const uint32_t i = NodeIndex(node0);
    const uint32_t j = NodeIndex(node1);
    if (i == j)
        return true;
    const uint32_t m = g_pathData.originalNodeCount;
    if (i >= m || j >= m || !g_pathData.pathVis)
        return false;
    const uint32_t lo = std::min(i, j);
    const uint32_t hi = std::max(i, j);
    // One square matrix holds both relations without overlap: the first uses cells above the
    // diagonal, the second those on or below it. With m = 10 and nodes 2 and 5, the bits are 5 + 2
    // * 10 = 25 and 2 + 4 * 10 = 42. Ordering the pair makes the answer symmetric, and since the
    // indices differ, hi is at least 1 and hi - 1 cannot wrap.
    return MatrixBit(g_pathData.pathVis, second ? lo + (hi - 1) * m : hi + lo * m);
}

bool Path_NodesVisible(const path_node_t *node0, const path_node_t *node1)
{
    return Path_VisRelation(node0, node1, false);
}

bool Path_NodesSecondRelation(const path_node_t *node0, const path_node_t *node1)
{
    return Path_VisRelation(node0, node1, true);
}

bool Path_NodesSmooth(const path_node_t *node0, const path_node_t *node1)
{
    const uint32_t i = NodeIndex(node0);
    const uint32_t j = NodeIndex(node1);
    const uint32_t m = g_pathData.originalNodeCount;
    if (i >= m || j >= m || !g_pathData.smoothCache)
        return false;
    // Directional, unlike the vis relations: with m = 10, from 2 to 5 is bit 25 and from 5 to 2 is
    // bit 52.
    const uint32_t bit = i * m + j;
    ASSERT((bit >> 3) < g_pathData.smoothBytes);
    return MatrixBit(g_pathData.smoothCache, bit);
}

// The height found by the brush model trace wins; without one, the node's own height plus the
// fly-height dvar, or plus nothing if that is not registered.
float Path_NodeFlightLevel(const path_node_t *node)
{
    float height = 0.0f;
    if (CM_TraceBrushModelsVertical(node->constant.origin, PATH_FLIGHT_TRACE_DIST, &height, 0))
        return height;
    return node->constant.origin[2] + (g_quadrotorFlyHeight ? Dvar_GetFloat(g_quadrotorFlyHeight) : 0.0f);
}

// An unseen node is covered from, which includes any pair of different nodes with a run-time node
// in it. A visible one needs a cover or turret node facing it: with a unit forward, 0.5 means
// within 60 degrees horizontally.
bool Path_NodeCoveredFrom(const path_node_t *node, const path_node_t *other)
{
    if (!Path_NodesVisible(node, other))
        return true;
    if (!Path_IsCoverOrTurretNode(node))
        return false;
    float dir[2] = {other->constant.origin[0] - node->constant.origin[0],
                    other->constant.origin[1] - node->constant.origin[1]};
    const float len = std::sqrt(dir[0] * dir[0] + dir[1] * dir[1]);
    // Nodes at the same horizontal spot keep a zero direction, which avoids a division by zero and
    // yields false.
    if (len > 0.0f) {
        dir[0] /= len;
        dir[1] /= len;
    }
    return node->constant.forward[0] * dir[0] + node->constant.forward[1] * dir[1] > 0.5f;
}
