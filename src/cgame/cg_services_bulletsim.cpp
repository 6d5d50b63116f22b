#include "cgame/cg_services_bulletsim.h"

#include "cgame/cg_local.h"
#include "qcommon/dvar.h"

namespace {

int s_bulletDamageMover = -1;

} // namespace

bool CG_ClientSideBullets()
{
    const dvar_t *dvar = Dvar_FindVar("sv_clientSideBullets");
    return dvar ? Dvar_GetBool(dvar) : true;
}

bool CG_IsBulletDamageScriptMover(int, const centity_t *cent)
{
    return cent && s_bulletDamageMover >= 0 && cent->nextState.number == s_bulletDamageMover;
}

void CG_SetBulletDamageScriptMoverForTest(int entnum)
{
    s_bulletDamageMover = entnum;
}

bool CG_PointInImpactVolume(int, const vec3_t)
{
    return false;
}

void CG_ResetBulletSimServices()
{
    s_bulletDamageMover = -1;
}
