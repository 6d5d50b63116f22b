/*
 * Turns a means-of-death number into its script name by indexing a table, with a fallback for
 * numbers outside it.
 */
#include "game/g_means_of_death.h"

// Order must match meansOfDeath_t; a forgotten entry would leave a null name.
static const char *const s_meansOfDeathNames[MOD_NUM] = {
    "MOD_UNKNOWN",
    "MOD_PISTOL_BULLET",
    "MOD_RIFLE_BULLET",
    "MOD_GRENADE",
    "MOD_GRENADE_SPLASH",
    "MOD_PROJECTILE",
    "MOD_PROJECTILE_SPLASH",
    "MOD_MELEE",
    "MOD_BAYONET",
    "MOD_HEAD_SHOT",
    "MOD_CRUSH",
    "MOD_TELEFRAG",
    "MOD_FALLING",
    "MOD_SUICIDE",
    "MOD_TRIGGER_HURT",
    "MOD_EXPLOSIVE",
    "MOD_IMPACT",
    "MOD_BURNED",
    "MOD_HIT_BY_OBJECT",
    "MOD_DROWN",
    "MOD_GAS",
};

const char *G_MeansOfDeathName(int mod)
{
    return mod >= 0 && mod < MOD_NUM ? s_meansOfDeathNames[mod] : "badMOD";
}
