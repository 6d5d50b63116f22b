#include "cgame/cg_services_liveupdate.h"

bool CG_Scr_HasFindStruct()
{
    return false;
}

unsigned int CG_Scr_FindStruct(const float *origin)
{
    return 0;
}

void CG_SetCameraOverride(const float *origin, const float *angles)
{
}

bool CG_GetViewOrigin(float *origin)
{
    return false;
}
