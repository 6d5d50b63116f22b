#include "cgame/cg_services_bulletsim.h"

#include <map>
#include <string>

#include "bgame/bg_penetration.h"
#include "bgame/bg_player_state.h"
#include "bgame/bg_weapons.h"
#include "bgame/bg_weapons_def.h"
#include "cgame/cg_local.h"
#include "qcommon/dvar.h"

namespace {

std::map<std::string, int> s_calls;
int s_bulletDamageMover = -1;

void Count(const char *name)
{
    ++s_calls[name];
}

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

bool R_CullPointOutsideFrustum(int, const vec3_t, float)
{
    return false;
}

void BG_GetSpreadForWeapon(const player_state_t *, Weapon weapon, float *minSpread, float *maxSpread)
{
    Count("BG_GetSpreadForWeapon");
    const WeaponDef *def = BG_ValidateWeaponNumber(weapon) ? BG_GetWeaponDef(weapon) : nullptr;
    *minSpread = def ? def->hipSpreadStandMin : 0.0f;
    *maxSpread = def ? def->hipSpreadMax : 0.0f;
}

int CG_BulletSimServiceCalls(const char *name)
{
    const auto found = s_calls.find(name);
    return found == s_calls.end() ? 0 : found->second;
}

void CG_ResetBulletSimServices()
{
    s_calls.clear();
}
