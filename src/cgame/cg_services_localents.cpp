#include "cgame/cg_services_localents.h"

int CG_GetFrameTime(int)
{
    return 0;
}

int CG_GetLocalClientNumber(int)
{
    return -1;
}

bool CG_IsTeammate(int, const centity_t *)
{
    return false;
}

bool CG_ClientHasPerk(int, int, int)
{
    return false;
}
