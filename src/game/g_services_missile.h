#pragma once
// What the weapon firing asks of missiles before they exist: no grenade, rocket or bomb entity
// is made, so a launch returns none and nothing is stepped after it.
#include "bgame/bg_services_cmd.h"
#include "game/g_local.h"

game_entity_t *G_FireGrenade(game_entity_t *parent, const vec3_t start, const vec3_t velocity, Weapon weapon,
                             int weaponModel, bool rotate, int fuseMs);
game_entity_t *G_FireRocket(game_entity_t *parent, Weapon weapon, const vec3_t start, const vec3_t dir,
                            const vec3_t parentVelocity, game_entity_t *target, const vec3_t targetOffset);
game_entity_t *G_FireMissileWithVelocity(game_entity_t *parent, Weapon weapon, const vec3_t start, const vec3_t dir,
                                         const vec3_t velocity, game_entity_t *target, const vec3_t targetOffset);
void G_MissileThink(game_entity_t *ent);
// The thrower's command time minus the level time at launch.
int G_MissileTimeOffset(const game_entity_t *missile);
