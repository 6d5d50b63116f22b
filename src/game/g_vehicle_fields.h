#pragma once
// The fields of vehicle entities that game scripts read and write ("vehspeed", "vteam", ...): one
// table of typed members of the vehicle record or of the vehicle's definition, with a setter or
// getter of its own where a plain typed access does not do. The entity-field code dispatches a
// field id with the vehicle-field bits to Scr_SetVehicleField / Scr_GetVehicleField.
#include <cstdint>

#include "game/g_local.h"

enum : unsigned int {
    VEHICLE_FIELD_COUNT = 60,
    // The id bits of a vehicle field among the entity's fields (row index | these bits).
    VEHICLE_FIELD_ID_BITS = 0x8000,
};

enum vehFieldType_t : int {
    VF_INT = 0,
    VF_FLOAT = 3,
    VF_TEXT = 4,
    VF_SCRIPT_STRING = 5,
    VF_VECTOR = 6,
    VF_MODEL = 18,
    VF_BIT = 19,
    VF_EFFECT = 20,
};

struct veh_field_t;
using VehFieldSetter = void (*)(game_entity_t *ent, const veh_field_t *field);
using VehFieldGetter = void (*)(game_entity_t *ent, const veh_field_t *field);

struct veh_field_t {
    const char *name;
    int32_t ofs;
    int32_t size;
    vehFieldType_t type;
    uint32_t mask;
    VehFieldSetter setter;
    VehFieldGetter getter;
};

extern const veh_field_t vehFields[VEHICLE_FIELD_COUNT + 1];

// Registers every row as a field of the entity class (script start).
void GScr_AddVehicleFields();
// The script's value (argument 0) into vehicle field row of the entity; a read pushes the value.
void Scr_SetVehicleField(game_entity_t *ent, int row);
void Scr_GetVehicleField(game_entity_t *ent, int row);
// A vehicle's team: the vehicle's own, its sentient's and the team bits its entity state carries.
void VEH_SetTeam(game_entity_t *ent, int team);
