#include "cgame/cg_entity_record.h"

#include <cmath>

#include "cgame/cg_entities.h"
#include "cgame/cg_entity_bounds.h"
#include "cgame/cg_main.h"
#include "cgame/cg_pose.h"
#include "cgame/cg_vehicle.h"
#include "clientscript/scr_stringlist.h"
#include "vehicle/vehicle_def.h"
#include "qcommon/com_dobj.h"
#include "universal/com_vector.h"

namespace {

constexpr int kEntitySpeciesDog = 1;

// The entity record while the client game runs and the number names one; null otherwise.
centity_t *RunningEntity(int localClientNum, int entityIndex)
{
    if (localClientNum != 0 || entityIndex < 0 || entityIndex >= CG_MAX_ENTITIES ||
        !CG_GetLocalClientGlobals(localClientNum))
        return nullptr;
    return CG_GetEntity(localClientNum, entityIndex);
}

// A snapshot entity counts while it is in the next snapshot, a client-only one while it is in use.
centity_t *PresentEntity(int localClientNum, int entityIndex)
{
    centity_t *cent = RunningEntity(localClientNum, entityIndex);
    if (!cent)
        return nullptr;
    if (entityIndex < CG_MAX_SNAPSHOT_ENTITIES)
        return (cent->flags & CENT_FLAG_NEXT_VALID) ? cent : nullptr;
    return CG_FakeEntInUse(localClientNum, entityIndex - CG_MAX_SNAPSHOT_ENTITIES) ? cent : nullptr;
}

} // namespace

bool CG_DObjGetWorldTagMatrix(int localClientNum, int entityIndex, unsigned int tagName, vec3_t axis[3],
                              vec3_t origin)
{
    centity_t *cent = RunningEntity(localClientNum, entityIndex);
    DObj *obj = cent && tagName ? Com_GetClientDObj(entityIndex, localClientNum) : nullptr;
    return obj && CG_DObjGetWorldTagMatrix(&cent->pose, obj, tagName, axis, origin) != 0;
}

bool CG_EntityHasDestructible(int localClientNum, int entityIndex)
{
    return CG_GetDestructibleEntity(localClientNum, entityIndex) != nullptr;
}

centity_t *CG_GetDestructibleEntity(int localClientNum, int entityIndex)
{
    centity_t *cent = entityIndex < CG_MAX_SNAPSHOT_ENTITIES ? PresentEntity(localClientNum, entityIndex) : nullptr;
    return cent && cent->destructible ? cent : nullptr;
}

int CG_GetClientTime(int localClientNum)
{
    return localClientNum == 0 ? CG_GetLocalClientTime(localClientNum) : 0;
}

bool CG_GetViewOriginAndForward(int localClientNum, vec3_t origin, vec3_t forward)
{
    const CgameGlobals *cgameGlob = localClientNum == 0 ? CG_GetLocalClientGlobals(localClientNum) : nullptr;
    if (!cgameGlob || !cgameGlob->snap)
        return false;
    Vec3Copy(cgameGlob->refdef.vieworg, origin);
    Vec3Copy(cgameGlob->refdef.viewaxis[0], forward);
    return true;
}

bool CG_GetLocalPlayerOrigin(int localClientNum, vec3_t origin)
{
    const CgameGlobals *cgameGlob = localClientNum == 0 ? CG_GetLocalClientGlobals(localClientNum) : nullptr;
    if (!cgameGlob || !cgameGlob->snap)
        return false;
    Vec3Copy(cgameGlob->predictedPlayerState.origin, origin);
    return true;
}

int CG_AreaEntities(int localClientNum, const vec3_t mins, const vec3_t maxs, int *entityList, int maxCount,
                    int contentMask)
{
    if (localClientNum != 0 || maxCount <= 0 || !entityList || !CG_GetLocalClientGlobals(localClientNum))
        return 0;
    // The tree's walk needs a real box.
    for (int i = 0; i < 3; ++i) {
        if (!std::isfinite(mins[i]) || !std::isfinite(maxs[i]) || mins[i] > maxs[i])
            return 0;
    }
    return CG_AreaEntities(mins, maxs, entityList, maxCount, contentMask);
}

bool CG_GetEntityOriginAndAngles(int localClientNum, int entityIndex, vec3_t origin, vec3_t angles)
{
    const centity_t *cent = PresentEntity(localClientNum, entityIndex);
    if (!cent)
        return false;
    Vec3Copy(cent->pose.origin, origin);
    Vec3Copy(cent->pose.angles, angles);
    return true;
}

bool CG_EntityIsPushable(int localClientNum, int entityIndex)
{
    const centity_t *cent = RunningEntity(localClientNum, entityIndex);
    if (!cent || cent->nextState.eType == ET_PLAYER)
        return false;
    // The species word is read whatever the type, as the entity bounds read it: dogs stand firm.
    return cent->nextState.lerp.u.actor.species != kEntitySpeciesDog;
}

unsigned int CG_GetVehicleDefForClient(int clientNum, int entityIndex, const VehicleDef **def)
{
    *def = nullptr;
    const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(0);
    if (!cgameGlob || cgameGlob->clientNum != clientNum)
        return 0;
    const centity_t *cent = PresentEntity(0, entityIndex);
    *def = cent ? CG_GetVehicleDef(cent) : nullptr;
    // A lookup only: the name is not interned for the caller.
    return *def && (*def)->name ? SL_FindLowercaseString((*def)->name) : 0;
}

int CG_GetSnapshotTimeOffset(int localClientNum)
{
    const CgameGlobals *cgameGlob = localClientNum == 0 ? CG_GetLocalClientGlobals(localClientNum) : nullptr;
    if (!cgameGlob)
        return -1;
    // The newest snapshot: the kill camera starts and ends as it arrives.
    const snapshot_t *snap = cgameGlob->nextSnap ? cgameGlob->nextSnap : cgameGlob->snap;
    if (!snap)
        return -1;
    // The server's view delay; a negative one from a bad packet counts as live.
    return snap->ps.deltaTime > 0 ? snap->ps.deltaTime : 0;
}
