/*
 * Turns the loaded vehicle nodes into two networks: spline chains, joined by next and previous
 * indexes with gaps in their values interpolated, and a graph with a shared link table. Route
 * queries snap both points to the nearest graph node, run A* over the links and store the result
 * in a pooled slot, which a vehicle_pathpos_t holds by index; a second pool holds paths from the
 * actor navigation. Chains and links must be built before a route is searched or a saved one
 * loaded, and VP_ResetLinksAndRoutes must run first, as it marks the pool slots free. The rest
 * lays physics walls along a sampled track and draws paths for debugging.
 */
#include "game/g_vehicle_path_links.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "clientscript/scr_stringlist.h"
#include "clientscript/scr_vm_native.h"
#include "game/actor_navigation.h"
#include "game/g_debug_draw.h"
#include "game/g_local.h"
#include "game/g_vehicle_path_nodes.h"
#include "game/g_vehicle_path_pos.h"
#include "game/path_find.h"
#include "game/path_follow.h"
#include "game/pathnode.h"
#include "gfx_d3d/r_debug.h"
#include "physics/phys_geom_build.h"
#include "physics/phys_world.h"
#include "qcommon/com_error.h"
#include "qcommon/com_print.h"
#include "qcommon/cm_traceresults.h"
#include "qcommon/dvar.h"
#include "server/sv_world.h"
#include "universal/com_vector.h"
#include "universal/memfile.h"
#include "vehicle/vehicle_def.h"
#include "vehicle/vehicle_record.h"

// Slot 0 stays unused because AddLink raises the count before it writes, so a link index of 0 or
// below means no link. The links of one node lie side by side, from firstLink on for numLinks
// entries.
vehicle_node_link_t s_node_links[VEHICLE_NODE_LINK_COUNT];
// Both the number of links and the highest index in use, since the links start at 1.
int16_t s_numVehicleNodeLinks;

namespace {

struct vehicle_ai_path_t {
    path_t path;
    int32_t owner; // ENTITYNUM_NONE: free
};

// Bits, not exclusive states: a node taken from the queue keeps ROUTE_QUEUED and gains ROUTE_DONE.
// No bit set means the search has not reached the node yet.
enum : uint8_t {
    ROUTE_QUEUED = 1,
    ROUTE_DONE = 2,
};

// One search's notes on a node. The search runs from the goal, so cost is the length already
// covered from the goal to this node, estimate the straight distance still left to the start, and
// total their sum. parent is the next node on the way to the goal.
struct route_scratch_t {
    int16_t parent;
    uint8_t state;
    float cost;
    float total;
    float estimate;
};

vehicle_custom_path_t s_customPaths[MAX_CUSTOM_PATHS];
vehicle_ai_path_t s_aiPaths[MAX_AI_VEHICLE_PATHS];
route_scratch_t s_routeScratch[VEHICLE_NODE_COUNT];
// Kept in no order of cost: TakeBestQueued scans it for the lowest total, so a node's total may
// change while it waits here.
int16_t s_pathQueue[VEHICLE_PATH_QUEUE_MAX];
int s_pathQueueCount;

vehicle_track_record_t s_track[VEHICLE_TRACK_MAX_RECORDS];
int s_trackCount;
// The node the last track was asked for, kept so that VP_RebuildLastTrack can build it again; -1
// for no track.
int s_trackNode = -1;

// Decides which part of node.link is in use: link.graph for a graph node, link.splineNode for a
// chain node. Code that walks nodes has to ask this before it reads either.
bool IsGraphNode(const vehicle_node_t &node)
{
    return (node.spawnflags & VNODE_GRAPH) != 0;
}

// Chains

void JoinChainNeighbours()
{
    // Takes the first match in node order for both directions, so the two need not mirror each
    // other: if A and B both target C, both get C as next but C gets only the first of them as
    // previous. An index is written only on a match; a node without one keeps what it had.
    for (int i = 0; i < s_numNodes; ++i) {
        vehicle_node_t &node = s_nodes[i];
        if (IsGraphNode(node))
            continue;
        if (node.target) {
            for (int j = 0; j < s_numNodes; ++j) {
                if (s_nodes[j].targetname == node.target) {
                    // A node that targets itself ends its chain instead of looping on the spot.
                    node.link.splineNode.nextIdx = static_cast<int16_t>(j == i ? -1 : j);
                    break;
                }
            }
        }
        if (node.targetname) {
            for (int j = 0; j < s_numNodes; ++j) {
                if (j != i && s_nodes[j].target == node.targetname) {
                    node.link.splineNode.prevIdx = static_cast<int16_t>(j);
                    break;
                }
            }
        }
    }
}

// Values the map did not give are worked out again from scratch.
void ForgetUngivenValues(vehicle_node_t &node)
{
    // -1 fails both validity tests in Interpolate. Without this, values filled in by an earlier
    // linking would pass for values of the map when the chains are linked again.
    if (!(node.spawnflags & VNODE_HAS_SPEED))
        node.speed = -1.0f;
    if (!(node.spawnflags & VNODE_HAS_LOOKAHEAD))
        node.lookahead = -1.0f;
    if (!(node.spawnflags & VNODE_HAS_RADIUS))
        node.radius = -1.0f;
}

// Sets the direction and length of the segment from this node to the next. The last node of a
// chain borrows the segment that leads into it, so that it still faces the way of travel. Nodes
// without VNODE_ROTATE take their angles from that direction, and so count as given when a
// rotating neighbour interpolates its own.
void PrepareChainSegment(vehicle_node_t &node)
{
    ForgetUngivenValues(node);
    const int next = node.link.splineNode.nextIdx;
    const int prev = node.link.splineNode.prevIdx;
    if (next >= 0) {
        Vec3Sub(s_nodes[next].origin, node.origin, node.dir);
    } else if (prev >= 0) {
        Vec3Sub(node.origin, s_nodes[prev].origin, node.dir);
    } else {
        Com_PrintWarning(CON_CHANNEL_AI, "Vehicle spline node without next or prev nodes (%6.2f,%6.2f,%6.2f)",
                         node.origin[0], node.origin[1], node.origin[2]);
    }
    // A node alone has no segment: it points along x with no length.
    if (next >= 0 || prev >= 0) {
        // Vec3Normalize returns the length from before it scaled the vector, so one call gives
        // both values.
        node.length = Vec3Normalize(node.dir);
    } else {
        Vec3Set(node.dir, 1.0f, 0.0f, 0.0f);
        node.length = 0.0f;
    }
    if (!(node.spawnflags & VNODE_ROTATE))
        Vec3ToAngles(node.dir, node.angles);
}

// Needs the segment lengths of the whole chain, so it runs only after PrepareChainSegment has been
// through every chain node. A node filled here serves as a source for the nodes filled after it.
void FillChainValues(int i)
{
    vehicle_node_t &node = s_nodes[i];
    node.speed = VP_GetInterpolatedSpeed(i);
    // Interpolation itself yields zero or more, so a negative value here is one the map gave.
    // Com_Error with ERR_DROP does not return.
    if (node.speed < 0.0f)
        Com_Error(ERR_DROP, "\x15Vehicle path node at( %f, %f, %f ) has negative speed\n", node.origin[0],
                  node.origin[1], node.origin[2]);
    node.lookahead = VP_GetInterpolatedLookahead(i);
    node.radius = VP_GetInterpolatedRadius(i);
    node.tension = VP_GetInterpolatedTension(i);
    if (node.spawnflags & VNODE_ROTATE)
        VP_GetInterpolatedAngles(i, node.angles);
    for (float &angle : node.angles)
        angle = AngleNormalize180(angle);
    // A speed or lookahead of zero makes the node a stop: the chain is cut behind it. The end of a
    // chain then gets 1.0 for whichever of the two is zero, so neither stays at zero there.
    if (node.speed <= 0.0f || node.lookahead <= 0.0f)
        node.link.splineNode.nextIdx = -1;
    if (node.link.splineNode.nextIdx < 0) {
        if (node.speed <= 0.0f)
            node.speed = 1.0f;
        if (node.lookahead <= 0.0f)
            node.lookahead = 1.0f;
        node.splineParam = 1.0f;
    }
}

// A spline chain that closes on itself has no end: its walk stops after every node once.
void SetSplineParams(int start)
{
    // A node's parameter is the share of the chain's length that lies before it. With segments of
    // 100 and 300 the three nodes get 0, 0.25 and 1. The last node's length is left out, as it
    // only repeats the segment before it.
    float total = 0.0f;
    int count = 0;
    for (int n = start; n >= 0 && count < s_numNodes; n = s_nodes[n].link.splineNode.nextIdx, ++count) {
        if (s_nodes[n].link.splineNode.nextIdx >= 0)
            total += s_nodes[n].length;
    }
    float before = 0.0f;
    count = 0;
    for (int n = start; n >= 0 && count < s_numNodes; n = s_nodes[n].link.splineNode.nextIdx, ++count) {
        vehicle_node_t &node = s_nodes[n];
        // The end is always 1, whatever rounding would give, and a chain with no length gets 0
        // before its end instead of a division by zero.
        if (node.link.splineNode.nextIdx < 0 || total <= 0.0f) {
            node.splineParam = node.link.splineNode.nextIdx < 0 ? 1.0f : 0.0f;
            continue;
        }
        node.splineParam = before / total;
        before += node.length;
    }
}

// Interpolation of what a node lacks from the nearest nodes that have it.

struct found_value_t {
    bool found;
    // The index of the node found, not its speed or radius; the callers cast it back to int and
    // read the member they want.
    float value;
    // The length of the path between the asking node and the one found.
    float dist;
};

// Walks toward the chain's start, adding the segment of each node passed, which is the one that
// leads on toward the asking node. It stops on coming round to index; the step limit ends a walk
// caught in a loop that does not contain index.
template <class Valid> found_value_t WalkBack(int index, Valid valid)
{
    found_value_t out = {false, 0.0f, 0.0f};
    int n = s_nodes[index].link.splineNode.prevIdx;
    for (int steps = 0; n >= 0 && n != index && steps < s_numNodes; ++steps) {
        out.dist += s_nodes[n].length;
        if (valid(s_nodes[n])) {
            out.found = true;
            out.value = static_cast<float>(n);
            return out;
        }
        n = s_nodes[n].link.splineNode.prevIdx;
    }
    return out;
}

// The mirror of WalkBack. The asking node's own segment must be counted, so the walk starts on the
// node itself, but step 0 never tests it. A node's segment is added only after the test, so the
// length beyond the node found stays out.
template <class Valid> found_value_t WalkForward(int index, Valid valid)
{
    found_value_t out = {false, 0.0f, 0.0f};
    int n = index;
    for (int steps = 0; n >= 0 && steps < s_numNodes; ++steps) {
        if (steps > 0 && n == index)
            break;
        if (steps > 0 && valid(s_nodes[n])) {
            out.found = true;
            out.value = static_cast<float>(n);
            return out;
        }
        out.dist += s_nodes[n].length;
        n = s_nodes[n].link.splineNode.nextIdx;
    }
    return out;
}

// A given value is returned as it is; otherwise the nearest valid values on both sides are blended
// by distance. With 10 at the first of four nodes, 40 at the last and segments of 100, the second
// gets 10 + 30 * 100 / 300 = 20. The third then finds that 20 next to it and gets 20 + 20 * 100 /
// 200 = 30, so filling in sequence keeps the line straight. With one side found its value is taken
// whole, with none the result is 0.
float Interpolate(int index, float vehicle_node_t::*member, int32_t givenBit, bool zeroValid)
{
    const vehicle_node_t &node = s_nodes[index];
    if (node.spawnflags & givenBit)
        return node.*member;
    const auto valid = [&](const vehicle_node_t &n) { return zeroValid ? n.*member >= 0.0f : n.*member > 0.0f; };
    const found_value_t back = WalkBack(index, valid);
    const found_value_t fwd = WalkForward(index, valid);
    const float vBack = back.found ? s_nodes[static_cast<int>(back.value)].*member : 0.0f;
    const float vFwd = fwd.found ? s_nodes[static_cast<int>(fwd.value)].*member : 0.0f;
    if (!back.found && !fwd.found)
        return 0.0f;
    if (!back.found)
        return vFwd;
    if (!fwd.found)
        return vBack;
    const float total = back.dist + fwd.dist;
    if (total <= 0.0f)
        return 0.0f;
    return vBack + (vFwd - vBack) * back.dist / total;
}

// One component that differs from VNODE_ANGLES_UNSET is enough for the whole set to count as
// given.
bool AnglesGiven(const vehicle_node_t &node)
{
    return node.angles[0] != VNODE_ANGLES_UNSET || node.angles[1] != VNODE_ANGLES_UNSET ||
           node.angles[2] != VNODE_ANGLES_UNSET;
}

// Graph links

void SetGraphDefaults(vehicle_node_t &node)
{
    ForgetUngivenValues(node);
    // AddLink takes a count of zero as the sign to set firstLink, so a count left from an earlier
    // build would make it append to a stale range.
    node.link.graph.numLinks = 0;
    if (node.speed <= 0.0f)
        node.speed = 1760.0f;
    if (node.radius <= 0.0f)
        node.radius = 200.0f;
    if (node.lookahead <= 0.0f) {
        // With the default radius of 200 this gives 320.
        node.lookahead = node.radius * 2.0f * 0.8f;
        if (node.lookahead <= 0.0f)
            node.lookahead = 200.0f;
    }
}

// Appends to the end of the shared table and stretches the node's range over it. This only holds
// while one node gets its links without another node's in between, as VP_BuildNodeLinks does.
// False means the table is full and nothing was added.
bool AddLink(vehicle_node_t &node, int to)
{
    if (s_numVehicleNodeLinks + 1 >= VEHICLE_NODE_LINK_COUNT)
        return false;
    const int index = ++s_numVehicleNodeLinks;
    if (!node.link.graph.numLinks)
        node.link.graph.firstLink = static_cast<int16_t>(index);
    ++node.link.graph.numLinks;
    vehicle_node_link_t &link = s_node_links[index];
    link.nextIdx = static_cast<int16_t>(to);
    Vec3Sub(s_nodes[to].origin, node.origin, link.dir);
    link.length = Vec3Normalize(link.dir);
    return true;
}

// The test for a targetname comes first because a name of 0 would otherwise match the unset
// targets of other nodes.
bool Targets(const vehicle_node_t &from, const vehicle_node_t &to)
{
    return to.targetname && (to.targetname == from.target || to.targetname == from.target2);
}

// Route search

void QueueRemove(int at)
{
    for (int i = at; i + 1 < s_pathQueueCount; ++i)
        s_pathQueue[i] = s_pathQueue[i + 1];
    --s_pathQueueCount;
}

// The queue must not be empty. Among equal totals the node queued last wins, since the scan runs
// from the end and changes only for a strictly lower total.
int TakeBestQueued()
{
    int best = s_pathQueueCount - 1;
    for (int i = s_pathQueueCount - 2; i >= 0; --i) {
        if (s_routeScratch[s_pathQueue[i]].total < s_routeScratch[s_pathQueue[best]].total)
            best = i;
    }
    const int node = s_pathQueue[best];
    QueueRemove(best);
    return node;
}

// Offers the node at the far end of a link a way to the goal through the node just taken. A
// finished node is not opened again: link lengths are straight distances, as the estimate is, so
// no shorter way to it can turn up later.
void Consider(int taken, const vehicle_node_link_t &link, int start)
{
    const int w = link.nextIdx;
    route_scratch_t &scratch = s_routeScratch[w];
    // Disabled nodes are refused only when reached over a link. The goal is queued directly and
    // passes even when disabled; a disabled start is not reached unless it is the goal itself.
    if ((s_nodes[w].spawnflags & VNODE_DISABLED) || (scratch.state & ROUTE_DONE))
        return;
    const float cost = link.length + s_routeScratch[taken].cost;
    if (!(scratch.state & ROUTE_QUEUED)) {
        // With the queue full the node is dropped without ROUTE_QUEUED, so another neighbour may
        // still offer it once there is room.
        if (s_pathQueueCount >= VEHICLE_PATH_QUEUE_MAX)
            return;
        s_pathQueue[s_pathQueueCount++] = static_cast<int16_t>(w);
        scratch.state |= ROUTE_QUEUED;
    } else if (cost >= scratch.cost) {
        return;
    }
    // Also reached when a waiting node gets a cheaper way. Its queue entry stays as it is, because
    // totals are read from the scratch record at the time of taking.
    scratch.parent = static_cast<int16_t>(taken);
    scratch.cost = cost;
    scratch.estimate = Vec3Distance(s_nodes[start].origin, s_nodes[w].origin);
    scratch.total = cost + scratch.estimate;
}

// A* from the goal node toward the start node, so that parents lead from the start to the goal.
bool SearchRoute(int start, int goal)
{
    // Clears the state bits of the last search; a leftover ROUTE_DONE would close nodes to this
    // one.
    std::memset(s_routeScratch, 0, sizeof(s_routeScratch));
    s_pathQueueCount = 0;
    s_pathQueue[s_pathQueueCount++] = static_cast<int16_t>(goal);
    route_scratch_t &first = s_routeScratch[goal];
    first.state = ROUTE_QUEUED;
    first.parent = -1;
    first.estimate = Vec3Distance(s_nodes[start].origin, s_nodes[goal].origin);
    first.total = first.estimate;
    while (s_pathQueueCount > 0) {
        const int taken = TakeBestQueued();
        s_routeScratch[taken].state |= ROUTE_DONE;
        // Only when the start is taken, not when it is first queued, is its parent chain known to
        // be the shortest.
        if (taken == start)
            return true;
        const vehicle_node_t &node = s_nodes[taken];
        // The links are followed from the goal outward while the vehicle drives them the other
        // way. This works because VP_BuildNodeLinks gives both ends of a connection a link.
        for (int l = 0; l < node.link.graph.numLinks; ++l)
            Consider(taken, s_node_links[node.link.graph.firstLink + l], start);
    }
    return false;
}

// The index in the link table, or -1 when no link leads there.
int LinkTo(const vehicle_node_t &from, int to)
{
    for (int l = 0; l < from.link.graph.numLinks; ++l) {
        const int index = from.link.graph.firstLink + l;
        if (s_node_links[index].nextIdx == to)
            return index;
    }
    return -1;
}

// Writes the route from the start up to, not including, the goal node; false past the limit.
bool WriteRoute(vehicle_custom_path_t *route, int start, int goal, int *count)
{
    // Follows the parents the search left, so SearchRoute must just have returned true for the
    // same pair. Each entry pairs a node with the link that leaves it; start equal to goal gives a
    // count of 0.
    int n = 0;
    for (int node = start; node != goal; node = s_routeScratch[node].parent) {
        if (n >= VEHICLE_CUSTOM_PATH_NODES - 1)
            return false;
        route->nodes[n] = static_cast<int16_t>(node);
        route->links[n] = static_cast<int16_t>(LinkTo(s_nodes[node], s_routeScratch[node].parent));
        ++n;
    }
    *count = n;
    return true;
}

void EndRoute(vehicle_custom_path_t *route, int count)
{
    // Slots are handed out without being cleared, so the -1 keeps a reader from running on into
    // nodes of a longer route stored here before.
    route->nodes[count] = -1;
    route->links[count] = -1;
}

// The goal leg: a goal inside the goal node's radius, or behind the way in, ends the route
// before that node.
int AddGoalLeg(vehicle_custom_path_t *route, int count, int goal, const vec3_t goalPoint, vehicle_pathpos_t *pathPos)
{
    const vehicle_node_t &g = s_nodes[goal];
    // A goal within the radius counts as reached at the goal node, so the route can turn toward it
    // from the node before.
    if (Vec3DistanceSq(g.origin, goalPoint) < g.radius * g.radius)
        return count;
    vec3_t dir;
    Vec3Sub(goalPoint, g.origin, dir);
    Vec3Normalize(dir);
    Vec3Copy(dir, pathPos->goalLegDir);
    if (count > 0) {
        const int link = route->links[count - 1];
        // Below -0.3 the goal lies more than about 107 degrees off the direction of the last link:
        // driving to the goal node would mean turning back, so the final leg starts one node
        // earlier.
        if (link > 0 && Vec3Dot(dir, s_node_links[link].dir) < -0.3f)
            return count;
    }
    route->nodes[count] = static_cast<int16_t>(goal);
    route->links[count] = -1;
    return count + 1;
}

// Tracks

void TrackGround(const vec3_t point, vec3_t out)
{
    // Starting 30 above the point finds ground that rises toward the edge of the track. With zero
    // extents the capsule is a plain line, and when it hits nothing the result is its end, 70
    // below the point.
    const vec3_t start = {point[0], point[1], point[2] + 30.0f};
    const vec3_t end = {point[0], point[1], point[2] - 70.0f};
    const vec3_t zero = {0.0f, 0.0f, 0.0f};
    IgnoreEntParams params;
    IgnoreEntParams_Init(&params);
    TraceResults trace;
    G_TraceCapsule(&trace, start, zero, zero, end, ENTITYNUM_NONE, 0x2811011, &params);
    for (int i = 0; i < 3; ++i)
        out[i] = start[i] + (end[i] - start[i]) * trace.fraction;
}

// Checks no limit: the caller has to make sure that s_trackCount is below
// VEHICLE_TRACK_MAX_RECORDS.
void RecordTrackPoint(const vehicle_pathpos_t &pos)
{
    vehicle_track_record_t &record = s_track[s_trackCount++];
    Vec3Copy(pos.origin, record.point);
    record.width = pos.width;
}

// A wall 10 units thick just outside one edge of the track, from 25 below to 75 above it.
void AddTrackWall(const vec3_t from, const vec3_t to, const vec3_t m, const vec3_t side, float outward)
{
    const float length = Vec3Distance(from, to);
    // The box stays level: its long axis is m without the height, and its height follows the from
    // point. Moving the centre out by half the thickness puts the inner face on the edge line.
    vec3_t axis[3] = {{m[0], m[1], 0.0f}, {side[0], side[1], side[2]}, {0.0f, 0.0f, 1.0f}};
    Vec3Normalize(axis[0]);
    vec3_t centre;
    for (int i = 0; i < 3; ++i)
        centre[i] = from[i] + axis[0][i] * length * 0.5f + side[i] * 5.0f * outward + axis[2][i] * 25.0f;
    const vec3_t halfSize = {length * 0.5f, 5.0f, 50.0f};
    gjk_user_obb_add(axis, centre, halfSize);
}

// The edge segment between two ground points as a translucent debug quad 40 units high.
void DrawTrackEdge(const vec3_t from, const vec3_t to)
{
    const float color[4] = {0.0f, 1.0f, 1.0f, 0.25f};
    const float quad[4][3] = {{from[0], from[1], from[2]},
                              {to[0], to[1], to[2]},
                              {to[0], to[1], to[2] + 40.0f},
                              {from[0], from[1], from[2] + 40.0f}};
    R_AddDebugPolygonGlobal(4, quad, color, true, color, true);
}

// Works out the left (0) and right (1) ground points of a record, then joins them to those of the
// record before, which the previous pass of the loop filled in. The physics lock is held from the
// clearing to the last wall, so the set of boxes is replaced as a whole.
void PlaceTrackEdges()
{
    vec3_t prevDir = {0.0f, 0.0f, 0.0f};
    Phys_Lock();
    gjk_user_obbs_clear();
    R_ClearDebugPolygons();
    for (int i = 0; i + 1 < s_trackCount; ++i) {
        vehicle_track_record_t &record = s_track[i];
        vec3_t d;
        Vec3Sub(s_track[i + 1].point, record.point, d);
        Vec3Normalize(d);
        vec3_t m;
        // The average of the incoming and outgoing directions, so the edge points at a bend lie
        // across its middle. Going from +y to +x gives m = (0.5, 0.5) and a side vector of about
        // (0.71, -0.71), to the right of travel.
        if (i == 0)
            Vec3Copy(d, m);
        else
            Vec3Set(m, (d[0] + prevDir[0]) * 0.5f, (d[1] + prevDir[1]) * 0.5f, (d[2] + prevDir[2]) * 0.5f);
        vec3_t side = {m[1], -m[0], 0.0f};
        Vec3Normalize(side);
        vec3_t edge;
        Vec3Mad(record.point, -record.width, side, edge);
        TrackGround(edge, record.ground[0]);
        Vec3Mad(record.point, record.width, side, edge);
        TrackGround(edge, record.ground[1]);
        if (i > 0) {
            AddTrackWall(s_track[i - 1].ground[0], record.ground[0], m, side, -1.0f);
            AddTrackWall(s_track[i - 1].ground[1], record.ground[1], m, side, 1.0f);
            DrawTrackEdge(s_track[i - 1].ground[0], record.ground[0]);
            DrawTrackEdge(s_track[i - 1].ground[1], record.ground[1]);
        }
        Vec3Copy(d, prevDir);
    }
    Phys_Unlock();
}

// Steps of 0.05 s between two orientation markers of a drawn path: two seconds of travel.
constexpr int kPathMarkerSteps = 40;
constexpr float kPathMarkerHalf = 40.0f;

// An 80-unit triangle pointing along the path with a fin standing on its base, turned to the angles.
void DrawOrientationMarker(const vec3_t origin, const vec3_t angles)
{
    const float yellow[4] = {1.0f, 1.0f, 0.0f, 1.0f};
    vec3_t forward, right, up;
    AnglesToVectors(angles, forward, right, up);
    vec3_t tip, back, backLeft, backRight, top;
    Vec3Mad(origin, kPathMarkerHalf, forward, tip);
    Vec3Mad(origin, -kPathMarkerHalf, forward, back);
    Vec3Mad(back, -kPathMarkerHalf, right, backLeft);
    Vec3Mad(back, kPathMarkerHalf, right, backRight);
    Vec3Mad(back, kPathMarkerHalf, up, top);
    G_DebugLine(tip, backLeft, yellow, 1);
    G_DebugLine(backLeft, backRight, yellow, 1);
    G_DebugLine(backRight, tip, yellow, 1);
    G_DebugLine(tip, top, yellow, 1);
    G_DebugLine(top, back, yellow, 1);
}

void DrawNodeBox(const vehicle_node_t &node, float half, const float *color)
{
    const vec3_t mins = {-half, -half, -half};
    const vec3_t maxs = {half, half, half};
    G_DebugBox(node.origin, mins, maxs, 0.0f, color, 1, 0);
}

void DrawGraphNear(const float *centre)
{
    const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    for (int i = 0; i < s_numNodes; ++i) {
        const vehicle_node_t &node = s_nodes[i];
        if (!IsGraphNode(node) || Vec3DistanceSq(node.origin, centre) > 3000.0f * 3000.0f)
            continue;
        for (int l = 0; l < node.link.graph.numLinks; ++l)
            G_DebugLine(node.origin, s_nodes[s_node_links[node.link.graph.firstLink + l].nextIdx].origin, white, 1);
        G_DebugCircle(node.origin, node.radius, white, 1, true, 0);
    }
}

// Stops on return to the start; the step limit covers a chain that runs into a loop further on. A
// negative start draws nothing.
void DrawChainBoxes(int start)
{
    const float green[4] = {0.0f, 1.0f, 0.0f, 1.0f};
    const float blue[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    const vehicle_node_t *selected = VP_GetLiveUpdateSelection();
    int n = start;
    for (int steps = 0; n >= 0 && steps < s_numNodes; ++steps) {
        const vehicle_node_t &node = s_nodes[n];
        DrawNodeBox(node, 8.0f, n == start || &node == selected ? green : blue);
        n = node.link.splineNode.nextIdx;
        if (n == start)
            break;
    }
}

} // namespace

// Has to run before the first AI path is allocated: a slot is free only when its owner is
// ENTITYNUM_NONE, which the zeroed static array does not hold. A path position that still carries
// a slot index from before must not use it afterwards, as the slot may go to another.
void VP_ResetLinksAndRoutes()
{
    s_numVehicleNodeLinks = 0;
    for (vehicle_custom_path_t &route : s_customPaths)
        route.inUse = 0;
    for (vehicle_ai_path_t &ai : s_aiPaths)
        ai.owner = ENTITYNUM_NONE;
    // The walls of the last track go with the level.
    if (s_trackNode >= 0) {
        Phys_Lock();
        gjk_user_obbs_clear();
        Phys_Unlock();
    }
    s_trackCount = 0;
    s_trackNode = -1;
}

// With keepLinks set, the next and previous indexes stay as they are, cuts made at stops included,
// and only the values derived from them are worked out again.
void VP_LinkNodeChains(int keepLinks)
{
    if (!keepLinks)
        JoinChainNeighbours();
    // Three separate passes, because each needs the one before finished for the chain:
    // interpolation adds up segment lengths on both sides, and the spline parameters depend on
    // where FillChainValues cut the chain.
    for (int i = 0; i < s_numNodes; ++i) {
        if (!IsGraphNode(s_nodes[i]))
            PrepareChainSegment(s_nodes[i]);
    }
    for (int i = 0; i < s_numNodes; ++i) {
        if (!IsGraphNode(s_nodes[i]))
            FillChainValues(i);
    }
    for (int i = 0; i < s_numNodes; ++i) {
        const vehicle_node_t &node = s_nodes[i];
        // Only a node with no previous one starts a walk, so a closed ring, which has none, keeps
        // its splineParam values.
        if (!IsGraphNode(node) && (node.spawnflags & VNODE_SPLINE) && node.link.splineNode.prevIdx < 0)
            SetSplineParams(i);
    }
}

// A full link table takes no more links; every graph node still gets its defaults and forgets
// the links of the last build, which may now belong to other nodes.
void VP_BuildNodeLinks()
{
    s_numVehicleNodeLinks = 0;
    bool full = false;
    for (int i = 0; i < s_numNodes; ++i) {
        vehicle_node_t &node = s_nodes[i];
        if (!IsGraphNode(node))
            continue;
        SetGraphDefaults(node);
        for (int j = 0; j < s_numNodes && !full; ++j) {
            const vehicle_node_t &other = s_nodes[j];
            if (j == i || !IsGraphNode(other))
                continue;
            // Either node naming the other is enough, and the other end adds its own link when its
            // turn comes, so connections run both ways. Two nodes that name each other get two
            // links per side; the search ignores the second, as its cost is no lower.
            full = (Targets(node, other) && !AddLink(node, j)) || (Targets(other, node) && !AddLink(node, j));
        }
    }
}

float VP_GetInterpolatedSpeed(int nodeIndex)
{
    // Zero is a valid speed, a stop, and so serves as a source. For lookahead and radius below,
    // zero counts as not given and the walk goes past it.
    return Interpolate(nodeIndex, &vehicle_node_t::speed, VNODE_HAS_SPEED, true);
}

float VP_GetInterpolatedLookahead(int nodeIndex)
{
    return Interpolate(nodeIndex, &vehicle_node_t::lookahead, VNODE_HAS_LOOKAHEAD, false);
}

float VP_GetInterpolatedRadius(int nodeIndex)
{
    return Interpolate(nodeIndex, &vehicle_node_t::radius, VNODE_HAS_RADIUS, false);
}

float VP_GetInterpolatedTension(int nodeIndex)
{
    return Interpolate(nodeIndex, &vehicle_node_t::tension, VNODE_HAS_TENSION, true);
}

// Like Interpolate, but for three angles at once, with zero angles when no node has any. Both
// walks come before the output is cleared, and neither reads the asking node, so the node's own
// angles may be passed as output.
void VP_GetInterpolatedAngles(int nodeIndex, vec3_t angles)
{
    const vehicle_node_t &node = s_nodes[nodeIndex];
    if (AnglesGiven(node)) {
        Vec3Copy(node.angles, angles);
        return;
    }
    const found_value_t back = WalkBack(nodeIndex, AnglesGiven);
    const found_value_t fwd = WalkForward(nodeIndex, AnglesGiven);
    Vec3Clear(angles);
    if (!back.found && !fwd.found)
        return;
    const float *aBack = back.found ? s_nodes[static_cast<int>(back.value)].angles : nullptr;
    const float *aFwd = fwd.found ? s_nodes[static_cast<int>(fwd.value)].angles : nullptr;
    if (!aBack || !aFwd) {
        Vec3Copy(aBack ? aBack : aFwd, angles);
        return;
    }
    const float total = back.dist + fwd.dist;
    if (total <= 0.0f)
        return;
    // The difference is wrapped so that the blend turns the short way: halfway from 170 to -170
    // the difference becomes 20, which gives 180, where a plain average would give 0.
    for (int i = 0; i < 3; ++i)
        angles[i] = aBack[i] + AngleNormalize180(aFwd[i] - aBack[i]) * back.dist / total;
}

// Ranks by squared distance less squared radius, so a wide node can win over a closer narrow one:
// 300 away with radius 200 scores 50000, 250 away with radius 50 scores 60000. Inside a radius the
// score is negative. Gives -1 when there are no graph nodes, and does not look at VNODE_DISABLED.
int VP_NearestGraphNode(const vec3_t point)
{
    int best = -1;
    float bestScore = 0.0f;
    for (int i = 0; i < s_numNodes; ++i) {
        const vehicle_node_t &node = s_nodes[i];
        if (!IsGraphNode(node))
            continue;
        const float score = Vec3DistanceSq(node.origin, point) - node.radius * node.radius;
        if (best < 0 || score < bestScore) {
            best = i;
            bestScore = score;
        }
    }
    return best;
}

// Returns 1 on success. When no graph node or no way is found, pathPos is left untouched and keeps
// the route it had.
int VP_FindGraphPathToGoal(const vec3_t start, const vec3_t goal, vehicle_pathpos_t *pathPos)
{
    const int s = VP_NearestGraphNode(start);
    const int g = VP_NearestGraphNode(goal);
    if (s < 0 || g < 0)
        return 0;
    if (!SearchRoute(s, g))
        return 0;
    // A route the position already holds is overwritten in place, so customPath must be -1 or a
    // slot of its own on entry.
    int slot = pathPos->customPath >= 0 ? pathPos->customPath : VP_AllocCustomPath();
    if (slot < 0)
        return 0;
    // Both ends share a node, so there is nothing to follow: this is a success without a route,
    // which the caller can tell by customPath being -1.
    if (s == g) {
        VP_FreeCustomPath(slot);
        pathPos->customPath = -1;
        return 1;
    }
    vehicle_custom_path_t *route = &s_customPaths[slot];
    int count;
    if (!WriteRoute(route, s, g, &count)) {
        VP_FreeCustomPath(slot);
        pathPos->customPath = -1;
        return 0;
    }
    count = AddGoalLeg(route, count, g, goal, pathPos);
    EndRoute(route, count);
    // The position starts from a node number, but on a stored route nodeIdx is the place within
    // the route, so it is set to the first entry afterwards.
    VP_StartPathPos(pathPos, route->nodes[0]);
    pathPos->nodeIdx = 0;
    pathPos->customPath = slot;
    // The last entry is the goal node or, when AddGoalLeg left that out, the node before it. The
    // leg is measured from there and replaces the direction AddGoalLeg stored. There is at least
    // one entry, since start and goal differ here.
    const vehicle_node_t &end = s_nodes[route->nodes[count - 1]];
    Vec3Sub(goal, end.origin, pathPos->goalLegDir);
    pathPos->goalLegLength = Vec3Normalize(pathPos->goalLegDir);
    return 1;
}

// Unlike the graph search, a failure here also frees a path the position held before and sets
// aiPath to -1.
int VP_FindAIPathToGoal(const vec3_t start, const vec3_t goal, vehicle_pathpos_t *pathPos, game_entity_t *ent,
                        bool airborne, float width, float height)
{
    const int slot = pathPos->aiPath >= 0 ? pathPos->aiPath : VP_AllocAIPath(ent->s.number);
    if (slot < 0)
        return 0;
    path_t *path = &s_aiPaths[slot].path;
    uint32_t flags = PATH_INITIAL_REQUESTS;
    if (airborne)
        flags |= PATH_FLYING;
    else if (width > 15.0f)
        flags |= PATH_DOUBLE_WIDE;
    if (ent->vehicle && (ent->vehicle->flags & 0x100) && ent->avoidHandle != 97)
        flags |= PATH_IGNORE_ACTORS;
    path->flags = flags;
    PathFindInput input = {};
    input.pPath = path;
    input.vStartPos = start;
    input.vGoalPos = goal;
    input.searchEntNum = ent->s.number;
    input.fWidth = width;
    input.fHeight = height;
    // The end nodes must be in the input before the search can use them, so the order of the two
    // calls matters.
    if (!Path_FindEndNodesForVehicle(&input) || !Path_FindPath(&input)) {
        VP_FreeAIPath(slot);
        pathPos->aiPath = -1;
        return 0;
    }
    pathPos->aiPath = slot;
    VP_UpdateAIPathPos(start, pathPos);
    return 1;
}

// Returns -1 when the pool is used up. The slot's old nodes are still in it; the caller has to
// write and end the route.
int VP_AllocCustomPath()
{
    for (int i = 0; i < MAX_CUSTOM_PATHS; ++i) {
        if (!s_customPaths[i].inUse) {
            s_customPaths[i].inUse = 1;
            return i;
        }
    }
    Com_Printf(CON_CHANNEL_AI, "Ran out of vehicle custom paths\n");
    return -1;
}

// An index out of range, -1 included, is ignored, so callers need not check whether they hold a
// route.
void VP_FreeCustomPath(int index)
{
    if (index >= 0 && index < MAX_CUSTOM_PATHS)
        s_customPaths[index].inUse = 0;
}

// Checks the range only, not whether the slot is in use.
vehicle_custom_path_t *VP_GetCustomPath(int index)
{
    return index >= 0 && index < MAX_CUSTOM_PATHS ? &s_customPaths[index] : nullptr;
}

int VP_AllocAIPath(int owner)
{
    // The path is set up on allocation, not on release, so a freed slot still holds its old
    // contents until it is taken again.
    for (int i = 0; i < MAX_AI_VEHICLE_PATHS; ++i) {
        if (s_aiPaths[i].owner == ENTITYNUM_NONE) {
            Path_Init(&s_aiPaths[i].path);
            s_aiPaths[i].owner = owner;
            return i;
        }
    }
    Com_Printf(CON_CHANNEL_AI, "Ran out of vehicle AI Paths\n");
    return -1;
}

void VP_FreeAIPath(int index)
{
    if (index >= 0 && index < MAX_AI_VEHICLE_PATHS)
        s_aiPaths[index].owner = ENTITYNUM_NONE;
}

path_t *VP_GetAIPath(int index)
{
    return index >= 0 && index < MAX_AI_VEHICLE_PATHS ? &s_aiPaths[index].path : nullptr;
}

namespace {

// A stored route names only nodes and links of this level.
bool IsSoundSlot(const vehicle_custom_path_t &route)
{
    // Compares with the current node and link counts, so the level's nodes and links must be in
    // place before the paths are loaded. The link bound is inclusive, as the highest index in use
    // equals the count.
    for (int i = 0; i < VEHICLE_CUSTOM_PATH_NODES; ++i) {
        if (route.nodes[i] < -1 || route.nodes[i] >= s_numNodes || route.links[i] < -1 ||
            route.links[i] > s_numVehicleNodeLinks)
            return false;
    }
    return true;
}

// A stored AI route holds no more points than a path has, each at no node or a node of the graph.
bool IsSoundSlot(const vehicle_ai_path_t &ai)
{
    if (ai.owner != ENTITYNUM_NONE && (ai.owner < 0 || ai.owner >= ENTITYNUM_WORLD))
        return false;
    if (ai.path.wPathLen < 0 || ai.path.wPathLen > PATH_MAX_POINTS)
        return false;
    for (int i = 0; i < ai.path.wPathLen; ++i) {
        const int32_t node = ai.path.pts[i].iNodeNum;
        // The cast keeps the comparison signed, so that -1, no node, passes.
        if (node < -1 || node >= static_cast<int32_t>(g_path.actualNodeCount))
            return false;
    }
    return true;
}

// Records of an index and a slot's bytes up to a negative index; false on a bad index, a slot
// that names what this level lacks, or a short file.
template <class Slot> bool LoadSlots(MemoryFile *memFile, Slot *slots, int count)
{
    // The records are the raw bytes of the slot type, so a change to its layout changes the saved
    // format too.
    for (;;) {
        int32_t index;
        MemFile_ReadData(memFile, sizeof(index), &index);
        if (memFile->memoryOverflow)
            return false;
        if (index < 0)
            return true;
        if (index >= count)
            return false;
        // Read into a copy first, so that a bad record does not reach the pool. Records accepted
        // before it stay there even though the load then fails.
        Slot slot;
        MemFile_ReadData(memFile, sizeof(slot), &slot);
        if (memFile->memoryOverflow || !IsSoundSlot(slot))
            return false;
        slots[index] = slot;
    }
}

} // namespace

bool VP_LoadPathsState(MemoryFile *memFile)
{
    // Two lists in a row, each with its own end mark: the order has to match the one they were
    // saved in.
    if (!LoadSlots(memFile, s_aiPaths, MAX_AI_VEHICLE_PATHS) ||
        !LoadSlots(memFile, s_customPaths, MAX_CUSTOM_PATHS)) {
        Com_PrintError(CON_CHANNEL_ERROR, "Vehicle paths in the saved game are corrupt\n");
        return false;
    }
    return true;
}

void VP_LoadHeightPatchState(MemoryFile *memFile)
{
    // The file lists only the patches that were off, so everything is switched on first. Several
    // patches may share a model and all of them are switched off; a short file just ends the list.
    for (int i = 0; i < num_heli_height_lock_patches; ++i)
        heli_height_lock_patches[i].enabled = 1;
    for (;;) {
        int32_t model;
        MemFile_ReadData(memFile, sizeof(model), &model);
        if (memFile->memoryOverflow || model < 0)
            return;
        for (int i = 0; i < num_heli_height_lock_patches; ++i) {
            if (heli_height_lock_patches[i].model == model)
                heli_height_lock_patches[i].enabled = 0;
        }
    }
}

void VP_UpdateAIPathPos(const vec3_t point, vehicle_pathpos_t *pathPos)
{
    path_t *path = VP_GetAIPath(pathPos->aiPath);
    if (!path)
        return;
    // Has to come first: it refreshes the lookahead direction, distance and next node that are
    // read below.
    Path_UpdateLookahead(path, point, false, true, true, false);
    Vec3Copy(point, pathPos->origin);
    // With no further node to look toward, the point aimed at is pts[0] itself, not one projected
    // past it. An empty path takes the other branch and leaves pts alone.
    if (path->wPathLen > 0 && path->lookaheadNextNode <= 0)
        Vec3Copy(path->pts[0].vOrigPoint, pathPos->lookaheadPoint);
    else
        Vec3Mad(point, path->fLookaheadDist, path->lookaheadDir, pathPos->lookaheadPoint);
    Vec3ToAngles(path->lookaheadDir, pathPos->angles);
}

void VP_UpdateAIPathProgress(const vec3_t point, scr_vehicle_t *veh)
{
    path_t *path = VP_GetAIPath(veh->pathPos.aiPath);
    if (path && path->wPathLen > 0)
        Path_TrimCompletedPath(path, point);
}

// Sends a private path position along the path and records its place at the start, at every sixth
// step and at the end, then builds the walls from the records. The run ends when the position
// stops moving, reaches the end, comes back to the start node or fills the table.
void VP_CreateTrack(int nodeIndex)
{
    s_trackNode = nodeIndex;
    s_trackCount = 0;
    if (nodeIndex < 0 || nodeIndex >= s_numNodes)
        return;
    vehicle_pathpos_t pos;
    VP_InitPathPos(&pos);
    VP_StartPathPos(&pos, nodeIndex);
    RecordTrackPoint(pos);
    bool left = false;
    for (int step = 1; s_trackCount < VEHICLE_TRACK_MAX_RECORDS; ++step) {
        const bool moved = VP_UpdatePathPos(&pos) != 0;
        const bool atStart = VP_PathPosNode(&pos) == nodeIndex;
        // Being on the start node ends the run only once it has been left; otherwise the first
        // steps, still on that node, would count as a full lap.
        const bool ended = !moved || pos.endReached || (left && atStart);
        left = left || !atStart;
        if (step % 6 == 0 || ended)
            RecordTrackPoint(pos);
        if (ended)
            break;
    }
    // The walk may have taken path slots for itself; without this they would stay in use.
    VP_ReleasePathPosPaths(&pos);
    PlaceTrackEdges();
}

void VP_RebuildLastTrack()
{
    if (s_trackNode >= 0)
        VP_CreateTrack(s_trackNode);
}

// Points at the live table, which the next VP_CreateTrack overwrites.
const vehicle_track_record_t *VP_GetTrack(int *count)
{
    *count = s_trackCount;
    return s_track;
}

void GScr_CreateTrack()
{
    const int node = VP_GetNodeParam(0);
    if (node >= 0)
        VP_CreateTrack(node);
}

void GScr_ReconnectVehicleNodes()
{
    // Keeps the present links, so joins changed since the map was loaded are not undone by
    // matching the names again.
    VP_LinkNodeChains(1);
}

void VP_DebugDrawPath(const vehicle_pathpos_t *pathPos)
{
    const float red[4] = {1.0f, 0.0f, 0.0f, 1.0f};
    // Walks a copy, cut off from the stored routes so that stepping it cannot touch the slots the
    // caller's position holds.
    vehicle_pathpos_t pos = *pathPos;
    pos.customPath = -1;
    pos.aiPath = -1;
    const int first = VP_PathPosNode(&pos);
    vec3_t lineStart, last, lastDir = {0.0f, 0.0f, 0.0f};
    Vec3Copy(pos.origin, lineStart);
    Vec3Copy(pos.origin, last);
    bool left = false;
    for (int step = 0; step < 501 && VP_UpdatePathPos(&pos); ++step) {
        vec3_t dir;
        Vec3Sub(pos.origin, last, dir);
        Vec3Normalize(dir);
        // Steps in nearly the same direction, within about 0.8 degrees, are merged into one line.
        // The first step always differs from the zero lastDir and draws a line of no length; the
        // call after the loop draws what is still pending.
        if (Vec3Dot(dir, lastDir) < 0.9999f) {
            G_DebugLine(lineStart, last, red, 1);
            Vec3Copy(last, lineStart);
        }
        Vec3Copy(dir, lastDir);
        Vec3Copy(pos.origin, last);
        if ((step + 1) % kPathMarkerSteps == 0)
            DrawOrientationMarker(pos.origin, pos.angles);
        const bool atFirst = VP_PathPosNode(&pos) == first;
        if (left && atFirst)
            break;
        left = left || !atFirst;
    }
    G_DebugLine(lineStart, last, red, 1);
    if (first >= 0)
        DrawChainBoxes(first);
}

void VP_DebugDrawSplinePath(const vehicle_pathpos_t *pathPos)
{
    const float red[4] = {1.0f, 0.0f, 0.0f, 1.0f};
    vehicle_pathpos_t pos = *pathPos;
    vec3_t last;
    Vec3Copy(pos.origin, last);
    for (int step = 0; step < 100000 && pos.splineT < 1.0f; ++step) {
        VP_AdvanceSpline(&pos, 0.05f, true, true);
        G_DebugLine(last, pos.origin, red, 1);
        if ((step + 1) % kPathMarkerSteps == 0) {
            vec3_t dir, angles;
            // The marker takes its angles from the last step, so it shows the direction of
            // movement.
            Vec3Sub(pos.origin, last, dir);
            Vec3ToAngles(dir, angles);
            DrawOrientationMarker(pos.origin, angles);
        }
        Vec3Copy(pos.origin, last);
    }
    DrawChainBoxes(pos.splineStartNode);
}

void VP_DebugDrawCustomPath(const vehicle_pathpos_t *pathPos)
{
    const float yellow[4] = {1.0f, 1.0f, 0.0f, 1.0f};
    const vehicle_custom_path_t *route = VP_GetCustomPath(pathPos->customPath);
    if (!route)
        return;
    // Joins stored nodes only, up to the -1 that ends the route; the final leg to the goal point
    // is not drawn.
    for (int i = 0; i + 1 < VEHICLE_CUSTOM_PATH_NODES && route->nodes[i + 1] >= 0; ++i)
        G_DebugLine(s_nodes[route->nodes[i]].origin, s_nodes[route->nodes[i + 1]].origin, yellow, 1);
}

// The path the dvars name, from the first chain node that matches.
static void DrawNamedPath()
{
    // Read every frame; each is looked up by name once.
    static DvarLookup s_drawPathDvar{"g_vehicleDrawPath"};
    static DvarLookup s_drawSplinesDvar{"g_vehicleDrawSplines"};
    const dvar_t *drawPath = Dvar_FindCached(&s_drawPathDvar);
    const dvar_t *drawSplines = Dvar_FindCached(&s_drawSplinesDvar);
    const char *name = drawPath ? Dvar_GetString(drawPath) : "";
    const bool splines = drawSplines && Dvar_GetBool(drawSplines);
    // An empty name and "0" both mean off. With the splines dvar set, the name is not compared and
    // the first chain node is drawn.
    if ((!*name || !std::strcmp(name, "0")) && !splines)
        return;
    for (int i = 0; i < s_numNodes; ++i) {
        const vehicle_node_t &node = s_nodes[i];
        if (IsGraphNode(node))
            continue;
        if (!splines && (!node.targetname || std::strcmp(SL_ConvertToString(node.targetname), name)))
            continue;
        vehicle_pathpos_t pos;
        VP_InitPathPos(&pos);
        VP_StartPathPos(&pos, i);
        if (pos.splineMode)
            VP_DebugDrawSplinePath(&pos);
        else
            VP_DebugDrawPath(&pos);
        return;
    }
}

void VP_DebugDrawFrame()
{
    if (const vehicle_node_t *selected = VP_GetLiveUpdateSelection(); selected && selected->index >= 0) {
        const float green[4] = {0.0f, 1.0f, 0.0f, 1.0f};
        if (IsGraphNode(*selected)) {
            DrawNodeBox(*selected, 48.0f, green);
        } else {
            // Backs up by at most three nodes, so the path is also seen on its way into the
            // selected node.
            int start = selected->index;
            for (int i = 0; i < 3 && s_nodes[start].link.splineNode.prevIdx >= 0; ++i)
                start = s_nodes[start].link.splineNode.prevIdx;
            vehicle_pathpos_t pos;
            VP_InitPathPos(&pos);
            VP_StartPathPos(&pos, start);
            VP_DebugDrawPath(&pos);
        }
    }
    DrawNamedPath();
    if (level.gentities && level.gentities[0].r.inuse)
        DrawGraphNear(level.gentities[0].r.currentOrigin);
}

// Scales in place and keeps the direction: a length of 10 with a max of 5 is scaled by 0.5. A zero
// vector is never divided by its length, since 0 is not above max squared. max must not be
// negative, or a long vector would be turned round.
void Vec3ClampLength(vec3_t v, float max)
{
    const float lengthSq = Vec3LengthSq(v);
    if (lengthSq > max * max)
        Vec3Scale(v, max / std::sqrt(lengthSq), v);
}

bool VEH_IsHelicopter(const VehicleDef *def)
{
    return def->type == VEH_TYPE_HELICOPTER;
}

bool VEH_IsPlane(const VehicleDef *def)
{
    return def->type == VEH_TYPE_PLANE;
}

bool VEH_IsBoat(const VehicleDef *def)
{
    return def->type == VEH_TYPE_BOAT;
}

bool VEH_IsHelicopterOrPlane(const VehicleDef *def)
{
    return VEH_IsHelicopter(def) || VEH_IsPlane(def);
}
