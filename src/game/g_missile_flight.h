#pragma once
// Javelin and drone flight: a soft launch under gravity, ignition, a climb toward a point raised
// above the target and a descent onto it, turning at a limited rate and losing speed in turns;
// the drone also looks ahead for obstacles and banks in turns.
#include "bgame/bg_weapons_def.h"
#include "game/g_local.h"

enum : int {
    MISSILESTAGE_SOFTLAUNCH = 0,
    MISSILESTAGE_ASCENT = 1,
    MISSILESTAGE_DESCENT = 2,
    MISSILEFLIGHTMODE_TOP = 0,
    MISSILEFLIGHTMODE_DIRECT = 1,
};

void G_RegisterMissileFlightDvars();

// One frame of flight; the missile must have a target.
void Projectile_JavelinSteering(game_entity_t *ent, const WeaponDef *weapDef);
void Projectile_DroneSteering(game_entity_t *ent, const WeaponDef *weapDef);
