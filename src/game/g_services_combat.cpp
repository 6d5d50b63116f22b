#include "game/g_services_combat.h"

#include "game/g_local.h"

void G_DamageEntity(game_entity_t *targ, game_entity_t *, game_entity_t *, const vec3_t, const vec3_t, int damage,
                    int, int, Weapon, int)
{
    if (!targ->takedamage || targ->health <= 0 || damage <= 0)
        return;
    targ->health -= damage;
}
