/*
 * Gives live update fixed "nothing found" answers for script structs, ignores the camera override
 * and copies out client 0's view origin.
 */
#include "cgame/cg_services_liveupdate.h"

#include "cgame/cg_main.h"
#include "universal/com_vector.h"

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
    const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(0);
    // Without a snapshot, origin is left unwritten.
    if (!cgameGlob || !cgameGlob->snap)
        return false;
    Vec3Copy(cgameGlob->refdef.vieworg, origin);
    return true;
}
