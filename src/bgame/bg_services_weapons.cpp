#include "bgame/bg_services_weapons.h"

#include "bgame/bg_dvars.h"
#include "bgame/bg_event_numbers.h"
#include "bgame/bg_pmove.h"

void PM_UpdateWeapon(pmove_t *pm, pml_t *pml)
{
}

void PM_UpdateAdsFlag(pmove_t *pm, pml_t *pml)
{
}

void PM_UpdateAdsFraction(pmove_t *pm, pml_t *pml)
{
}

void PM_UpdateAimSpreadScale(pmove_t *pm, pml_t *pml)
{
}

void PM_UpdateSpinLerp(pmove_t *pm, pml_t *pml)
{
}

void PM_ResetWeaponState(player_state_t *ps)
{
}

void PM_CheckWeaponSwitchSpecial(pmove_t *pm, pml_t *pml)
{
}

void PM_ExitAds(player_state_t *ps)
{
    PM_AddEvent(ps, EV_RESET_ADS);
    ps->pm_flags &= ~PMF_SIGHT_AIMING;
}

bool PM_CanLowerWeaponForMovement(const player_state_t *ps)
{
    // Nothing in hand keeps it raised.
    return true;
}

bool BG_WeaponsDisabledInVehicle(int eFlags)
{
    return (eFlags & EF_VEHICLE) && Dvar_GetBool(player_disableWeaponsOnVehicle);
}

bool BG_WeaponOverheated(const player_state_t *ps, Weapon weapon)
{
    return false;
}

bool BG_WeaponTimeRunning(const player_state_t *ps, bool left)
{
    return left ? ps->weaponTimeLeft > 0 : ps->weaponTime > 0;
}
