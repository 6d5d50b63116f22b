#pragma once
// Path finding over the node graph: both ends snapped to nodes, one A* core whose search context
// supplies the goal test, the heuristic and the extra cost of a node, and the points built from
// the parent chain the search leaves behind.
#include <cstdint>

#include "game/actor_navigation.h"
#include "game/pathnode.h"
#include "universal/q_shared.h"

struct actor_t;

enum : uint32_t {
    PATH_CHOKE_POINTS = 0x800,
    PATH_SKIP_NEGOTIATION_BAD_PLACE = 0x2000,
    PATH_FLYING = 0x10000,
    PATH_DOUBLE_WIDE = 0x20000,
    PATH_SEARCH_ONLY = 0x40000,
    PATH_IGNORE_ACTORS = 0x80000,
    PATH_KEPT_FLAGS = PATH_FLYING | PATH_DOUBLE_WIDE | PATH_IGNORE_ACTORS,
    PATH_INITIAL_FULL = 0x80,
    PATH_INITIAL_TWO_POINTS = 0x100,
    PATH_INITIAL_REQUESTS = 0x380,
    PATH_LOOKAHEAD_RAISED_TWICE = 0x400,
    PATH_REDUCED_LOOKAHEAD = 0x1000,
    PATH_NO_RESTORE_CREDIT = 0x4000,
};

enum : uint8_t {
    PLF_CLOSED = PLF_IGNORED,
};

struct PathFindInput {
    path_t *pPath;
    const float *vStartPos;
    const float *vGoalPos;
    path_node_t *pNodeFrom;
    path_node_t *pNodeTo;
    int32_t bAllowNegotiationLinks;
    int32_t bAllowSpecialNegotiationLinks;
    int32_t bUseChokePoints;
    int32_t searchEntNum;
    int32_t eTeam;
    float fWidth;
    float fHeight;
};

enum : int {
    PATH_SEARCH_COST_SLOTS = 4,
};

// The cost context of one Path_FindPath search.
struct FindPathSearchInfo {
    path_node_t *goalNode;
    vec3_t startPos;
    int32_t costIndex;
    float randomCosts[PATH_SEARCH_COST_SLOTS];
    float chokeCosts[PATH_SEARCH_COST_SLOTS];
    float negotiationOverlapCost;
};

// What a search context adds to the A* core; a null member takes the core's default.
struct PathSearchFuncs {
    // The node taken from the open list ends the search.
    bool (*isGoal)(void *ctx, path_node_t *node);
    // The extra cost of a node on first sight.
    float (*nodeCost)(void *ctx, path_node_t *node);
    float (*heuristic)(void *ctx, const PathFindInput *input, const path_node_t *node);
    // Before any passability test of a link: false skips it.
    bool (*preFilter)(void *ctx, path_node_t *successor);
    // After the link tests: false skips it.
    bool (*acceptSuccessor)(void *ctx, path_node_t *successor);
    // Every node taken from the open list.
    void (*onTaken)(void *ctx, path_node_t *node);
};

struct PathSearch {
    const PathSearchFuncs *funcs;
    void *ctx;
    path_node_t *found; // the node the goal test accepted
};

void Path_InitFindInputFromActor(PathFindInput *input, actor_t *actor);
bool Path_FindEndNodes(PathFindInput *input);
bool Path_FindEndNodesForVehicle(PathFindInput *input);
int Path_FindPath(PathFindInput *input);
void Path_InitSearchInfo(FindPathSearchInfo *info, const PathFindInput *input);
// The search context of Path_FindPath over an info.
PathSearch Path_FindPathSearch(FindPathSearchInfo *info);
float Path_FindPathNodeCost(FindPathSearchInfo *info, path_node_t *node);
int Path_AStarAlgorithm(PathFindInput *input, bool bIncludeGoalInPath, PathSearch *search);
bool Path_GeneratePath(path_t *path, const float *vStartPos, const float *vGoalPos, path_node_t *pNodeFrom,
                       path_node_t *pNodeTo, bool bIncludeGoalPos, const PathFindInput *input);
void Path_SmoothPath(path_node_t *pNodeTo, path_node_t *pNodeFrom, int eTeam);
bool Path_NearDangerousNode(const path_node_t *node, int eTeam);
bool Path_NodeClaimedByOther(int searchEntNum, const path_node_t *node);
// An entity whose actor is of a dog species (entity numbers 1022 and 1023 are none).
bool Path_IsDogEntity(int entnum);
// The goal position of the latest search (zero without one).
const float *Path_LatestSearchGoal();

// Per-team 4-bit counters of multiplayer nodes (teams 1 to 8): the danger counts and the bots'
// claim counts, which make a bot search spread a team over different routes.
int Path_GetDangerCount(const path_node_t *node, int team);
// The id the last search stamped its nodes with.
int Path_CurrentSearchId();
bool Path_IsDangerousForOthersOnly(const path_node_t *node, int team);
int Path_GetBotClaimCount(const path_node_t *node, int team);
void Path_ChangeBotClaimCount(path_node_t *node, int team, bool raise);
bool Path_IsDangerous(const path_node_t *node, int team);
void Path_ChangeDangerCount(path_node_t *node, int team, bool raise);

// Search variants over the same core.
path_node_t *Path_NearestNodeTowardPoint(int eTeam, path_node_t *pNodeFrom, const float *pos);
int Path_FindPathNearPlane(PathFindInput *input, const float *normal, float offset);

enum : int {
    PATH_MAX_BLOCK_PLANES = 5,
};
struct BlockPlanes {
    float normal[PATH_MAX_BLOCK_PLANES][2];
    float offset[PATH_MAX_BLOCK_PLANES];
    int32_t count;
};
int Path_FindPathNotCrossingPlanes(PathFindInput *input, const BlockPlanes *blockPlanes);
void Path_FindPathToVisibleNode(PathFindInput *input, const struct actor_goal_t *goal, float radiusSq);
struct sentient_t;
struct sentient_info_t;
path_node_t *Path_FindNodeSeeingNode(path_node_t *node, sentient_t *other, sentient_info_t *info);
int Path_FindPathGetCloseAsPossible(PathFindInput *input);
int Bot_FindPath(PathFindInput *input);
