// The history sections after the sentients. Until their records are read here, each section
// takes nothing from the image.
#include "game/g_load_game_state_units.h"

#include "game/g_bot.h"
#include "game/g_save_image.h"

bool G_LoadHistoryVehicleDefs(SaveGame *)
{
    return true;
}

bool G_LoadHistoryVehicles(SaveGame *)
{
    return true;
}

bool G_LoadHistoryTurrets(SaveGame *)
{
    return true;
}

bool G_LoadHistoryActorCorpses(SaveGame *)
{
    return true;
}

bool G_LoadHistoryDestructibles(SaveGame *)
{
    return true;
}

bool G_LoadHistoryTargetLinks(SaveGame *)
{
    return true;
}

bool G_LoadHistoryObjectives(SaveGame *)
{
    return true;
}

bool G_LoadHistoryBots(SaveGame *save)
{
    return Bot_LoadState(SaveMemory_GetMemoryFile(save));
}

bool G_LoadHistoryGameClients(SaveGame *)
{
    return true;
}

bool G_LoadHistoryModelStates(SaveGame *)
{
    return true;
}
