/*
 * Answers the physics wake-up with fixed results: no physics object, an origin at zero, and two
 * requests that do nothing.
 */
#include "DynEntity/dynent_services_client.h"

#include "DynEntity/dynent.h"
#include "qcommon/cm_local.h"

void *DynEnt_GetClientPhysObj(int, int)
{
    return nullptr;
}

void DynEnt_GetClientPoseOrigin(int, int, vec3_t origin)
{
    origin[0] = origin[1] = origin[2] = 0.0f;
}

void DynEntCl_CreatePhysObj(const DynEntityDef *, int, int)
{
}

void DynEntCl_Damage(int, int, int, const vec3_t, const vec3_t, int)
{
}
