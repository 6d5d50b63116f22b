#pragma once
// What the level editor's live update asks of the server game beyond spawning, freeing and the
// client-object test (which the game's spawn code answers): removing actors, changing entities
// and their model instances, and the server script structs. No actor exists and no level
// script provides the struct functions.
#include "game/g_spawnvars.h"

struct game_entity_t;

// The game's removal of an entity that needs its clean-up run (actors).
void G_RemoveEntity(game_entity_t *ent);
// The entity type (16 and 17 are actors).
int G_GetEntityType(const game_entity_t *ent);
// Applies the spawn vars to an existing entity; actorFields selects the actor field set.
void G_ApplySpawnVarsToEntity(game_entity_t *ent, const SpawnVar *spawnVar, bool actorFields);
void G_UpdateEntity(game_entity_t *ent);
// A model entity without a sentient takes its content flags and bounds from its model.
bool G_EntityHasModelWithoutSentient(const game_entity_t *ent);
void G_RefreshEntityModelBounds(game_entity_t *ent);

// The server script structs: false while no level script provides the find function.
bool G_Scr_HasFindStruct();
// The struct at the origin (0: none).
unsigned int G_Scr_FindStruct(const float *origin);
unsigned int G_Scr_CreateStructFromSpawnVars(const SpawnVar *spawnVar);
