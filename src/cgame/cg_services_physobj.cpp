/*
 * Looks up the physics object or the model's physics preset of a client entity. Both queries go
 * through Entity, and a failure at any step ends in a null result.
 */
#include "cgame/cg_services_physobj.h"

#include <cstdint>

#include "cgame/cg_local.h"
#include "cgame/cg_main.h"
#include "xanim/xmodel.h"

namespace {

// The entity record while the client game runs and the number names one; null otherwise.
const centity_t *Entity(int localClientNum, int entityNum)
{
    if (!CG_GetLocalClientGlobals(localClientNum) || entityNum < 0 || entityNum >= CG_MAX_ENTITIES)
        return nullptr;
    return CG_GetEntity(localClientNum, entityNum);
}

} // namespace

physObjId CG_GetEntityPhysObj(int localClientNum, int entityNum)
{
    const centity_t *cent = Entity(localClientNum, entityNum);
    const int32_t id = cent ? cent->pose.physObjId : 0;
    // The stored 32-bit id is widened to pointer size before the cast to the handle type.
    return id != 0 && id != -1 ? reinterpret_cast<physObjId>(static_cast<intptr_t>(id)) : PHYS_OBJ_ID_NULL;
}

const PhysPreset *CG_GetEntityModelPreset(int localClientNum, int entityNum)
{
    const centity_t *cent = Entity(localClientNum, entityNum);
    const CgameStatic *cgs = cent ? CG_GetLocalClientStatics(localClientNum) : nullptr;
    const int index = cent ? cent->nextState.index : 0;
    // Index 0 counts as no model, and the upper bound keeps the read inside gameModels.
    const XModel *model = cgs && index > 0 && index < CG_GAME_MODELS ? cgs->gameModels[index] : nullptr;
    return model ? model->physPreset : nullptr;
}
