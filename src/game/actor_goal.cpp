/*
 * Decides where an actor walks and which path node it claims, then asks the path finder for a way
 * there. A pass rebuilds the code goal from the script's goal, a goal entity or the enemy's last
 * known position, picks the claimed node or a direct path, and then settles the claim. Failed
 * searches write wait times into the navigation state, and later passes give up early until
 * level.time reaches them. The code goal, the claimed node, the current path and useEnemyGoal are
 * shared by these steps, so a change of useEnemyGoal takes effect on the goal only through
 * Actor_UpdateCodeGoal.
 */
#include "game/actor_goal.h"

#include <algorithm>
#include <cmath>

#include "game/actor_dvars.h"
#include "game/actor_senses.h"
#include "game/actor_spawn.h"
#include "game/actor_badplace.h"
#include "game/actor_close.h"
#include "game/actor_exposed_zombie.h"
#include "game/g_debug_draw.h"
#include "game/g_local.h"
#include "game/g_scr_const.h"
#include "game/g_spawn.h"
#include "game/path_claims.h"
#include "game/path_find.h"
#include "game/path_follow.h"
#include "game/path_query.h"
#include "game/path_trace.h"
#include "game/pathnode.h"
#include "game/sentient.h"
#include "clientscript/scr_vm_native.h"
#include "physics/phys_world.h"
#include "qcommon/com_print.h"
#include "qcommon/dvar.h"
#include "universal/assertive.h"
#include "universal/com_vector.h"

namespace {

// Floors applied by the goal setters: a radius of 0 becomes 4 and a height of 50 becomes 80.
constexpr float GOAL_MIN_RADIUS = 4.0f;
constexpr float GOAL_MIN_HEIGHT = 80.0f;
constexpr float GOAL_MELEE_CHARGE_RADIUS = 64.0f;
// Two points more than this apart in height do not count as near, however close they are on the
// ground, which keeps floors above each other apart.
constexpr float NEAR_HEIGHT = 80.0f;
constexpr float AT_POINT_DIST = 2.0f;
constexpr float NEAR_NODE_DIST = 15.0f;
constexpr float NEAR_POINT_DIST = 30.0f;
constexpr float COVER_NODE_DIST = 60.0f;
constexpr float NONCOMBAT_NODE_DIST = 30.0f;
constexpr float BIGDOG_OFFSET_DIST = 50.0f;
constexpr float COVER_OFFSET_SIDE = 20.0f;
constexpr float COVER_OFFSET_BACK = 5.0f;
constexpr float FACING_TOLERANCE = 15.0f;
constexpr float GOAL_SIDE_MARGIN = 15.0f;
constexpr float SIDE_TRACE_STEP = 18.0f;
constexpr float SIDE_TRACE_TURNING_STEP = 10.0f;
// Compared with differences of level.time, as are the attack intervals below.
constexpr int RECENT_THREAT_TIME = 10000;
constexpr int NODE_OFFSET_COVER = 21;
constexpr int GOAL_SOURCE_SCRIPT = 0;
constexpr int GOAL_SOURCE_ENTITY = 1;
constexpr int GOAL_SOURCE_ENEMY = 2;
constexpr uint32_t PATH_FIND_AGAIN = 0x80;
constexpr uint32_t PATH_ENEMY_CLOSE = 0x200;
constexpr uint32_t NODE_SPAWNFLAG_CLAIM_ON_ARRIVAL = 0x8000;
constexpr int ATTACK_CHECK_INTERVAL = 2000;
constexpr int ATTACK_SHOOT_INTERVAL = 250;
constexpr vec4_t ATTACK_KEEP_COLOUR = {0.0f, 1.0f, 0.0f, 1.0f};
constexpr vec4_t ATTACK_DROP_COLOUR = {1.0f, 1.0f, 0.0f, 1.0f};
constexpr vec4_t ATTACK_NEW_WAY_COLOUR = {1.0f, 0.0f, 0.0f, 1.0f};
// A new path to a node stands when its goal lies this far from the old path's goal and its
// lookahead turns from the old one by more than 45 degrees.
constexpr float ATTACK_NEW_GOAL_DIST = 128.0f;
// Compared with a plain dot product, so both lookahead directions have to be unit vectors for it
// to mean 45 degrees.
constexpr float ATTACK_NEW_WAY_COS = 0.70710678f;

// A cylinder test: ground distance compared as squares, then height on its own. With dist 15, an
// offset of (9, 12) gives 81 + 144 = 225 and still passes. A negative dist would act like a
// positive one, since it is squared.
bool NearWithin(const float *a, const float *b, float dist)
{
    return Vec2DistanceSq(a, b) <= dist * dist && std::fabs(a[2] - b[2]) <= NEAR_HEIGHT;
}

const float *Origin(const actor_t *self)
{
    return self->ent->r.currentOrigin;
}

bool NotBigDog(const actor_t *self)
{
    return self->species != AI_SPECIES_BIGDOG;
}

path_t *ActorPath(actor_t *self)
{
    return &self->navigation.Path;
}

path_node_t *ClaimedNode(const actor_t *self)
{
    return self->sentient->pClaimedNode;
}

bool LinkedToTag(const actor_t *self)
{
    return self->ent->tagInfo != nullptr;
}

void Notify(actor_t *self, uint16_t name)
{
    GScr_Notify(self->ent, name, 0);
}

// UpdateGoalForEnemy reads this time, but only for an actor whose path is not fresh, so the wait
// does not hold up one that already has a path.
void WaitForTeamMove(actor_t *self)
{
    self->navigation.teammovewaittime = level.time + ACTOR_REPATH_WAIT;
}

// The senses' gate on the enemy as goal: a target whose knowledge is recent.
bool EnemyThreatIsRecent(actor_t *self)
{
    sentient_t *target = Actor_GetTargetSentient(self);
    if (!target)
        return false;
    const sentient_info_t *info = Actor_GetSentientInfo(self, target);
    // The test for a time above 0 matters early in a level: at level.time 5000 a stored 0 would
    // otherwise look only 5000 old and pass as recent.
    return info->lastKnownPosTime > 0 && level.time - info->lastKnownPosTime < RECENT_THREAT_TIME;
}

// An exact comparison, so the smallest shift counts. Positions are copied into the goal rather
// than computed, so an unmoved goal compares equal.
bool CodeGoalMoved(actor_t *self, const vec3_t before)
{
    const float *now = self->goal.codeGoal.pos;
    return now[0] != before[0] || now[1] != before[1] || now[2] != before[2];
}

// The code goal updated; true when its position moved.
bool UpdateCodeGoalMoved(actor_t *self)
{
    // The update overwrites the position in place, so the old one has to be copied first.
    vec3_t before;
    Vec3Copy(self->goal.codeGoal.pos, before);
    Actor_UpdateCodeGoal(self);
    return CodeGoalMoved(self, before);
}

// The input refers to the caller's goal vector and the actor's origin instead of copying them, so
// the goal must outlive the search. The start node may come out null; callers test pNodeFrom
// before searching.
PathFindInput ActorInput(actor_t *self, const float *goal, path_node_t *goalNode)
{
    PathFindInput input = {};
    Path_InitFindInputFromActor(&input, self);
    input.vStartPos = Origin(self);
    input.vGoalPos = goal;
    input.pNodeFrom = Sentient_NearestNode(self->sentient);
    input.pNodeTo = goalNode;
    input.bAllowNegotiationLinks = NotBigDog(self);
    input.bUseChokePoints = self->navigation.Path.bUseChokePoints != 0;
    return input;
}

// Both flags are cleared and at most one is set again. A target within fight distance wins.
// Otherwise a stale path or a changed goal asks for a new search, except on stairs or when the
// nearest node is dangerous for the actor's team.
void UpdatePathFlags(actor_t *self)
{
    path_t *path = ActorPath(self);
    path->flags &= ~(PATH_FIND_AGAIN | PATH_ENEMY_CLOSE);
    const game_entity_t *enemy = Actor_GetTargetEntity(self);
    if (enemy && Actor_EnemyWithinFightDist(self, enemy)) {
        path->flags |= PATH_ENEMY_CLOSE;
        return;
    }
    const path_node_t *near = self->sentient->pNearestNode;
    const bool onStairs = self->Physics.stairsstate != 0;
    if ((!Actor_PathIsFresh(self) || self->goal.goalChanged) && !onStairs &&
        !(near && Path_NearDangerousNode(near, self->sentient->eTeam)))
        path->flags |= PATH_FIND_AGAIN;
}

// Only a box with a half width above 15 is handed to the search: 15 stays narrow, 16 is wide. The
// flag lives on the path between searches, so the narrow case has to clear it.
void SetBoxForSearch(actor_t *self, PathFindInput *input)
{
    path_t *path = ActorPath(self);
    const float halfWidth = self->Physics.vMaxs[0];
    if (halfWidth > 15.0f) {
        input->fWidth = halfWidth;
        input->fHeight = self->Physics.vMaxs[2];
        path->flags |= PATH_DOUBLE_WIDE;
    } else {
        path->flags &= ~PATH_DOUBLE_WIDE;
    }
}

// True means the actor is already close to the node's offset position or Actor_FindPathToPoint
// succeeded. It does not promise a path; callers that need one ask Actor_HasPath.
bool FindPathToNodeOffset(actor_t *self, path_node_t *node, bool notBigDog)
{
    ASSERT(!LinkedToTag(self) && node);
    // After a failed search a pathless actor does not search again until iFindPathTime, which
    // Actor_BadPathNotify sets.
    if (!Actor_HasPath(self) && level.time < self->navigation.iFindPathTime) {
        Actor_ClearPileUp(self);
        return false;
    }
    vec3_t saved;
    // Actor_SetNodeOffsetPos overwrites the position, and a failed search must leave the earlier
    // one in place.
    Vec3Copy(self->navigation.nodeoffsetpos, saved);
    Actor_SetNodeOffsetPos(node, self);
    const float reach = self->species == AI_SPECIES_BIGDOG ? BIGDOG_OFFSET_DIST : NEAR_NODE_DIST;
    if (NearWithin(Origin(self), self->navigation.nodeoffsetpos, reach))
        return true;
    vec3_t offset;
    Vec3Copy(self->navigation.nodeoffsetpos, offset);
    // With a nonzero offset type the target is beside the node, not on it, so no node is passed
    // and the search picks the one nearest to the point.
    if (Actor_FindPathToPoint(self, offset, self->navigation.nodeOffsetType > 0 ? nullptr : node, notBigDog))
        return true;
    Actor_ClearPileUp(self);
    Actor_BadPathNotify(self, offset);
    Vec3Copy(saved, self->navigation.nodeoffsetpos);
    return false;
}

// The frame the actor resumed from pain counts as its last path change.
bool PathChangedThisFrame(const actor_t *self)
{
    return level.time == self->exposed.painResumeTime;
}

// False tells Actor_FindPathToGoal to forget the node and search directly for the goal. True can
// also come back without a path, when the actor already stands at the node.
bool PathToChosenNode(actor_t *self, path_node_t *node)
{
    if (!FindPathToNodeOffset(self, node, NotBigDog(self))) {
        // The node is barred for the actor's whole team for a while, not just for this actor.
        Path_MarkNodeInvalidForTeam(node, self->sentient->eTeam, ACTOR_BAD_NODE_TIME);
        WaitForTeamMove(self);
        return false;
    }
    // Back from pain outside a reacquire move, the node's path is not taken this frame.
    if (PathChangedThisFrame(self) && self->state.eSubState[self->state.stateLevel] != EXPOSED_REACQUIRE_MOVE) {
        Actor_ClearPath(self);
        // The search moved the offset position to the new node, so it is set back to match the
        // node still claimed.
        if (path_node_t *claimed = ClaimedNode(self))
            Actor_SetNodeOffsetPos(claimed, self);
        return false;
    }
    // Without a path, only an actor chasing its enemy has more to decide.
    if (Actor_HasPath(self) || !self->combat.useEnemyGoal)
        return true;
    // The enemy stays the goal only if the actor is inside the code goal and within 15 units of
    // the node; otherwise the script's goal takes over again.
    if (!Actor_IsInCodeGoal(self) || !Actor_PointNearNode(Origin(self), node))
        Actor_ClearFightGoal(self);
    WaitForTeamMove(self);
    return true;
}

// A point beside the code goal, b units across the way the actor looks ahead: the end of a walk
// toward it from the node the greedy search reaches, kept inside the goal.
void SidePointInGoal(actor_t *self, float b, vec3_t target)
{
    const actor_goal_t &goal = self->goal.codeGoal;
    const path_t *path = ActorPath(self);
    const float sign = self->navigation.sideOffset < 0.0f ? -1.0f : 1.0f;
    // Turns the lookahead by a quarter circle, (x, y) to (-y, x). Looking along (1, 0) with b =
    // 20, a positive sideOffset gives the goal plus (0, 20) and a negative one the goal plus (0,
    // -20).
    const vec3_t sidePoint = {goal.pos[0] - path->lookaheadDir[1] * b * sign,
                              goal.pos[1] + path->lookaheadDir[0] * b * sign, goal.pos[2]};
    const int entnum = self->ent->s.number;
    path_node_t *goalNode = Path_NearestNodeFromRadius(goal.pos, entnum, 0.0f, 0.0f, 0);
    // On this return the target keeps what the caller put there, the goal's own position.
    if (!Sentient_NearestNode(self->sentient) || !goalNode)
        return;
    path_node_t *node = Path_NearestNodeTowardPoint(self->sentient->eTeam, goalNode, sidePoint);
    const float step = self->turnLerp.blend ? SIDE_TRACE_TURNING_STEP : SIDE_TRACE_STEP;
    // The predicted walk writes its end into target. It can end outside the goal, which the test
    // after it catches. A turning actor is traced in shorter steps.
    pathpredictiontrace(node->constant.origin, sidePoint, entnum, PATH_TRACE_CONTENTS, target, step, true, 0.0f, 0.0f,
                        false, false);
    if (Actor_PointInGoal(target, &goal))
        return;
    // The fallback is the node the walk started from if that lies in the goal, else the goal's
    // centre, so the result never stays at a rejected point.
    Vec3Copy(Actor_PointInGoal(node->constant.origin, &goal) ? node->constant.origin : goal.pos, target);
}

// True means nothing more is needed or a search succeeded. A current path is kept if its end lies
// in the code goal, wherever the actor is now.
bool FindPathNearGoal(actor_t *self)
{
    const actor_goal_t &goal = self->goal.codeGoal;
    path_t *path = ActorPath(self);
    // pts[0] is the goal end of the path. Without a path, standing in the goal is enough only
    // while meleeattackdist is zero; a melee actor goes on to search.
    if (Actor_HasPath(self) ? Actor_PointInGoal(path->pts[0].vOrigPoint, &goal)
                            : (!self->combat.meleeattackdist && Actor_PointInGoal(Origin(self), &goal)))
        return true;
    Actor_ClearPath(self);
    // Keeps the side point at least 15 units inside the goal's edge. Radius 100 and sideOffset
    // -120 give min(120, 85) = 85; radius 10 gives -5, so the centre is used.
    const float b = std::min(std::fabs(self->navigation.sideOffset), goal.radius - GOAL_SIDE_MARGIN);
    vec3_t target;
    Vec3Copy(goal.pos, target);
    if (b > 0.0f)
        SidePointInGoal(self, b, target);
    return Actor_FindPathToPoint(self, target, goal.node, NotBigDog(self));
}

void FindPathToArrivalPoint(actor_t *self)
{
    // The search clears the current path before looking for a new one, so the backup has to come
    // first. If it fails, the old path returns and the request is dropped, so it is not tried
    // again each pass.
    Path_Backup(ActorPath(self));
    vec3_t arrival;
    Vec3Copy(self->arrivalPos, arrival);
    if (Actor_FindPathToPoint(self, arrival, nullptr, NotBigDog(self)))
        return;
    Actor_ClearPath(self);
    Path_Restore(ActorPath(self));
    Actor_ClearArrivalRequest(self);
}

// Fires once per move: the flag blocks repeats until a moved goal, a changed claim or an arrival
// resets it.
void NotifyStartMove(actor_t *self)
{
    if (!Actor_HasPath(self) || self->goal.startMoveNotified)
        return;
    self->goal.startMoveNotified = 1;
    Notify(self, scr_const.start_move);
}

// Reports a claim that went to another node, unless this pass has already reported a goal change.
// Losing a claim is not reported. The caller must have read the earlier claim before touching it.
void NoteClaimChange(actor_t *self, const path_node_t *before, bool clearStartMove)
{
    if (self->goal.goalChanged)
        return;
    const path_node_t *now = ClaimedNode(self);
    if (!now || now == before)
        return;
    self->goal.goalChanged = 1;
    Notify(self, scr_const.goal_changed);
    if (clearStartMove)
        self->goal.startMoveNotified = 0;
}

// The whole pass for an actor with a fixed node. The enemy is ruled out as goal first, so the
// update that follows falls back to the script's goal or goal entity.
void FindPathToCoverGoal(actor_t *self)
{
    self->combat.useEnemyGoal = 0;
    if (UpdateCodeGoalMoved(self)) {
        self->goal.goalChanged = 1;
        Notify(self, scr_const.goal_changed);
        self->goal.startMoveNotified = 0;
    }
    // A kept claim means staying put, so a path left over from before is dropped.
    if (Actor_KeepClaimedNode(self)) {
        if (Actor_HasPath(self)) {
            Actor_ClearPath(self);
            WaitForTeamMove(self);
        }
        return;
    }
    const path_node_t *before = ClaimedNode(self);
    path_node_t *node = self->goal.codeGoal.node;
    // A taken or unsafe goal stops the actor only before it has set off; once start_move has gone
    // out for this move it carries on.
    if (!Actor_CheckGoalNode(self) && !self->goal.startMoveNotified) {
        Actor_ClearPath(self);
        WaitForTeamMove(self);
        return;
    }
    if (self->arrivalPending) {
        FindPathToArrivalPoint(self);
    } else if (node) {
        if (FindPathToNodeOffset(self, node, NotBigDog(self))) {
            NotifyStartMove(self);
        } else {
            WaitForTeamMove(self);
            // Without the node, the claim step below treats the actor as heading for no node.
            node = nullptr;
        }
    } else {
        Actor_FindPathToGoalDirect(self);
        NotifyStartMove(self);
    }
    // A usable node is claimed only if the actor may have it. With no node, an actor on the move
    // gives up its old claim, while one standing still keeps it.
    if (node) {
        if (Path_CanClaimNode(node, self->sentient))
            Sentient_ClaimNode(self->sentient, node);
    } else if (Actor_HasPath(self)) {
        Sentient_ClaimNode(self->sentient, nullptr);
    }
    NoteClaimChange(self, before, true);
}

// Whether the per-think search should go on; canUseEnemyGoal tells whether the enemy may be the goal.
bool UpdateGoalForEnemy(actor_t *self, bool *canUseEnemyGoal)
{
    *canUseEnemyGoal = false;
    // An actor linked to a tag does not walk by itself, so its path goes and the pass ends.
    if (LinkedToTag(self)) {
        Actor_ClearPath(self);
        return false;
    }
    if (!Actor_PathIsFresh(self) && level.time < self->navigation.teammovewaittime)
        return false;
    // Only actors with some badplaceawareness care. They stop and wait instead of walking to a
    // goal that lies in a bad place.
    if (self->badplaceawareness > 0.0f && BadPlace_PointInAny(self->goal.codeGoal.pos)) {
        if (Actor_HasPath(self))
            Actor_ClearPath(self);
        WaitForTeamMove(self);
        return false;
    }
    // The fixed-node routine does the search and the claim itself, so the caller has nothing left
    // to do.
    if (self->goal.fixednode) {
        FindPathToCoverGoal(self);
        return false;
    }
    *canUseEnemyGoal = EnemyThreatIsRecent(self);
    // Cleared before the goal is rebuilt, so that an enemy not known of recently cannot supply the
    // position once more.
    if (!*canUseEnemyGoal)
        self->combat.useEnemyGoal = 0;
    const bool moved = UpdateCodeGoalMoved(self);
    // Written anew each pass. UpdatePathFlags reads it to ask for a new search, and
    // NoteClaimChange to avoid a second goal_changed.
    self->goal.goalChanged = moved ? 1 : 0;
    if (moved) {
        // A moved goal ends the grace period of the current claim, so Actor_ChooseGoalNode and
        // Actor_UpdateNodeClaim may question it at once.
        self->goal.claimCheckTime = 0;
        Notify(self, scr_const.goal_changed);
    }
    if (!Actor_KeepClaimedNode(self))
        return true;
    if (Actor_HasPath(self))
        Actor_ClearPath(self);
    WaitForTeamMove(self);
    return false;
}

// True makes the caller drop the path and wait instead of following it. The test can also change
// state: it may turn the enemy into the goal and rebuild the code goal, even when it returns
// false.
bool ShouldChargeEnemy(actor_t *self, bool canUseEnemyGoal, const path_node_t *node)
{
    sentient_t *target = Actor_GetTargetSentient(self);
    if (!target || !target->ent || !Actor_HasPath(self) || !Actor_EnemyWithinFightDist(self, target->ent))
        return false;
    if (node && Actor_PointNearNode(Origin(self), node))
        return false;
    if (self->arrivalPending && NearWithin(Origin(self), self->arrivalPos, NEAR_NODE_DIST))
        return false;
    const path_t *path = &self->navigation.Path;
    const float fight = self->combat.pathenemyfightdist;
    const float *enemy = target->ent->r.currentOrigin;
    // The point one fight distance along the walk. With a distance of 100 and the way (1, 0), an
    // enemy 150 ahead is 50 from it, so the path already leads to him and stands. One 50 behind is
    // 150 from it and goes on to the later tests.
    const vec3_t ahead = {Origin(self)[0] + path->lookaheadDir[0] * fight, Origin(self)[1] + path->lookaheadDir[1] * fight,
                          Origin(self)[2]};
    if (Vec2DistanceSq(enemy, ahead) < fight * fight) {
        if (canUseEnemyGoal && !self->combat.useEnemyGoal) {
            self->combat.useEnemyGoal = 1;
            Actor_UpdateCodeGoal(self);
        }
        return false;
    }
    // Inside the goal, a path no longer than the straight line to the enemy is not worth
    // following.
    if (Actor_IsInCodeGoal(self) && !Path_RemainingLongerThan(path, std::sqrt(Vec2DistanceSq(enemy, Origin(self)))))
        return true;
    if (!canUseEnemyGoal || self->combat.useEnemyGoal || !Actor_IsPointAheadOnPath(self, enemy))
        return false;
    self->combat.useEnemyGoal = 1;
    Actor_UpdateCodeGoal(self);
    // The goal has just moved to the enemy. The path is given up only if the claimed node, or else
    // the chosen one, now lies outside it.
    const path_node_t *kept = ClaimedNode(self) ? ClaimedNode(self) : node;
    return kept && !Actor_PointInGoal(kept->constant.origin, &self->goal.codeGoal);
}

// Inside the volume's bounds; the actor's own fixed-node safe volume also holds only what lies
// within the squared safe radius it stored, 2-D from the volume's origin.
bool InsideSafeVolume(const actor_t *self, const game_entity_t *volume, const vec3_t p)
{
    const EntHandle &safe = self->goal.fixedNodeSafeVolume;
    if (safe.isDefined() && safe.ent() == volume &&
        Vec2DistanceSq(p, volume->r.currentOrigin) > self->goal.fixedNodeValue)
        return false;
    for (int i = 0; i < 3; ++i) {
        if (p[i] < volume->r.absmin[i] || p[i] > volume->r.absmax[i])
            return false;
    }
    return true;
}

// An actor without a path is passed no node, whatever was chosen. The earlier claim must come from
// the start of the pass, or the change would go unnoticed.
void ClaimChosenNode(actor_t *self, path_node_t *node, const path_node_t *before)
{
    Sentient_ClaimNode(self->sentient, Actor_HasPath(self) ? node : nullptr);
    NoteClaimChange(self, before, false);
}

} // namespace

bool Actor_PointAtPoint(const vec3_t a, const vec3_t b)
{
    return NearWithin(a, b, AT_POINT_DIST);
}

bool Actor_PointNearNode(const vec3_t point, const path_node_t *node)
{
    return NearWithin(point, node->constant.origin, NEAR_NODE_DIST);
}

// Ground distance is measured to the offset position but height to the node itself. The actor must
// have a claimed node.
bool Actor_AtNodeOffsetPos(const actor_t *self, const vec3_t point)
{
    const path_node_t *node = ClaimedNode(self);
    ASSERT(node);
    return Vec2DistanceSq(point, self->navigation.nodeoffsetpos) <= NEAR_NODE_DIST * NEAR_NODE_DIST &&
           std::fabs(point[2] - node->constant.origin[2]) <= NEAR_HEIGHT;
}

bool Actor_PointNearPos(const vec3_t point, const vec3_t pos, float radius)
{
    return NearWithin(point, pos, radius);
}

// Takes the radius already squared: for 30 units pass 900.
bool Actor_PointNearPosSq(const vec3_t point, const vec3_t pos, float radiusSq)
{
    return Vec2DistanceSq(point, pos) <= radiusSq && std::fabs(point[2] - pos[2]) <= NEAR_HEIGHT;
}

bool Actor_PointNearPoint2D(const vec3_t a, const vec3_t b)
{
    return NearWithin(a, b, NEAR_POINT_DIST);
}

// The reach depends on the node's kind: 60 units for cover and turret nodes, 30 for path nodes and
// others not meant for combat. Any remaining combat node gives false at every distance.
bool Actor_AtClaimedNode(const actor_t *self)
{
    const path_node_t *node = ClaimedNode(self);
    if (!node)
        return false;
    const int type = node->constant.type;
    if (Path_IsCoverOrTurretNode(node))
        return NearWithin(Origin(self), node->constant.origin, COVER_NODE_DIST);
    if (type == NODE_PATHNODE || !Path_IsCombatNode(node))
        return NearWithin(Origin(self), node->constant.origin, NONCOMBAT_NODE_DIST);
    return false;
}

void Actor_SetGoalRadius(actor_goal_t *goal, float radius)
{
    ASSERT_MSG(radius >= 0.0f, "(radius >= 0)");
    goal->radius = std::max(radius, GOAL_MIN_RADIUS);
}

void Actor_SetGoalHeight(actor_goal_t *goal, float height)
{
    ASSERT_MSG(height >= 0.0f, "(height >= 0)");
    goal->height = std::max(height, GOAL_MIN_HEIGHT);
}

// Rebuilds the code goal from one of three sources and records which in goalSource. The enemy
// comes first, then a goal entity, then the script's own position, node and volume. It has to run
// after each change of useEnemyGoal and before the goal is tested.
void Actor_UpdateCodeGoal(actor_t *self)
{
    actor_goals_t &g = self->goal;
    vec3_t before;
    Vec3Copy(g.codeGoal.pos, before);
    sentient_t *enemy = Actor_GetTargetSentient(self);
    // The flag alone is not enough: without a current target the script's goal is used although
    // the flag stays set.
    if (self->combat.useEnemyGoal && enemy) {
        // The goal is where the enemy was last known to be, not where he is. Height is not written
        // here, so it keeps its value from the last script or entity goal.
        Vec3Copy(Actor_GetSentientInfo(self, enemy)->vLastKnownPos, g.codeGoal.pos);
        g.goalSource = GOAL_SOURCE_ENEMY;
        g.codeGoal.node = nullptr;
        g.codeGoal.volume = nullptr;
        Actor_SetGoalRadius(&g.codeGoal, self->combat.pathenemyfightdist);
    } else {
        if (g.scriptGoalEnt.isDefined()) {
            game_entity_t *goalEnt = g.scriptGoalEnt.ent();
            ASSERT(goalEnt->r.inuse);
            // A goal entity excludes a goal node and volume; whoever sets the entity must have
            // cleared both.
            ASSERT(!g.scriptGoal.node && !g.scriptGoal.volume);
            g.codeGoal.node = nullptr;
            g.codeGoal.volume = nullptr;
            Vec3Copy(goalEnt->r.currentOrigin, g.codeGoal.pos);
            g.goalSource = GOAL_SOURCE_ENTITY;
        } else {
            // With moving paths on, the node may have shifted since the script set it, so the
            // stored position is refreshed before it is copied.
            if (g.scriptGoal.node && enable_moving_paths && Dvar_GetInt(enable_moving_paths) == 1)
                Vec3Copy(g.scriptGoal.node->constant.origin, g.scriptGoal.pos);
            Vec3Copy(g.scriptGoal.pos, g.codeGoal.pos);
            Vec3Copy(g.scriptGoal.angle, g.codeGoal.angle);
            g.codeGoal.node = g.scriptGoal.node;
            g.codeGoal.volume = g.scriptGoal.volume;
            g.goalSource = GOAL_SOURCE_SCRIPT;
        }
        // A melee charge can only shrink the goal: 300 becomes 64, while 20 stays 20. The setter's
        // floor of 4 applies afterwards.
        float radius = g.scriptGoal.radius;
        if (self->sentient->inMeleeCharge)
            radius = std::min(radius, GOAL_MELEE_CHARGE_RADIUS);
        Actor_SetGoalRadius(&g.codeGoal, radius);
        Actor_SetGoalHeight(&g.codeGoal, g.scriptGoal.height);
    }
    // An arrival request belongs to the goal it was made for, so it lapses once the position
    // moves. A change of radius alone leaves it.
    if (self->arrivalPending && CodeGoalMoved(self, before))
        Actor_ClearArrivalRequest(self);
}

void Actor_ClearFightGoal(actor_t *self)
{
    self->combat.useEnemyGoal = 0;
    Actor_UpdateCodeGoal(self);
}

// The code goal's radius has been through the setter's floor, so a script radius below 4 compares
// as different here even when the positions match.
bool Actor_IsCodeGoalDifferent(const actor_t *self)
{
    const actor_goals_t &g = self->goal;
    if (g.goalSource == GOAL_SOURCE_SCRIPT)
        return false;
    if (g.scriptGoalEnt.isDefined())
        return true;
    const float *a = g.scriptGoal.pos;
    const float *b = g.codeGoal.pos;
    return a[0] != b[0] || a[1] != b[1] || a[2] != b[2] || g.scriptGoal.radius != g.codeGoal.radius;
}

// Tests the script's goal even while an entity or the enemy supplies the code goal.
bool Actor_IsInGoal(const actor_t *self)
{
    return Actor_PointInGoal(Origin(self), &self->goal.scriptGoal);
}

bool Actor_IsInCodeGoal(const actor_t *self)
{
    return Actor_PointInGoal(Origin(self), &self->goal.codeGoal);
}

// Facing matters only at a claimed non-combat node with the spawnflag, where the yaw must be
// within 20 degrees. All other cases, no claim included, count as facing right.
bool Actor_IsAtGoalFacing(const actor_t *self)
{
    const path_node_t *node = ClaimedNode(self);
    if (!node || Path_IsCombatNode(node) || !(node->constant.spawnflags & NODE_SPAWNFLAG_CLAIM_ON_ARRIVAL))
        return true;
    return std::fabs(AngleDelta(node->constant.yaw, self->ent->r.currentAngles[1])) <= 20.0f;
}

// The search behind most of the others. True does not promise a path: a linked actor and one
// already at the point succeed without any. A path ending within 2 units of the point is kept as
// it is; any other is cleared before the search, so a failure leaves the actor without one.
bool Actor_FindPathToPoint(actor_t *self, const vec3_t point, path_node_t *node, bool notBigDog)
{
    if (LinkedToTag(self)) {
        Actor_ClearPath(self);
        return true;
    }
    path_t *path = ActorPath(self);
    if (Actor_HasPath(self)) {
        if (Actor_PointAtPoint(path->vFinalGoal, point))
            return true;
        Actor_ClearPath(self);
    } else if (Actor_PointAtPoint(Origin(self), point)) {
        return true;
    }
    UpdatePathFlags(self);
    vec3_t goal;
    Vec3Copy(point, goal);
    PathFindInput input = ActorInput(self, goal, nullptr);
    input.bAllowNegotiationLinks = notBigDog;
    SetBoxForSearch(self, &input);
    // The nearest node is forgotten and looked up again, replacing the one ActorInput took, so the
    // search starts from where the actor is now.
    Sentient_InvalidateNearestNode(self->sentient);
    input.pNodeFrom = Sentient_NearestNode(self->sentient);
    if (!input.pNodeFrom)
        return false;
    // A given node is used unless it is flagged as not linked; otherwise the node nearest to the
    // goal is taken. That lookup uses the box size, so SetBoxForSearch has to come earlier.
    input.pNodeTo = node && !(node->constant.spawnflags & PNF_DONTLINK)
                        ? node
                        : Path_NearestNodeFromRadius(goal, input.searchEntNum, input.fWidth, input.fHeight, 0);
    if (!input.pNodeTo)
        return false;
    Path_FindPath(&input);
    return Actor_HasPath(self);
}

bool Actor_FindPathToNode(actor_t *self, path_node_t *node)
{
    return Actor_FindPathToPoint(self, node->constant.origin, node, NotBigDog(self));
}

// Heads for the sentient's actual position, not the last one this actor knew of.
bool Actor_FindPathToSentient(actor_t *self, sentient_t *sentient)
{
    vec3_t goal;
    Vec3Copy(sentient->ent->r.currentOrigin, goal);
    return Actor_FindPathToPoint(self, goal, Sentient_NearestNode(sentient), NotBigDog(self));
}

void Actor_FindPathToGoalAvoiding(actor_t *self, const vec3_t point, float distanceSq)
{
    Actor_ClearPath(self);
    // Toward the point, but only as far as the first node within the distance that sees the
    // point's node, never leaving the code goal.
    vec3_t goal;
    Vec3Copy(point, goal);
    Sentient_InvalidateNearestNode(self->sentient);
    PathFindInput input = ActorInput(self, goal, nullptr);
    if (!input.pNodeFrom)
        return;
    Path_FindPathToVisibleNode(&input, &self->goal.codeGoal, distanceSq);
}

void Actor_RepathToGoal(actor_t *self)
{
    path_t *path = ActorPath(self);
    if (!Actor_HasPath(self))
        return;
    vec3_t goal;
    // The goal and its node are read before the path is cleared, since both come from it. A
    // negative node number means the path ended at no node.
    Vec3Copy(path->vFinalGoal, goal);
    path_node_t *goalNode = path->pts[0].iNodeNum >= 0 ? Path_ConvertIndexToNode(path->pts[0].iNodeNum) : nullptr;
    Actor_ClearPath(self);
    path->flags |= PATH_FIND_AGAIN;
    Sentient_InvalidateNearestNode(self->sentient);
    PathFindInput input = ActorInput(self, goal, goalNode);
    if (input.pNodeFrom)
        Path_FindPath(&input);
    path->flags |= PATH_FIND_AGAIN;
}

void Actor_RepathAll()
{
    for (actor_t *actor = Actor_FirstActor(-1); actor; actor = Actor_NextActor(actor, -1)) {
        if (Actor_HasPath(actor) && actor->species != AI_SPECIES_BIGDOG && !Actor_IsDying(actor))
            Actor_RepathToGoal(actor);
    }
}

// The main pass for an actor that is free to choose. The early returns after a node's path is
// accepted skip both the charge test and the claim, so the claim stays as it was.
void Actor_FindPathToGoal(actor_t *self)
{
    bool canUseEnemyGoal = false;
    if (!UpdateGoalForEnemy(self, &canUseEnemyGoal))
        return;
    const path_node_t *before = ClaimedNode(self);
    path_node_t *node = Actor_ChooseGoalNode(self);
    if (self->arrivalPending) {
        FindPathToArrivalPoint(self);
    } else if (node) {
        // What the path was before the node's path replaced it.
        actor_old_path_t old;
        // There is an old path to compare with only when the actor was walking and the chosen node
        // is not the one it already claimed.
        const bool hadPath = Actor_HasPath(self) && before != node;
        if (hadPath) {
            Vec3Copy(ActorPath(self)->lookaheadDir, old.lookaheadDir);
            Vec3Copy(ActorPath(self)->vFinalGoal, old.goalPos);
        }
        if (PathToChosenNode(self, node)) {
            // Within the interval after a passed attack check, the path stands without another
            // check.
            if (level.time < self->goal.attackCheckTime)
                return;
            if (Actor_CanAttackFromPath(self, hadPath ? &old : nullptr)) {
                self->goal.attackCheckTime = level.time + ATTACK_CHECK_INTERVAL;
                return;
            }
        } else {
            node = nullptr;
        }
    }
    if (!node && !self->arrivalPending) {
        // A path kept while the enemy was the goal is not replaced now. The goal returns to the
        // script's, and a later pass searches for it.
        if (self->combat.useEnemyGoal && Actor_PathIsFresh(self) && Actor_HasPath(self)) {
            Actor_ClearFightGoal(self);
            return;
        }
        Actor_FindPathToGoalDirect(self);
    }
    if (ShouldChargeEnemy(self, canUseEnemyGoal, node)) {
        Actor_ClearPath(self);
        WaitForTeamMove(self);
        return;
    }
    ClaimChosenNode(self, node, before);
}

// Ahead means a positive dot product with the lookahead, and enough path left to cover the
// distance. Looking along (1, 0), a point at offset (30, 40) gives 30, and the path must have more
// than 50 left.
bool Actor_IsPointAheadOnPath(const actor_t *self, const vec3_t point)
{
    const path_t *path = &self->navigation.Path;
    const float dx = point[0] - Origin(self)[0];
    const float dy = point[1] - Origin(self)[1];
    return Path_Exists(path) && dx * path->lookaheadDir[0] + dy * path->lookaheadDir[1] > 0.0f &&
           Path_RemainingLongerThan(path, std::sqrt(dx * dx + dy * dy));
}

// Whether the new path may stand without the charge test and the claim. It needs a path and an
// actor inside the code goal.
bool Actor_CanAttackFromPath(actor_t *self, const actor_old_path_t *old)
{
    if (!Actor_HasPath(self) || !Actor_IsInCodeGoal(self))
        return false;
    // With no earlier path to compare, only the frame of resuming from pain is judged further.
    if (!old && !PathChangedThisFrame(self))
        return false;
    const path_t *path = ActorPath(self);
    // A path to a clearly different place in a clearly different direction is accepted outright,
    // without asking whether the enemy can be seen or shot.
    if (old && Vec3DistanceSq(path->vFinalGoal, old->goalPos) > ATTACK_NEW_GOAL_DIST * ATTACK_NEW_GOAL_DIST &&
        Vec3Dot(path->lookaheadDir, old->lookaheadDir) < ATTACK_NEW_WAY_COS) {
        if (Dvar_GetInt(ai_showPaths) > 1)
            G_DebugLine(Origin(self), path->vFinalGoal, ATTACK_NEW_WAY_COLOUR, 0);
        return true;
    }
    const bool keep = Actor_GetTargetSentient(self) && Actor_CanSeeEnemy(self) &&
                      Actor_CanShootEnemy(self, ATTACK_SHOOT_INTERVAL);
    if (Dvar_GetInt(ai_showPaths) > 1)
        G_DebugLine(Origin(self), self->navigation.Path.vFinalGoal, keep ? ATTACK_KEEP_COLOUR : ATTACK_DROP_COLOUR, 0);
    return keep;
}

void Actor_FindPathToGoalDirect(actor_t *self)
{
    if (!Actor_HasPath(self) && level.time < self->navigation.iFindPathTime) {
        Actor_ClearPileUp(self);
        return;
    }
    // The search can succeed without leaving a path, when the actor is already in the goal. Only a
    // real failure is reported.
    const bool found = FindPathNearGoal(self);
    if (Actor_HasPath(self))
        return;
    Actor_ClearPileUp(self);
    if (!found)
        Actor_BadPathNotify(self, self->goal.codeGoal.pos);
}

// The retry wait is set in every case. During a melee charge that is all: no team wait, no message
// and no script event.
void Actor_BadPathNotify(actor_t *self, const vec3_t goal)
{
    self->navigation.iFindPathTime = level.time + ACTOR_REPATH_WAIT;
    if (self->combat.meleeChargeGoal)
        return;
    WaitForTeamMove(self);
    const float *o = Origin(self);
    Com_Printf(CON_CHANNEL_AI, "%sAI (entity %d, origin %.1f %.1f %.1f) couldn't find path to goal (%.1f %.1f %.1f).\n",
               "^1", self->ent->s.number, o[0], o[1], o[2], goal[0], goal[1], goal[2]);
    // The argument has to be pushed before the notify that takes it. It is the goal of the latest
    // search, which need not be the point passed in.
    Scr_AddVector(SCRIPTINSTANCE_SERVER, Path_LatestSearchGoal());
    GScr_Notify(self->ent, scr_const.bad_path, 1);
}

// True for a search made this frame, even one that found nothing, and for a path that still exists
// from an earlier one.
bool Actor_PathIsFresh(const actor_t *self)
{
    const path_t &path = self->navigation.Path;
    return path.iPathTime == level.time || (Path_Exists(&path) && path.iPathTime < level.time);
}

bool Actor_IsMeleeChargeReady(const actor_t *self)
{
    return self->combat.meleeattackdist != 0.0f && self->combat.useEnemyGoal && self->combat.meleeChargeGoal;
}

// Keeps the claim in step with where the actor will end up, which is the end of its path or,
// without one, its own position. Fixed nodes, kept claims and pending arrivals are left alone.
void Actor_UpdateNodeClaim(actor_t *self)
{
    if (!self->Physics.bIsAlive || self->goal.fixednode || self->arrivalPending || Actor_KeepClaimedNode(self))
        return;
    const float *p = Actor_HasPath(self) ? self->navigation.Path.pts[0].vOrigPoint : Origin(self);
    path_node_t *claimed = ClaimedNode(self);
    if (claimed) {
        // The claim survives while that point is within 15 units of the node, or until
        // claimCheckTime has passed.
        if (Actor_PointNearNode(p, claimed) || level.time < self->goal.claimCheckTime)
            return;
        Sentient_ClaimNode(self->sentient, nullptr);
    }
    path_node_t *nearest = Sentient_NearestNode(self->sentient);
    if (!nearest || !Path_IsCombatNode(nearest) || !(nearest->constant.spawnflags & NODE_SPAWNFLAG_CLAIM_ON_ARRIVAL) ||
        !Actor_PointNearNode(p, nearest))
        return;
    // A node that cannot be claimed is dropped as nearest, so the next lookup starts afresh.
    if (Path_CanClaimNode(nearest, self->sentient))
        Sentient_ClaimNode(self->sentient, nearest);
    else
        Sentient_InvalidateNearestNode(self->sentient);
}

// Stops the walk if the path ends within 2 units of the claimed node. A positive duration also
// bars the node for the team for that long; with 0 the node stays available.
void Actor_ReleaseClaimedNode(actor_t *self, int duration)
{
    path_node_t *node = ClaimedNode(self);
    if (!node)
        return;
    if (Actor_HasPath(self) && Actor_PointAtPoint(self->navigation.Path.vFinalGoal, node->constant.origin))
        Actor_ClearPath(self);
    if (duration > 0) {
        self->claimedOnPurpose = 1;
        Path_MarkNodeInvalidForTeam(node, self->sentient->eTeam, duration);
    }
}

void Actor_ReleaseNodeUnderCloseEnt(actor_t *self)
{
    const path_node_t *node = ClaimedNode(self);
    if (!node || !self->navigation.pCloseEnt.isDefined())
        return;
    if (Actor_PointNearNode(self->navigation.pCloseEnt.ent()->r.currentOrigin, node))
        Actor_ReleaseClaimedNode(self, 0);
}

// keepclaimednode holds without conditions, even with no node claimed. The other flag holds only
// while the node lies in the code goal and clears itself the first time it does not, so asking can
// change state. The code goal must be up to date before the call.
bool Actor_KeepClaimedNode(actor_t *self)
{
    if (self->keepclaimednode)
        return true;
    if (!self->keepclaimednodeifvalid)
        return false;
    const path_node_t *node = ClaimedNode(self);
    if (node && Actor_PointInGoal(node->constant.origin, &self->goal.codeGoal))
        return true;
    self->keepclaimednodeifvalid = 0;
    return false;
}

void Actor_ClearNodeClaimFlags(actor_t *self)
{
    self->keepclaimednode = 0;
    self->keepclaimednodeifvalid = 0;
    Actor_ClearArrivalRequest(self);
}

// Offers only the node already claimed and never looks for a new one. Null sends the caller to the
// direct search: in combatmode 1, with a goal node and no enemy, with a claim outside the goal,
// or, once claimCheckTime has passed, when the target is close and weak.
path_node_t *Actor_ChooseGoalNode(actor_t *self)
{
    ASSERT(!LinkedToTag(self));
    if (self->combat.combatmode == 1)
        return nullptr;
    const bool hasEnemy = Actor_GetTargetEntity(self) != nullptr;
    if (!hasEnemy && self->goal.codeGoal.node)
        return nullptr;
    path_node_t *claimed = ClaimedNode(self);
    if (!claimed || !Actor_PointInGoal(claimed->constant.origin, &self->goal.codeGoal))
        return nullptr;
    if (level.time < self->goal.claimCheckTime || !Actor_IsTargetCloseAndWeak(self))
        return claimed;
    return nullptr;
}

void Actor_SetNodeOffsetPos(path_node_t *node, actor_t *self)
{
    const int type = node->constant.type;
    if (!self->anim.usecombatscriptatcover || (type != NODE_COVER_RIGHT && type != NODE_COVER_LEFT)) {
        Vec3Copy(node->constant.origin, self->navigation.nodeoffsetpos);
        self->navigation.nodeOffsetType = 0;
        return;
    }
    self->navigation.nodeOffsetType = NODE_OFFSET_COVER;
    const float *o = node->constant.origin;
    const float fx = node->constant.forward[0];
    const float fy = node->constant.forward[1];
    const float s = type == NODE_COVER_LEFT ? 1.0f : -1.0f;
    // The actor stands 20 units to the side of the node and 5 behind it. With the node at the
    // origin facing (1, 0), left cover gives (-5, 20) and right cover (-5, -20).
    vec3_t pos = {o[0] - s * COVER_OFFSET_SIDE * fy - COVER_OFFSET_BACK * fx,
                  o[1] + s * COVER_OFFSET_SIDE * fx - COVER_OFFSET_BACK * fy, o[2]};
    if (pos[0] != self->navigation.nodeoffsetpos[0] || pos[1] != self->navigation.nodeoffsetpos[1])
        Actor_DropPointToFloor(pos);
    Vec3Copy(pos, self->navigation.nodeoffsetpos);
}

// True means the actor may go on to its goal. A path already ending within 30 units of the goal
// passes without the owner and safety tests below.
bool Actor_CheckGoalNode(actor_t *self)
{
    const actor_goal_t &goal = self->goal.codeGoal;
    if (Actor_HasPath(self)) {
        if (Actor_PointNearPoint2D(self->navigation.Path.vFinalGoal, goal.pos))
            return true;
        if (self->arrivalPending && Actor_PointNearPoint2D(self->arrivalPos, self->navigation.Path.vFinalGoal))
            return true;
    } else if (Actor_PointNearPoint2D(Origin(self), goal.pos)) {
        // Arrived, so the next move may announce start_move again.
        self->goal.startMoveNotified = 0;
        return true;
    }
    path_node_t *node = goal.node;
    if (node && !Path_CanClaimNode(node, self->sentient)) {
        if (sentient_t *owner = Path_GetNodeOwner(node); owner && owner->ent) {
            // The owner goes on the stack first, as the notify's one argument.
            GScr_AddEntity(owner->ent);
            GScr_Notify(self->ent, scr_const.node_taken, 1);
        }
        return false;
    }
    game_entity_t *volume = self->goal.fixedNodeSafeVolume.isDefined() ? self->goal.fixedNodeSafeVolume.ent() : nullptr;
    // With neither a volume nor a safe radius the check is off and finds nobody.
    game_entity_t *hostile = Actor_FindHostileInArea(self, volume, goal.pos, self->goal.fixednodesaferadius);
    if (!hostile)
        return true;
    GScr_AddEntity(hostile);
    GScr_Notify(self->ent, scr_const.node_not_safe, 1);
    return false;
}

// Returns the first match in team-list order, not the nearest. Own team, the dead, the dying and
// actors flagged to be ignored do not count.
game_entity_t *Actor_FindHostileInArea(actor_t *self, const game_entity_t *volume, const vec3_t point, float radius)
{
    if (radius == 0.0f && !volume)
        return nullptr;
    for (sentient_t *s = Sentient_FirstOnTeams(-1); s; s = Sentient_NextOnTeams(s, -1)) {
        if (s == self->sentient || s->eTeam == self->sentient->eTeam || !s->ent || !s->ent->health)
            continue;
        if (s->ent->actor && (Actor_IsDying(s->ent->actor) || s->ent->actor->goal.ignoreforfixednodesafecheck))
            continue;
        const sentient_info_t *info = Actor_GetSentientInfo(self, s);
        // Enemies are judged by what this actor knows, so one never noticed is passed over.
        // Knowledge exactly 10000 old still counts here, while EnemyThreatIsRecent already refuses
        // it.
        if (info->lastKnownPosTime <= 0 || level.time - info->lastKnownPosTime > RECENT_THREAT_TIME)
            continue;
        // A volume replaces the radius test altogether; the point and radius are used only without
        // one.
        if (volume ? InsideSafeVolume(self, volume, info->vLastKnownPos)
                   : Actor_PointNearPos(info->vLastKnownPos, point, radius))
            return s->ent;
    }
    return nullptr;
}

bool Actor_IsAtClaimedNodeNow(const actor_t *self)
{
    const path_node_t *node = ClaimedNode(self);
    return node && NearWithin(Origin(self), node->constant.origin, AT_POINT_DIST);
}

bool Actor_IsAtClaimedNodeFacing(const actor_t *self)
{
    const path_node_t *node = ClaimedNode(self);
    // This also covers a null claim, so it must come before the node is read for its yaw.
    if (!Actor_IsAtClaimedNodeNow(self))
        return false;
    const float yaw = self->anim.usecombatscriptatcover ? node->constant.yaw : Path_GetNodeYawForCover(node);
    return std::fabs(AngleDelta(yaw, self->ent->r.currentAngles[1])) <= FACING_TOLERANCE;
}

bool Actor_IsNearClaimedNode(const actor_t *self, float radius)
{
    const path_node_t *node = ClaimedNode(self);
    return node && NearWithin(Origin(self), node->constant.origin, radius);
}

// A kept claim counts as being there at any distance. Otherwise the actor must be within 15 units
// of the offset position, with height left out.
bool Actor_IsAtClaimedNodeOrOffset(actor_t *self)
{
    if (Actor_KeepClaimedNode(self))
        return true;
    return ClaimedNode(self) && Vec2DistanceSq(Origin(self), self->navigation.nodeoffsetpos) <= NEAR_NODE_DIST * NEAR_NODE_DIST;
}

bool Actor_IsAtClaimedNodeOrKept(actor_t *self)
{
    return Actor_KeepClaimedNode(self) || Actor_IsNearClaimedNode(self, NEAR_NODE_DIST);
}

void Actor_ResetPathTrim(actor_t *self)
{
    if (Actor_HasPath(self))
        Path_BeginTrimToVisible(&self->navigation.Path, &self->goal.pathTrim);
}

// Without a path there is nothing to trim, so that counts as done.
bool Actor_IsPathTrimDone(const actor_t *self)
{
    return !Actor_HasPath(self) || self->goal.pathTrim.iDelta != 0;
}

// Does one step of the trim that Actor_ResetPathTrim began, so it is called again until
// Actor_IsPathTrimDone. It needs a current target. The lookahead limit is passed squared.
void Actor_TrimPathToTarget(actor_t *self)
{
    ASSERT(Actor_GetTargetEntity(self));
    vec3_t target;
    Actor_GetTargetLookPosition(self, target);
    const float limit = self->combat.pathenemylookahead;
    Path_TrimToVisibleStep(&self->navigation.Path, &self->goal.pathTrim, self, target, limit * limit, 0);
}

// Looks only at where the path ends: a path that leaves the goal on the way but ends inside it is
// kept.
void Actor_CheckGoalReachable(actor_t *self)
{
    if (Actor_HasPath(self) && !Actor_PointInGoal(self->navigation.Path.vFinalGoal, &self->goal.codeGoal))
        Actor_ClearPath(self);
}
