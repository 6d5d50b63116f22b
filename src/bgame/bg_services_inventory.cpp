/*
 * Decides possession by looking for the weapon's slot in the player state.
 */
#include "bgame/bg_services_inventory.h"

#include "bgame/bg_weapon_ammo.h"
#include "bgame/bg_weapon_props.h"
#include "bgame/bg_weapons.h"

bool BG_PlayerHasWeapon(const player_state_t *ps, Weapon weapon)
{
    // Index 0 and indices past the weapon count are rejected before the slot search; a negative
    // slot means not held.
    return BG_GetWeaponIndex(weapon) && BG_GetWeaponIndex(weapon) < BG_GetNumWeapons() &&
           BG_GetHeldWeaponSlot(ps, weapon) >= 0;
}
