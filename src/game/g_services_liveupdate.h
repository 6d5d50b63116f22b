#pragma once
// What the level editor's live update asks of the server game: spawning, changing and freeing
// entities, the client-object test, the server script structs and the debug circle. The
// dedicated server here runs no level: nothing spawns, no level script provides the struct
// functions and debug drawing goes nowhere.
#include "game/g_spawnvars.h"

struct gentity_t;

// True when the spawn vars describe an object that lives only on the client.
bool G_IsClientSideObject(const SpawnVar *spawnVar);
gentity_t *G_CallSpawn(const SpawnVar *spawnVar);
void G_FreeEntity(gentity_t *ent);
// The game's removal of an entity that needs its clean-up run (actors).
void G_RemoveEntity(gentity_t *ent);
// The entity type (16 and 17 are actors).
int G_GetEntityType(const gentity_t *ent);
// Applies the spawn vars to an existing entity; actorFields selects the actor field set.
void G_ApplySpawnVarsToEntity(gentity_t *ent, const SpawnVar *spawnVar, bool actorFields);
void G_UpdateEntity(gentity_t *ent);
void G_UpdateEntityDObj(gentity_t *ent);
// A model entity without a sentient takes its content flags and bounds from its model.
bool G_EntityHasModelWithoutSentient(const gentity_t *ent);
void G_RefreshEntityModelBounds(gentity_t *ent);
// The level script's spawn-point callback.
void G_RunSpawnPointCallback();

// The server script structs: false while no level script provides the find function.
bool G_Scr_HasFindStruct();
// The struct at the origin (0: none).
unsigned int G_Scr_FindStruct(const float *origin);
unsigned int G_Scr_CreateStructFromSpawnVars(const SpawnVar *spawnVar);
// One key of the struct, converted by the field's type.
void G_SetEntityScriptVariableInternal(unsigned int structId, const char *key, const char *value);

void G_DebugCircleEx(const float *center, float radius, const float *normal, const float *color, bool depthTest,
                     int duration);
