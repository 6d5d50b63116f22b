#include "cgame/cg_services_bulletsim.h"

#include "qcommon/dvar.h"

bool CG_ClientSideBullets()
{
    const dvar_t *dvar = Dvar_FindVar("sv_clientSideBullets");
    return dvar ? Dvar_GetBool(dvar) : true;
}

bool CG_PointInImpactVolume(int, const vec3_t)
{
    return false;
}
