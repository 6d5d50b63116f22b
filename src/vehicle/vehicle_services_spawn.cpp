/*
 * Hands out scr_vehicle_t records from a fixed static pool and ties one to an entity. The two
 * arrays run in parallel, so one index names both a record and its taken flag. Each successful
 * G_VehicleSpawn holds a slot until G_FreeVehicle clears that flag.
 */
#include "vehicle/vehicle_services_spawn.h"

#include <cstring>

#include "game/g_local.h"
#include "qcommon/com_print.h"
#include "vehicle/vehicle_record.h"
#include "vehicle/vehicle_services_defs.h"

namespace {

scr_vehicle_t s_vehicles[VEHICLE_ENTITY_COUNT];
bool s_vehicleInUse[VEHICLE_ENTITY_COUNT];

scr_vehicle_t *G_AllocVehicle()
{
    for (int i = 0; i < VEHICLE_ENTITY_COUNT; ++i) {
        if (!s_vehicleInUse[i]) {
            s_vehicleInUse[i] = true;
            // Zeroed on claim, because G_FreeVehicle leaves the old contents in place.
            std::memset(&s_vehicles[i], 0, sizeof(s_vehicles[i]));
            return &s_vehicles[i];
        }
    }
    return nullptr;
}

} // namespace

bool G_VehicleSpawn(game_entity_t *ent, const char *vehicleType, bool)
{
    const int defIndex = G_GetVehicleDefIndex(vehicleType);
    if (defIndex < 0) {
        Com_PrintError(CON_CHANNEL_ERROR, "\x15" "Can't find info for script vehicle [%s]\n", vehicleType);
        return false;
    }
    // Claimed only after the type lookup, so an unknown type uses up no record.
    scr_vehicle_t *vehicle = G_AllocVehicle();
    if (!vehicle) {
        Com_PrintError(CON_CHANNEL_ERROR, "\x15" "Hit max vehicle count [%d]\n", VEHICLE_ENTITY_COUNT);
        return false;
    }
    vehicle->defIndex = static_cast<int16_t>(defIndex);
    // Wheel bones come from the vehicle's model tags, which the vehicle code looks up.
    for (int16_t &bone : vehicle->wheelBoneIndex)
        bone = -1;
    ent->vehicle = vehicle;
    ent->s.un2.vehicleState.vehicleDefIndex = static_cast<uint8_t>(defIndex);
    return true;
}

void G_FreeVehicle(game_entity_t *ent)
{
    // The record's distance from the start of the pool is its index, so ent->vehicle must point
    // into s_vehicles.
    const int index = static_cast<int>(ent->vehicle - s_vehicles);
    ASSERT(index >= 0 && index < VEHICLE_ENTITY_COUNT && s_vehicleInUse[index]);
    s_vehicleInUse[index] = false;
    ent->vehicle = nullptr;
}

void G_VehicleHide(game_entity_t *)
{
}
