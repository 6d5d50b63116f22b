#include "game/g_services_spawn.h"

#include "game/g_dobj.h"
#include "game/g_utils.h"
#include "server/sv_game.h"
#include "server/sv_world.h"

void SP_FieldsOnly(game_entity_t *ent, const SpawnVar *spawnVar)
{
}

void G_AddVehicleNode(const SpawnVar *spawnVar, bool rotate)
{
}

void G_AddHeliHeightLockPatch(const SpawnVar *spawnVar)
{
}

bool G_IsClientSideDestructibleDef(const char *name)
{
    return false;
}
