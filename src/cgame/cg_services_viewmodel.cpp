/*
 * Gives fixed answers: charge level 0 with the entity untouched, the same weapon for any level,
 * and speed 0.
 */
#include "cgame/cg_services_viewmodel.h"

int CG_TakeEntityChargeShotLevel(int, centity_t *)
{
    return 0;
}

Weapon CG_GetChargeShotWeapon(Weapon weapon, int)
{
    return weapon;
}

float CG_GetPlayerMovementSpeed(int)
{
    return 0.0f;
}
