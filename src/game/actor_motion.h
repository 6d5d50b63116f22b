#pragma once
// The actor's move and turn once a frame after its state thought: by animation mode the code
// drives it along its path at the speed of its animation, or the animation's own translation and
// rotation move it; the physics request is executed and committed with a stuck recovery. Also
// the short move history and the final easing onto the end of a path.
#include "game/actor.h"

void Actor_UpdateOriginAndAngles(actor_t *self);
void Actor_UpdateOriginAndAnglesScripted(actor_t *self);
void Actor_UpdateAnglesAndDelta(actor_t *self);
// Yaw change (degrees) and translation of the animation tree this frame.
void Actor_GetAnimDeltas(actor_t *self, float *yawChange, vec3_t translation);
// The 2-D length of this frame's animation translation.
float Actor_GetAnimTranslationSpeed(actor_t *self);
bool Actor_MoveAlongPath(actor_t *self, float speed);
float Actor_ApplyPathMomentum(actor_t *self, float *dir, float speed);
void Actor_UpdateLean(actor_t *self, const float *dir);
void Actor_UpdatePathEnd(actor_t *self);
bool Actor_CheckStopAtPathEnd(actor_t *self);
void Actor_DoMove(actor_t *self);
void Actor_MoveToPoint(actor_t *self, const vec3_t point);
// The body of "predictanim": one animation step, with note-track notifies when asked; 1 for the
// script.
int Actor_ScriptPredictAnim(actor_t *self, bool notetracks);

// The ten last 2-D moves.
void Actor_ClearMoveHistory(actor_t *self);
void Actor_GetMoveHistorySum(const actor_t *self, vec3_t out);
bool Actor_RotateMoveHistory(actor_t *self);
void Actor_AccumulateMoveHistory(actor_t *self);
// The move history, the entity's side-avoid flags and the path's stop time start over (a new move
// begins).
void Actor_ResetMoveState(actor_t *self);
// Whether the final easing onto the path's end runs (or ran) for this path.
bool Actor_PathEndEasing(const actor_t *self);
