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

int BG_GetCurrentClipAmmo(const player_state_t *ps)
{
    return 0;
}

bool BG_WeaponOverheated(const player_state_t *ps, Weapon weapon)
{
    return false;
}

bool BG_WeaponTimeRunning(const player_state_t *ps, bool left)
{
    return left ? ps->weaponTimeLeft > 0 : ps->weaponTime > 0;
}

Weapon BG_GetDualWieldWeapon(Weapon weapon)
{
    return Weapon{0};
}

PlayerHeldWeapon *BG_GetHeldWeapon(player_state_t *ps, Weapon weapon)
{
    if (BG_GetWeaponIndex(weapon) == 0)
        return nullptr;
    for (PlayerHeldWeapon &held : ps->heldWeapons) {
        if (held.weapon.weaponData == weapon.weaponData)
            return &held;
    }
    return nullptr;
}

void BG_GetWeaponPerks(Weapon weapon, uint32_t perks[2])
{
}

float BG_GetAdsMoveSpeedScale(Weapon weapon)
{
    return 1.0f;
}

bool BG_WeaponCanAimDownSight(Weapon weapon)
{
    return false;
}

bool BG_WeaponFreezesMovementWhenFiring(Weapon weapon)
{
    return false;
}

bool BG_WeaponHasUnlimitedAmmo(Weapon weapon)
{
    return false;
}

float BG_GetWeaponMoveSpeedScale(Weapon weapon)
{
    return 1.0f;
}

// No weapon table is loaded: every weapon fires as a plain bullet weapon.
int BG_GetWeaponFireType(Weapon weapon)
{
    return 0;
}

int BG_GetWeaponInventoryType(Weapon weapon)
{
    return 0;
}
