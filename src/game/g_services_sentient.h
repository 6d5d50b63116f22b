#pragma once
// The sentient records of the AI before it is built: the 72 records players, actors and
// vehicles share to see and be seen, of which the game reads only the entity each belongs to.
#include "game/g_local.h"

struct sentient_t {
    game_entity_t *ent; // null while the record is free
};

extern sentient_t g_sentients[MAX_SENTIENTS];
