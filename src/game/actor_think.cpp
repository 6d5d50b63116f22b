/*
 * Runs an AI actor's think on the server, from the settings gate to the booking of the next think.
 * ActorThink holds the order: the path is carried along with its mover, the current state's
 * handler runs from AIFuncTable until it stops asking for a repeat, and only then are placement,
 * delayed death, triggers, goal notifies and published info brought up to date from the result.
 * State lives in the actor, its entity and sentient, and the actor's g_actorInfo slot. Scheduling
 * comes last because it may free the entity. Actor_PreThink and Actor_PostThink are the shared
 * opening and closing work of a state's think.
 */
#include "game/actor_think.h"

#include <cmath>
#include <cstring>

#include "bgame/bg_entity_state.h"
#include "bgame/bg_weapons.h"
#include "clientscript/scr_stringlist.h"
#include "game/actor_dvars.h"
#include "game/actor_goal.h"
#include "game/g_client_endframe.h"
#include "game/g_combat.h"
#include "game/g_csindex.h"
#include "game/g_debug_draw.h"
#include "game/g_dobj.h"
#include "game/g_dvars.h"
#include "game/g_animscripted.h"
#include "game/g_mover.h"
#include "game/g_scr_const.h"
#include "game/g_spawn.h"
#include "game/g_tagging.h"
#include "game/g_utils.h"
#include "game/actor_close.h"
#include "game/actor_corpse.h"
#include "game/actor_lookat.h"
#include "game/actor_motion.h"
#include "game/actor_orient.h"
#include "game/actor_senses.h"
#include "game/actor_animstate.h"
#include "game/actor_threat.h"
#include "game/path_follow.h"
#include "game/pathnode_parented.h"
#include "game/sentient.h"
#include "bgame/bg_movers.h"
#include "qcommon/com_dobj.h"
#include "qcommon/com_print.h"
#include "qcommon/com_sessionmode.h"
#include "qcommon/dvar.h"
#include "server/sv_world.h"
#include "universal/assertive.h"
#include "universal/blackbox_profilelog.h"
#include "universal/com_filters.h"
#include "universal/com_vector.h"
#include "xanim/dobj.h"
#include "xanim/dobj_skel.h"

namespace {

enum : int {
    ACTOR_MAX_THINK_CALLS = 10,
    EXPOSED_SUBSTATE_SEEKING = 100,
    TRAJECTORY_STATIONARY = 1,
    TRAJECTORY_MOVER_FIRST = 12,
    TRAJECTORY_MOVER_LAST = 14,
    DELAYED_DEATH_HIT_LOCATION = 2,
    SENTIENT_TEAM_NONE = 9,
};

// Squared, so that no square root is needed: 4 stands for 2 units, measured horizontally only.
constexpr float ACTOR_MAX_ARRIVAL_DIST_SQ = 4.0f;
constexpr float ACTOR_ARRIVAL_HEIGHT = 80.0f;

bool Actor_AIMayRun()
{
    if (!Dvar_GetBool(g_ai))
        return false;
    // The zombies switch counts only in a zombies game; in other modes g_ai alone decides.
    return !Com_SessionMode_IsZombiesGame() || g_zombiesEnabled;
}

// Entity, actor and sentient must point at each other before anything below follows those links,
// and the state level must be in range because it indexes eState.
void Actor_AssertLinks(const game_entity_t *ent, const actor_t *actor)
{
    ASSERT_MSG(actor->ent == ent, "actor->ent->s.number: %d, self->s.number: %d", actor->ent->s.number,
               ent->s.number);
    ASSERT(actor->sentient && actor->sentient->ent == ent && ent->sentient == actor->sentient);
    ASSERT(!ent->client);
    ASSERT(actor->state.stateLevel < AI_STATE_LEVELS);
    ASSERT(Actor_IsValidState(actor->state.eState[actor->state.stateLevel]));
    ASSERT(actor->navigation.Path.iPathEndTime >= 0 &&
           actor->navigation.Path.iPathEndTime <= level.time + ACTOR_STOP_TIME);
}

actor_think_result_t Actor_ThinkStates(actor_t *actor)
{
    actor_think_result_t result;
    int calls = 0;
    do {
        // The counter is tested before it grows, so ten passes are accepted and an eleventh fails.
        // This catches states that keep handing over to each other within one frame.
        ASSERT_MSG(calls < ACTOR_MAX_THINK_CALLS, "(callThinkCounter < 10)");
        ++calls;
        result = Actor_ThinkState(actor);
    } while (result == ACTOR_THINK_REPEAT);
    return result;
}

// Types 12 to 14 all end as 14 and any other type becomes 1: 13 turns into 14, 5 turns into 1. The
// base is overwritten in both cases.
void Actor_SetTrajectory(trajectory_t *tr, const vec3_t base)
{
    const bool onMover = tr->trType >= TRAJECTORY_MOVER_FIRST && tr->trType <= TRAJECTORY_MOVER_LAST;
    tr->trType = static_cast<uint8_t>(onMover ? TRAJECTORY_MOVER_LAST : TRAJECTORY_STATIONARY);
    Vec3Copy(base, tr->trBase);
}

// Steps 9 to 12: whether it moved, its trajectories, the link and the sentient's node cache.
void Actor_UpdatePlacement(game_entity_t *ent, actor_t *actor)
{
    sentient_t *sentient = actor->sentient;
    const float *origin = ent->r.currentOrigin;
    // Must be compared before vThinkOrigin is overwritten below, since that field still holds the
    // origin of the previous think. The comparison is exact, so the smallest shift counts as a
    // move and relinks the entity.
    const bool moved = origin[0] != sentient->vThinkOrigin[0] || origin[1] != sentient->vThinkOrigin[1] ||
                       origin[2] != sentient->vThinkOrigin[2];
    Vec3Copy(origin, sentient->vThinkOrigin);
    Actor_SetTrajectory(&ent->s.lerp.pos, ent->r.currentOrigin);
    Actor_SetTrajectory(&ent->s.lerp.apos, ent->r.currentAngles);
    if (moved)
        SV_LinkEntity(ent);
    if (Sentient_NearestNodeCheckDue(sentient, moved))
        Sentient_InvalidateNearestNode(sentient);
    Sentient_UpdateClaimedNodeFacing(sentient);
}

void Actor_ApplyDelayedDeath(game_entity_t *ent, actor_t *actor)
{
    // The flag stays set while the state forbids the death, so the next think tries again.
    if (!actor->damage.delayeddeath || Actor_InNoDelayedDeathState(actor))
        return;
    // Cleared before the damage is dealt, so one request causes one call.
    actor->damage.delayeddeath = 0;
    game_entity_t *attacker = actor->sentient->lastAttacker.isDefined() ? actor->sentient->lastAttacker.ent() : nullptr;
    // The damage is one more than the health left: with 100 health it is 101. The attacker is null
    // when the last attacker is no longer defined.
    G_DamageEntity(ent, attacker, attacker, nullptr, ent->r.currentOrigin, ent->health + 1, 0, 0,
                   BG_MakeWeapon(WEAPON_NOT_GIVEN), DELAYED_DEATH_HIT_LOCATION);
}

void Actor_Schedule(game_entity_t *ent, actor_think_result_t result)
{
    if (result != ACTOR_THINK_MOVE_TO_BODY_QUEUE) {
        ent->thinkTime = level.time + ACTOR_THINK_INTERVAL;
        Actor_RegisterMover(ent);
        return;
    }
    // A body-queue entity takes the dead actor's place.
    Actor_BecomeCorpse(ent);
    // Freed only after the corpse has been made, because Actor_BecomeCorpse works from this
    // entity. No next think is booked on this path.
    G_FreeEntity(ent);
}

// The flag is only ever raised here, so a caller can pass the same one through several copies and
// learn whether at least one name differed.
void Actor_CopyName(char *to, const char *from, bool *changed)
{
    if (!std::strncmp(to, from, ACTOR_INFO_NAME_LENGTH))
        return;
    std::strncpy(to, from, ACTOR_INFO_NAME_LENGTH - 1);
    // strncpy writes no terminator when the source fills the whole count, so the last byte is set
    // by hand.
    to[ACTOR_INFO_NAME_LENGTH - 1] = 0;
    *changed = true;
}

void Actor_UpdateAttachment(game_entity_t *ent, actorInfo_t &info, actorState_t &state, int i, bool *changed)
{
    // An empty slot is blanked in both records and left early, because a tag is required only
    // where a model is attached.
    if (!ent->attachModelNames[i]) {
        info.attachModelNames[i][0] = 0;
        info.attachTagNames[i][0] = 0;
        state.attachModelIndex[i] = 0;
        state.attachTagIndex[i] = 0;
        return;
    }
    const char *model = SL_ConvertToString(ent->attachModelNames[i]);
    state.attachModelIndex[i] = G_ModelIndex(model);
    Actor_CopyName(info.attachModelNames[i], model, changed);
    ASSERT(ent->attachTagNames[i]);
    const char *tag = SL_ConvertToString(ent->attachTagNames[i]);
    state.attachTagIndex[i] = G_TagIndex(tag);
    Actor_CopyName(info.attachTagNames[i], tag, changed);
}

// What a state's think must leave of the path: the follower inside its segment, a negotiation
// between nodes and started from its begin point, the lookahead on the path.
void Actor_AssertPathAfterThink(const path_t &path)
{
    const int len = path.wPathLen;
    // The path is stored from its end backwards: pts[0] is the goal end, so the segment being
    // walked belongs to entry len - 2. With 5 points that is pts[3]. Paths of fewer than two
    // points have no segment to check.
    ASSERT_MSG(len < 2 || path.fCurrLength <= path.pts[len - 2].fOrigLength,
               "self->navigation.Path.fCurrLength: %g, self->navigation.Path.pts[self->navigation.Path.wPathLen - "
               "2].fOrigLength: %g",
               path.fCurrLength, len >= 2 ? path.pts[len - 2].fOrigLength : 0.0f);
    if (len <= 0)
        return;
    const int neg = path.wNegotiationStartNode;
    // A start node of zero or less means there is no negotiation to check. Otherwise both its ends
    // need real nodes, which a negative iNodeNum is not.
    ASSERT(neg <= 0 || (path.pts[neg].iNodeNum >= 0 && path.pts[neg - 1].iNodeNum >= 0));
    const float *begin = path.pts[neg].vOrigPoint;
    ASSERT(neg != len - 1 || (path.vCurrPoint[0] == begin[0] && path.vCurrPoint[1] == begin[1] &&
                              path.vCurrPoint[2] == begin[2]));
    ASSERT(path.lookaheadNextNode < len);
    ASSERT(path.fLookaheadDistToNextNode == 0.0f || path.lookaheadNextNode < len - 1);
}

// The favourite enemy is always known: seen, where its eyes are and the node it is near, now.
void Actor_RefreshFavoriteEnemy(actor_t *self)
{
    if (!self->combat.favoriteenemy.isDefined())
        return;
    // The entity may have no sentient, or may be the actor itself; neither gets an info entry
    // refreshed.
    sentient_t *other = self->combat.favoriteenemy.ent()->sentient;
    if (!other || other == self->sentient)
        return;
    sentient_info_t *info = Actor_GetSentientInfo(self, other);
    VisCache_Update(&info->VisCache, true);
    info->lastKnownPosTime = level.time;
    Sentient_GetEyePosition(other, info->vLastKnownPos);
    info->pLastKnownNode = static_cast<int32_t>(reinterpret_cast<uintptr_t>(other->pNearestNode));
}

// The running scripted animation of the entity, 0 when none plays.
int Actor_ScriptedAnimIndex(const game_entity_t *ent)
{
    return ent->scrAnimScripted ? ent->scrAnimScripted->anim : 0;
}

} // namespace

// With the hit-location debug on for every entity or for this one, the whole skeleton is computed
// each think so that the hit boxes can be drawn where the bones are.
static void Actor_ComputeSkeletonForHitDebug(game_entity_t *ent)
{
    // Each dvar pointer is tested before it is read, so an unset one counts as off.
    const bool all = g_debugLocDamage && Dvar_GetBool(g_debugLocDamage);
    const bool thisOne = g_debugLocDamageEntity && Dvar_GetInt(g_debugLocDamageEntity) == ent->s.number;
    if ((!all && !thisOne) || !Com_GetServerDObj(ent->s.number))
        return;
    uint32_t partBits[DOBJ_PART_BITS_WORDS];
    // Sets every bit, which asks for the pose of all bones.
    std::memset(partBits, 0xFF, sizeof(partBits));
    G_DObjCalcPose(ent, partBits);
}

void ActorThink(game_entity_t *ent)
{
    ProfileLogScope think(PROFILELOG_ACTOR_THINK);
    if (!Actor_AIMayRun()) {
        // The think is booked again even while AI is off, so the actor resumes once the settings
        // allow it. Nothing else about it changes meanwhile.
        ent->thinkTime = level.time + ACTOR_THINK_INTERVAL;
        return;
    }
    actor_t *actor = ent->actor;
    ASSERT(actor && (actor->flags & ACTOR_FLAG_INUSE));
    // The check comes before the state thinks, and the return skips scheduling because the entity
    // is gone.
    if (!Com_GetServerDObj(ent->s.number)) {
        Com_Printf(CON_CHANNEL_AI, "^3Deleting AI without a model.\n");
        G_FreeEntity(ent);
        return;
    }
    Actor_AssertLinks(ent, actor);
    // Has to precede the state thinks, so that they follow a path already standing where the mover
    // is now.
    Actor_CarryPathOnMover(actor);
    if (actor->Physics.bIsAlive)
        Actor_UpdatePileUp(actor);
    const actor_think_result_t result = Actor_ThinkStates(actor);
    Actor_MovementNoise(&actor->Physics);
    Actor_UpdatePlacement(ent, actor);
    // The small-step mark is kept while a turn interpolation runs and dropped on the first think
    // that finds none active.
    if (!Actor_TurnLerpActive(&actor->turnLerp, level.time))
        actor->Physics.bSmallStep = 0;
    Actor_UpdateLookAt(actor);
    Actor_ApplyDelayedDeath(ent, actor);
    // The steps above can free the entity or part it from this actor. Everything below uses both,
    // so the think ends here without scheduling.
    if (!ent->r.inuse || ent->actor != actor)
        return;
    if (actor->Physics.bIsAlive && !(actor->flags & ACTOR_FLAG_IGNORE_TRIGGERS))
        G_CheckEntityTouches(ent);
    if (result != ACTOR_THINK_MOVE_TO_BODY_QUEUE)
        Actor_UpdateGoalNotifies(actor);
    // Filled in after all the changes of this think, and before Actor_Schedule, which may free the
    // entity.
    Actor_UpdateActorInfo(ent);
    Actor_ComputeSkeletonForHitDebug(ent);
    Actor_Schedule(ent, result);
}

void Actor_BoneController(const game_entity_t *ent, int *partBits)
{
    actor_t *actor = ent->actor;
    if (!actor || !Actor_TurnLerpActive(&actor->turnLerp, level.time))
        return;
    DObj *obj = Com_GetServerDObj(ent->s.number);
    // Starting from the not-looked-up value makes DObjGetBoneIndex search for the tag by name.
    uint8_t bone = DOBJ_BONE_NOT_LOOKED_UP;
    if (!obj || !DObjGetBoneIndex(obj, scr_const.tag_origin, &bone))
        return;
    // Only the yaw is set. A fraction of 0.25 with a turn scale of 40 gives a yaw of 10.
    const vec3_t turn = {0.0f, Actor_TurnLerpFraction(&actor->turnLerp, level.time) * actor->turnLerp.turnScale, 0.0f};
    DObjSetControlTagAngles(obj, reinterpret_cast<const uint32_t *>(partBits), bone, turn);
}

void Actor_CarryPathOnMover(actor_t *self)
{
    if (!Path_HasParentedNodes() || !Path_MovingPathsEnabled() || !Actor_HasPath(self))
        return;
    path_t &path = self->navigation.Path;
    int mover = ENTITYNUM_NONE;
    // This first pass only reads, so a path that fails the test is left wholly untouched. Points
    // without a node are skipped. With parents 70, 70 and 81 the third one ends the function.
    for (int i = 0; i < path.wPathLen; ++i) {
        if (path.pts[i].iNodeNum < 0)
            continue;
        const int parent = Path_GetNodeParentEntNum(path.pts[i].iNodeNum);
        if (mover != ENTITYNUM_NONE && parent != mover)
            return;
        mover = parent;
    }
    if (mover == ENTITYNUM_NONE || mover == ENTITYNUM_WORLD)
        return;
    for (int i = 0; i < path.wPathLen; ++i) {
        // Points are moved and turned with the mover, while directions are only turned, since they
        // have no position.
        BG_TransformPointWithEntity(mover, path.pts[i].vOrigPoint);
        BG_RotateVector2WithEntity(mover, path.pts[i].fDir2D);
    }
    // These copies must move along with the points. Actor_AssertPathAfterThink, for one, expects
    // vCurrPoint to equal a path point exactly when the negotiation starts at the last entry.
    BG_RotateVectorWithEntity(mover, path.lookaheadDir);
    BG_TransformPointWithEntity(mover, path.vLastLookaheadPos);
    BG_TransformPointWithEntity(mover, path.vStartPos);
    BG_TransformPointWithEntity(mover, path.vFinalGoal);
    BG_TransformPointWithEntity(mover, path.vCurrPoint);
}

void Actor_PreThink(actor_t *self)
{
    const PixNamedEventScope event("prethink");
    // States can repeat within one frame, but this work is done once per level time. A second run
    // would overwrite prevRelativeDir with the zero set below.
    if (self->state.lastPreThinkTime == level.time)
        return;
    self->state.lastPreThinkTime = level.time;
    Actor_RefreshFavoriteEnemy(self);
    if (self->state.eSubState[self->state.stateLevel] == EXPOSED_SUBSTATE_SEEKING && !Actor_GetTargetEntity(self))
        self->threat.threatUpdateTime = level.time;
    self->orientation.prevRelativeDir = self->orientation.relativedir;
    self->orientation.relativedir = 0;
    self->orientation.gunblockedbywall = 0;
    Actor_UpdateSight(self);
    Actor_UpdateThreat(self);
    Actor_UpdateLastEnemySightPos(self);
}

void Actor_DrawPath(const actor_t *self)
{
    static const float color[4] = {0.0f, 1.0f, 0.0f, 1.0f};
    const path_t &path = self->navigation.Path;
    // Draws one segment fewer than there are points: 4 points give 3 lines, and 0 or 1 point gives
    // none.
    for (int i = 0; i + 1 < path.wPathLen; ++i)
        G_DebugLine(path.pts[i + 1].vOrigPoint, path.pts[i].vOrigPoint, color, 1);
}

void Actor_PostThink(actor_t *self)
{
    const PixNamedEventScope event("postthink");
    ASSERT(self->anim.eAnimMode != AI_ANIM_UNKNOWN);
    // The move comes first, so that the path and node claims below are brought up to date from the
    // new position.
    Actor_UpdateOriginAndAngles(self);
    Actor_UpdateAnimState(self, &g_actorInfo[Actor_GetIndex(self)]);
    // In AI_ANIM_MOVE_CODE the path is neither drawn nor advanced here.
    if (self->anim.eAnimMode != AI_ANIM_MOVE_CODE) {
        if (Dvar_GetInt(ai_showPaths))
            Actor_DrawPath(self);
        if (Actor_HasPath(self))
            Actor_AdvancePath(self);
    }
    Actor_UpdateNodeClaim(self);
    Actor_ReleaseNodeUnderCloseEnt(self);
}

actor_think_result_t Actor_ThinkState(actor_t *self)
{
    ASSERT(self->sentient && self->state.stateLevel < AI_STATE_LEVELS);
    // Pending transitions can change the current state, so they must be finished before the
    // handler is looked up below.
    if (self->state.transitionCount) {
        Actor_ThinkStateTransitions(self);
        ASSERT(!self->state.transitionCount);
    }
    Actor_UpdateCloseEnt(self);
    const AIStateFuncs &funcs = AIFuncTable[self->species][self->state.eState[self->state.stateLevel]];
    ASSERT_MSG(funcs.pfnThink, "pfnThink");
    Vec3Copy(self->ent->r.currentOrigin, self->Physics.vOrigin);
    gjk_collision_client_t context;
    Actor_InitGjkContext(&self->Physics, &context);
    // The context lives on this function's stack. The pointer is valid only during the handler and
    // is cleared before returning, so nothing may keep it.
    self->Physics.pGjkContext = &context;
    GjkCollision_Begin(&context, self->Physics.vOrigin);
    const actor_think_result_t result = funcs.pfnThink(self);
    GjkCollision_End(&context, self->Physics.vOrigin);
    self->Physics.pGjkContext = nullptr;
    ASSERT(result == ACTOR_THINK_DONE || result == ACTOR_THINK_REPEAT || result == ACTOR_THINK_MOVE_TO_BODY_QUEUE);
    Actor_AssertPathAfterThink(self->navigation.Path);
    return result;
}

bool Actor_UpdateActorInfo(game_entity_t *ent)
{
    actor_t *actor = ent->actor;
    ASSERT(actor && (actor->flags & ACTOR_FLAG_INUSE));
    const int index = Actor_GetIndex(actor);
    actorInfo_t &info = g_actorInfo[index];
    ASSERT(info.infoValid);
    actorState_t &state = actor->actorState;
    info.actorIndex = state.actorIndex = index;
    info.entityNum = state.entityNum = ent->s.number;
    info.animScriptedAnim = state.animScriptedAnim = Actor_ScriptedAnimIndex(ent);
    bool changed = false;
    state.modelindex = ent->model;
    const unsigned int modelName = ent->model ? G_ModelName(ent->model) : 0;
    // An entity without a model gets an empty name, which counts as a change if a name stood there
    // before.
    Actor_CopyName(info.modelName, modelName ? SL_ConvertToString(modelName) : "", &changed);
    for (int i = 0; i < ACTOR_STATE_ATTACHMENTS; ++i)
        Actor_UpdateAttachment(ent, info, state, i, &changed);
    info.attachIgnoreCollision = state.attachIgnoreCollision = ent->attachIgnoreCollision;
    ent->s.lerp.u.actor.index.actorNum = index;
    // For a sentient of no team, the entity state keeps the team value it already had.
    if (actor->sentient->eTeam != SENTIENT_TEAM_NONE)
        ent->s.lerp.u.actor.team = actor->sentient->eTeam;
    // Reports differing model and tag names only; a new animation or entity number alone does not
    // count.
    return changed;
}

void Actor_RegisterMover(game_entity_t *ent)
{
    // An actor rides through the ground under it or through the entity it is linked to, so a
    // linked actor counts even when its ground entity is no mover.
    const game_entity_t *linkedTo = G_EntIsLinked(ent) ? ent->tagInfo->parent : nullptr;
    const bool ridesMover = G_EntNumHasEFlag2Bit31(ent->s.groundEntityNum, level.num_entities) ||
                            (linkedTo && G_EntNumHasEFlag2Bit31(linkedTo->s.number, level.num_entities));
    // The actor carries the history bit while it rides, so that it keeps a history of its own
    // and what stands on it rides it too.
    if (!ridesMover) {
        ent->s.lerp.eFlags2 &= ~EF2_POSITION_HISTORY;
        return;
    }
    ent->s.lerp.eFlags2 |= EF2_POSITION_HISTORY;
    G_ListMover(ent);
    BG_MoverHistoryRecord(ent, ent->r.currentOrigin, ent->r.currentAngles, level.time);
}

bool Actor_InGoal(const actor_t *self)
{
    const actor_goal_t &goal = self->goal.scriptGoalEnt.isDefined() ? self->goal.codeGoal : self->goal.scriptGoal;
    if (!Actor_PointInGoal(self->ent->r.currentOrigin, &goal))
        return false;
    // pts[0] is the path's end, so an actor merely crossing the goal on its way elsewhere is not
    // counted as in it.
    return !Actor_HasPath(self) || Actor_PointInGoal(self->navigation.Path.pts[0].vOrigPoint, &goal);
}

// Facing the goal node's angle counts too while the actor turns to its goal by its own choice.
bool Actor_InGoalFacing(const actor_t *self)
{
    if (!Actor_InGoal(self))
        return false;
    const actor_orient_t &o = self->orientation;
    return o.codeOrient.eMode != AI_ORIENT_TO_GOAL || o.scriptOrient.eMode != AI_ORIENT_INVALID ||
           Actor_IsAtGoalFacing(self);
}

void Actor_UpdateGoalNotifies(actor_t *self)
{
    game_entity_t *ent = self->ent;
    // Sent at each think that finds the actor in its goal, not just on entering it.
    if (Actor_InGoalFacing(self))
        GScr_Notify(ent, scr_const.goal, 0);
    if (!self->arrivalPending)
        return;
    const float dx = ent->r.currentOrigin[0] - self->arrivalPos[0];
    const float dy = ent->r.currentOrigin[1] - self->arrivalPos[1];
    // Offsets of 1 and 1.5 give 3.25 and arrive; 2 and 0.5 give 4.25 and do not. Height has its
    // own, much looser limit of 80 either way.
    if (dx * dx + dy * dy <= ACTOR_MAX_ARRIVAL_DIST_SQ &&
        std::fabs(ent->r.currentOrigin[2] - self->arrivalPos[2]) <= ACTOR_ARRIVAL_HEIGHT) {
        GScr_Notify(ent, scr_const.runto_arrived, 0);
        // Clearing the request keeps the arrival from being notified again at the next think.
        Actor_ClearArrivalRequest(self);
    }
}

void Actor_Touch(game_entity_t *self, game_entity_t *other, int)
{
    actor_t *actor = self->actor;
    ASSERT(actor && (actor->flags & ACTOR_FLAG_INUSE));
    ASSERT(actor->state.stateLevel < AI_STATE_LEVELS);
    const int state = actor->state.eState[actor->state.stateLevel];
    ASSERT(Actor_IsValidState(state));
    // The touch goes to the handler of the current state at the current level, so each state that
    // can be touched needs a pfnTouch entry for the species.
    const auto touch = AIFuncTable[actor->species][state].pfnTouch;
    ASSERT_MSG(touch, "pfnTouch");
    touch(actor, other);
}
