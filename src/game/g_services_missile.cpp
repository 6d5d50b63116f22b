/*
 * Stands in for missile launching with fixed results, so callers must accept a null entity from
 * each of the three launch functions.
 */
#include "game/g_services_missile.h"

game_entity_t *G_FireGrenade(game_entity_t *, const vec3_t, const vec3_t, Weapon, int, bool, int)
{
    return nullptr;
}

game_entity_t *G_FireRocket(game_entity_t *, Weapon, const vec3_t, const vec3_t, const vec3_t, game_entity_t *,
                            const vec3_t)
{
    return nullptr;
}

game_entity_t *G_FireMissileWithVelocity(game_entity_t *, Weapon, const vec3_t, const vec3_t, const vec3_t,
                                         game_entity_t *, const vec3_t)
{
    return nullptr;
}

void G_MissileThink(game_entity_t *)
{
}

int G_MissileTimeOffset(const game_entity_t *)
{
    // Zero offset: no launch time is shifted by the thrower's clock.
    return 0;
}
