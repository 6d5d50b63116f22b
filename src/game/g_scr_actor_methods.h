#pragma once
// The methods scripts call on an actor ("self"): teleports, sight and knowledge queries, the
// allowed stances and talk-to species, goals and volumes, the run-to position, movement modes,
// what the last move hit, flashbangs, owners and the state stack (here); animation, look-at and
// anim-state definitions (g_scr_actor_methods_anim); facing, melee, may-move tests, predictions
// and arrivals (g_scr_actor_methods_motion); the reacquire of a lost enemy
// (g_scr_actor_methods_reacquire). Every handler first takes its actor from the entity reference
// ("not an actor" otherwise).
#include "clientscript/scr_entity.h"

#include "game/actor.h"

actor_t *Actor_GetSelf(scr_entref_t entref);

// Map start: what the methods keep of each actor slot goes back to its defaults.
void Actor_ResetScriptState();
// A slot taken by a new actor.
void Actor_ResetScriptSlot(int index);
// Stance bits the script allows the actor: 1 stand, 2 crouch, 4 prone.
int Actor_GetAllowedStances(const actor_t *actor);

// Each slot's custom animation script: cleared at map start, released with its actor.
void Actor_ResetCustomSlots();
void Actor_ReleaseCustomSlot(int index);
// The custom animation state's start: the slot "animcustom" filled begins to play.
bool Actor_CustomAnim_Start(actor_t *self, int prevState);
actor_think_result_t Actor_CustomAnim_Think(actor_t *self);
// The scripted animation state: the entity's scripted animation moves the actor while the
// species' scripted animation script runs; the state ends with either.
bool Actor_ScriptedAnim_Start(actor_t *self, int prevState);
void Actor_ScriptedAnim_Finish(actor_t *self, int nextState);
actor_think_result_t Actor_ScriptedAnim_Think(actor_t *self);

// The arrival motion of "startcoverarrival" and "starttraversearrival": the post-think's step
// while it runs (true: the arrival moved the actor this frame); a new actor has none.
bool Actor_StepArrivalMotion(actor_t *self);
void Actor_ResetArrivalMotion(int index);

void ActorCmd_ReacquireStep(scr_entref_t entref);
void ActorCmd_FindReacquireNode(scr_entref_t entref);
void ActorCmd_GetReacquireNode(scr_entref_t entref);
void ActorCmd_UseReacquireNode(scr_entref_t entref);
void ActorCmd_FindReacquireDirectPath(scr_entref_t entref);
void ActorCmd_FindReacquireProximatePath(scr_entref_t entref);
void ActorCmd_TrimPathToAttack(scr_entref_t entref);
void ActorCmd_ReacquireMove(scr_entref_t entref);

void ActorCmd_CanSee(scr_entref_t entref);
void ActorCmd_SeeRecently(scr_entref_t entref);
void ActorCmd_LastKnownTime(scr_entref_t entref);
void ActorCmd_LastKnownPos(scr_entref_t entref);
void ActorCmd_Teleport(scr_entref_t entref);
void ActorCmd_ForceTeleport(scr_entref_t entref);
void ActorCmd_IsPathDirect(scr_entref_t entref);
void ActorCmd_AllowedStances(scr_entref_t entref);
void ActorCmd_IsStanceAllowed(scr_entref_t entref);
void ActorCmd_TraverseMode(scr_entref_t entref);
void ActorCmd_GetHitEntType(scr_entref_t entref);
void ActorCmd_GetHitYaw(scr_entref_t entref);
void ActorCmd_GetGroundEntType(scr_entref_t entref);
void ActorCmd_GetPathLength(scr_entref_t entref);
void ActorCmd_PushPlayer(scr_entref_t entref);
void ActorCmd_SetGoalNode(scr_entref_t entref);
void ActorCmd_SetGoalPos(scr_entref_t entref);
void ActorCmd_SetGoalEntity(scr_entref_t entref);
void ActorCmd_SetGoalVolume(scr_entref_t entref);
void ActorCmd_GetGoalVolume(scr_entref_t entref);
void ActorCmd_ClearGoalVolume(scr_entref_t entref);
void ActorCmd_SetFixedNodeSafeVolume(scr_entref_t entref);
void ActorCmd_GetFixedNodeSafeVolume(scr_entref_t entref);
void ActorCmd_ClearFixedNodeSafeVolume(scr_entref_t entref);
void ActorCmd_IsInGoal(scr_entref_t entref);
void ActorCmd_SetRunToPos(scr_entref_t entref);
void ActorCmd_ClearRunToPos(scr_entref_t entref);
void ActorCmd_NearNode(scr_entref_t entref);
void ActorCmd_NearClaimNode(scr_entref_t entref);
void ActorCmd_AtDangerousNode(scr_entref_t entref);
void ActorCmd_GetEnemyInfo(scr_entref_t entref);
void ActorCmd_GetPerfectInfo(scr_entref_t entref);
void ActorCmd_FlagEnemyUnattackable(scr_entref_t entref);
void ActorCmd_SetFlashbangImmunity(scr_entref_t entref);
void ActorCmd_SetFlashBanged(scr_entref_t entref);
void ActorCmd_GetFlashBangedStrength(scr_entref_t entref);
void ActorCmd_SetTalkToSpecies(scr_entref_t entref);
void ActorCmd_AllowPitchAngle(scr_entref_t entref);
void ActorCmd_Knockback(scr_entref_t entref);
void ActorCmd_GetDeltaTurnYaw(scr_entref_t entref);
void ActorCmd_IsInScriptedState(scr_entref_t entref);
void ActorCmd_SetEntityOwner(scr_entref_t entref);
void ActorCmd_ClearEntityOwner(scr_entref_t entref);
void ActorCmd_PopAIState(scr_entref_t entref);
void ActorCmd_SetFreeCameraLockOnAllowed(scr_entref_t entref);
void ActorCmd_AnimMode(scr_entref_t entref);
void ActorCmd_CalcPathLength(scr_entref_t entref);
void ActorCmd_GetNegotiationStartNode(scr_entref_t entref);
void ActorCmd_GetNegotiationEndNode(scr_entref_t entref);
void ActorCmd_CanSeePathGoal(scr_entref_t entref);
void ActorCmd_CanAttackEnemyNode(scr_entref_t entref);
void ActorCmd_SetGoalVolumeAuto(scr_entref_t entref);
void ActorCmd_NearClaimNodeAndAngle(scr_entref_t entref);
void ActorCmd_ClearEnemy(scr_entref_t entref);
void ActorCmd_SetEntityTarget(scr_entref_t entref);
void ActorCmd_ClearEntityTarget(scr_entref_t entref);
void ActorCmd_SetPotentialThreat(scr_entref_t entref);
void ActorCmd_ClearPotentialThreat(scr_entref_t entref);
void ActorCmd_IsKnownEnemyInRadius(scr_entref_t entref);
void ActorCmd_IsKnownEnemyInVolume(scr_entref_t entref);
void ActorCmd_ClearMoveHistory(scr_entref_t entref);
void ActorCmd_GetMotionAngle(scr_entref_t entref);
void ActorCmd_LerpPosition(scr_entref_t entref);

void ActorCmd_StartCoverArrival(scr_entref_t entref);
void ActorCmd_StartTraverseArrival(scr_entref_t entref);
void ActorCmd_Melee(scr_entref_t entref);
void ActorCmd_MeleeWithOffset(scr_entref_t entref);
void ActorCmd_ClearPitchOrient(scr_entref_t entref);
void ActorCmd_SetPitchOrient(scr_entref_t entref);
void ActorCmd_OrientMode(scr_entref_t entref);
void ActorCmd_GetOrientMode(scr_entref_t entref);
void ActorCmd_ShouldFaceMotion(scr_entref_t entref);
void ActorCmd_WithinApproxPathDist(scr_entref_t entref);
void ActorCmd_GetMoveHistoryAverage(scr_entref_t entref);
void ActorCmd_GetAnglesToLikelyEnemyPath(scr_entref_t entref);
void ActorCmd_PredictOriginAndAngles(scr_entref_t entref);
void ActorCmd_IsDeflected(scr_entref_t entref);
void ActorCmd_CheckProne(scr_entref_t entref);
void ActorCmd_MayMoveToPoint(scr_entref_t entref);
void ActorCmd_MayMoveFromPointToPoint(scr_entref_t entref);
void ActorCmd_CalcLookaheadPos(scr_entref_t entref);

void ActorCmd_SetLookAtAnimNodes(scr_entref_t entref);
void ActorCmd_SetLookAt(scr_entref_t entref);
void ActorCmd_SetLookAtYawLimits(scr_entref_t entref);
void ActorCmd_StopLookAt(scr_entref_t entref);
void ActorCmd_AnimCustom(scr_entref_t entref);
void ActorCmd_PredictAnim(scr_entref_t entref);
void ActorCmd_SetAnimState(scr_entref_t entref);
void ActorCmd_SetAimAnimWeights(scr_entref_t entref);
void ActorCmd_StartScriptedAnim(scr_entref_t entref);
void ActorCmd_SetAnimStateFromASD(scr_entref_t entref);
void ActorCmd_HasAnimStateFromASD(scr_entref_t entref);
void ActorCmd_GetAnimStateFromASD(scr_entref_t entref);
void ActorCmd_GetAnimSubStateFromASD(scr_entref_t entref);
void ActorCmd_GetAnimSubStateCountFromASD(scr_entref_t entref);
void ActorCmd_GetAnimFromASD(scr_entref_t entref);
void ActorCmd_GetAnimLengthFromASD(scr_entref_t entref);
void ActorCmd_GetAnimHasNotetrackFromASD(scr_entref_t entref);
