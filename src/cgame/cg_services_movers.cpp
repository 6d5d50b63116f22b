/*
 * Lends out the frame's mover list and copies entity poses in and out.
 */
#include "cgame/cg_services_movers.h"

#include "cgame/cg_main.h"
#include "universal/com_vector.h"

int CG_GetMovers(int localClientNum, const int **outList)
{
    // cgArray is tested first, so the globals are not looked up without it.
    const CgameGlobals *cgameGlob = cgArray ? CG_GetLocalClientGlobals(localClientNum) : nullptr;
    if (!cgameGlob) {
        *outList = nullptr;
        return 0;
    }
    *outList = cgameGlob->movers;
    // The list is not copied: the caller reads the client globals' own array.
    return cgameGlob->moversCount;
}

void CG_GetEntityPose(const centity_t *cent, vec3_t outOrigin, vec3_t outAngles)
{
    Vec3Copy(cent->pose.origin, outOrigin);
    Vec3Copy(cent->pose.angles, outAngles);
}

void CG_SetEntityPose(centity_t *cent, const vec3_t origin, const vec3_t angles)
{
    Vec3Copy(origin, cent->pose.origin);
    Vec3Copy(angles, cent->pose.angles);
}
