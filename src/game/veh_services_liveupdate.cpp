/*
 * Reports no vehicle for any entity and reinitialises nothing.
 */
#include "game/veh_services_liveupdate.h"

bool G_EntityHasVehicle(const game_entity_t *ent)
{
    return false;
}

void G_ReinitEntityVehicle(game_entity_t *ent)
{
}
