#include "cgame_mp/cg_services_hud_mp.h"

bool CG_IsRemoteControlling(int)
{
    return false;
}

float CL_GetServerLoadProgress()
{
    return 0.0f;
}

bool CL_IsServerChangingMaps()
{
    return false;
}
