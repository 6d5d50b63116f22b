#include "game/path_find.h"

#include <bit>
#include <cmath>
#include <cstring>

#include "client/cl_debug.h"
#include "clientscript/scr_stringlist.h"
#include "game/actor.h"
#include "game/actor_dvars.h"
#include "game/g_debug_draw.h"
#include "game/g_dobj.h"
#include "game/g_local.h"
#include "game/g_scr_const.h"
#include "game/path_claims.h"
#include "game/path_follow.h"
#include "game/path_query.h"
#include "game/sentient.h"
#include "qcommon/cm_tracequery.h"
#include "qcommon/com_print.h"
#include "qcommon/com_sessionmode.h"
#include "qcommon/dvar.h"
#include "universal/assertive.h"
#include "universal/com_filters.h"
#include "universal/com_vector.h"
#include "zk/zk_system.h"

namespace {

enum : int {
    NODE_SPAWNFLAG_CLOSED = PNF_DISABLED,
    PATH_TEAM_BAD_PLACES = PATH_TEAM_COUNT,
    PATH_DANGER_TEAMS = 8,
};

constexpr float PATH_RANDOM_COST_MIN_DIST = 512.0f;
constexpr float PATH_RANDOM_COST_UNIT = 5.12f;
constexpr float PATH_BAD_PLACE_FACTOR = 100.0f;
constexpr float PATH_FLY_SETTLE_RANGE = 700.0f;
constexpr float PATH_INITIAL_FULL_AMOUNT = 32768.0f;
constexpr float PATH_INITIAL_AMOUNT = 4096.0f;
constexpr float PATH_FAIL_BOX_MIN_WIDTH = 15.0f;
constexpr float PATH_FAIL_BOX_HEIGHT = 60.0f;
constexpr int PATH_FAIL_DRAW_TIME = 200;

int s_searchFrame;
vec3_t s_latestGoal;
path_node_t s_chainEnd; // the start node's parent: where a parent chain ends
path_node_t *s_chain[PATH_MAX_NODES];

bool IsNegotiationLink(const path_node_t *from, const path_node_t *to)
{
    return from->constant.type == NODE_NEGOTIATION_BEGIN && to->constant.type == NODE_NEGOTIATION_END;
}

bool HasTraversalKind(const path_node_t *node)
{
    return (node->constant.spawnflags & PNF_TRAVERSE_FIELD) != 0;
}

bool NegotiationAllowed(const path_node_t *begin, const PathFindInput *input)
{
    return HasTraversalKind(begin) ? input->bAllowSpecialNegotiationLinks != 0 : input->bAllowNegotiationLinks != 0;
}

bool IsBigDogEntityNum(int entnum)
{
    if (entnum < 0 || entnum >= ENTITYNUM_WORLD)
        return false;
    const actor_t *actor = g_entities[entnum].actor;
    return actor && actor->species == AI_SPECIES_BIGDOG;
}

bool IsNoPatrolNode(const path_node_t *node)
{
    return node->constant.script_noteworthy && node->constant.script_noteworthy == scr_const.nopatrol;
}

// The open list: a binary heap in the order of a list kept sorted by f = g + h where a node goes
// before the entries whose f equals its own. Each entry's rank holds f as an unsigned key with the
// order of the floats (-0 as 0) and, below it, the node's arrival with the newest lowest, so no
// two ranks tie. A cost that is no number ranks after every number, the oldest first, as the
// list appended such nodes at its end.
// Entry i of the heap is s_openRanks[i] and s_openNodes[i]: the ranks, which the sifting compares,
// lie together.
uint64_t s_openRanks[PATH_MAX_NODES];
path_node_t *s_openNodes[PATH_MAX_NODES];
int s_openCount;
uint32_t s_openArrivals;

uint64_t OpenList_Rank(float f, uint32_t arrival)
{
    if (f != f)
        return ~0ull << 32 | arrival;
    const uint32_t bits = std::bit_cast<uint32_t>(f + 0.0f);
    const uint32_t key = (bits & 0x80000000u) ? ~bits : bits | 0x80000000u;
    return static_cast<uint64_t>(key) << 32 | ~arrival;
}

void OpenList_Reset()
{
    s_openCount = 0;
    s_openArrivals = 0;
}

path_node_t *OpenList_First()
{
    return s_openCount ? s_openNodes[0] : nullptr;
}

void OpenList_Place(int slot, uint64_t rank, path_node_t *node)
{
    s_openRanks[slot] = rank;
    s_openNodes[slot] = node;
    node->search.openSlot = slot;
}

void OpenList_SiftUp(int slot, uint64_t rank, path_node_t *node)
{
    while (slot > 0) {
        const int parent = (slot - 1) / 2;
        if (!(rank < s_openRanks[parent]))
            break;
        OpenList_Place(slot, s_openRanks[parent], s_openNodes[parent]);
        slot = parent;
    }
    OpenList_Place(slot, rank, node);
}

void OpenList_SiftDown(int slot, uint64_t rank, path_node_t *node)
{
    for (;;) {
        int child = 2 * slot + 1;
        if (child >= s_openCount)
            break;
        if (child + 1 < s_openCount && s_openRanks[child + 1] < s_openRanks[child])
            ++child;
        if (!(s_openRanks[child] < rank))
            break;
        OpenList_Place(slot, s_openRanks[child], s_openNodes[child]);
        slot = child;
    }
    OpenList_Place(slot, rank, node);
}

// The first entry leaves: the hole it leaves moves down to a leaf through the lower child of each
// pair, and the last entry fills it from there (it nearly always belongs near the bottom, so this
// takes fewer comparisons than sifting it down from the top).
void OpenList_TakeFirst()
{
    ASSERT(s_openCount > 0);
    s_openNodes[0]->search.openSlot = -1;
    const int last = --s_openCount;
    if (!last)
        return;
    int hole = 0;
    for (int child = 1; child < last; child = 2 * hole + 1) {
        if (child + 1 < last && s_openRanks[child + 1] < s_openRanks[child])
            ++child;
        OpenList_Place(hole, s_openRanks[child], s_openNodes[child]);
        hole = child;
    }
    OpenList_SiftUp(hole, s_openRanks[last], s_openNodes[last]);
}

uint64_t OpenList_NextRank(const path_node_t *node)
{
    return OpenList_Rank(node->search.fCost + node->search.fHeuristic, s_openArrivals++);
}

inline __attribute__((always_inline)) void OpenList_Insert(path_node_t *node)
{
    // A node is in the list at most once, so the graph's size bounds the list.
    ASSERT(s_openCount < PATH_MAX_NODES);
    const uint64_t rank = OpenList_NextRank(node);
    OpenList_SiftUp(s_openCount++, rank, node);
}

// A node of the list whose cost changed takes its new place, as if it had left the list and come
// back: the list's order depends only on the ranks.
void OpenList_Update(path_node_t *node)
{
    const int slot = node->search.openSlot;
    ASSERT(slot >= 0 && slot < s_openCount && s_openNodes[slot] == node);
    const uint64_t rank = OpenList_NextRank(node);
    if (rank < s_openRanks[slot])
        OpenList_SiftUp(slot, rank, node);
    else
        OpenList_SiftDown(slot, rank, node);
}

float GoalDistance(const PathFindInput *input, const path_node_t *node)
{
    return input->vGoalPos ? Vec3Distance(input->vGoalPos, node->constant.origin) : 0.0f;
}

// What a search's links are tested against, worked out once for the search.
struct LinkRules {
    uint8_t flagMask; // the link flags looked at
    uint8_t flagWant; // the values they must have
    bool claims;      // the searcher is an entity: others' claims on negotiation nodes count
    bool plainTests;  // the context adds no successor tests, which might act on what they see
    int badPlaceTeam; // whose bad places multiply a link's cost; -1 for none
};

LinkRules MakeLinkRules(const PathFindInput *input, const PathSearchFuncs *funcs)
{
    const uint32_t pathFlags = input->pPath ? input->pPath->flags : 0;
    LinkRules rules = {PLF_CLOSED, 0, input->searchEntNum != ENTITYNUM_NONE,
                       !funcs->preFilter && !funcs->acceptSuccessor, -1};
    if (pathFlags & PATH_DOUBLE_WIDE) {
        rules.flagMask |= PLF_DOUBLE_WIDE;
        rules.flagWant |= PLF_DOUBLE_WIDE;
    }
    if (pathFlags & PATH_FLYING) {
        rules.flagMask |= PLF_QUADROTOR;
        rules.flagWant |= PLF_QUADROTOR;
    }
    if (input->pPath && input->eTeam >= 0 && input->eTeam < PATH_TEAM_BAD_PLACES &&
        !IsBigDogEntityNum(input->pPath->owner))
        rules.badPlaceTeam = input->eTeam;
    return rules;
}

// The link tests of the core: whether the successor may be entered over the link. Inline in the
// core, which runs them for every link it follows.
inline __attribute__((always_inline)) bool LinkPassable(const LinkRules &rules, const PathFindInput *input, const path_node_t *current,
                  const pathlink_t *link, const path_node_t *successor)
{
    if (!successor || (successor->constant.spawnflags & NODE_SPAWNFLAG_CLOSED) ||
        !Path_IsOriginInWorld(successor->constant.origin))
        return false;
    if ((link->flags & rules.flagMask) != rules.flagWant)
        return false;
    if (IsNegotiationLink(current, successor)) {
        if (HasTraversalKind(current)) {
            if (!input->bAllowSpecialNegotiationLinks && current->constant.target == successor->constant.targetname)
                return false;
        } else if (!input->bAllowNegotiationLinks) {
            return false;
        }
    }
    if (rules.claims) {
        const bool negotiationNode = successor->constant.type == NODE_NEGOTIATION_BEGIN ||
                                     successor->constant.type == NODE_NEGOTIATION_END;
        if (negotiationNode && Path_NodeClaimedByOther(input->searchEntNum, successor))
            return false;
    }
    if (successor == current) {
        // Map data may link a node to itself: such a link leads nowhere.
        Com_DPrintf(CON_CHANNEL_AI, "node %d linked to itself\n", Path_ConvertNodeToIndex(current));
        return false;
    }
    return true;
}

float StepCost(const LinkRules &rules, const pathlink_t *link)
{
    if (rules.badPlaceTeam >= 0 && link->ubBadPlaceCount[rules.badPlaceTeam])
        return link->fDist * PATH_BAD_PLACE_FACTOR;
    return link->fDist;
}

// The cost of reaching a seen successor over the link.
float ReachCost(const LinkRules &rules, const path_node_t *current, const pathlink_t *link,
                const path_node_t *successor)
{
    return current->search.fCost + StepCost(rules, link) + successor->search.nodeCost;
}

// A node seen already whose cost the link cannot lower ends the link's turn; in a context without
// successor tests this is known before the link tests, which have no effect then (a link to its own
// node still reaches them and is reported).
bool LinkCannotImprove(const LinkRules &rules, const path_node_t *current, const pathlink_t *link,
                       const path_node_t *successor)
{
    // A cost that is no number never improves one, or it would be improved for ever.
    return successor->search.iSearchFrame == s_searchFrame &&
           !(ReachCost(rules, current, link, successor) < successor->search.fCost);
}

template <typename Calls>
void ExpandLink(const LinkRules &rules, const PathFindInput *input, const Calls &calls, path_node_t *current,
                const pathlink_t *link)
{
    path_node_t *successor = link->nodeNum < g_pathData.nodeCount ? &g_pathData.nodes[link->nodeNum] : nullptr;
    if (rules.plainTests && successor && successor != current && LinkCannotImprove(rules, current, link, successor))
        return;
    if (successor && !calls.PreFilter(successor))
        return;
    if (!LinkPassable(rules, input, current, link, successor))
        return;
    if (!calls.Accept(successor))
        return;
    if (LinkCannotImprove(rules, current, link, successor))
        return;
    if (successor->search.iSearchFrame != s_searchFrame) {
        successor->search.iSearchFrame = s_searchFrame;
        successor->search.openSlot = -1;
        successor->search.nodeCost = calls.NodeCost(successor);
        successor->search.fHeuristic = calls.Heuristic(input, successor);
    }
    successor->search.pParent = current;
    successor->search.fCost = ReachCost(rules, current, link, successor);
    // A closed node is simply opened again.
    if (successor->search.openSlot >= 0)
        OpenList_Update(successor);
    else
        OpenList_Insert(successor);
}

template <typename Calls>
void ExpandNode(const LinkRules &rules, const PathFindInput *input, const Calls &calls, path_node_t *current)
{
    // Only dogs may leave a "nopatrol" node.
    if (IsNoPatrolNode(current) && !Path_IsDogEntity(input->searchEntNum))
        return;
    const int count = current->dynamic.wLinkCount;
    for (int i = 0; i < count; ++i)
        ExpandLink(rules, input, calls, current, &current->constant.Links[i]);
}

void PrintNodesEvaluated(const PathFindInput *input, int taken)
{
    if (ai_showPathFindNodes && Dvar_GetBool(ai_showPathFindNodes))
        Com_Printf(CON_CHANNEL_AI, "Path search for entity %d evalulated %d nodes\n", input->searchEntNum, taken);
}

void DrawFailBox(const float *pos, float halfWidth, float height, const float *color)
{
    const vec3_t mins = {-halfWidth, -halfWidth, 0.0f};
    const vec3_t maxs = {halfWidth, halfWidth, height};
    G_DebugBox(pos, mins, maxs, 0.0f, color, 1, PATH_FAIL_DRAW_TIME);
}

void ReportFailedSearch(const PathFindInput *input, uint64_t startTicks)
{
    if (!ai_showFailedPaths)
        return;
    const float limit = Dvar_GetFloat(ai_showFailedPaths);
    const double perMs = zkGetTicksPerMs();
    const float elapsed = perMs > 0.0 ? static_cast<float>((zkGetTicks() - startTicks) / perMs) : 0.0f;
    if (!(limit > 0.0f) || !(elapsed > limit))
        return;
    const float *start = input->vStartPos;
    static const vec3_t zero = {0.0f, 0.0f, 0.0f};
    const float *goal = input->vGoalPos ? input->vGoalPos : zero;
    Com_PrintError(CON_CHANNEL_AI,
                   "Wasted %.2f ms failing to find path to goal! Entity %i Start (%.1f %.1f %.1f) End (%.1f %.1f "
                   "%.1f)\n",
                   elapsed, input->searchEntNum, start[0], start[1], start[2], goal[0], goal[1], goal[2]);
    static const float yellow[4] = {1.0f, 1.0f, 0.0f, 1.0f};
    static const float red[4] = {1.0f, 0.0f, 0.0f, 1.0f};
    static const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    const float halfWidth = input->fWidth > PATH_FAIL_BOX_MIN_WIDTH ? input->fWidth : PATH_FAIL_BOX_MIN_WIDTH;
    const float height = input->fHeight > 0.0f ? input->fHeight : PATH_FAIL_BOX_HEIGHT;
    DrawFailBox(start, halfWidth, height, yellow);
    DrawFailBox(goal, halfWidth, height, red);
    CL_AddDebugLine(start, goal, red, 1, PATH_FAIL_DRAW_TIME);
    CL_AddDebugString(start, white, 2.0f, va("Wasted %.1f ms", elapsed), PATH_FAIL_DRAW_TIME);
}

// The Path_FindPath context.
bool FindPath_IsGoal(void *ctx, path_node_t *node)
{
    return node == static_cast<FindPathSearchInfo *>(ctx)->goalNode;
}

float FindPath_NodeCost(void *ctx, path_node_t *node)
{
    return Path_FindPathNodeCost(static_cast<FindPathSearchInfo *>(ctx), node);
}

const PathSearchFuncs s_findPathFuncs = {FindPath_IsGoal, FindPath_NodeCost, nullptr, nullptr, nullptr, nullptr};

// What the core asks of a search context, through the context's table.
struct TableCalls {
    const PathSearchFuncs *funcs;
    void *ctx;
    void OnTaken(path_node_t *node) const
    {
        if (funcs->onTaken)
            funcs->onTaken(ctx, node);
    }
    bool IsGoal(path_node_t *node) const { return funcs->isGoal && funcs->isGoal(ctx, node); }
    float NodeCost(path_node_t *node) const { return funcs->nodeCost ? funcs->nodeCost(ctx, node) : 0.0f; }
    float Heuristic(const PathFindInput *input, const path_node_t *node) const
    {
        return funcs->heuristic ? funcs->heuristic(ctx, input, node) : GoalDistance(input, node);
    }
    bool PreFilter(path_node_t *node) const { return !funcs->preFilter || funcs->preFilter(ctx, node); }
    bool Accept(path_node_t *node) const { return !funcs->acceptSuccessor || funcs->acceptSuccessor(ctx, node); }
};

// The same for the Path_FindPath context, whose table is known: its calls inline into the core,
// which runs for most searches.
struct FindPathCalls {
    FindPathSearchInfo *info;
    void OnTaken(path_node_t *) const {}
    bool IsGoal(path_node_t *node) const { return node == info->goalNode; }
    float NodeCost(path_node_t *node) const { return Path_FindPathNodeCost(info, node); }
    float Heuristic(const PathFindInput *input, const path_node_t *node) const { return GoalDistance(input, node); }
    bool PreFilter(path_node_t *) const { return true; }
    bool Accept(path_node_t *) const { return true; }
};

uint32_t EndNodeLookupFlags(const path_t *path)
{
    if (!path)
        return 0;
    if (path->flags & PATH_DOUBLE_WIDE)
        return PNF_DOUBLE_WIDE;
    if (path->flags & PATH_FLYING)
        return PNF_QUADROTOR;
    return 0;
}

bool FindEndNodes(PathFindInput *input, bool useRadius)
{
    path_nearest_params_t params = {-2, 192.0f, useRadius, input->searchEntNum, input->fWidth, input->fHeight,
                                    EndNodeLookupFlags(input->pPath)};
    int count = 0;
    if (!input->pNodeTo) {
        input->pNodeTo = Path_NearestNode(input->vGoalPos, g_nearestNodes, PATH_NEAREST_NODES, params, &count);
        if (!input->pNodeTo)
            return false;
    }
    if (!input->pNodeFrom) {
        input->pNodeFrom = Path_NearestNode(input->vStartPos, g_nearestNodes, PATH_NEAREST_NODES, params, &count);
        if (!input->pNodeFrom)
            return false;
    }
    return true;
}

// The parent chain from pNodeTo back to pNodeFrom, one step (child, parent) at a time; false
// when it breaks off, turns back on itself or is longer than the graph, or when a step refuses.
template <typename Step> bool WalkParentChain(path_node_t *pNodeFrom, path_node_t *pNodeTo, Step &&step)
{
    int count = 1;
    for (path_node_t *child = pNodeTo; child != pNodeFrom; ++count) {
        path_node_t *parent = child->search.pParent;
        if (!parent || parent == &s_chainEnd || parent->search.pParent == child || count >= PATH_MAX_NODES ||
            !step(child, parent))
            return false;
        child = parent;
    }
    return true;
}

// Generation: the chain from the goal node back to the start node, start first; 0 for a broken
// chain or a negotiation the input does not allow. *negotiation is the begin node's point index.
int CollectChain(path_node_t *pNodeFrom, path_node_t *pNodeTo, int extra, const PathFindInput *input,
                 int *negotiation)
{
    int count = 0;
    int total = 1 + extra;
    *negotiation = 0;
    s_chain[count++] = pNodeTo;
    const bool whole = WalkParentChain(pNodeFrom, pNodeTo, [&](path_node_t *child, path_node_t *parent) {
        ++total;
        if (IsNegotiationLink(parent, child) && parent->constant.target == child->constant.targetname) {
            if (!NegotiationAllowed(parent, input))
                return false;
            *negotiation = total - 1;
        }
        s_chain[count++] = parent;
        return true;
    });
    return whole ? count : 0;
}

void SetPointFromNode(pathpoint_t *pt, const path_node_t *node)
{
    Vec3Copy(node->constant.origin, pt->vOrigPoint);
    pt->iNodeNum = Path_ConvertNodeToIndex(node);
}

// Directions and lengths; false when two neighbours share x and y (no direction) or lie too
// near or too far apart for a length.
bool CalcSegments(path_t *path, int total)
{
    pathpoint_t &last = path->pts[total - 1];
    last.fDir2D[0] = last.fDir2D[1] = 0.0f;
    last.fOrigLength = 0.0f;
    for (int i = 0; i < total - 1; ++i) {
        const float *a = path->pts[i].vOrigPoint;
        const float *b = path->pts[i + 1].vOrigPoint;
        const float lengthSq = Vec2DistanceSq(a, b);
        if (!(lengthSq > 0.0f) || !std::isfinite(lengthSq))
            return false;
        path->pts[i].fOrigLength = Path_CalcSegment(&path->pts[i], b);
    }
    return true;
}

void SettleFlyingPath(path_t *path)
{
    const float raise = g_quadrotorFlyHeight ? Dvar_GetFloat(g_quadrotorFlyHeight) : 0.0f;
    for (int i = 1; i < path->wPathLen; ++i)
        path->pts[i].vOrigPoint[2] += raise;
    float height;
    for (int i = 0; i < path->wPathLen; ++i) {
        if (CM_TraceBrushModelsVertical(path->pts[i].vOrigPoint, PATH_FLY_SETTLE_RANGE, &height, 0))
            path->pts[i].vOrigPoint[2] = height;
    }
    if (CM_TraceBrushModelsVertical(path->vFinalGoal, PATH_FLY_SETTLE_RANGE, &height, 0))
        path->vFinalGoal[2] = height;
    path->vCurrPoint[2] = path->vStartPos[2];
}

void StartLookahead(path_t *path, const float *start, uint32_t oldFlags)
{
    if (path->fLookaheadAmount == 0.0f)
        return;
    if (!(oldFlags & PATH_INITIAL_REQUESTS)) {
        Path_InitialLookahead(path, start);
        return;
    }
    path->lookaheadMinNodes = 0;
    path->fLookaheadAmount = (oldFlags & PATH_INITIAL_FULL) ? PATH_INITIAL_FULL_AMOUNT : PATH_INITIAL_AMOUNT;
    if (oldFlags & PATH_INITIAL_TWO_POINTS)
        path->lookaheadMinNodes = 2;
    Vec3Clear(path->lookaheadDir);
    Path_UpdateLookahead(path, start, false, false, true, false);
    path->lookaheadMinNodes = 0;
}

bool CandidateStopsSmoothing(const path_node_t *node, int eTeam)
{
    return node->dynamic.wLinkCount < node->constant.totalLinkCount || Path_NearDangerousNode(node, eTeam);
}

uint32_t TeamCounters(const path_node_t *node, int word)
{
    return static_cast<uint32_t>(node->dynamic.dangerousNodeTime[word]);
}

int TeamCounter(uint32_t word, int team)
{
    if (team < 1 || team > PATH_DANGER_TEAMS)
        return 0;
    return static_cast<int>((word >> (4 * (team - 1))) & 0xF);
}

// One 4-bit counter of the word raised or lowered, clamped to 0..15.
void ChangeTeamCounter(path_node_t *node, int wordIndex, int team, bool raise)
{
    if (Com_SessionMode_IsZombiesGame() || team < 1 || team > PATH_DANGER_TEAMS)
        return;
    const int shift = 4 * (team - 1);
    uint32_t word = TeamCounters(node, wordIndex);
    int count = static_cast<int>((word >> shift) & 0xF) + (raise ? 1 : -1);
    count = count < 0 ? 0 : (count > 15 ? 15 : count);
    word = (word & ~(0xFu << shift)) | (static_cast<uint32_t>(count) << shift);
    node->dynamic.dangerousNodeTime[wordIndex] = static_cast<int32_t>(word);
}

} // namespace

void Path_InitFindInputFromActor(PathFindInput *input, actor_t *actor)
{
    input->pPath = &actor->navigation.Path;
    input->searchEntNum = actor->ent->s.number;
    input->eTeam = actor->sentient->eTeam;
}

bool Path_FindEndNodes(PathFindInput *input)
{
    return FindEndNodes(input, true);
}

bool Path_FindEndNodesForVehicle(PathFindInput *input)
{
    return FindEndNodes(input, false);
}

void Path_InitSearchInfo(FindPathSearchInfo *info, const PathFindInput *input)
{
    std::memset(info, 0, sizeof(*info));
    info->goalNode = input->pNodeTo;
    Vec3Copy(input->vStartPos, info->startPos);
    int percent = 0;
    if (input->pPath && Vec3Distance(input->pNodeTo->constant.origin, input->vStartPos) > PATH_RANDOM_COST_MIN_DIST)
        percent = input->pPath->iRandomPercent;
    for (int i = 0; i < PATH_SEARCH_COST_SLOTS && percent > 0; ++i)
        info->randomCosts[i] = static_cast<float>(G_Random() % percent) * PATH_RANDOM_COST_UNIT;
    if (input->bUseChokePoints) {
        const int r = G_Random();
        const int k = G_Random() % PATH_SEARCH_COST_SLOTS;
        const int mask = r & ~(1 << k);
        const float cost = Dvar_GetFloat(ai_pathChokePointCost);
        for (int j = 0; j < PATH_SEARCH_COST_SLOTS; ++j)
            info->chokeCosts[j] = (mask & (1 << j)) ? cost : 0.0f;
    }
    info->negotiationOverlapCost = Dvar_GetFloat(ai_pathNegotiationOverlapCost);
}

PathSearch Path_FindPathSearch(FindPathSearchInfo *info)
{
    return PathSearch{&s_findPathFuncs, info, nullptr};
}

float Path_FindPathNodeCost(FindPathSearchInfo *info, path_node_t *node)
{
    const int index = info->costIndex;
    float cost = static_cast<float>(node->dynamic.userCount) * info->negotiationOverlapCost + info->randomCosts[index];
    const float minUseDistSq = node->constant.minUseDistSq;
    if (minUseDistSq > 1.0f && Vec3DistanceSq(info->startPos, node->constant.origin) < minUseDistSq)
        cost += info->negotiationOverlapCost;
    if (node->constant.spawnflags & PNF_CHOKE)
        cost += info->chokeCosts[index];
    info->costIndex = (index + 1) % PATH_SEARCH_COST_SLOTS;
    return cost;
}

int Path_FindPath(PathFindInput *input)
{
    const PixNamedEventScope event("Path_FindPath");
    if (!Path_FindEndNodes(input))
        return 0;
    // Map data can put the only node near an end out of the graph: no path then.
    if ((input->pNodeFrom->constant.spawnflags & PNF_DONTLINK) || (input->pNodeTo->constant.spawnflags & PNF_DONTLINK))
        return 0;
    FindPathSearchInfo info;
    Path_InitSearchInfo(&info, input);
    PathSearch search = Path_FindPathSearch(&info);
    return Path_AStarAlgorithm(input, true, &search);
}

namespace {

template <typename Calls>
int AStarSearch(PathFindInput *input, bool bIncludeGoalInPath, PathSearch *search, const Calls &calls)
{
    const uint64_t startTicks = zkGetTicks();
    ++s_searchFrame;
    OpenList_Reset();
    const LinkRules rules = MakeLinkRules(input, search->funcs);
    path_node_t *from = input->pNodeFrom;
    from->search.iSearchFrame = s_searchFrame;
    from->search.fCost = 0.0f;
    from->search.nodeCost = 0.0f;
    from->search.fHeuristic = 0.0f;
    from->search.pParent = &s_chainEnd;
    from->search.openSlot = -1;
    OpenList_Insert(from);
    int taken = 0;
    while (path_node_t *current = OpenList_First()) {
        ++taken;
        calls.OnTaken(current);
        if (calls.IsGoal(current)) {
            search->found = current;
            PrintNodesEvaluated(input, taken);
            if (!input->pPath)
                return 1;
            path_t *path = input->pPath;
            const int result = Path_GeneratePath(path, input->vStartPos, input->vGoalPos, from, current,
                                                 bIncludeGoalInPath, input);
            ASSERT(path->wPathLen <= path->wOrigPathLen);
            return result;
        }
        OpenList_TakeFirst();
        ExpandNode(rules, input, calls, current);
    }
    PrintNodesEvaluated(input, taken);
    ReportFailedSearch(input, startTicks);
    return 0;
}

} // namespace

int Path_AStarAlgorithm(PathFindInput *input, bool bIncludeGoalInPath, PathSearch *search)
{
    const PixNamedEventScope event("Path_AStarAlgorithm");
    ASSERT_MSG(input->vGoalPos || !bIncludeGoalInPath, "(vGoalPos || !bIncludeGoalInPath)");
    // No path leads from or to a place outside the world, whose points a follower would trace.
    search->found = nullptr;
    if (!Path_IsOriginInWorld(input->pNodeFrom->constant.origin) || !Path_IsOriginInWorld(input->vStartPos) ||
        (input->vGoalPos && !Path_IsOriginInWorld(input->vGoalPos)))
        return 0;
    if (input->vGoalPos)
        Vec3Copy(input->vGoalPos, s_latestGoal);
    else
        Vec3Clear(s_latestGoal);
    if (search->funcs == &s_findPathFuncs)
        return AStarSearch(input, bIncludeGoalInPath, search, FindPathCalls{static_cast<FindPathSearchInfo *>(search->ctx)});
    return AStarSearch(input, bIncludeGoalInPath, search, TableCalls{search->funcs, search->ctx});
}

bool Path_GeneratePath(path_t *path, const float *vStartPos, const float *vGoalPos, path_node_t *pNodeFrom,
                       path_node_t *pNodeTo, bool bIncludeGoalPos, const PathFindInput *input)
{
    if (path->flags & PATH_SEARCH_ONLY) {
        path->wPathLen = path->wOrigPathLen = 0;
        return pNodeFrom != pNodeTo;
    }
    if (!Com_SessionMode_IsZombiesGame())
        Path_SmoothPath(pNodeTo, pNodeFrom, input->eTeam);
    Path_CarryOverLookahead(path, vStartPos);
    int extra = 0;
    if (bIncludeGoalPos) {
        Vec3Copy(vGoalPos, path->pts[0].vOrigPoint);
        const float *nodePos = pNodeTo->constant.origin;
        if (vGoalPos[0] != nodePos[0] || vGoalPos[1] != nodePos[1]) {
            path->pts[0].iNodeNum = -1;
            extra = 1;
        } else {
            path->pts[0].iNodeNum = Path_ConvertNodeToIndex(pNodeTo);
        }
    } else {
        SetPointFromNode(&path->pts[0], pNodeTo);
    }
    const uint32_t oldFlags = path->flags;
    path->flags = 0;
    Vec3Copy(vStartPos, path->vStartPos);
    const float *goal = path->pts[0].vOrigPoint;
    if (path->wPathLen <= 0 || goal[0] != path->vFinalGoal[0] || goal[1] != path->vFinalGoal[1] ||
        goal[2] != path->vFinalGoal[2]) {
        path->iGoalArrivalTime = 0;
        Vec3Copy(goal, path->vFinalGoal);
    }
    Path_Clear(path);
    path->wDodgeCount = 0;

    int negotiation = 0;
    const int chainCount = CollectChain(pNodeFrom, pNodeTo, extra, input, &negotiation);
    if (!chainCount)
        return false;
    int total = chainCount + extra;
    ASSERT_MSG(total > 0, "(iTotal > 0)");
    if (total > PATH_MAX_POINTS) {
        // Keep the nodes nearest the start; the path ends short of the goal.
        path->flags |= PATH_TRUNCATED;
        const int excess = total - PATH_MAX_POINTS;
        negotiation = negotiation > excess ? negotiation - excess : 0;
        total = PATH_MAX_POINTS;
        SetPointFromNode(&path->pts[0], s_chain[chainCount - total]);
    }
    // s_chain runs goal first: point i is chain entry i + chainCount - total.
    for (int i = 1; i < total; ++i)
        SetPointFromNode(&path->pts[i], s_chain[i + chainCount - total]);
    if (!CalcSegments(path, total))
        return false;
    ASSERT_MSG(path->wNegotiationStartNode == 0, "(pPath->wNegotiationStartNode == 0)");
    path->wNegotiationStartNode = static_cast<int16_t>(negotiation);
    path->wPathLen = path->wOrigPathLen = static_cast<int16_t>(total);
    if (negotiation > 0)
        Path_IncrementNegotiationUsers(path);
    Vec3Copy(path->pts[total - 1].vOrigPoint, path->vCurrPoint);
    path->fCurrLength = total >= 2 ? path->pts[total - 2].fOrigLength : 0.0f;
    if (input->bAllowNegotiationLinks)
        path->flags |= PATH_NEGOTIATION_LINKS;
    if (input->bUseChokePoints)
        path->flags |= PATH_CHOKE_POINTS;
    path->flags |= oldFlags & PATH_KEPT_FLAGS;
    path->fWidth = input->fWidth;
    path->fHeight = input->fHeight;
    path->iPathTime = level.time;
    if (path->flags & PATH_FLYING)
        SettleFlyingPath(path);
    StartLookahead(path, vStartPos, oldFlags);
    return true;
}

void Path_SmoothPath(path_node_t *pNodeTo, path_node_t *pNodeFrom, int eTeam)
{
    const PixNamedEventScope event("Path_SmoothPath");
    // Shortcuts stay on a chain that reaches the start; a broken one is left for generation to
    // refuse.
    if (!WalkParentChain(pNodeFrom, pNodeTo, [](path_node_t *, path_node_t *) { return true; }))
        return;
    path_node_t *p = pNodeTo;
    while (p != pNodeFrom) {
        path_node_t *best = p->search.pParent;
        if (!Path_NearDangerousNode(p, eTeam) && best != pNodeFrom) {
            for (path_node_t *cand = best->search.pParent; cand && cand != &s_chainEnd; cand = cand->search.pParent) {
                if (CandidateStopsSmoothing(cand, eTeam))
                    break;
                if (Path_NodesSmooth(p, cand))
                    best = cand;
                if (cand == pNodeFrom)
                    break;
            }
        }
        p->search.pParent = best;
        p = best;
    }
}

bool Path_NearDangerousNode(const path_node_t *node, int eTeam)
{
    const PixNamedEventScope event("Path_NearDangerousNode");
    if (eTeam < 1 || eTeam > PATH_DANGER_TEAMS)
        return false;
    if (Path_GetDangerCount(node, eTeam))
        return true;
    for (int i = 0; i < node->constant.totalLinkCount; ++i) {
        const pathlink_t &link = node->constant.Links[i];
        if ((link.flags & PLF_CLOSED) || link.nodeNum >= g_pathData.nodeCount)
            continue;
        if (Path_GetDangerCount(&g_pathData.nodes[link.nodeNum], eTeam))
            return true;
    }
    return false;
}

bool Path_NodeClaimedByOther(int searchEntNum, const path_node_t *node)
{
    ASSERT_MSG(searchEntNum >= 0 && searchEntNum < ENTITYNUM_NONE,
               "searchEntNum doesn't index ENTITYNUM_NONE\n\t%i not in [0, %i)", searchEntNum, ENTITYNUM_NONE);
    const sentient_t *owner = Path_GetNodeOwner(node);
    return owner && owner->ent && owner->ent->s.number != searchEntNum;
}

bool Path_IsDogEntity(int entnum)
{
    if (entnum < 0 || entnum >= ENTITYNUM_WORLD)
        return false;
    const actor_t *actor = g_entities[entnum].actor;
    return actor && Actor_IsDogSpecies(actor->species);
}

const float *Path_LatestSearchGoal()
{
    return s_latestGoal;
}

int Path_CurrentSearchId()
{
    return s_searchFrame;
}

int Path_GetDangerCount(const path_node_t *node, int team)
{
    // Zombies sessions keep danger marks as times in the same word.
    if (Com_SessionMode_IsZombiesGame())
        return 0;
    return TeamCounter(TeamCounters(node, 0), team);
}

bool Path_IsDangerousForOthersOnly(const path_node_t *node, int team)
{
    if (Com_SessionMode_IsZombiesGame() || Path_GetDangerCount(node, team))
        return false;
    return TeamCounters(node, 0) != 0;
}

int Path_GetBotClaimCount(const path_node_t *node, int team)
{
    if (Com_SessionMode_IsZombiesGame())
        return 0;
    return TeamCounter(TeamCounters(node, 1), team);
}

void Path_ChangeBotClaimCount(path_node_t *node, int team, bool raise)
{
    ChangeTeamCounter(node, 1, team, raise);
}

bool Path_IsDangerous(const path_node_t *node, int team)
{
    return Path_GetDangerCount(node, team) > 0;
}

void Path_ChangeDangerCount(path_node_t *node, int team, bool raise)
{
    ChangeTeamCounter(node, 0, team, raise);
}
