#include "cgame/cg_services_entities.h"

int CG_GetClientTime(int localClientNum)
{
    return 0;
}

bool CG_GetViewOriginAndForward(int localClientNum, vec3_t origin, vec3_t forward)
{
    return false;
}

int CG_GetSnapshotTimeOffset(int localClientNum)
{
    return -1;
}
