#include "cgame/cg_services_entities.h"

static const CgEntityServices *s_testServices;

void CG_SetEntityServicesForTest(const CgEntityServices *services)
{
    s_testServices = services;
}

bool CG_DObjGetWorldTagMatrix(int localClientNum, int entityIndex, unsigned int tagName, vec3_t axis[3],
                              vec3_t origin)
{
    if (s_testServices)
        return s_testServices->getWorldTagMatrix(localClientNum, entityIndex, tagName, axis, origin);
    return false;
}

bool CG_EntityHasDestructible(int localClientNum, int entityIndex)
{
    if (s_testServices)
        return s_testServices->hasDestructible(localClientNum, entityIndex);
    return false;
}
