#include "cgame/cg_services_highlight.h"

#include "cgame/cg_dvars.h"
#include "cgame/cg_local.h"
#include "cgame/cg_main.h"

namespace {

constexpr unsigned int kInfraredDefaultMaterial = 128;
constexpr unsigned int kInfraredMaterials = 384;

int EntityTeam(const CgameGlobals *cgameGlob, const centity_t *cent)
{
    const entity_state_t &es = cent->nextState;
    if (es.eType == ET_PLAYER)
        return es.clientNum < CG_MAX_CLIENTS ? cgameGlob->clientinfo[es.clientNum].team : 0;
    if (es.eType == ET_ACTOR)
        return es.lerp.u.actor.team;
    return es.lerp.faction.teamAndOwnerIndex & 0xF;
}

} // namespace

bool CG_IsEntityOnLocalTeam(int localClientNum, const centity_t *cent)
{
    const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    if (!cgameGlob || !cent)
        return false;
    const int local = cgameGlob->predictedPlayerState.clientNum;
    if (local < 0 || local >= CG_MAX_CLIENTS)
        return false;
    const int team = EntityTeam(cgameGlob, cent);
    return team != 0 && team == cgameGlob->clientinfo[local].team;
}

unsigned int CG_GetInfraredMaterialFlags()
{
    return CG_DvarBool("cg_infraredUseDefaultMaterial", false) ? kInfraredDefaultMaterial : kInfraredMaterials;
}

float BG_GetWeaponSonarRange(Weapon)
{
    return 1.0f;
}
