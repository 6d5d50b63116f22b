#pragma once
// The vehicle definitions the server game uses: loaded by name while the level initialises into
// the shared table, published in config strings, found again by name (with the default
// definition as the fall-back), re-resolved after the asset zones change.
#include "bgame/bg_vehicle_defs.h"

struct game_client_t;
struct game_entity_t;
struct scr_vehicle_t;

enum : int {
    CS_VEHICLE_DEFS = 2690,
};

void G_ResetVehicleInfos();
// The index of the newly loaded definition; -1 (printed) outside level initialisation or when
// the table is full.
int G_LoadVehicleInfo(const char *name);
// The index of the loaded definition of that name; -1 when none is.
int G_FindVehicleInfo(const char *name);
// Loads the definition while the level initialises, else falls back to "defaultvehicle_mp";
// -1 for a null or empty name.
int G_GetVehicleInfoIndex(const char *name);
void G_ReloadVehicleInfos();
// precachevehicle(name): before the level script first waits, loads the named definition and
// its turret weapon.
void GScr_PrecacheVehicle();
// The definition of that name (as G_GetVehicleInfoIndex finds it) with its turret weapon
// registered; null when none is found.
const VehicleDef *G_RegisterVehicleInfo(const char *name);
// The definition of a helicopter, plane, vehicle or vehicle-corpse entity; null for other
// entities and for an index no definition holds.
const VehicleDef *G_GetVehicleDef(const game_entity_t *ent);
// The definition of the vehicle record's index (the entity must have a record); null for an
// index no definition holds.
const VehicleDef *G_VehicleDefOf(const scr_vehicle_t *veh);
const VehicleDef *G_VehicleDefOf(const game_entity_t *ent);
bool G_IsRemoteControlVehicle(const game_entity_t *ent);
// The entity (or null) has a vehicle record whose definition's camera mode is "horse".
bool G_IsHorseCameraVehicle(const game_entity_t *ent);
// The animation set of the vehicle that entity is: 0 when it has no vehicle record, else the
// definition is stored and the script string of its animation set returned (a new one when the
// name is not interned yet).
unsigned int G_GetVehicleAnimSet(const game_client_t *client, int entNum, const VehicleDef **outDef);
// The developer's live update of every loaded definition of that name from key/value text, and
// of its live vehicles; false when none of that name is loaded.
bool VEH_UpdateVehicleInfo(const char *name, const char *text);
