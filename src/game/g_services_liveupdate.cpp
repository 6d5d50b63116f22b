#include "game/g_services_liveupdate.h"

bool G_IsClientSideObject(const SpawnVar *spawnVar)
{
    return false;
}

gentity_t *G_CallSpawn(const SpawnVar *spawnVar)
{
    return nullptr;
}

void G_FreeEntity(gentity_t *ent)
{
}

void G_RemoveEntity(gentity_t *ent)
{
}

int G_GetEntityType(const gentity_t *ent)
{
    return 0;
}

void G_ApplySpawnVarsToEntity(gentity_t *ent, const SpawnVar *spawnVar, bool actorFields)
{
}

void G_UpdateEntity(gentity_t *ent)
{
}

void G_UpdateEntityDObj(gentity_t *ent)
{
}

bool G_EntityHasModelWithoutSentient(const gentity_t *ent)
{
    return false;
}

void G_RefreshEntityModelBounds(gentity_t *ent)
{
}

void G_RunSpawnPointCallback()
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

void G_SetEntityScriptVariableInternal(unsigned int structId, const char *key, const char *value)
{
}

void G_DebugCircleEx(const float *center, float radius, const float *normal, const float *color, bool depthTest,
                     int duration)
{
}
