/*
 * Runs the exposed state of actors that fight or wait without cover, as a small machine of four
 * substates: combat, noncombat, moving to reacquire the enemy, and finishing that move. Each think
 * first settles the substate from the target, the memory of it and the path, then runs the handler
 * for it, between Actor_PreThink and Actor_PostThink. The reacquire functions are the entry points
 * for starting a move: they check target and state, set up a path and switch to the reacquire
 * substate, which later thinks carry on. That substate lasts only as long as there is a path, so
 * the path must exist before the switch.
 */
#include "game/actor_exposed_zombie.h"

#include <algorithm>
#include <cmath>

#include "game/actor_animscript.h"
#include "game/actor_badplace.h"
#include "game/actor_close.h"
#include "game/actor_corpse.h"
#include "game/actor_dvars.h"
#include "game/actor_goal.h"
#include "game/actor_orient.h"
#include "game/actor_senses.h"
#include "game/actor_team_move.h"
#include "game/actor_think.h"
#include "game/g_dobj.h"
#include "game/path_claims.h"
#include "game/path_follow.h"
#include "game/path_trace.h"
#include "game/pathnode.h"
#include "game/sentient.h"
#include "qcommon/dvar.h"
#include "universal/assertive.h"
#include "universal/com_filters.h"
#include "universal/com_vector.h"

namespace {

constexpr int PITCH_BLEND_MS = 500;
constexpr int ENEMY_MEMORY_MS = 10000;
// One less than the memory time because it is compared with "greater than": at 9999 ms the enemy
// still counts as seen, at 10000 it does not, matching EnemySeenRecently.
constexpr int ENEMY_UNSEEN_MS = 9999;
constexpr int REACQUIRE_PATH_SETTLE_MS = 1000;
// Squared: 1048576 is 1024 units, and the 65536 below is 256 units.
constexpr float REACQUIRE_CLOSE_DIST_SQ = 1048576.0f;
constexpr float REACQUIRE_DONE_DIST_SQ = 65536.0f;
constexpr int COVER_SEARCH_DELAY_MS = 5000;
constexpr int MAY_MOVE_SETTLE_MS = 1000;
constexpr float GOAL_CENTRE_MARGIN = 30.0f;
constexpr int NONCOMBAT_FRESH_PATH_MS = 2000;
constexpr float NONCOMBAT_GOAL_FACING_DIST = 60.0f;
constexpr float REACQUIRE_VIEW_RAISE = 64.0f;

int SubState(const actor_t *self)
{
    return self->state.eSubState[self->state.stateLevel];
}

bool InExposed(const actor_t *self)
{
    return self->state.eState[self->state.stateLevel] == AIS_EXPOSED;
}

// Node spawn flag 0x8000: the actor faces the node's angle there.
bool FacesNodeAngle(const path_node_t *node)
{
    return node && (node->constant.spawnflags & PNF_ANGLEVALID) != 0;
}

// Null without a target sentient, which includes a target entity that is not a sentient.
const sentient_info_t *TargetInfo(actor_t *self)
{
    sentient_t *target = Actor_GetTargetSentient(self);
    return target ? Actor_GetSentientInfo(self, target) : nullptr;
}

bool WithinMs(int stamp, int ms)
{
    // A stamp of 0 means the event has not happened, so it does not count as recent even early in
    // a level.
    return stamp && level.time - stamp < ms;
}

bool EnemySeenRecently(actor_t *self)
{
    const sentient_info_t *info = TargetInfo(self);
    return info && WithinMs(info->VisCache.iLastVisTime, ENEMY_MEMORY_MS);
}

void ClearReacquireNodes(actor_t *self)
{
    self->exposed.reacquireCount = 0;
}

// Whether the actor moving to reacquire its enemy may stop here.
bool ReacquireStopHolds(actor_t *self)
{
    ASSERT(Actor_HasPath(self));
    // A path gets one second before stopping is considered, so the actor does not halt right after
    // setting out.
    if (level.time - self->navigation.Path.iPathTime < REACQUIRE_PATH_SETTLE_MS)
        return false;
    if (!Actor_CanSeeEnemy(self) || !Actor_CanShootEnemy(self, 0))
        return false;
    game_entity_t *target = Actor_GetTargetEntity(self);
    // With sight and a shot, being within 1024 units of a sentient target is enough to stop.
    if (target->sentient && Vec3DistanceSq(target->r.currentOrigin, self->ent->r.currentOrigin) < REACQUIRE_CLOSE_DIST_SQ)
        return true;
    // Farther away, the path must end inside the goal and the actor must stand at its claimed
    // node, without being bound to keep that node.
    const path_node_t *claimed = self->sentient->pClaimedNode;
    return Actor_PointInGoal(self->navigation.Path.vFinalGoal, &self->goal.codeGoal) && claimed &&
           !Actor_KeepClaimedNode(self) && Actor_PointAtPoint(self->ent->r.currentOrigin, claimed->constant.origin);
}

// Losing the target leads to noncombat from any substate. Combat has no case of its own, so it
// lasts as long as there is a target, however old the memory of it.
void UpdateSubState(actor_t *self)
{
    if (!Actor_GetTargetEntity(self)) {
        Actor_SetSubState(self, EXPOSED_NONCOMBAT);
        return;
    }
    switch (SubState(self)) {
    case EXPOSED_NONCOMBAT:
        // A target alone is not enough to enter combat: its position must have been known, or it
        // must have been seen, within the last 10 seconds.
        if (Actor_EnemyKnownRecently(self) || EnemySeenRecently(self))
            Actor_SetSubState(self, EXPOSED_COMBAT);
        break;
    case EXPOSED_REACQUIRE_MOVE:
        if (!Actor_HasPath(self)) {
            // Stamped when the move ends, whether the path ran out here or the stop was chosen
            // below.
            self->combat.lastExposedTime = level.time;
            Actor_SetSubState(self, EXPOSED_COMBAT);
        } else if (ReacquireStopHolds(self)) {
            self->combat.lastExposedTime = level.time;
            Actor_SetSubState(self, EXPOSED_REACQUIRE_DONE);
        }
        break;
    case EXPOSED_REACQUIRE_DONE:
        if (!Actor_HasPath(self))
            Actor_SetSubState(self, EXPOSED_COMBAT);
        break;
    default:
        break;
    }
}

void StandAndFight(actor_t *self)
{
    if (!Actor_GetTargetEntity(self))
        return;
    Actor_AnimCombat(self);
    if (Actor_InGoal(self) && Actor_GetTargetSentient(self)) {
        Actor_Exposed_NudgeToGoalCentre(self);
        const sentient_info_t *info = TargetInfo(self);
        const int lastSeen = info->VisCache.iLastVisTime;
        // After 10 seconds without seeing the enemy, or if it was never seen, an actor whose
        // claimed node has an angle watches along that angle instead of facing the enemy's
        // direction.
        if ((!lastSeen || level.time - lastSeen > ENEMY_UNSEEN_MS) && FacesNodeAngle(self->sentient->pClaimedNode)) {
            Actor_SetOrientMode(self, AI_ORIENT_TO_GOAL);
            return;
        }
    }
    Actor_SetOrientMode(self, AI_ORIENT_TO_ENEMY);
}

void ThinkCombat(actor_t *self)
{
    self->debugThinkName = "exposed_combat";
    Actor_FindPathToGoal(self);
    // A path is not followed while the current script may not be replaced; until then the actor
    // stands and fights.
    if (Actor_HasPath(self) && self->anim.safetochangescript) {
        Actor_SetOrientMode(self, AI_ORIENT_TO_ENEMY_OR_MOTION);
        Actor_MoveAlongPathWithTeam(self, -1, true, true);
    } else {
        StandAndFight(self);
    }
}

int NonCombatMoveOrient(actor_t *self, const path_node_t *claimed)
{
    // Any nonzero value of the dvar overrides the choice, so 0 means automatic.
    if (const int forced = Dvar_GetInt(ai_moveOrientMode))
        return forced;
    const path_t &path = self->navigation.Path;
    // Turns to the node's angle for the last 60 units, provided the path is under 2 seconds old
    // and no arrival is pending.
    if (FacesNodeAngle(claimed) && level.time - path.iPathTime < NONCOMBAT_FRESH_PATH_MS &&
        !Path_RemainingLongerThan(&path, NONCOMBAT_GOAL_FACING_DIST) && !self->arrivalPending)
        return AI_ORIENT_TO_GOAL;
    return AI_ORIENT_TO_MOTION;
}

void CombatOrStopScript(actor_t *self)
{
    if (Actor_GetTargetEntity(self))
        Actor_AnimCombat(self);
    else
        Actor_AnimStop(self, Actor_GetStopSlot(self));
}

void ThinkNonCombat(actor_t *self)
{
    const PixNamedEventScope event("noncombatthink");
    // Read before the path search, so the facing decisions below use the node held at the start,
    // even if the search changes the claim.
    const path_node_t *claimed = self->sentient->pClaimedNode;
    Actor_FindPathToGoal(self);
    if (Actor_HasPath(self)) {
        self->debugThinkName = "noncombat_move";
        Actor_MoveAlongPathWithTeam(self, -1, true, true);
        const int mode = NonCombatMoveOrient(self, claimed);
        // The condition covers both tests: outside the goal, or with an angled node, the computed
        // mode is used; inside the goal without one, the actor faces the enemy or its motion.
        Actor_SetOrientMode(self, !Actor_InGoal(self) || FacesNodeAngle(claimed) ? mode : AI_ORIENT_TO_ENEMY_OR_MOTION);
        return;
    }
    self->debugThinkName = "noncombat_stop";
    if (Actor_InGoal(self) && FacesNodeAngle(claimed)) {
        Actor_AnimStop(self, Actor_GetStopSlot(self));
        Actor_SetOrientMode(self, AI_ORIENT_TO_GOAL);
        return;
    }
    if (Actor_InGoal(self))
        Actor_Exposed_NudgeToGoalCentre(self);
    CombatOrStopScript(self);
    Actor_SetOrientMode(self, AI_ORIENT_TO_ENEMY);
}

void MoveToReacquire(actor_t *self, int kind)
{
    Actor_SetOrientMode(self, AI_ORIENT_TO_ENEMY_OR_MOTION);
    Actor_MoveAlongPathWithTeam(self, kind, false, true);
}

void ThinkReacquireDone(actor_t *self)
{
    self->debugThinkName = "exposed_reacquire_done";
    const sentient_t *target = Actor_GetTargetSentient(self);
    if (!self->sentient->pClaimedNode && target &&
        Vec3DistanceSq(target->ent->r.currentOrigin, self->ent->r.currentOrigin) < REACQUIRE_DONE_DIST_SQ) {
        // Close enough, and no node to reach. Dropping the path makes the next think return to
        // combat, and the search for cover is put off for 5 seconds.
        Actor_ClearPath(self);
        self->coverSearchTime = level.time + COVER_SEARCH_DELAY_MS;
        return;
    }
    MoveToReacquire(self, 2);
}

// Reacquiring needs a target and the exposed state at the current level, so it is refused while
// another state is pushed on top.
bool PreconditionsForReacquire(const actor_t *self)
{
    return Actor_GetTargetEntity(self) && InExposed(self);
}

// Tries the side step of the given side: sight from the moved eye, a walkable way there inside
// the goal and a path to it.
bool TryReacquireSide(actor_t *self, const float side[2], float offset, const vec3_t eye, const vec3_t target)
{
    const vec3_t movedEye = {eye[0] + side[0] * offset, eye[1] + side[1] * offset, eye[2]};
    // The cheapest refusal comes first: if the target would not be visible from there, no way is
    // traced. The existing path is untouched until the search below.
    if (!Actor_CanSeePointFrom(self, target, 0.0f, self->sight.maxsightdistsqrd, -1, movedEye))
        return false;
    const float *origin = self->ent->r.currentOrigin;
    const vec3_t goal = {origin[0] + side[0] * offset, origin[1] + side[1] * offset, origin[2]};
    const actor_physics_t &phys = self->Physics;
    vec3_t reached;
    // A small-step actor climbs 10 units, others 18, so the trace accepts just the steps the actor
    // can take.
    const float stepHeight = phys.bSmallStep ? 10.0f : 18.0f;
    if (!pathpredictiontrace(origin, goal, self->ent->s.number, static_cast<int>(phys.iClipMask | 0x4), reached,
                             stepHeight, true, phys.vMaxs[0], phys.vMaxs[2], false, false))
        return false;
    // Tests the point the trace reached, which is also where the path leads, rather than the point
    // aimed for.
    if (!Actor_PointInGoal(reached, &self->goal.codeGoal))
        return false;
    Actor_FindPathToPoint(self, reached, nullptr, false);
    if (!Actor_HasPath(self))
        return false;
    Actor_SetSubState(self, EXPOSED_REACQUIRE_MOVE);
    Actor_SetOrientMode(self, AI_ORIENT_TO_ENEMY);
    return true;
}

} // namespace

// Starts blending the body to the slope of the ground over half a second from now.
void Actor_Exposed_PitchOn(actor_t *self)
{
    actor_ground_align_t &align = self->groundAlign;
    align.alignPitch = 1;
    align.blend = 1;
    align.blendStart = level.time;
    align.blendDuration = PITCH_BLEND_MS;
}

void Actor_Exposed_PitchOff(actor_t *self)
{
    actor_ground_align_t &align = self->groundAlign;
    align.alignPitch = 0;
    align.blend = 0;
    // Switched off at once, without a blend, and the stored pitch is reset so that a later start
    // does not begin from an old angle.
    align.pitch = 0.0f;
}

bool Actor_Exposed_Start(actor_t *self, int)
{
    if (self->orientation.bAllowPitch)
        Actor_Exposed_PitchOn(self);
    self->exposed.painResumeTime = 0;
    Actor_SetSubState(self, EXPOSED_COMBAT);
    return true;
}

void Actor_Exposed_Finish(actor_t *self, int)
{
    self->combat.newEnemyReaction = 0;
    if (self->orientation.bAllowPitch)
        Actor_Exposed_PitchOff(self);
}

// Returns false when an interrupted reacquire move no longer makes sense, because the target has
// left the goal area. Other substates simply go on.
bool Actor_Exposed_Resume(actor_t *self, int poppedState)
{
    if (self->orientation.bAllowPitch)
        Actor_Exposed_PitchOn(self);
    if (poppedState == AIS_PAIN)
        self->exposed.painResumeTime = level.time;
    sentient_t *target = Actor_GetTargetSentient(self);
    if (SubState(self) != EXPOSED_REACQUIRE_MOVE || !target)
        return true;
    if (!Actor_PointInGoal(target->ent->r.currentOrigin, &self->goal.codeGoal))
        return false;
    // The target may have moved while the other state ran, so the path is searched again.
    Actor_FindPathToSentient(self, target);
    return true;
}

actor_think_result_t Actor_Exposed_Think(actor_t *self)
{
    self->debugThinkName = "exposed";
    if (self->orientation.bAllowPitch)
        Actor_UpdatePitch(self->ent, true);
    // Checked before Actor_PreThink, so leaving for the badplace state does not skip the matching
    // Actor_PostThink. A flashed actor stays here.
    if (self->inBadPlace && !self->combat.flashBanged) {
        Actor_SetState(self, AIS_BADPLACE);
        return ACTOR_THINK_REPEAT;
    }
    Actor_PreThink(self);
    UpdateSubState(self);
    switch (SubState(self)) {
    case EXPOSED_COMBAT:
        ThinkCombat(self);
        break;
    case EXPOSED_NONCOMBAT:
        ThinkNonCombat(self);
        break;
    case EXPOSED_REACQUIRE_MOVE:
        self->debugThinkName = "exposed_reacquire_move";
        MoveToReacquire(self, -1);
        break;
    case EXPOSED_REACQUIRE_DONE:
        ThinkReacquireDone(self);
        break;
    default:
        ASSERT_MSG(false, "Actor_Exposed_Think: unhandled substate %i\n", SubState(self));
    }
    Actor_PostThink(self);
    return ACTOR_THINK_DONE;
}

void Actor_Exposed_Touch(actor_t *self, game_entity_t *other)
{
    // Bumping into a sentient reveals it fully, whether or not it was seen or heard.
    if (other->sentient)
        Actor_GetPerfectInfo(self, other->sentient);
}

bool Actor_Exposed_IsReacquiring(const actor_t *self)
{
    return InExposed(self) && (SubState(self) == EXPOSED_REACQUIRE_MOVE || SubState(self) == EXPOSED_REACQUIRE_DONE);
}

bool Actor_EnemyKnownRecently(actor_t *self)
{
    const sentient_info_t *info = TargetInfo(self);
    return info && WithinMs(info->lastKnownPosTime, ENEMY_MEMORY_MS);
}

// Hands movement to the code when the actor stands too near the goal's edge. It leaves alone
// actors that follow the enemy, keep a claimed node or are already in one of the two listed
// animation modes.
void Actor_Exposed_NudgeToGoalCentre(actor_t *self)
{
    ASSERT(Actor_InGoal(self));
    const int mode = self->anim.eAnimMode;
    if (self->combat.useEnemyGoal || mode == AI_ANIM_MOVE_CODE || mode == AI_ANIM_USE_ANGLE_DELTAS)
        return;
    if (WithinMs(self->exposed.mayMoveCheckTime, MAY_MOVE_SETTLE_MS) || Actor_KeepClaimedNode(self))
        return;
    const actor_goal_t &goal = self->goal.codeGoal;
    const float inner = goal.radius - GOAL_CENTRE_MARGIN;
    // The radius test must come first. For a radius of 100 the inner circle is 70: standing 60
    // from the centre is fine, 80 is not. For a radius of 10 the margin gives -20, whose square
    // would pass as a circle of 20.
    if (goal.radius > GOAL_CENTRE_MARGIN && Vec2DistanceSq(self->ent->r.currentOrigin, goal.pos) < inner * inner)
        return;
    Actor_SetMoveMode(self, AI_MOVE_STOP);
    self->anim.eAnimMode = AI_ANIM_MOVE_CODE;
}

// Tries a side step of the given distance to regain sight, first to a random side and then to the
// other. False leaves the substate as it was.
bool Actor_Exposed_ReacquireStep(actor_t *self, float distance)
{
    if (!PreconditionsForReacquire(self))
        return false;
    vec3_t target;
    vec3_t eye;
    Actor_GetTargetLookPosition(self, target);
    Actor_GetEyePosition(self, eye);
    const float *to = Actor_GetTargetEntity(self)->r.currentOrigin;
    const float dx = to[0] - self->ent->r.currentOrigin[0];
    const float dy = to[1] - self->ent->r.currentOrigin[1];
    const float length = std::sqrt(dx * dx + dy * dy);
    // At one unit or less there is no useful sideways direction, and dividing by the length could
    // fail.
    if (length <= 1.0f)
        return false;
    // The direction to the target turned by 90 degrees: a target 100 units along +x gives (0, -1).
    const float side[2] = {dy / length, -dx / length};
    const float first = (G_Random() & 1) ? 1.0f : -1.0f;
    for (const float factor : {first, -first}) {
        if (TryReacquireSide(self, side, factor * distance, eye, target))
            return true;
    }
    return false;
}

void Actor_Exposed_FindReacquireNode(actor_t *self)
{
    ClearReacquireNodes(self);
}

path_node_t *Actor_Exposed_GetReacquireNode(actor_t *self)
{
    if (!PreconditionsForReacquire(self)) {
        ClearReacquireNodes(self);
        return nullptr;
    }
    actor_exposed_t &e = self->exposed;
    if (!e.reacquireCount)
        return nullptr;
    // With no path and a team wait still running, the stored nodes are dropped rather than kept
    // for later.
    if (!Actor_HasPath(self) && level.time < self->navigation.teammovewaittime) {
        ClearReacquireNodes(self);
        return nullptr;
    }
    // Takes nodes from the end, so each call gives another one until the count reaches 0.
    return e.reacquireNodes[--e.reacquireCount];
}

bool Actor_Exposed_UseReacquireNode(actor_t *self, path_node_t *node)
{
    // The caller must not use this for an actor bound to its present node, because a new one is
    // claimed below.
    ASSERT(!Actor_KeepClaimedNode(self));
    if (!PreconditionsForReacquire(self) || !Path_CanClaimNode(node, self->sentient))
        return false;
    // Sight is judged from 64 units above the node, not from where the actor is now.
    const vec3_t view = {node->constant.origin[0], node->constant.origin[1],
                         node->constant.origin[2] + REACQUIRE_VIEW_RAISE};
    vec3_t target;
    Actor_GetTargetLookPosition(self, target);
    if (!Actor_CanSeePointFrom(self, target, 0.0f, self->sight.maxsightdistsqrd, -1, view) ||
        !Actor_FindPathToNode(self, node))
        return false;
    // Claimed after the path is found, so a failed search leaves the old claim in place.
    Sentient_ClaimNode(self->sentient, node);
    ClearReacquireNodes(self);
    Actor_SetSubState(self, EXPOSED_REACQUIRE_MOVE);
    return true;
}

void Actor_Exposed_FindReacquireDirectPath(actor_t *self, bool)
{
    if (!PreconditionsForReacquire(self)) {
        Actor_ClearPath(self);
        return;
    }
    // Before the next permitted search time no new path is sought; the call just clears the
    // pile-up state.
    if (!Actor_HasPath(self) && level.time < self->navigation.iFindPathTime) {
        Actor_ClearPileUp(self);
        return;
    }
    vec3_t target;
    Actor_GetTargetPosition(self, target);
    if (sentient_t *sentient = Actor_GetTargetSentient(self))
        Actor_FindPathToSentient(self, sentient);
    else
        Actor_FindPathToPoint(self, target, nullptr, true);
    // Reachability needs checking only for a target outside the goal area.
    if (!Actor_PointInGoal(target, &self->goal.codeGoal))
        Actor_CheckGoalReachable(self);
    Actor_ResetPathTrim(self);
}

void Actor_Exposed_FindReacquireProximatePath(actor_t *self, bool)
{
    if (!PreconditionsForReacquire(self)) {
        Actor_ClearPath(self);
        return;
    }
    vec3_t target;
    Actor_GetTargetPosition(self, target);
    const float distSq = Vec3DistanceSq(self->ent->r.currentOrigin, target);
    // Both limits are squared, so these are half the distance to the target and a quarter of the
    // sight range. For a target 400 units away with a range of 1000, the smaller of 40000 and
    // 62500 is taken, which is 200 units.
    Actor_FindPathToGoalAvoiding(self, target, std::min(distSq * 0.25f, self->sight.maxsightdistsqrd / 16.0f));
    Actor_ResetPathTrim(self);
}

bool Actor_Exposed_ReacquireMove(actor_t *self)
{
    // Cleared even if the move is then refused, so no earlier trim is left behind.
    self->goal.pathTrim = {};
    if (!PreconditionsForReacquire(self) || !Actor_HasPath(self))
        return false;
    Actor_SetSubState(self, EXPOSED_REACQUIRE_MOVE);
    return true;
}
