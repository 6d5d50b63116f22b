#pragma once
// The weapon view state: where the gun sits in front of the eye and how it is turned. It lags
// behind turns (sway), bobs with the step cycle, springs back from recoil (gun kick) and moves
// with the stance and the movement poses. The server runs it for every command because iron-sight
// aiming fires along the gun, and a scope's aim point moves with the idle sway and bob.
#include <cstdint>

#include "universal/q_shared.h"

struct WeaponDef;
struct player_state_t;

// One player's gun for one command. The fields marked persistent carry over between commands;
// the server keeps them per client and copies them in and out around each command.
struct weaponViewState_t {
    const player_state_t *ps;
    float xyspeed;          // horizontal speed this command
    float frametime;        // length of the command in seconds
    float idleStanceFactor; // persistent: smoothed 1, idleCrouchFactor or idleProneFactor
    int32_t time;           // current game time (ms)
    int32_t damageTime;     // start of the damage kick, 0 for none
    float damagePitch;
    float damageRoll;
    vec3_t targetAngles;      // persistent
    vec3_t targetOrigin;      // persistent
    vec3_t gunKickAngles;     // persistent: the recoil spring (pitch, yaw)
    vec3_t gunKickVelocities; // persistent: fed by each shot's gun kick
    vec3_t swayAngles;        // persistent (pitch, yaw)
    vec3_t swayOffset;        // persistent (horizontal [1], vertical [2])
    vec3_t lastViewAngles;    // persistent
    vec3_t bobAngles;         // this command's bob (pitch, yaw, roll)
    int32_t shellshockTime;
    int32_t shellshockDuration;
    int32_t shellshockFadeTime;
    // The client's damage kick from the command (pitch, yaw, 0); what the kick adds when the
    // server takes the client's kick, else what it computed.
    vec3_t cmdGunAngles;
    int32_t isServer;
};

// The aim offset's input, built per command by the caller.
struct viewOffsetInput_t {
    const player_state_t *ps;
    int32_t damageTime;
    int32_t time;
    float damagePitch;
    float damageRoll;
    float xyspeed;
    float frametime;
    float *idleStanceFactor; // in/out, persistent
};

enum : int {
    // The shell-shock fade of the sway on the server.
    WEAPON_VIEW_SERVER_SHOCK_FADE_MS = 3000,
};

// The idle-sway clock of an aimed weapon; it advances with the hold-breath scale.
void PM_AdvanceIdleTime(player_state_t *ps, float stepSeconds);
// The client's view-weapon idle clock: frame seconds at the weapon's idle speed and the breath scale.
void BG_AdvanceWeaponIdleTime(const player_state_t *ps, float frameSeconds, float *idleTime);

// The offset added to the view angles to aim: damage kick, idle sway and bob of a scope, the view
// bob while aiming.
void BG_CalcViewAngleOffset(const viewOffsetInput_t *input, vec3_t angles, bool noIdleSway);
void BG_CalcDamageKickOffset(const viewOffsetInput_t *input, vec3_t angles);
void BG_CalcIdleSwayOffset(const viewOffsetInput_t *input, vec3_t angles);
void BG_CalcScopedBobOffset(const viewOffsetInput_t *input, vec3_t angles);
void BG_CalcAimViewBob(const viewOffsetInput_t *input, vec3_t angles);
float BG_GetViewBobPitch(float phase, float amplitude);
float BG_GetViewBobYaw(float phase, float amplitude);

// The per-command gun update; either output may be null.
void BG_UpdateWeaponView(weaponViewState_t *ws, vec3_t origin, vec3_t angles);
void BG_CalcWeaponTargets(weaponViewState_t *ws);
void BG_UpdateWeaponSway(weaponViewState_t *ws);
void BG_UpdateGunKick(weaponViewState_t *ws);
void BG_CalcWeaponBob(weaponViewState_t *ws);
void BG_CalcWeaponAngles(vec3_t angles, weaponViewState_t *ws);

// Contributions the gun angles and origin take from the view-model rules.
void BG_ApplyIdleSway(weaponViewState_t *ws, vec3_t angles);
void BG_ApplyDamageKick(weaponViewState_t *ws, vec3_t angles);
void BG_ApplyLeanOffset(const weaponViewState_t *ws, vec3_t origin);

// The view offset of a turret or vehicle-gunner camera between the weapon's stance offsets.
void BG_CalcWeaponStanceOffset(float lerpAngle, const WeaponDef *def, vec3_t offset);
