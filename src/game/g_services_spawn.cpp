/*
 * Spawn handlers that add nothing to an entity beyond the fields it already has, and report no
 * destructible as client-side.
 */
#include "game/g_services_spawn.h"

#include "game/g_dobj.h"
#include "game/g_utils.h"
#include "server/sv_game.h"
#include "server/sv_world.h"

void SP_FieldsOnly(game_entity_t *ent, const SpawnVar *spawnVar)
{
}

bool G_IsClientSideDestructibleDef(const char *name)
{
    return false;
}
