#include "cgame/cscr_services_vehicle.h"

#include "bgame/bg_vehicle_defs.h"
#include "cgame/cg_local.h"
#include "cgame/cg_vehicle.h"

const VehicleDef *CG_GetVehicleDef(const centity_t *cent)
{
    switch (cent->nextState.eType) {
    case ET_HELICOPTER:
    case ET_PLANE:
    case ET_VEHICLE:
    case ET_VEHICLE_CORPSE:
        return BG_GetVehicleDef(cent->nextState.un2.vehicleState.vehicleDefIndex);
    default:
        return nullptr;
    }
}

const CgVehicleWheels *CG_GetVehicleWheels(int, const centity_t *cent)
{
    return cent->vehicle ? &cent->vehicle->wheels : nullptr;
}

bool CG_GetGunnerBarrelAngles(int, const centity_t *, int, float *)
{
    return false;
}
