#include "cgame/cg_services_physics.h"

#include "cgame/cg_main.h"
#include "client/client.h"

bool CG_IsClientGameInitialised(int localClientNum)
{
    return localClientNum == 0 && CG_GetLocalClientGlobals(localClientNum) &&
           CL_LocalClient_IsCGameInitialized(localClientNum);
}

int CG_GetClientGameTime(int localClientNum)
{
    return localClientNum == 0 ? CG_GetLocalClientTime(localClientNum) : 0;
}
