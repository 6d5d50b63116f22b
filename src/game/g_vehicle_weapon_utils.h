#pragma once
// Small weapon utilities the shared and server weapon code call: the held weapon's
// rechamber-pending flag and the set of attachments a packed weapon value carries.
#include <cstdint>

#include "bgame/bg_weapon_value.h"

struct PlayerHeldWeapon;
struct player_state_t;

// Stores the flag in the player's held slot of the weapon; the slot, or null (nothing stored)
// when he does not hold it.
PlayerHeldWeapon *BG_SetHeldWeaponRechamber(player_state_t *ps, Weapon weapon, uint8_t flag);
// Bit n for each attachment number n of the three fields (taken modulo 32); bit 0 never.
uint32_t BG_GetWeaponAttachmentBits(Weapon weapon);
