#pragma once
// The vehicle definitions of the level before the vehicle code loads them: a table of up to 32
// that nothing fills on a dedicated server with no vehicles loaded.
#include "vehicle/vehicle_def.h"

struct game_entity_t;

enum : int {
    MAX_VEHICLE_DEFS = 32,
};

extern VehicleDef *g_vehicleDefs[MAX_VEHICLE_DEFS];
extern int g_numVehicleDefs;

// The definition of a helicopter, plane, vehicle or vehicle-corpse entity; null for other
// entities and for an index no definition holds.
const VehicleDef *G_GetVehicleDef(const game_entity_t *ent);
// The index of the loaded definition of that name; -1 when none is.
int G_GetVehicleDefIndex(const char *name);
