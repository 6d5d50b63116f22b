#pragma once
// Which way an actor faces: the orient modes of the code and script records turned into desired
// angles each think, the body yaw turned toward the desired yaw at a limited rate (or by the
// accelerated turn) and the look angles at most 40 degrees a think.
#include "game/actor.h"

void Actor_SetOrientMode(actor_t *self, int eMode);
// The record script sets while its mode is set, else the code record.
ai_orient_t *Actor_ActiveOrient(actor_t *self);
void Actor_SetDesiredAngles(ai_orient_t *orient, float pitch, float yaw);
void Actor_SetDesiredYaw(ai_orient_t *orient, float yaw);
void Actor_SetDesiredAnglesFromDir(ai_orient_t *orient, const vec3_t dir);
void Actor_SetBodyYaw(actor_t *self, float yaw);
void Actor_SetLookAngles(actor_t *self, float pitch, float yaw);
void Actor_RotateOrientation(actor_t *self, float pitchChange, float yawChange);
void Actor_ClearScriptOrient(actor_t *self);

// The per-think steps the motion runs after the animation's yaw change.
void Actor_DecideOrientation(actor_t *self);
void Actor_UpdateBodyYaw(actor_t *self);
void Actor_UpdateLookAngles(actor_t *self);

// A turn that accelerates and then decelerates to reach the target at the end speed; the angle
// is not wrapped.
void Actor_AccelerateYaw(float time, float *angle, float *speed, float target, float endSpeed);
bool Actor_ShouldFaceMotion(actor_t *self);
void Actor_OrientFaceMotion(actor_t *self, ai_orient_t *orient);
void Actor_OrientFaceEnemy(actor_t *self, ai_orient_t *orient);
void Actor_FacePosition(const vec3_t target, actor_t *self, ai_orient_t *orient, bool skipWallTest);
bool Actor_CheckGunBlockedByWall(actor_t *self, const float *dir, const vec3_t probe);
// Whether a timed blend runs at the time: not while blocked; a positive duration that ran out is
// set to 0 (still running), a negative one that ran out clears the enable flag.
bool Actor_BlendActive(uint8_t *enabled, bool blocked, int32_t start, int32_t *duration, int time);
bool Actor_TurnLerpActive(actor_turn_lerp_t *lerp, int time);
