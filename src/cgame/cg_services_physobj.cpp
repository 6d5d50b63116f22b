#include "cgame/cg_services_physobj.h"

#include "cgame/cg_entity_bounds.h"
#include "cgame/cg_main.h"
#include "cgame/cg_physics_entity.h"
#include "xanim/dobj.h"
#include "xanim/xmodel.h"

// The entity record while the client game runs and the number names one; null otherwise (as on
// the dedicated server).
static const centity_t *RunningEntity(int localClientNum, int entityNum)
{
    if (localClientNum != 0 || entityNum < 0 || entityNum >= CG_MAX_ENTITIES ||
        !CG_GetLocalClientGlobals(localClientNum))
        return nullptr;
    return CG_GetEntity(localClientNum, entityNum);
}

physObjId CG_GetEntityPhysObj(int localClientNum, int entityNum)
{
    const centity_t *cent = RunningEntity(localClientNum, entityNum);
    return cent ? CG_EntityPhysObj(cent) : PHYS_OBJ_ID_NULL;
}

const PhysPreset *CG_GetEntityModelPreset(int localClientNum, int entityNum)
{
    if (!RunningEntity(localClientNum, entityNum))
        return nullptr;
    const DObj *obj = CG_GetEntityDObj(localClientNum, entityNum);
    const XModel *model = obj && obj->numModels ? DObjGetModel(obj, 0) : nullptr;
    return model ? model->physPreset : nullptr;
}
