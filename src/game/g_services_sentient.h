#pragma once
// The sentient records of the AI before it is built: the 72 records players, actors and
// vehicles share to see and be seen, of which the game reads the entity each belongs to and its
// team.
#include <cstdint>

#include "game/g_local.h"

struct sentient_t {
    game_entity_t *ent; // null while the record is free
    int32_t team;
    bool inuse;
};

extern sentient_t g_sentients[MAX_SENTIENTS];

// Takes one of the sentients, clears it and links it with the entity; null (printed) when all
// are in use.
sentient_t *Sentient_Alloc(game_entity_t *ent);
// The team the sentient sees and is seen as.
inline void Sentient_SetTeam(sentient_t *sentient, int team)
{
    sentient->team = team;
}
// Gives the entity's sentient back, with the handles that name it.
void G_FreeSentient(game_entity_t *ent);
