/*
 * Answers both weapon queries with constants, whatever weapon is passed in.
 */
#include "bgame/bg_services_netfields.h"

#include "universal/assertive.h"
#include "universal/q_shared.h"

int BG_GetWeaponType(Weapon weapon)
{
    return WEAPTYPE_BULLET;
}

bool BG_IsDualWieldWeapon(Weapon weapon)
{
    return false;
}
