#pragma once
// Whether a player touches an item: the server's item touching and the client's prediction use
// the same box around the item's position.
#include "bgame/bg_entity_state.h"
#include "bgame/bg_player_state.h"

// True when the player's origin lies within 36 units of the item's position at atTime
// horizontally, and from 88 units below it to 18 units above it.
bool BG_PlayerTouchesItemBox(const player_state_t *ps, const entity_state_t *item, int atTime);
