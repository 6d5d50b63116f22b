/*
 * Moves a vehicle's position along level nodes in steps of 0.05 s, over a linked chain, a custom
 * route or a smooth spline. A position is initialised, started on a node, then updated until
 * endReached is set. Off the spline, each update aims at a point ahead, moves the origin straight
 * toward it, then projects the result back to find the current node, the fraction and the blended
 * speed, lookahead and width. In spline mode the parameter splineT drives the origin instead. Node
 * data sits in the shared s_nodes table, which an update may alter briefly for a switched node.
 */
#include "game/g_vehicle_path_pos.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "clientscript/scr_main.h"
#include "clientscript/scr_stringlist.h"
#include "clientscript/scr_vm_native.h"
#include "game/g_vehicle_path_links.h"
#include "game/g_vehicle_path_nodes.h"
#include "universal/com_vector.h"

namespace {

// Seconds covered by one update; speeds are units per second, so speed 200 moves 10 units a step.
constexpr float kStep = 0.05f;
constexpr float kSplineLookaheadTime = 1.3f;
// Bounds the passes VP_AdvanceSpline may take to cover its distance, since the curve's real length
// per unit of splineT varies.
constexpr int kMaxSplineEvaluations = 6;
// Ends timing runs on paths that never finish, such as a closed chain or a node of speed 0; 100000
// steps are 5000 s.
constexpr int kMaxTimedSteps = 100000;

void EmptyNode(vehicle_node_t *node)
{
    VP_ResetNode(node, -1);
}

// Setting each name to 0 through Scr_SetString gives up the reference held, so the record can then
// be overwritten without leaking strings.
void ReleaseNames(vehicle_node_t *node)
{
    Scr_SetString(&node->targetname, 0);
    Scr_SetString(&node->target, 0);
    Scr_SetString(&node->target2, 0);
    Scr_SetString(&node->script_linkname, 0);
    Scr_SetString(&node->script_noteworthy, 0);
}

// A copy of a table node that holds its own references to the names.
void CopyNode(vehicle_node_t *to, const vehicle_node_t &from)
{
    // The old names must go before the structure copy overwrites their ids.
    ReleaseNames(to);
    *to = from;
    // The structure copy brought over ids without taking references. Zeroing them first keeps
    // Scr_SetString from releasing references that belong to the source node; each call below then
    // takes one for the copy.
    to->targetname = to->target = to->target2 = to->script_linkname = to->script_noteworthy = 0;
    Scr_SetString(&to->targetname, from.targetname);
    Scr_SetString(&to->target, from.target);
    Scr_SetString(&to->target2, from.target2);
    Scr_SetString(&to->script_linkname, from.script_linkname);
    Scr_SetString(&to->script_noteworthy, from.script_noteworthy);
}

// Overwrites the table node named like the copy; its names, radius, tension and spline place stay.
void PutSwitchCopy(const vehicle_node_t &copy)
{
    const int index = VP_FindNodeByName(copy.targetname, nullptr);
    if (index < 0)
        return;
    vehicle_node_t &node = s_nodes[index];
    // A plain copy that takes no string references. As the same ids go back into the node below,
    // the table's reference counts stay balanced.
    const vehicle_node_t keep = node;
    node = copy;
    node.targetname = keep.targetname;
    node.target = keep.target;
    node.target2 = keep.target2;
    node.script_linkname = keep.script_linkname;
    node.script_noteworthy = keep.script_noteworthy;
    node.index = keep.index;
    node.radius = keep.radius;
    node.tension = keep.tension;
    node.splineParam = keep.splineParam;
}

// Null means the position follows the linked chain. This also decides how nodeIdx is read: as a
// slot of the route when there is one, otherwise as an index into s_nodes.
const vehicle_custom_path_t *Route(const vehicle_pathpos_t *pos)
{
    return VP_GetCustomPath(pos->customPath);
}

// Slots outside the array read as -1, so callers can ask for i + 1 at the last slot without a
// check of their own.
int RouteNode(const vehicle_custom_path_t *route, int i)
{
    return i >= 0 && i < VEHICLE_CUSTOM_PATH_NODES ? route->nodes[i] : -1;
}

// Link i leads from the node in slot i to the one in slot i + 1. Link numbers of 0 or less mean no
// link.
const vehicle_node_link_t *RouteLink(const vehicle_custom_path_t *route, int i)
{
    if (i < 0 || i >= VEHICLE_CUSTOM_PATH_NODES || route->links[i] <= 0)
        return nullptr;
    return &s_node_links[route->links[i]];
}

// The current node and the one after it, on a route or a chain; -1 where there is none.
void CurrentAndNext(const vehicle_pathpos_t *pos, int *current, int *next)
{
    if (const vehicle_custom_path_t *route = Route(pos)) {
        *current = RouteNode(route, pos->nodeIdx);
        *next = *current >= 0 ? RouteNode(route, pos->nodeIdx + 1) : -1;
        return;
    }
    *current = pos->nodeIdx;
    *next = *current >= 0 ? s_nodes[*current].link.splineNode.nextIdx : -1;
}

// Accepts -1 and answers false, so the result of CurrentAndNext can be passed straight in.
bool IsRotate(int node)
{
    return node >= 0 && (s_nodes[node].spawnflags & VNODE_ROTATE);
}

// The prescribed values of the position: the current node's blended toward the next one's.
void BlendPrescribed(vehicle_pathpos_t *pos, int current, int next)
{
    // A next of -1 takes the current node's values unblended. Otherwise, with speeds 200 and 300
    // and frac 0.25, the speed becomes 225.
    const vehicle_node_t &c = s_nodes[current];
    if (next < 0) {
        pos->speed = c.speed;
        pos->lookahead = c.lookahead;
        pos->width = c.radius;
    } else {
        const vehicle_node_t &n = s_nodes[next];
        pos->speed = Lerp(c.speed, n.speed, pos->frac);
        pos->lookahead = Lerp(c.lookahead, n.lookahead, pos->frac);
        pos->width = Lerp(c.radius, n.radius, pos->frac);
    }
    // Reads nodeIdx and frac from the position, so both must be stored before this function is
    // called.
    pos->rotateWeight = VP_GetRotateWeight(pos);
}

// The point distance along the chain from the node; fallback is the distance used past the end.
void ChainPointAhead(int node, float distance, float fallback, vec3_t point)
{
    int n = node;
    // With segments of 100 and 80 and a distance of 150, the first segment is used up and the
    // point lies 50 along the second. The step limit keeps a closed chain from being walked
    // without end.
    for (int steps = 0; steps < s_numNodes; ++steps) {
        const vehicle_node_t &c = s_nodes[n];
        // A node with no next, or of length 0, has no segment to measure along, so the leftover
        // distance is replaced by the fallback: 0 gives the node itself, 1 a point one unit along
        // its dir.
        if (c.link.splineNode.nextIdx < 0 || c.length == 0.0f) {
            distance = fallback;
            break;
        }
        if (c.length > distance)
            break;
        distance -= c.length;
        n = c.link.splineNode.nextIdx;
    }
    Vec3Mad(s_nodes[n].origin, distance, s_nodes[n].dir, point);
}

// Gives the normal of the plane that separates the segments at a node. It points from the node to
// where the chain leads after lookahead seconds at the node's speed, so it leans into the coming
// bend. The fallback of 1 lets an end node still take a direction from its dir.
void Bisector(int node, vec3_t out)
{
    const vehicle_node_t &n = s_nodes[node];
    vec3_t reach;
    ChainPointAhead(node, n.lookahead * n.speed, 1.0f, reach);
    Vec3Sub(reach, n.origin, out);
    Vec3Normalize(out);
}

// For two unit vectors the result points halfway between them, which makes it the normal of the
// plane at a bend.
void SumUnit(const float *a, const float *b, vec3_t out)
{
    Vec3Add(a, b, out);
    Vec3Normalize(out);
}

// Fills just these four fields and leaves the rest of saved as it was, so such a record is fit for
// RestoreSplineState and nothing else.
void SaveSplineState(const vehicle_pathpos_t *pos, vehicle_pathpos_t *saved)
{
    saved->splineT = pos->splineT;
    saved->nodeIdx = pos->nodeIdx;
    Vec3Copy(pos->origin, saved->origin);
    Vec3Copy(pos->trackedOrigin, saved->trackedOrigin);
}

void RestoreSplineState(vehicle_pathpos_t *pos, const vehicle_pathpos_t &saved)
{
    pos->splineT = saved.splineT;
    pos->nodeIdx = saved.nodeIdx;
    Vec3Copy(saved.origin, pos->origin);
    Vec3Copy(saved.trackedOrigin, pos->trackedOrigin);
}

// The fraction of the spline segment at splineT; 0 on a segment of no length.
float SegmentFraction(const vehicle_pathpos_t *pos, int p, int q)
{
    // With parameters 0.2 and 0.6, a splineT of 0.3 gives 0.25. The span is negative where a
    // closed chain wraps to its start, and that also yields 0.
    const float span = s_nodes[q].splineParam - s_nodes[p].splineParam;
    if (q == p || span <= 0.0f)
        return 0.0f;
    return std::clamp((pos->splineT - s_nodes[p].splineParam) / span, 0.0f, 1.0f);
}

// Finding the segment clamps splineT but leaves nodeIdx alone; VP_EvaluateSpline stores the node
// later.
void NodeSpeedAt(vehicle_pathpos_t *pos)
{
    const int p = VP_FindSplineSegment(pos);
    const int next = s_nodes[p].link.splineNode.nextIdx;
    pos->speed = next < 0 ? s_nodes[p].speed : Lerp(s_nodes[p].speed, s_nodes[next].speed, SegmentFraction(pos, p, next));
}

// Finds the travel time by driving the whole spline once at the node speeds, then puts the
// position back on the start node. It needs splineLength and the starting speed set beforehand.
// With length 1000 and a steady speed of 200, splineT grows 0.01 a step, so about 100 steps give
// about 5 s.
void MeasureSplineTime(vehicle_pathpos_t *pos, int start)
{
    pos->splineTime = 0.0f;
    // A spline of one node has no length to travel.
    const int maxSteps = pos->splineLength > 0.0f ? kMaxTimedSteps : 0;
    // The exact comparison with 1.0f works because VP_FindSplineSegment clamps splineT, so an
    // overshoot lands on exactly 1.
    for (int steps = 0; pos->splineT != 1.0f && steps < maxSteps; ++steps) {
        pos->splineTime += kStep;
        VP_AdvanceSpline(pos, kStep, true, true);
    }
    const vehicle_node_t &node = s_nodes[start];
    pos->nodeIdx = static_cast<int16_t>(start);
    pos->splineT = 0.0f;
    Vec3Copy(node.origin, pos->origin);
    Vec3Copy(node.angles, pos->angles);
    Vec3Copy(node.origin, pos->lookaheadPoint);
    Vec3Copy(node.origin, pos->trackedOrigin);
    Vec3Copy(node.angles, pos->splineStartAngles);
    Vec3Copy(node.origin, pos->splineStartOrigin);
}

void StartSpline(vehicle_pathpos_t *pos, int node)
{
    pos->splineT = 0.0f;
    pos->splineStartNode = static_cast<int16_t>(node);
    pos->useNodeSpeeds = 1;
    // VP_StartPathPos turns spline mode on just for nodes without a predecessor, which is what
    // this relies on.
    ASSERT((s_nodes[node].link.splineNode.prevIdx < 0));
    pos->splineLength = 0.0f;
    int n = node;
    for (int steps = 0; n >= 0 && steps < s_numNodes; ++steps) {
        if (s_nodes[n].link.splineNode.nextIdx < 0)
            break;
        pos->splineLength += s_nodes[n].length;
        n = s_nodes[n].link.splineNode.nextIdx;
        // A chain that leads back to its first node has been measured once round.
        if (n == node)
            break;
    }
    MeasureSplineTime(pos, node);
}

// Drive-path mode keeps the spline point near the tracked point the vehicle follows.
void StepDrivePathSpline(vehicle_pathpos_t *pos)
{
    // Both points are copied first because VP_AdvanceSpline ends by setting trackedOrigin to the
    // new spline point.
    vec3_t oldPoint, oldTracked;
    Vec3Copy(pos->origin, oldPoint);
    Vec3Copy(pos->trackedOrigin, oldTracked);
    VP_AdvanceSpline(pos, kStep, pos->useNodeSpeeds != 0, true);
    // These are squared distances: a gap of up to 10 units is accepted as it is. Beyond that, a
    // step of over 625 plus the gap is followed by a step back, and one shorter than the gap by a
    // second step forward. A gap of 20 units (400) and a move of 15 (225) therefore advance twice.
    const float lag = Vec3DistanceSq(oldTracked, oldPoint);
    if (lag <= 100.0f)
        return;
    const float moved = Vec3DistanceSq(pos->origin, oldPoint);
    if (moved > 625.0f + lag)
        VP_AdvanceSpline(pos, -kStep, true, true);
    else if (lag > moved)
        VP_AdvanceSpline(pos, kStep, true, true);
}

// The point 1.3 s ahead at the node speeds; the position comes back, the speed stays that of the
// point ahead (the end test and the movement read it). The fraction comes back with the node it
// belongs to.
void SplineLookahead(vehicle_pathpos_t *pos, vec3_t dir)
{
    // A plain copy for reading back values; its switch-node names carry no references and must not
    // be released.
    const vehicle_pathpos_t saved = *pos;
    VP_AdvanceSpline(pos, kSplineLookaheadTime, true, (pos->flags & VPP_DRIVE_PATH) != 0);
    Vec3Copy(pos->origin, pos->lookaheadPoint);
    Vec3Sub(pos->lookaheadPoint, saved.origin, dir);
    pos->splineT = saved.splineT;
    pos->nodeIdx = saved.nodeIdx;
    pos->frac = saved.frac;
    Vec3Copy(saved.origin, pos->origin);
    // The tracked point returns to the spline point, not to its own earlier place. A gap for
    // StepDrivePathSpline thus arises only when one of the two is changed between updates.
    Vec3Copy(saved.origin, pos->trackedOrigin);
}

void StepSpline(vehicle_pathpos_t *pos, vec3_t dir)
{
    if (pos->flags & VPP_DRIVE_PATH)
        StepDrivePathSpline(pos);
    else
        VP_AdvanceSpline(pos, kStep, pos->useNodeSpeeds != 0, false);
    SplineLookahead(pos, dir);
    // Ends the ride when half a second of travel, at the speed left by SplineLookahead, would
    // reach the end. With speed 200 and length 1000 that is from splineT 0.9 on. The lookahead
    // must run first, as it sets this speed and restores splineT.
    if (pos->splineLength > 0.0f && pos->speed * 0.5f / pos->splineLength + pos->splineT >= 1.0f)
        pos->endReached = 1;
}

// Counts the full length of the segment left behind and steps to the next node; the caller has
// made sure there is one. The result is always true so that the call can sit inside a condition.
bool MoveOnChain(vehicle_pathpos_t *pos, int *current)
{
    pos->distanceTraveled += s_nodes[*current].length;
    pos->prevNodeIdx = static_cast<int16_t>(*current);
    *current = s_nodes[*current].link.splineNode.nextIdx;
    return true;
}

} // namespace

// The release has to come first: initialising zeroes the name ids and path handles, after which
// their references could no longer be given back.
void VP_ClearPathPos(vehicle_pathpos_t *pathPos)
{
    VP_ReleasePathPosPaths(pathPos);
    VP_InitPathPos(pathPos);
}

// Treats the record as raw memory and releases nothing, so use VP_ClearPathPos on one already in
// use. The indices are set to -1 after the zeroing because 0 is a valid node.
void VP_InitPathPos(vehicle_pathpos_t *pathPos)
{
    std::memset(pathPos, 0, sizeof(*pathPos));
    pathPos->nodeIdx = -1;
    pathPos->prevNodeIdx = -1;
    pathPos->customPath = -1;
    pathPos->aiPath = -1;
    EmptyNode(&pathPos->switchNode);
    EmptyNode(&pathPos->switchNodeSaved);
}

// Dropping the switch node's names also cancels the switch, as VP_UpdatePathPos looks at its
// targetname. Handles are reset to -1 so that a second call does not free the same path again.
void VP_ReleasePathPosPaths(vehicle_pathpos_t *pathPos)
{
    ReleaseNames(&pathPos->switchNode);
    ReleaseNames(&pathPos->switchNodeSaved);
    VP_FreeCustomPath(pathPos->customPath);
    VP_FreeAIPath(pathPos->aiPath);
    pathPos->customPath = -1;
    pathPos->aiPath = -1;
}

// Places the position exactly on the node, which must be a valid table index. The flags are
// cleared here, so VPP_DRIVE_PATH has to be set after the start.
void VP_StartPathPos(vehicle_pathpos_t *pathPos, int node)
{
    const vehicle_node_t &n = s_nodes[node];
    pathPos->nodeIdx = pathPos->prevNodeIdx = static_cast<int16_t>(node);
    pathPos->endReached = 0;
    pathPos->frac = 0.0f;
    pathPos->useNodeSpeeds = 1;
    pathPos->speed = n.speed;
    pathPos->lookahead = n.lookahead;
    pathPos->width = n.radius;
    pathPos->rotateWeight = (n.spawnflags & VNODE_ROTATE) ? 1.0f : 0.0f;
    pathPos->flags = 0;
    pathPos->carriedFraction = 0.0f;
    pathPos->widthLookaheadFrac = 0.0f;
    // Only a chain's first node starts a spline; a later one is followed node to node.
    pathPos->splineMode = (n.spawnflags & VNODE_SPLINE) && n.link.splineNode.prevIdx < 0 ? 1 : 0;
    VP_FreeAIPath(pathPos->aiPath);
    pathPos->aiPath = -1;
    pathPos->customPath = -1;
    Vec3Copy(n.origin, pathPos->origin);
    Vec3Copy(n.angles, pathPos->angles);
    Vec3Copy(n.origin, pathPos->lookaheadPoint);
    ReleaseNames(&pathPos->switchNode);
    ReleaseNames(&pathPos->switchNodeSaved);
    EmptyNode(&pathPos->switchNode);
    EmptyNode(&pathPos->switchNodeSaved);
    // Comes last because measuring the spline reads the speed and mode fields set above.
    if (pathPos->splineMode)
        StartSpline(pathPos, node);
}

// Advances by one step. It returns 0 when the path had ended before the call, yet 1 for the very
// step that reaches the end, so callers must also look at endReached.
int VP_UpdatePathPos(vehicle_pathpos_t *pathPos)
{
    if (pathPos->endReached)
        return 0;
    // Never started (a path driven without a node): there is nowhere to go.
    if (pathPos->nodeIdx < 0) {
        pathPos->endReached = 1;
        return 0;
    }
    // The switched node is written into the shared table for this step alone and put back at the
    // end, so other users see the normal link between updates. A return added between the two
    // would leave the switch in the table.
    const bool switched = pathPos->switchNode.targetname != 0;
    if (switched)
        PutSwitchCopy(pathPos->switchNode);
    vec3_t dir;
    const bool onRoute = Route(pathPos) != nullptr;
    if (pathPos->splineMode) {
        StepSpline(pathPos, dir);
    } else {
        if (onRoute)
            VP_GetCustomPathLookahead(pathPos, pathPos->lookaheadPoint);
        else
            VP_GetChainLookahead(pathPos, pathPos->lookaheadPoint);
        Vec3Sub(pathPos->lookaheadPoint, pathPos->origin, dir);
    }
    const float length = Vec3Normalize(dir);
    if (length > 0.0f) {
        Vec3ToAngles(dir, pathPos->angles);
        pathPos->angles[0] = AngleNormalize180(pathPos->angles[0]);
        pathPos->angles[1] = AngleNormalize180(pathPos->angles[1]);
        if (!pathPos->splineMode) {
            // The origin moves straight toward the lookahead point, not along the segment, so the
            // vehicle rounds off corners. The projection after it updates node and fraction but
            // does not pull the origin back onto the path.
            Vec3Mad(pathPos->origin, pathPos->speed * kStep, dir, pathPos->origin);
            if (onRoute)
                VP_ProjectOnCustomPath(pathPos);
            else
                VP_ProjectOnChain(pathPos);
        }
        // Runs after the projection because it blends by the node and fraction of the new origin.
        VP_BlendNodeAngles(pathPos->angles, pathPos);
    } else {
        // The point ahead coincides with the origin, so no direction of travel is left.
        pathPos->endReached = 1;
    }
    if (switched)
        PutSwitchCopy(pathPos->switchNodeSaved);
    return 1;
}

// Makes from lead to to for this position alone, by keeping a redirected copy and an unchanged one
// for VP_UpdatePathPos to swap in and out. Any earlier switch, custom route and AI path are given
// up first; a negative index just cancels. A from node without a targetname has no effect, as the
// name marks the switch as active.
void VP_SetSwitchNode(vehicle_pathpos_t *pathPos, int from, int to)
{
    VP_ReleasePathPosPaths(pathPos);
    EmptyNode(&pathPos->switchNode);
    EmptyNode(&pathPos->switchNodeSaved);
    if (from < 0 || to < 0)
        return;
    // The old fraction was measured along the segment that is now replaced.
    if (pathPos->nodeIdx == from)
        pathPos->frac = 0.0f;
    CopyNode(&pathPos->switchNode, s_nodes[from]);
    CopyNode(&pathPos->switchNodeSaved, s_nodes[from]);
    vehicle_node_t &sw = pathPos->switchNode;
    sw.link.splineNode.nextIdx = static_cast<int16_t>(to);
    // Direction and length must match the new link, since the lookahead and the projection use
    // them and not the target's origin alone.
    Vec3Sub(s_nodes[to].origin, s_nodes[from].origin, sw.dir);
    sw.length = Vec3Normalize(sw.dir);
}

// Walks forward, then backward, from the last known node, so small moves cost few steps. For
// parameters 0, 0.4, 0.7 and 1, a splineT of 0.4 gives the second node, while 1 gives the third,
// whose fraction is then 1. The comparisons between neighbouring parameters stop the walk where a
// closed chain wraps round.
int VP_FindSplineSegment(vehicle_pathpos_t *pathPos)
{
    pathPos->splineT = std::clamp(pathPos->splineT, 0.0f, 1.0f);
    int p = pathPos->nodeIdx >= 0 ? pathPos->nodeIdx : pathPos->splineStartNode;
    // A parameter on a node starts that node's segment, except at the last node, which starts none.
    for (int steps = 0; steps < s_numNodes; ++steps) {
        const int next = s_nodes[p].link.splineNode.nextIdx;
        if (next < 0 || s_nodes[next].link.splineNode.nextIdx < 0 || pathPos->splineT < s_nodes[next].splineParam ||
            s_nodes[next].splineParam < s_nodes[p].splineParam)
            break;
        p = next;
    }
    for (int steps = 0; steps < s_numNodes; ++steps) {
        const int prev = s_nodes[p].link.splineNode.prevIdx;
        if (prev < 0 || !(pathPos->splineT < s_nodes[p].splineParam) || s_nodes[prev].splineParam >= s_nodes[p].splineParam)
            break;
        p = prev;
    }
    return p;
}

// Computes the origin from four nodes: the segment's ends P and Q, plus the neighbour beyond each.
// Where a neighbour is absent, the end node stands in for it.
void VP_EvaluateSpline(vehicle_pathpos_t *pathPos)
{
    const int p = VP_FindSplineSegment(pathPos);
    pathPos->nodeIdx = static_cast<int16_t>(p);
    const vehicle_node_t &P = s_nodes[p];
    const int q = P.link.splineNode.nextIdx >= 0 ? P.link.splineNode.nextIdx : p;
    const int r = P.link.splineNode.prevIdx >= 0 ? P.link.splineNode.prevIdx : p;
    const int s = s_nodes[q].link.splineNode.nextIdx >= 0 ? s_nodes[q].link.splineNode.nextIdx : q;
    const float lt = SegmentFraction(pathPos, p, q);
    pathPos->frac = lt;
    // The tension is blended across the segment. The four weights sum to 1 for any tension, and
    // the curve passes through P at lt 0 and Q at lt 1. At tension 0.5 and lt 0.5 they are
    // -0.0625, 0.5625, 0.5625 and -0.0625.
    const float v = P.tension + (s_nodes[q].tension - P.tension) * lt;
    const float lt2 = lt * lt;
    const float lt3 = lt2 * lt;
    const float wr = -v * lt3 + 2.0f * v * lt2 - v * lt;
    const float wp = (2.0f - v) * lt3 + (v - 3.0f) * lt2 + 1.0f;
    const float wq = (v - 2.0f) * lt3 + (3.0f - 2.0f * v) * lt2 + v * lt;
    const float ws = v * lt3 - v * lt2;
    for (int i = 0; i < 3; ++i) {
        pathPos->origin[i] = s_nodes[r].origin[i] * wr + P.origin[i] * wp + s_nodes[q].origin[i] * wq +
                             s_nodes[s].origin[i] * ws;
    }
    Vec3Copy(pathPos->origin, pathPos->trackedOrigin);
}

// Moves splineT until the origin has covered about dt times the speed in world units; a negative
// dt goes backward. With single set, one pass is made whatever distance it covers. A distance of
// 0.01 or less, as at speed 0, changes nothing.
void VP_AdvanceSpline(vehicle_pathpos_t *pathPos, float dt, bool updateSpeed, bool single)
{
    float remaining = dt * pathPos->speed;
    if (dt < 0.0f)
        remaining = -remaining;
    int evaluations = 0;
    while (remaining > 0.01f) {
        vehicle_pathpos_t saved;
        SaveSplineState(pathPos, &saved);
        if (updateSpeed)
            NodeSpeedAt(pathPos);
        if (pathPos->splineLength > 0.0f)
            pathPos->splineT += dt * pathPos->speed / pathPos->splineLength;
        VP_EvaluateSpline(pathPos);
        ++evaluations;
        const float moved = Vec3Distance(pathPos->origin, saved.origin);
        if (single || evaluations >= kMaxSplineEvaluations || moved < 0.1f)
            return;
        const float before = remaining;
        remaining -= moved;
        // Undoes the last pass when overshooting is worse than stopping short. With 10 to go, a
        // pass of 6 leaves 4; a second pass of 9 overshoots by 5 and is undone, while one of 7
        // overshoots by 3 and stays. The first pass is never undone, so progress is made.
        if (remaining <= 0.0f && -remaining > before && evaluations >= 2)
            RestoreSplineState(pathPos, saved);
    }
}

float VP_GetRotateWeight(const vehicle_pathpos_t *pathPos)
{
    int c, n;
    CurrentAndNext(pathPos, &c, &n);
    if (c < 0)
        return 0.0f;
    if (n < 0)
        return IsRotate(c) ? 1.0f : 0.0f;
    if (IsRotate(c) && IsRotate(n))
        return 1.0f;
    if (IsRotate(n))
        return pathPos->frac;
    if (IsRotate(c))
        return 1.0f - pathPos->frac;
    return 0.0f;
}

// Expects the direction of travel in angles. A rotate node contributes its own angles and a plain
// node the travel direction, so between two plain nodes nothing changes.
void VP_BlendNodeAngles(vec3_t angles, const vehicle_pathpos_t *pathPos)
{
    int c, n;
    CurrentAndNext(pathPos, &c, &n);
    if (c < 0)
        return;
    if (n < 0) {
        if (IsRotate(c))
            Vec3Copy(s_nodes[c].angles, angles);
        return;
    }
    if (!IsRotate(c) && !IsRotate(n))
        return;
    vec3_t from, to;
    Vec3Copy(IsRotate(c) ? s_nodes[c].angles : angles, from);
    Vec3Copy(IsRotate(n) ? s_nodes[n].angles : angles, to);
    // The inner normalisation turns the short way round: from 170 to -170 the difference is 20,
    // not -340, so frac 0.25 gives 175.
    for (int i = 0; i < 3; ++i)
        angles[i] = AngleNormalize180(from[i] + AngleNormalize180(to[i] - from[i]) * pathPos->frac);
}

void VP_GetChainLookahead(const vehicle_pathpos_t *pathPos, vec3_t point)
{
    const vehicle_node_t &c = s_nodes[pathPos->nodeIdx];
    // The distance counts from the current node, so the part already covered is included. With
    // length 400, frac 0.25, lookahead 1, speed 200 and no width share, it is 300. Past the end
    // the point stays on the last node.
    const float distance = c.length * pathPos->frac + pathPos->lookahead * pathPos->speed +
                           pathPos->widthLookaheadFrac * pathPos->width;
    ChainPointAhead(pathPos->nodeIdx, distance, 0.0f, point);
}

void VP_GetCustomPathLookahead(const vehicle_pathpos_t *pathPos, vec3_t point)
{
    const vehicle_custom_path_t *route = Route(pathPos);
    int i = pathPos->nodeIdx;
    const vehicle_node_link_t *out = RouteLink(route, i);
    // On a route the lookahead is added as a distance, whereas on a chain it is multiplied by the
    // speed.
    float distance = pathPos->frac * (out ? out->length : 0.0f) + pathPos->lookahead;
    for (int steps = 0; steps < VEHICLE_CUSTOM_PATH_NODES; ++steps) {
        const vehicle_node_link_t *link = RouteLink(route, i);
        if (RouteNode(route, i + 1) < 0 || !link || link->length == 0.0f) {
            // Past the last usable link the point runs on along goalLegDir, so the aim does not
            // stop at the final node.
            Vec3Mad(s_nodes[RouteNode(route, i)].origin, std::max(distance, 0.0f), pathPos->goalLegDir, point);
            return;
        }
        if (link->length > distance) {
            Vec3Mad(s_nodes[RouteNode(route, i)].origin, distance, link->dir, point);
            return;
        }
        distance -= link->length;
        ++i;
    }
    Vec3Copy(s_nodes[RouteNode(route, i)].origin, point);
}

// Finds the segment that holds the origin by testing it against the planes at both ends, and moves
// on through as many nodes as were passed. The end is reached once the current node has no next.
void VP_ProjectOnChain(vehicle_pathpos_t *pathPos)
{
    int current = pathPos->nodeIdx;
    for (int steps = 0; steps < s_numNodes; ++steps) {
        const vehicle_node_t &c = s_nodes[current];
        const int next = c.link.splineNode.nextIdx;
        if (next < 0 || c.length == 0.0f) {
            pathPos->frac = 0.0f;
            break;
        }
        const vehicle_node_t &n = s_nodes[next];
        vec3_t bisector, toN, fromC;
        Bisector(next, bisector);
        Vec3Sub(n.origin, pathPos->origin, toN);
        const float dN = Vec3Dot(toN, bisector);
        // A negative distance means the origin is already beyond the next node's plane.
        if (dN < 0.0f && MoveOnChain(pathPos, &current))
            continue;
        Bisector(current, bisector);
        Vec3Sub(pathPos->origin, c.origin, fromC);
        const float dC = Vec3Dot(fromC, bisector);
        if (dC >= 0.0f) {
            // The fraction compares the distances to the two planes: 30 past the current one and
            // 90 before the next give 0.25.
            pathPos->frac = dN + dC > 0.0f ? dC / (dN + dC) : 0.0f;
            break;
        }
        // The origin is beyond neither plane, as can happen in a bend, so the straight distance to
        // the next node decides. At 10 units from it on a segment of 200, f is 0.95, which is over
        // 0.9 and counts as arrived.
        const float f = 1.0f - Vec3Length(toN) / c.length;
        if (Vec3Dot(fromC, c.dir) < 0.0f || f <= 0.0f) {
            pathPos->frac = 0.0f;
            break;
        }
        pathPos->frac = std::min(f, 1.0f);
        if (pathPos->frac <= 0.9f)
            break;
        MoveOnChain(pathPos, &current);
    }
    pathPos->nodeIdx = static_cast<int16_t>(current);
    const int next = s_nodes[current].link.splineNode.nextIdx;
    pathPos->endReached = next < 0 ? 1 : 0;
    BlendPrescribed(pathPos, current, next);
}

// Works like VP_ProjectOnChain, but i is a slot of the route and the planes come from the
// directions of adjoining links. A disabled next node ends the route as if it were absent.
void VP_ProjectOnCustomPath(vehicle_pathpos_t *pathPos)
{
    const vehicle_custom_path_t *route = Route(pathPos);
    int i = pathPos->nodeIdx;
    int b = -1;
    for (int steps = 0; steps < VEHICLE_CUSTOM_PATH_NODES; ++steps) {
        const int d = RouteNode(route, i);
        b = RouteNode(route, i + 1);
        const vehicle_node_link_t *out = RouteLink(route, i);
        if (b < 0 || (s_nodes[b].spawnflags & VNODE_DISABLED) || !out || out->length == 0.0f) {
            pathPos->frac = 0.0f;
            break;
        }
        const vehicle_node_link_t *in = RouteLink(route, i == 0 ? 0 : i - 1);
        const vehicle_node_link_t *next = RouteLink(route, i + 1);
        vec3_t axis, fromD, toB;
        Vec3Sub(pathPos->origin, s_nodes[d].origin, fromD);
        Vec3Sub(s_nodes[b].origin, pathPos->origin, toB);
        SumUnit(in ? in->dir : out->dir, out->dir, axis);
        const float c = Vec3Dot(fromD, axis);
        SumUnit(next ? next->dir : out->dir, out->dir, axis);
        const float k = Vec3Dot(toB, axis);
        // Catches the case of both distances being 0, which would divide by zero in c / (k + c)
        // below.
        if (c == 0.0f && k == 0.0f) {
            pathPos->frac = 0.0f;
            break;
        }
        if (k < 0.0f) {
            ++i;
            continue;
        }
        if (c >= 0.0f) {
            pathPos->frac = c / (k + c);
            break;
        }
        const float f = 1.0f - Vec3Length(toB) / out->length;
        if (Vec3Dot(fromD, out->dir) < 0.0f || f <= 0.0f) {
            pathPos->frac = 0.0f;
            break;
        }
        pathPos->frac = std::min(f, 1.0f);
        if (pathPos->frac <= 0.95f)
            break;
        ++i;
    }
    pathPos->nodeIdx = static_cast<int16_t>(i);
    b = RouteNode(route, i + 1);
    const bool ended = b < 0 || (s_nodes[b].spawnflags & VNODE_DISABLED);
    pathPos->endReached = ended ? 1 : 0;
    // Passing -1 at the end keeps the values of a disabled node out of the blend.
    BlendPrescribed(pathPos, RouteNode(route, i), ended ? -1 : b);
}

// Gives the table index in either mode; use this and not nodeIdx when comparing with a node.
int VP_PathPosNode(const vehicle_pathpos_t *pathPos)
{
    if (const vehicle_custom_path_t *route = Route(pathPos))
        return RouteNode(route, pathPos->nodeIdx);
    return pathPos->nodeIdx;
}

// Drives a temporary position through real updates and counts them, so the time includes cut
// corners and speed changes. An end of -1 measures to the end of the path. The count starts at 1,
// so equal start and end give 0.05 s, and a node first reached after 40 updates gives 2.05 s.
float VP_TimeFromNodeToNode(int start, int end)
{
    vehicle_pathpos_t pos;
    VP_InitPathPos(&pos);
    VP_StartPathPos(&pos, start);
    int n = 1;
    for (; n <= kMaxTimedSteps; ++n) {
        if (end >= 0 && VP_PathPosNode(&pos) == end)
            break;
        if (!VP_UpdatePathPos(&pos) || pos.endReached)
            break;
    }
    // The local position owns name references and path handles that would otherwise outlive it.
    VP_ReleasePathPosPaths(&pos);
    return static_cast<float>(n) * kStep;
}

// The second node is optional; without it the time runs to the end of the path. An invalid first
// node returns no value to the script.
void GScr_GetTimeFromVehicleNodeToNode()
{
    const int start = VP_GetNodeParam(0);
    const int end = Scr_GetNumParam(SCRIPTINSTANCE_SERVER) > 1 ? VP_GetNodeParam(1) : -1;
    if (start < 0)
        return;
    Scr_AddFloat(SCRIPTINSTANCE_SERVER, VP_TimeFromNodeToNode(start, end));
}
