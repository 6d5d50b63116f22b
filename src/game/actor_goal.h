#pragma once
// Actor goals: the script's or the enemy's wish turned into the code goal, the per-think choice
// of where to path to, node claims, and the notifies that tell script what happened
// ("goal_changed", "bad_path", "node_taken", "node_not_safe", "start_move").
#include "game/actor.h"
#include "universal/q_shared.h"

struct path_node_t;
struct sentient_t;

enum : int {
    ACTOR_REPATH_WAIT = 500,
    ACTOR_BAD_NODE_TIME = 5000,
};

// Proximity tests: 2-D distance and height difference apart.
bool Actor_PointAtPoint(const vec3_t a, const vec3_t b);
bool Actor_PointNearNode(const vec3_t point, const path_node_t *node);
bool Actor_AtNodeOffsetPos(const actor_t *self, const vec3_t point);
bool Actor_PointNearPos(const vec3_t point, const vec3_t pos, float radius);
bool Actor_PointNearPosSq(const vec3_t point, const vec3_t pos, float radiusSq);
bool Actor_PointNearPoint2D(const vec3_t a, const vec3_t b);
bool Actor_AtClaimedNode(const actor_t *self);

// Goals.
void Actor_SetGoalRadius(actor_goal_t *goal, float radius);
void Actor_SetGoalHeight(actor_goal_t *goal, float height);
void Actor_UpdateCodeGoal(actor_t *self);
void Actor_ClearFightGoal(actor_t *self);
bool Actor_IsCodeGoalDifferent(const actor_t *self);
bool Actor_IsInGoal(const actor_t *self);
bool Actor_IsInCodeGoal(const actor_t *self);
bool Actor_IsAtGoalFacing(const actor_t *self);

// Path requests.
bool Actor_FindPathToPoint(actor_t *self, const vec3_t point, path_node_t *node, bool notBigDog);
bool Actor_FindPathToNode(actor_t *self, path_node_t *node);
bool Actor_FindPathToSentient(actor_t *self, sentient_t *sentient);
void Actor_FindPathToGoalAvoiding(actor_t *self, const vec3_t point, float distanceSq);
void Actor_RepathToGoal(actor_t *self);
void Actor_RepathAll();
void Actor_FindPathToGoal(actor_t *self);
void Actor_FindPathToGoalDirect(actor_t *self);
void Actor_BadPathNotify(actor_t *self, const vec3_t goal);
bool Actor_PathIsFresh(const actor_t *self);
bool Actor_IsMeleeChargeReady(const actor_t *self);
// The path an actor had before a path to another node replaced it.
struct actor_old_path_t {
    vec3_t lookaheadDir;
    vec3_t goalPos;
};
// Whether a new path to a node may stand without the charge test and the claim: the actor is in
// its code goal, and the new path leads well away from the old one in another direction, or the
// actor can see and shoot its enemy. Without an old path (null) this is asked only in the frame
// the actor resumed from pain.
bool Actor_CanAttackFromPath(actor_t *self, const actor_old_path_t *old);
// In front along the path's lookahead and nearer than the path's remaining length.
bool Actor_IsPointAheadOnPath(const actor_t *self, const vec3_t point);

// Node claims.
void Actor_UpdateNodeClaim(actor_t *self);
void Actor_ReleaseClaimedNode(actor_t *self, int duration);
void Actor_ReleaseNodeUnderCloseEnt(actor_t *self);
bool Actor_KeepClaimedNode(actor_t *self);
void Actor_ClearNodeClaimFlags(actor_t *self);
path_node_t *Actor_ChooseGoalNode(actor_t *self);
void Actor_SetNodeOffsetPos(path_node_t *node, actor_t *self);
bool Actor_CheckGoalNode(actor_t *self);
// A hostile sentient recently known inside the volume (within the radius of its origin) or, without
// one, within the radius of the point.
game_entity_t *Actor_FindHostileInArea(actor_t *self, const game_entity_t *volume, const vec3_t point, float radius);
bool Actor_IsAtClaimedNodeNow(const actor_t *self);
bool Actor_IsAtClaimedNodeFacing(const actor_t *self);
bool Actor_IsNearClaimedNode(const actor_t *self, float radius);
bool Actor_IsAtClaimedNodeOrOffset(actor_t *self);
bool Actor_IsAtClaimedNodeOrKept(actor_t *self);

// Path trims.
void Actor_ResetPathTrim(actor_t *self);
bool Actor_IsPathTrimDone(const actor_t *self);
void Actor_TrimPathToTarget(actor_t *self);
void Actor_CheckGoalReachable(actor_t *self);
