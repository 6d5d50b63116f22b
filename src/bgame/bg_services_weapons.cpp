/*
 * Provides the idle clock update as an empty call that leaves both arguments untouched.
 */
#include "bgame/bg_services_weapons.h"

#include "bgame/bg_dvars.h"
#include "bgame/bg_pmove.h"

void PM_UpdateWeaponIdleClock(pmove_t *pm, pml_t *pml)
{
}

