#pragma once
// Node claims: a sentient that means to stand at a node holds it (and the nodes sharing its
// spot), gives it up at once or keeps it reserved for a while; around the claims each node keeps
// per-team invalid-until times, a zombies-mode danger mark and its enable flag.
#include "game/pathnode.h"

struct sentient_t;

enum : int {
    PATH_CLAIM_HELD = 0x7fffffff, // iFreeTime of a held node
    PATH_RESERVE_TIME = 5000,
};

// The teams whose sentients claim nodes.
bool Path_IsPlayingTeam(int team);
// The overlap nodes a claim of the node covers: those before its first negative index.
int Path_OverlapNodeCount(const path_node_t *node);
sentient_t *Path_GetNodeOwner(const path_node_t *node);
bool Path_IsNodeClaimedBy(const path_node_t *node, const sentient_t *claimer);
// May release the current holder when the claimer may take the node over.
bool Path_CanClaimNode(path_node_t *node, sentient_t *claimer);
bool Path_CanTakeClaimedNode(const path_node_t *node, const sentient_t *claimer);
bool Path_CanTakePriorityNode(const path_node_t *node, const sentient_t *claimer);
void Path_ClaimNode(path_node_t *node, sentient_t *claimer);
// The direct take of a node that Path_CanClaimNode allowed.
void Path_AssignNode(path_node_t *node, sentient_t *claimer);
void Path_RelinquishNode(sentient_t *claimer, int delay);
void Path_RelinquishNodeNow(sentient_t *claimer);
// A sentient that leaves play gives up the nodes it still keeps reserved, so no node names a
// released record.
void Path_ReleaseReservations(const sentient_t *claimer);
void Path_MarkNodeInvalidForTeam(path_node_t *node, int team, int duration);
void Path_MarkNodeDangerous(path_node_t *node, int team);
bool Path_IsNodeDangerous(const path_node_t *node, int team);
bool Path_IsNodeEnabled(const path_node_t *node);
// Game end: negotiation users left behind are reported and reset.
void Path_CheckNodeUsers();
