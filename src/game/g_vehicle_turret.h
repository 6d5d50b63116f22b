#pragma once
// Turret and gunner aiming of script vehicles: each frame the main turret and the four gunner
// turrets turn toward their aim points inside their arcs, write the networked angles and tell the
// scripts when they move, stop, are on target and see it; the gunner burst rule.
#include "bgame/bg_weapon_value.h"
#include "universal/q_shared.h"

struct game_entity_t;
struct player_state_t;

enum : int {
    VEH_TURRET_IDLE = 0,
    VEH_TURRET_JUST_STOPPED = 1,
    VEH_TURRET_MOVING = 2,
};

// The main turret (the think calls it every frame after the movement).
void VEH_UpdateTurret(game_entity_t *ent);
// Gunner turret g (0..3).
void VEH_UpdateGunnerTurret(game_entity_t *ent, int g);
// The entity's origin moved by the player's velocity over one 50 ms frame.
void VEH_GetEntityPredictedPos(vec3_t out, const player_state_t *ps, const game_entity_t *ent);
void VEH_DebugDrawTurretAim(game_entity_t *ent, const float *color, int duration);
// True while a burst of the weapon's fire type still runs after burstCount shots.
bool VEH_GunnerBurstContinues(int burstCount, Weapon weapon);
// The shot limit of the fire type: 0 for types that never stop.
int VEH_GunnerBurstLimit(Weapon weapon);
// The rest pitch and yaw of gunner g: its barrel bone's base pose; (0, 0) without one.
void VEH_GetGunnerRestAngles(const game_entity_t *ent, int g, float out[2]);
// 16-bit networked angles.
int16_t VEH_AngleToShort(float degrees);
float VEH_ShortToAngle(int16_t value);
