#pragma once
// What the client scripts ask of the client game's vehicles before the client game answers it.
struct VehicleDef;
struct centity_t;

// The vehicle definition of a helicopter, plane, vehicle or vehicle corpse: the registered one
// its state names; null for any other entity or an index no definition holds.
const VehicleDef *CG_GetVehicleDef(const centity_t *cent);
