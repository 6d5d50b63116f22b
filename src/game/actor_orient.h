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
// How far the turn interpolation has come at the time: 0 to 1 while it blends in, 1 to 0 while it
// blends out (a negative duration), 1 once a blend-in has run its time.
float Actor_TurnLerpFraction(const actor_turn_lerp_t *lerp, int time);

// The node a likely enemy comes from, chosen again at most every 500 ms (3000 ms after a search
// that found none); true while one is faced. Its facing angles are kept in the sight record.
bool Actor_UpdateLikelyEnemyPathNode(actor_t *self);
// Forgets the likely enemy's node, so that the next update searches again.
void Actor_ClearLikelyEnemyPathNode(actor_t *self);
void Actor_OrientFaceLikelyEnemy(actor_t *self, ai_orient_t *orient);
// Moving with a path, the enemy is faced where the path allows a side-step toward it, else the
// motion is.
void Actor_OrientFaceEnemyOrMotionSidestep(actor_t *self, ai_orient_t *orient);
