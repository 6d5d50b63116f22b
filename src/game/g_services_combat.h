#pragma once
// What the server game asks of its combat code before it is built: damage to an entity. With no
// damage rules loaded, a hit takes its damage off the target's health and nothing more.
#include "bgame/bg_services_cmd.h"
#include "game/g_local.h"

void G_DamageEntity(game_entity_t *target, game_entity_t *inflictor, game_entity_t *attacker, const vec3_t dir,
                    const vec3_t point, int damage, int damageFlags, int meansOfDeath, Weapon weapon, int hitLocation);
