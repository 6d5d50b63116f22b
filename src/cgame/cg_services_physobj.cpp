#include "cgame/cg_services_physobj.h"

physObjId CG_GetEntityPhysObj(int, int)
{
    return PHYS_OBJ_ID_NULL;
}

const PhysPreset *CG_GetEntityModelPreset(int, int)
{
    return nullptr;
}
