#pragma once
// Means of death: how damage was dealt, by number, with the names scripts receive.

enum meansOfDeath_t : int {
    MOD_UNKNOWN = 0,
    MOD_PISTOL_BULLET = 1,
    MOD_RIFLE_BULLET = 2,
    MOD_GRENADE = 3,
    MOD_GRENADE_SPLASH = 4,
    MOD_PROJECTILE = 5,
    MOD_PROJECTILE_SPLASH = 6,
    MOD_MELEE = 7,
    MOD_BAYONET = 8,
    MOD_HEAD_SHOT = 9,
    MOD_CRUSH = 10,
    MOD_TELEFRAG = 11,
    MOD_FALLING = 12,
    MOD_SUICIDE = 13,
    MOD_TRIGGER_HURT = 14,
    MOD_EXPLOSIVE = 15,
    MOD_IMPACT = 16,
    MOD_BURNED = 17,
    MOD_HIT_BY_OBJECT = 18,
    MOD_DROWN = 19,
    MOD_GAS = 20,
    MOD_NUM = 21,
};

// "MOD_UNKNOWN" to "MOD_GAS"; "badMOD" for any other number.
const char *G_MeansOfDeathName(int mod);
