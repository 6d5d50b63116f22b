#include "bgame/bg_services_inventory.h"

#include "bgame/bg_weapon_ammo.h"
#include "bgame/bg_weapon_props.h"
#include "bgame/bg_weapons.h"

enum : uint64_t {
    WEAPFLAG_NO_PICKUP = 0x80,
};

bool BG_PlayerHasWeapon(const player_state_t *ps, Weapon weapon)
{
    return BG_GetWeaponIndex(weapon) && BG_GetWeaponIndex(weapon) < BG_GetNumWeapons() &&
           BG_GetHeldWeaponSlot(ps, weapon) >= 0;
}

bool BG_CanPickUpItem(const entity_state_t *item, const player_state_t *ps, int touched)
{
    if (ps->weapFlags & WEAPFLAG_NO_PICKUP)
        return false;
    if (item->clientNum == ps->clientNum)
        return false;
    const Weapon weapon = item->weapon;
    if (!touched)
        return !BG_PlayerHasWeapon(ps, weapon);
    return (BG_PlayerHasWeapon(ps, weapon) || BG_PlayerHasAmmoWeapon(ps, weapon)) && BG_GetAmmoRoomLeft(ps, weapon) > 0;
}
