// The history's player corpses, entities, actors and sentients.
#include "game/g_load_game_state_entities.h"

#include "game/g_save_image.h"

void G_LoadHistoryPlayerCorpses(SaveGame *)
{
}

void G_LoadHistoryEntities(SaveGame *)
{
}

void G_RebuildFreeEntityList()
{
}

void G_LoadHistoryActors(SaveGame *)
{
}

void G_LoadHistorySentients(SaveGame *)
{
}
