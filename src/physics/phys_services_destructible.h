#pragma once
// What the server's explosions ask of destructible pieces: no entity of this server carries
// any, so their radius damage breaks nothing.
#include "bgame/bg_services_cmd.h"
#include "game/g_local.h"

void G_DestructibleRadiusDamage(game_entity_t *ent, const vec3_t origin, float innerDamage, float outerDamage,
                                float radius, int mod, game_entity_t *attacker, Weapon weapon);
