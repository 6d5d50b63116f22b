#pragma once
// The geometry around a player's body and view: whether a prone body fits at a place (with the
// torso and waist pitches it takes), the eye position with bob and lean, view directions, the
// roll of a linked view, steering by the movement stick, the sprint-time budget and the free
// camera kept over the helicopter patches.
#include <cstdint>

#include "universal/q_shared.h"

struct heli_height_lock_patch_t;

struct player_state_t;
struct pmove_t;
struct user_cmd_t;

// Whether a body fits prone at origin; writes the torso and waist pitches (either may be null).
// ps is null for actors.
bool BG_CheckProne(const player_state_t *ps, int passEntityNum, const vec3_t origin, float radius, float height,
                   float yaw, float *outTorsoPitch, float *outWaistPitch, bool alreadyProne, bool onGround, bool groundOk,
                   int side, bool altMask, float feetDist);
// The prone step's test: the player's prone body at origin, writing fTorsoPitch and fWaistPitch.
bool PM_PlayerFitsProne(pmove_t *pm, const vec3_t origin);
// Keeps a free camera over the given helicopter height-lock patches (when bg_freeCamClipToHeliPatch
// is on), whose models are brush models of the loaded map.
void BG_FreeCamClipToHeliPatches(vec3_t inoutPos, const vec3_t prevPos, vec3_t outVelocity, const vec3_t fallbackPos,
                                 const heli_height_lock_patch_t *patches, int count);
void BG_GetPlayerEyePosition(const player_state_t *ps, vec3_t outPos, int time);
void BG_GetPlayerViewDirection(const player_state_t *ps, vec3_t forward, vec3_t right, vec3_t up);
void BG_GetViewDirection(float pitch, float yaw, vec3_t forward, vec3_t right, vec3_t up);
void BG_SetLinkedViewRoll(const vec3_t parentAngles, vec3_t inoutAngles);
void BG_ApplyStickToAngles(vec3_t inoutAngles, const user_cmd_t *cmd, int msec);
// A player-steered missile turns by the stick as a remote camera does.
void BG_SteerMissileAngles(const user_cmd_t *cmd, int msec, vec3_t angles);
int BG_GetMaxSprintTime(const player_state_t *ps);
