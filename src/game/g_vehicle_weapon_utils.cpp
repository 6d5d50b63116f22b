/*
 * Stores the rechamber flag in a held weapon's slot and folds attachment numbers into a mask.
 */
#include "game/g_vehicle_weapon_utils.h"

#include "bgame/bg_player_state.h"
#include "bgame/bg_weapon_ammo.h"
#include "bgame/bg_weapons.h"
#include "universal/assertive.h"

PlayerHeldWeapon *BG_SetHeldWeaponRechamber(player_state_t *ps, Weapon weapon, uint8_t flag)
{
    ASSERT(ps);
    PlayerHeldWeapon *held = BG_GetHeldWeapon(ps, weapon);
    if (held)
        held->needsRechamber = flag;
    return held;
}

uint32_t BG_GetWeaponAttachmentBits(Weapon weapon)
{
    uint32_t bits = 0;
    for (int n = 1; n <= WEAPON_MAX_ATTACHMENTS; ++n)
        bits |= 1u << (BG_GetWeaponAttachmentField(weapon, n) & 31);
    // A field of 0 sets bit 0, dropped here: fields 3, 0 and 5 give 0x28.
    return bits & ~1u;
}
