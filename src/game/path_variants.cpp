// The searches that share the A* core with Path_FindPath: each context gives its own goal test,
// node cost and heuristic.
#include <cmath>
#include <cstdint>

#include "game/actor.h"
#include "game/actor_dvars.h"
#include "game/g_local.h"
#include "game/path_find.h"
#include "game/path_query.h"
#include "game/sentient.h"
#include "qcommon/dvar.h"
#include "universal/assertive.h"
#include "universal/com_filters.h"
#include "universal/com_vector.h"

namespace {

// 80 units up or down, squared.
constexpr float PATH_CLOSEST_MAX_HEIGHT_SQ = 6400.0f;
constexpr float PATH_PLANE_GROWTH = 0.0069077f; // ln(1000) / 1000
constexpr float PATH_PLANE_SCALE = 128.0f;
// Each claim costs 6553.6, so one danger mark weighs as much as 100 claims.
constexpr float PATH_BOT_CLAIM_COST = 6553600.0f * 0.001f;
constexpr float PATH_BOT_DANGER_COST = 655360.0f;
constexpr float PATH_BOT_HEURISTIC_SCALE = 0.001f;

// Reads both end nodes, so they must be set beforehand: the callers run Path_FindEndNodes first or
// assert the two.
bool EndNodesLinkable(const PathFindInput *input)
{
    return !(input->pNodeFrom->constant.spawnflags & PNF_DONTLINK) &&
           !(input->pNodeTo->constant.spawnflags & PNF_DONTLINK);
}

float NoCost(void *, path_node_t *)
{
    return 0.0f;
}

float NoHeuristic(void *, const PathFindInput *, const path_node_t *)
{
    return 0.0f;
}

// The goal node ends the search; shared by every context that starts with its goal node.
bool IsGoalNode(void *ctx, path_node_t *node)
{
    // Reads the context's first member without knowing its type. A member put ahead of goalNode in
    // PlaneContext, GetCloseContext or BotContext would be compared in its place.
    return node == *static_cast<path_node_t **>(ctx);
}

// Closest node: greedy descent toward a point.
struct ClosestNodeContext {
    vec3_t target;
    path_node_t *best;
    float bestDistSq;
};

// Lets a node through only if it is nearer in x and y than the best so far and within the height
// limit, and makes it the new best at once. After a node at 150 units has passed, one at 170 is
// refused, so the order in which successors come can change the answer.
bool Closest_PreFilter(void *ctx, path_node_t *successor)
{
    auto *c = static_cast<ClosestNodeContext *>(ctx);
    const float *origin = successor->constant.origin;
    const float distSq = Vec2DistanceSq(origin, c->target);
    const float dz = origin[2] - c->target[2];
    if (!(distSq < c->bestDistSq) || dz * dz > PATH_CLOSEST_MAX_HEIGHT_SQ)
        return false;
    c->best = successor;
    c->bestDistSq = distSq;
    return true;
}

float Closest_Heuristic(void *ctx, const PathFindInput *, const path_node_t *node)
{
    return Vec3Distance(static_cast<ClosestNodeContext *>(ctx)->target, node->constant.origin);
}

// There is no goal test here: the caller reads the context's best node and ignores what the search
// returns.
const PathSearchFuncs s_closestFuncs = {nullptr, NoCost, Closest_Heuristic, Closest_PreFilter, nullptr, nullptr};

// Plane: costs grow a thousandfold per 1000 units away from the plane.
struct PlaneContext {
    path_node_t *goalNode;
    float offset;
    float normal[2];
    const float *goalPos;
};

// The offset is measured along the normal from the goal position, not from the world origin as
// with the blocking planes. The normal needs length 1 for the growth to be per unit.
float Plane_NodeCost(void *ctx, path_node_t *node)
{
    auto *c = static_cast<PlaneContext *>(ctx);
    const float *o = node->constant.origin;
    const float along = c->normal[0] * (o[0] - c->goalPos[0]) + c->normal[1] * (o[1] - c->goalPos[1]);
    // A node 100 units off the plane costs about twice as much as one on it, and 1000 units off a
    // thousand times as much. The factor multiplies the horizontal distance to the goal, so a node
    // right at the goal costs nothing wherever the plane lies.
    return std::exp(PATH_PLANE_GROWTH * std::fabs(along - c->offset)) * std::sqrt(Vec2DistanceSq(o, c->goalPos)) *
           PATH_PLANE_SCALE;
}

const PathSearchFuncs s_planeFuncs = {IsGoalNode, Plane_NodeCost, nullptr, nullptr, nullptr, nullptr};

// Blocking planes: the Path_FindPath costs, and no node beyond a plane.
struct BlockPlaneContext {
    FindPathSearchInfo info;
    const BlockPlanes *planes;
};

// Crossing one plane is enough, and a point exactly on a plane is not beyond it: with normal (1,
// 0) and offset 100, x = 100 passes and x = 101 is blocked. Height is ignored, and planes past
// PATH_MAX_BLOCK_PLANES are not read.
bool BlockedByPlanes(const BlockPlanes *planes, const float *p)
{
    for (int i = 0; i < planes->count && i < PATH_MAX_BLOCK_PLANES; ++i) {
        if (planes->normal[i][0] * p[0] + planes->normal[i][1] * p[1] > planes->offset[i])
            return true;
    }
    return false;
}

// The goal node sits inside info, so this context has its own test instead of IsGoalNode.
bool Block_IsGoal(void *ctx, path_node_t *node)
{
    return node == static_cast<BlockPlaneContext *>(ctx)->info.goalNode;
}

float Block_NodeCost(void *ctx, path_node_t *node)
{
    return Path_FindPathNodeCost(&static_cast<BlockPlaneContext *>(ctx)->info, node);
}

bool Block_Accept(void *ctx, path_node_t *successor)
{
    return !BlockedByPlanes(static_cast<BlockPlaneContext *>(ctx)->planes, successor->constant.origin);
}

const PathSearchFuncs s_blockFuncs = {Block_IsGoal, Block_NodeCost, nullptr, nullptr, Block_Accept, nullptr};

// Visible goal: the first node near the goal that sees the goal node, staying inside the goal.
struct VisibleGoalContext {
    path_node_t *goalNode;
    float radiusSq;
    vec3_t startPos;
    float overlapCost;
    // Borrowed, like goalPos: the goal must outlive the search.
    const actor_goal_t *goal;
    const float *goalPos;
};

bool Visible_IsGoal(void *ctx, path_node_t *node)
{
    auto *c = static_cast<VisibleGoalContext *>(ctx);
    // The distance test comes first and spares the visibility lookup for far nodes.
    return Vec3DistanceSq(c->goalPos, node->constant.origin) < c->radiusSq && Path_NodesVisible(node, c->goalNode);
}

// Each user of the node adds the overlap cost once, and a start closer than the node's minimum use
// distance adds it once more. With a cost of 100, two users and a start too close, the node costs
// 300. A stored minimum of 1 or less turns that test off.
float Visible_NodeCost(void *ctx, path_node_t *node)
{
    auto *c = static_cast<VisibleGoalContext *>(ctx);
    float cost = static_cast<float>(node->dynamic.userCount) * c->overlapCost;
    const float minUseDistSq = node->constant.minUseDistSq;
    if (minUseDistSq > 1.0f && Vec3DistanceSq(c->startPos, node->constant.origin) < minUseDistSq)
        cost += c->overlapCost;
    return cost;
}

bool Visible_Accept(void *ctx, path_node_t *successor)
{
    return Actor_PointInGoal(successor->constant.origin, static_cast<VisibleGoalContext *>(ctx)->goal);
}

const PathSearchFuncs s_visibleFuncs = {Visible_IsGoal, Visible_NodeCost, nullptr, nullptr, Visible_Accept, nullptr};

// Sees node: a uniform-cost search for the first node that sees the target node.
struct SeesNodeContext {
    path_node_t *target;
};

bool Sees_IsGoal(void *ctx, path_node_t *node)
{
    return Path_NodesVisible(node, static_cast<SeesNodeContext *>(ctx)->target);
}

const PathSearchFuncs s_seesFuncs = {Sees_IsGoal, NoCost, NoHeuristic, nullptr, nullptr, nullptr};

// Get close: the goal node, else the node taken nearest to it.
struct GetCloseContext {
    path_node_t *goalNode;
    float bestDistSq;
    path_node_t *best;
};

void GetClose_OnTaken(void *ctx, path_node_t *node)
{
    auto *c = static_cast<GetCloseContext *>(ctx);
    const float distSq = Vec3DistanceSq(node->constant.origin, c->goalNode->constant.origin);
    // On equal distances the node taken earlier stays.
    if (distSq < c->bestDistSq) {
        c->bestDistSq = distSq;
        c->best = node;
    }
}

const PathSearchFuncs s_getCloseFuncs = {IsGoalNode, NoCost, nullptr, nullptr, nullptr, GetClose_OnTaken};

// Bots: claims of the bot's team and danger marks make nodes dearer; greedy heuristic.
struct BotContext {
    path_node_t *goalNode;
    int32_t team;
    int32_t owner;
};

// Two claims cost 13107.2; with danger for the bot's own team that becomes 668467.2, and with
// danger for others only it is halved to 6553.6. Own danger is tested first and so wins, and
// without claims the halving changes nothing.
float Bot_NodeCost(void *ctx, path_node_t *node)
{
    const int team = static_cast<BotContext *>(ctx)->team;
    const float cost = static_cast<float>(Path_GetBotClaimCount(node, team)) * PATH_BOT_CLAIM_COST;
    if (Path_GetDangerCount(node, team))
        return cost + PATH_BOT_DANGER_COST;
    if (Path_IsDangerousForOthersOnly(node, team))
        return cost * 0.5f;
    return cost;
}

// The squared distance makes the estimate grow faster than the distance: 100 units give 10, 1000
// give 1000 and 2000 give 4000. Far from the goal it pulls hard toward it, and the path found need
// not be the cheapest.
float Bot_Heuristic(void *, const PathFindInput *input, const path_node_t *node)
{
    return Vec3DistanceSq(input->vGoalPos, node->constant.origin) * PATH_BOT_HEURISTIC_SCALE;
}

const PathSearchFuncs s_botFuncs = {IsGoalNode, Bot_NodeCost, Bot_Heuristic, nullptr, nullptr, nullptr};

// The field holds the address in 32 bits, so the address must fit. Going through uint32_t keeps
// one with its top bit set from being sign-extended.
path_node_t *CachedNode(const sentient_info_t *info)
{
    return reinterpret_cast<path_node_t *>(static_cast<uintptr_t>(static_cast<uint32_t>(info->pLastKnownNode)));
}

void CacheNode(sentient_info_t *info, path_node_t *node)
{
    info->pLastKnownNode = static_cast<int32_t>(reinterpret_cast<uintptr_t>(node));
}

} // namespace

path_node_t *Path_NearestNodeTowardPoint(int eTeam, path_node_t *pNodeFrom, const float *pos)
{
    ClosestNodeContext ctx = {};
    Vec3Copy(pos, ctx.target);
    // The start node is the first best, so the result is never null; if nothing nearer passes the
    // filter, the start comes back. It is not held to the height limit itself.
    ctx.best = pNodeFrom;
    ctx.bestDistSq = Vec2DistanceSq(pos, pNodeFrom->constant.origin);
    vec3_t start;
    Vec3Copy(pNodeFrom->constant.origin, start);
    PathFindInput input = {};
    input.vStartPos = start;
    input.vGoalPos = ctx.target;
    input.pNodeFrom = pNodeFrom;
    input.bAllowNegotiationLinks = 1;
    input.searchEntNum = ENTITYNUM_NONE;
    input.eTeam = eTeam;
    PathSearch search = {&s_closestFuncs, &ctx, nullptr};
    Path_AStarAlgorithm(&input, false, &search);
    return ctx.best;
}

int Path_FindPathNearPlane(PathFindInput *input, const float *normal, float offset)
{
    if (!Path_FindEndNodes(input) || !EndNodesLinkable(input))
        return 0;
    // The initialisers follow the member order, goal node first, as IsGoalNode needs.
    PlaneContext ctx = {input->pNodeTo, offset, {normal[0], normal[1]}, input->vGoalPos};
    PathSearch search = {&s_planeFuncs, &ctx, nullptr};
    return Path_AStarAlgorithm(input, true, &search);
}

int Path_FindPathNotCrossingPlanes(PathFindInput *input, const BlockPlanes *blockPlanes)
{
    ASSERT(blockPlanes);
    if (!Path_FindEndNodes(input) || !EndNodesLinkable(input))
        return 0;
    BlockPlaneContext ctx;
    Path_InitSearchInfo(&ctx.info, input);
    ctx.planes = blockPlanes;
    // The accept test sees successors only, so the start has to be checked here. A goal beyond a
    // plane could not be accepted either, and refusing it now spares a fruitless search.
    if (BlockedByPlanes(blockPlanes, input->pNodeFrom->constant.origin) ||
        BlockedByPlanes(blockPlanes, input->pNodeTo->constant.origin))
        return 0;
    PathSearch search = {&s_blockFuncs, &ctx, nullptr};
    return Path_AStarAlgorithm(input, true, &search);
}

// Unlike the plane searches, this one does not refuse end nodes marked PNF_DONTLINK, and it does
// not report whether it found a node.
void Path_FindPathToVisibleNode(PathFindInput *input, const actor_goal_t *goal, float radiusSq)
{
    if (!Path_FindEndNodes(input))
        return;
    VisibleGoalContext ctx = {};
    ctx.goalNode = input->pNodeTo;
    ctx.radiusSq = radiusSq;
    Vec3Copy(input->vStartPos, ctx.startPos);
    // Read once, so the cost stays the same throughout the search.
    ctx.overlapCost = Dvar_GetFloat(ai_pathNegotiationOverlapCost);
    ctx.goal = goal;
    ctx.goalPos = input->vGoalPos;
    PathSearch search = {&s_visibleFuncs, &ctx, nullptr};
    Path_AStarAlgorithm(input, false, &search);
}

// Returns the node nearest the last known position if it sees the target, else the first one the
// search finds that does, or null.
path_node_t *Path_FindNodeSeeingNode(path_node_t *node, sentient_t *other, sentient_info_t *info)
{
    if (!node)
        return nullptr;
    path_node_t *cached = CachedNode(info);
    if (!cached) {
        cached = Path_NearestNodeFromRadius(info->vLastKnownPos, ENTITYNUM_NONE, 0.0f, 0.0f, 0);
        if (!cached)
            return nullptr;
        // The node found is kept for later calls. Whoever changes vLastKnownPos must also reset
        // pLastKnownNode, or the old node is used for the new position.
        CacheNode(info, cached);
    }
    if (Path_NodesVisible(cached, node))
        return cached;
    SeesNodeContext ctx = {node};
    PathFindInput input = {};
    input.vStartPos = info->vLastKnownPos;
    input.vGoalPos = node->constant.origin;
    input.pNodeFrom = cached;
    input.bAllowNegotiationLinks = 1;
    input.searchEntNum = other->ent ? other->ent->s.number : ENTITYNUM_NONE;
    input.eTeam = other->eTeam;
    PathSearch search = {&s_seesFuncs, &ctx, nullptr};
    return Path_AStarAlgorithm(&input, false, &search) ? search.found : nullptr;
}

// Does not look up the end nodes itself; both must be set.
int Path_FindPathGetCloseAsPossible(PathFindInput *input)
{
    ASSERT(input->pNodeFrom && input->pNodeTo);
    if (!EndNodesLinkable(input))
        return 0;
    // With the largest float as the starting distance, the first node taken becomes the best.
    GetCloseContext ctx = {input->pNodeTo, 3.4028235e38f, nullptr};
    PathSearch search = {&s_getCloseFuncs, &ctx, nullptr};
    if (Path_AStarAlgorithm(input, true, &search))
        return 1;
    // The goal was not reached, so the path is built to the nearest node taken and ends at that
    // node's origin. The caller gets 1 in both cases and cannot tell them apart by the result.
    if (!ctx.best || !input->pPath)
        return 0;
    return Path_GeneratePath(input->pPath, input->vStartPos, ctx.best->constant.origin, input->pNodeFrom, ctx.best,
                             true, input)
               ? 1
               : 0;
}

int Bot_FindPath(PathFindInput *input)
{
    const PixNamedEventScope event("Bot_FindPath");
    // Reads the owner through pPath, so a path must be given.
    ASSERT_MSG(input->pPath->owner != ENTITYNUM_NONE, "(pathFindInput->pPath->owner != ((1<<10)-1))");
    if (!Path_FindEndNodes(input) || !EndNodesLinkable(input))
        return 0;
    BotContext ctx = {input->pNodeTo, input->eTeam, input->pPath->owner};
    PathSearch search = {&s_botFuncs, &ctx, nullptr};
    return Path_AStarAlgorithm(input, true, &search);
}
