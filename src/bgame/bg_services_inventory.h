#pragma once
// What the item code asks of the shared weapon inventory before it is built: which weapons a
// player holds (giving and taking weapons is in bg_weapon_switch.h, the pickup rules in
// bg_item_touch.h).
#include "bgame/bg_entity_state.h"
#include "bgame/bg_player_state.h"
#include "bgame/bg_weapon_switch.h"

bool BG_PlayerHasWeapon(const player_state_t *ps, Weapon weapon);
