#pragma once
// What the item code asks of the shared weapon inventory before it is built: which weapons a
// player holds and the item-grab test (giving and taking weapons is in bg_weapon_switch.h). Only
// the held-weapon slots and their ammo counts are consulted; offhand classes, perks and
// throwbacks are not modelled yet.
#include "bgame/bg_entity_state.h"
#include "bgame/bg_player_state.h"
#include "bgame/bg_weapon_switch.h"

bool BG_PlayerHasWeapon(const player_state_t *ps, Weapon weapon);
// Whether the player may take the item: touched 1 walks over it, 0 uses it.
bool BG_CanPickUpItem(const entity_state_t *item, const player_state_t *ps, int touched);
