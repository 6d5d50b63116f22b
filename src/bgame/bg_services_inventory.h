#pragma once
// What the item code asks of the shared weapon inventory before it is built: which weapons a
// player holds, taking one away, and the item-grab test. Only the held-weapon slots and their
// ammo counts are consulted; offhand classes, perks and throwbacks are not modelled yet.
#include "bgame/bg_entity_state.h"
#include "bgame/bg_player_state.h"

bool BG_PlayerHasWeapon(const player_state_t *ps, Weapon weapon);
// Holds a weapon that draws on the same ammo as this one.
bool BG_PlayerHasAmmoWeapon(const player_state_t *ps, Weapon weapon);
// Takes the weapon, its alternate chain and its dual-wield partner; false when not held.
bool BG_TakePlayerWeapon(player_state_t *ps, Weapon weapon);
// Whether the player may take the item: touched 1 walks over it, 0 uses it.
bool BG_CanPickUpItem(const entity_state_t *item, const player_state_t *ps, int touched);
