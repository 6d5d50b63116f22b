/*
 * Takes damage off an entity's health while takedamage is set; health may go below zero.
 */
#include "game/g_services_combat.h"

void G_DamageEntity(game_entity_t *target, game_entity_t *, game_entity_t *, const vec3_t, const vec3_t, int damage,
                    int, int, Weapon, int)
{
    if (target->takedamage)
        target->health -= damage;
}
