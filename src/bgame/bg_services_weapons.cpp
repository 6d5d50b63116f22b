#include "bgame/bg_services_weapons.h"

#include "bgame/bg_dvars.h"
#include "bgame/bg_pmove.h"

void PM_Weapon_CheckForDtp(pmove_t *pm, pml_t *pml)
{
}

void PM_Weapon_CheckForSlide(pmove_t *pm, pml_t *pml)
{
}

void PM_Weapon_CheckForDeploy(pmove_t *pm, pml_t *pml)
{
}

void PM_Weapon_CheckForMantle(pmove_t *pm, pml_t *pml)
{
}

void PM_Weapon_MovementStateStep(pmove_t *pm, pml_t *pml, int state)
{
}

bool PM_CanLowerWeaponForMovement(const player_state_t *ps)
{
    // Nothing in hand keeps it raised.
    return true;
}

void PM_UpdateWeaponIdleClock(pmove_t *pm, pml_t *pml)
{
}

