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

bool BG_PlayerHasAmmoWeapon(const player_state_t *ps, Weapon weapon)
{
    const uint32_t owner = BG_GetAmmoOwnerWeapon(weapon).weaponData;
    for (const PlayerHeldWeapon &held : ps->heldWeapons) {
        if (BG_GetWeaponIndex(held.weapon) && BG_GetAmmoOwnerWeapon(held.weapon).weaponData == owner)
            return true;
    }
    return false;
}

static void BG_ClearHeldWeapon(player_state_t *ps, Weapon weapon)
{
    const int slot = BG_GetHeldWeaponSlot(ps, weapon);
    if (slot < 0)
        return;
    ps->heldWeapons[slot] = PlayerHeldWeapon{};
    ps->ammoInClip[slot] = 0;
    ps->ammoNotInClip[slot] = 0;
    if (ps->weapon.weaponData == weapon.weaponData)
        ps->weapon = Weapon{0};
}

bool BG_TakePlayerWeapon(player_state_t *ps, Weapon weapon)
{
    if (!BG_PlayerHasWeapon(ps, weapon))
        return false;
    const Weapon dual = BG_IsDualWieldWeapon(weapon) ? BG_GetDualWieldWeapon(weapon) : Weapon{0};
    BG_ClearHeldWeapon(ps, weapon);
    for (Weapon alt = BG_GetAltWeapon(weapon); BG_GetWeaponIndex(alt) && BG_PlayerHasWeapon(ps, alt);
         alt = BG_GetAltWeapon(alt))
        BG_ClearHeldWeapon(ps, alt);
    if (BG_GetWeaponIndex(dual))
        BG_ClearHeldWeapon(ps, dual);
    return true;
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
