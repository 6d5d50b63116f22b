/*
 * Moves one client entity to a given origin and angles, doing nothing when the client or the
 * entity is not there.
 */
#include "cgame/cg_services_lights.h"

#include "cgame/cg_entities.h"
#include "cgame/cg_main.h"

void CG_SetEntityOriginAndAngles(int localClientNum, int entityNum, const vec3_t origin, const vec3_t angles)
{
    // Checked before CG_GetEntity so that neither a bad number nor absent globals reach the
    // lookup.
    if (localClientNum != 0 || entityNum < 0 || entityNum >= CG_MAX_ENTITIES ||
        !CG_GetLocalClientGlobals(localClientNum))
        return;
    centity_t *cent = CG_GetEntity(localClientNum, entityNum);
    CG_SetEntityOrigin(cent, origin);
    CG_SetEntityAngles(cent, angles);
}

void CG_ClearEntityDynEntAttachment(int, int)
{
}
