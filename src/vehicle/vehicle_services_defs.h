#pragma once
// The server game's vehicle definitions before the vehicle code exists: registration by name into
// the shared registry (loading, handle set-up, gunner weapons, config string) and the lookups
// the script methods use.
#include "bgame/bg_vehicle_defs.h"

struct game_entity_t;

enum : int {
    CS_VEHICLE_DEFS = 2690,
};

// The index of the named definition in the shared registry, loaded and registered while
// precaching is open; after it the "defaultvehicle_mp" fallback, with the printed complaints.
int G_RegisterVehicleDef(const char *name);
// precachevehicle(name): before the level script first waits, registers the named definition
// and its turret weapon.
void GScr_PrecacheVehicle();
// The definition of a helicopter, plane, vehicle or vehicle-corpse entity; null for other
// entities and for an index no definition holds.
const VehicleDef *G_GetVehicleDef(const game_entity_t *ent);
// The index of the loaded definition of that name; -1 when none is.
int G_GetVehicleDefIndex(const char *name);
