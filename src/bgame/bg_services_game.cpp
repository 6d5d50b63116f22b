#include "bgame/bg_services_game.h"

#include "game/g_main.h"
#include "universal/q_shared.h"

thread_local bgs_t *bgs;

bool BG_IsServerState()
{
    return bgs == &level_bgs;
}

void BG_GetWeaponName(Weapon weapon, char *buffer, int size)
{
    // No weapon table is loaded: every weapon value is nameless.
    I_strlcpy(buffer, "", size);
}

bool BG_IsWeaponRaising(const player_state_t *ps)
{
    return false;
}

bool BG_IsNightVisionOn(const player_state_t *ps)
{
    return false;
}

bool PM_IsSprinting(const player_state_t *ps)
{
    return false;
}

bool BG_WeaponHasDualMag(Weapon weapon)
{
    return false;
}

uint32_t BG_GetClientFieldsHash()
{
    return 0;
}

uint32_t BG_GetClientFieldsHighestVersion()
{
    return 0;
}
