/*
 * Gives the live update fixed answers: changes to entities do nothing, and script structs are
 * neither found nor created.
 */
#include "game/g_services_liveupdate.h"

void G_RemoveEntity(game_entity_t *ent)
{
}

int G_GetEntityType(const game_entity_t *ent)
{
    // Type 0 is neither 16 nor 17, so no entity is taken for an actor.
    return 0;
}

void G_ApplySpawnVarsToEntity(game_entity_t *ent, const SpawnVar *spawnVar, bool actorFields)
{
}

void G_UpdateEntity(game_entity_t *ent)
{
}

bool G_EntityHasModelWithoutSentient(const game_entity_t *ent)
{
    return false;
}

void G_RefreshEntityModelBounds(game_entity_t *ent)
{
}

bool G_Scr_HasFindStruct()
{
    return false;
}

unsigned int G_Scr_FindStruct(const float *origin)
{
    return 0;
}

unsigned int G_Scr_CreateStructFromSpawnVars(const SpawnVar *spawnVar)
{
    return 0;
}
