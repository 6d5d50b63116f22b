/*
 * Answers script queries about a vehicle entity from three sources: its networked state for the
 * definition, its client vehicle record for the wheels, and its model's base pose for gunner
 * barrels.
 */
#include "cgame/cscr_services_vehicle.h"

#include "bgame/bg_vehicle_defs.h"
#include "cgame/cg_local.h"
#include "cgame/cg_entity_bounds.h"
#include "cgame/cg_vehicle.h"
#include "clientscript/scr_stringlist.h"
#include "universal/com_quat.h"
#include "xanim/dobj.h"
#include "xanim/dobj_skel.h"

const VehicleDef *CG_GetVehicleDef(const centity_t *cent)
{
    switch (cent->nextState.eType) {
    case ET_HELICOPTER:
    case ET_PLANE:
    case ET_VEHICLE:
    case ET_VEHICLE_CORPSE:
        // The vehicle state is read only for the four types above.
        return BG_GetVehicleDef(cent->nextState.un2.vehicleState.vehicleDefIndex);
    default:
        return nullptr;
    }
}

const CgVehicleWheels *CG_GetVehicleWheels(int, const centity_t *cent)
{
    // Points into the entity's own vehicle record rather than at a copy, so it must not outlive
    // that record.
    return cent->vehicle ? &cent->vehicle->wheels : nullptr;
}

bool CG_GetGunnerBarrelAngles(int localClientNum, const centity_t *cent, int gunnerIndex, float angles[3])
{
    static const char *const barrels[4] = {"tag_gunner_barrel1", "tag_gunner_barrel2", "tag_gunner_barrel3",
                                           "tag_gunner_barrel4"};
    if (gunnerIndex < 0 || gunnerIndex >= 4)
        return false;
    DObj *obj = CG_GetEntityDObj(localClientNum, cent->nextState.number);
    const unsigned int name = SL_FindString(barrels[gunnerIndex]);
    uint8_t bone = 254;
    // Covers a missing model, a tag name that is not interned and a bone out of range; angles is
    // left unwritten on every false return.
    if (!obj || !name || !DObjGetBoneIndex(obj, name, &bone) || bone >= obj->numBones)
        return false;
    DObjAnimMat mat;
    DObjGetBasePoseMatrix(obj, bone, &mat);
    QuatToAngles(mat.quat, angles);
    return true;
}
