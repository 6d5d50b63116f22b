#include "vehicle/vehicle_services_defs.h"

#include <cstring>

#include "bgame/bg_entity_state.h"
#include "game/g_local.h"

VehicleDef *g_vehicleDefs[MAX_VEHICLE_DEFS];
int g_numVehicleDefs;

const VehicleDef *G_GetVehicleDef(const game_entity_t *ent)
{
    switch (ent->s.eType) {
    case ET_HELICOPTER:
    case ET_PLANE:
    case ET_VEHICLE:
    case ET_VEHICLE_CORPSE:
        break;
    default:
        return nullptr;
    }
    const int index = ent->s.un2.vehicleState.vehicleDefIndex;
    return index < g_numVehicleDefs ? g_vehicleDefs[index] : nullptr;
}

int G_GetVehicleDefIndex(const char *name)
{
    for (int index = 0; index < g_numVehicleDefs; ++index) {
        if (g_vehicleDefs[index] && !std::strcmp(g_vehicleDefs[index]->name, name))
            return index;
    }
    return -1;
}
