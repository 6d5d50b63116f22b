#include "cgame/cg_services_movers.h"

#include "universal/com_vector.h"

int CG_GetMovers(int localClientNum, const int **outList)
{
    *outList = nullptr;
    return 0;
}

void CG_GetEntityPose(const centity_t *cent, vec3_t outOrigin, vec3_t outAngles)
{
    Vec3Clear(outOrigin);
    Vec3Clear(outAngles);
}

void CG_SetEntityPose(centity_t *cent, const vec3_t origin, const vec3_t angles)
{
}

void CG_RelinkEntity(int localClientNum, int entityNum)
{
}
