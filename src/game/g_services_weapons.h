#pragma once
// What the item code asks of the game's weapon commands before they are built: giving a player a
// weapon puts it into the first empty held-weapon slot with its options, as the give command does
// for a weapon without a clip of its own to fill.
#include <cstdint>

#include "game/g_local.h"

bool G_GiveWeaponToPlayer(game_entity_t *player, Weapon weapon, int variant, uint32_t options);
