#pragma once
// What a missile does when its trace hits and it does not bounce (damage, duds, riot shields,
// water, the explosion events clients play) and when its explode time comes.
#include "bgame/bg_weapons_def.h"
#include "game/g_local.h"
#include "qcommon/cm_traceresults.h"

void MissileImpact(game_entity_t *ent, const TraceResults *trace, const vec3_t impactPoint, const vec3_t direction);
// The think of the grenade and projectile handlers.
void G_MissileExplode(game_entity_t *ent);
bool G_MissileIsDud(const WeaponDef *def, const game_entity_t *ent);
int G_MissileSplashMeansOfDeath(const game_entity_t *ent);
