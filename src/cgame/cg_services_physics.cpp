#include "cgame/cg_services_physics.h"

bool CG_IsClientGameInitialised(int localClientNum)
{
    (void)localClientNum;
    return false;
}

int CG_GetClientGameTime(int localClientNum)
{
    (void)localClientNum;
    return 0;
}
