#pragma once
// What the client scripts ask of the client game's vehicles.
struct VehicleDef;
struct centity_t;

// The vehicle definition of a helicopter, plane, vehicle or vehicle corpse: the registered one
// its state names; null for any other entity or an index no definition holds.
const VehicleDef *CG_GetVehicleDef(const centity_t *cent);

#include <cstdint>

// What the client game's vehicle record holds of a vehicle's wheels, one slot per wheel name.
struct CgVehicleWheels {
    uint8_t surfaceType[6];
    uint8_t contactFlags[6];
    bool peelingOut;
};
// The wheel record of a vehicle entity; null when it has none.
const CgVehicleWheels *CG_GetVehicleWheels(int localClientNum, const centity_t *cent);
// The base pose angles of a gunner's barrel tag on the primary local client's model of the
// vehicle; false without a model instance.
bool CG_GetGunnerBarrelAngles(int localClientNum, const centity_t *cent, int gunnerIndex, float angles[3]);
