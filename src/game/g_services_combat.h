#pragma once
// What the client think asks of the combat code before it is built: damage to an entity. Without
// the combat rules (hit locations, armour, pain and death, scoring) the damage only lowers the
// health of an entity that takes damage.
#include "bgame/bg_services_cmd.h"
#include "universal/q_shared.h"

struct game_entity_t;

enum meansOfDeath_t : int {
    MOD_FALLING = 12,
    MOD_SUICIDE = 13,
    MOD_DROWN = 19,
};

enum : int {
    DAMAGE_NO_KNOCKBACK = 0x4,
    DAMAGE_NO_ARMOR = 0x2,
};

void G_DamageEntity(game_entity_t *targ, game_entity_t *inflictor, game_entity_t *attacker, const vec3_t dir,
                    const vec3_t point, int damage, int dflags, int mod, Weapon weapon, int hitLoc);
