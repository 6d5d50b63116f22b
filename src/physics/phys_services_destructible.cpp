/*
 * Does nothing: no argument is read and no damage dealt.
 */
#include "physics/phys_services_destructible.h"

void G_DestructibleRadiusDamage(game_entity_t *, const vec3_t, float, float, float, int, game_entity_t *, Weapon)
{
}
