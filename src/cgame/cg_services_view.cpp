/*
 * Answers view queries from the player state and the kill-camera fields, with fixed answers for
 * the missile camera, alternate scope, variable zoom and sight overlay.
 */
#include "cgame/cg_services_view.h"

#include "cgame/cg_local.h"
#include "cgame/cg_main.h"
#include "client/client.h"
#include "universal/assertive.h"

Weapon CG_GetPlayerViewWeapon(const player_state_t *ps, int localClientNum)
{
    ASSERT(localClientNum == 0);
    return ps->weapon;
}

Weapon CG_GetMissileCameraWeapon(int localClientNum)
{
    ASSERT(localClientNum == 0);
    return Weapon{0};
}

bool CG_IsKillCamActive(int localClientNum)
{
    const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    // Missing globals count as no kill camera, and the flag alone is not enough: the entity type
    // must be nonzero too.
    return cgameGlob && cgameGlob->inKillCam && cgameGlob->killCamEntityType != 0;
}

bool BG_WeaponHasAlternateScope(Weapon)
{
    return false;
}

bool BG_WeaponHasVariableZoom(Weapon)
{
    return false;
}

int BG_GetWeaponZoomLevel(const player_state_t *ps, Weapon)
{
    // The level comes from the player state whichever weapon is asked about.
    return ps->adsZoomSelect;
}

void BG_AddViewAngleOffsets(const player_state_t *, const CgameGlobals *, vec3_t) {}

bool CG_IsAdsOverlayShown(int, Weapon)
{
    return false;
}
