#pragma once
// Vehicle definitions: the registry of up to 32 that the game sides fill while a map loads, the
// vehicle-file loader with its defaults and field table, and the post-load resolution of names.
#include <cstdint>

#include "universal/com_configstrings.h"
#include "vehicle/vehicle_def.h"

enum : int {
    MAX_VEHICLE_DEFS = 32,
    VEHICLE_DEF_FIELD_COUNT = 556,
    VEHICLE_SEAT_COUNT = 11,
    // "VEHICLEFILE" and the largest body the loader takes.
    VEHICLE_FILE_HEADER_LENGTH = 11,
    VEHICLE_FILE_BODY_LIMIT = 20480,
    // The hunk file-data kind of file-loaded definitions.
    FILE_DATA_VEHICLE_DEF = 14,
};

typedef void *(*VehicleDefAllocFn)(int size);

extern VehicleDef *bg_vehicleDefs[MAX_VEHICLE_DEFS];
extern int bg_numVehicleDefs;
extern const cspField_t s_vehicleFields[VEHICLE_DEF_FIELD_COUNT];

// The registered definition at index; null for an index no definition holds.
VehicleDef *BG_GetVehicleDef(int index);
// Appends a definition; its index, or ERR_DROP when all 32 are taken.
int BG_AddVehicleDef(VehicleDef *def);
// Forgets the registered definitions (their memory belongs to the map's data).
void BG_ClearVehicleDefs();

VehicleDef *BG_LoadVehicleDef(const char *name);
void *VehicleDefPrecache(int size);
VehicleDef *BG_LoadVehicleDefFromFile(const char *name, VehicleDefAllocFn alloc);
VehicleDef *BG_ParseVehicleFile(const char *name, VehicleDefAllocFn alloc);
// The checks and parse of a whole vehicle file held in memory (fileLength bytes at data): the
// parser's entry point. Null with the loader's printed error.
VehicleDef *BG_ParseVehicleFileBuffer(const char *name, const char *data, int fileLength, VehicleDefAllocFn alloc);
void BG_InitVehicleDefDefaults(VehicleDef *def);
// The nitrous block's defaults, which a definition starts from and a refused value takes.
void BG_InitVehiclePhysDefDefaults(VehiclePhysDef *params);
// Values the vehicle cannot be simulated with, each refused with one printed line and given its
// default: a float that is not a finite number; a value the physics vehicle reads of a million or
// more in size; a mass, wheel radius, spring or damper too small to build a body or drive a wheel
// with; a length of the body, its wheels or a boat's motor (box corner, centre of mass, wheel
// radius, suspension, stability arms, motor offset) of 5000 or more; a tyre friction below 0 or of
// 1000 or more. A body box that is empty on an axis is cleared (the model's bounds are used).
// Loads, assets and live updates run it.
void BG_CheckVehicleDef(const char *name, VehicleDef *def);
// A live update: the backslash-separated key/value text parsed into a loaded definition; mantle
// angles it changes are converted as a file's are, and its values checked as a file's are. False
// when the text does not parse or holds a key or value too long for the info reader.
bool BG_UpdateVehicleDefFromString(VehicleDef *def, const char *text);
void BG_SetupVehicleDefHandles(VehicleDef *def);
// The key number of a control's text: -1 for none, a character's code, "0x" and two digits, or a
// key name.
int BG_VehicleButtonKeynum(const char *text);
bool BG_VehicleUsesSphereBounds(const VehicleDef *def);
bool BG_VehicleUsesGjkCollision(const VehicleDef *def);
void BG_TrackVehicleFields();
// The script string of a seat's tag (0 driver, 1..4 gunners, 5..10 passengers).
uint16_t BG_GetVehicleSeatTag(int seat);
