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
    return ps->adsZoomSelect;
}

void BG_AddViewAngleOffsets(const player_state_t *, const CgameGlobals *, vec3_t) {}

__attribute__((weak)) void CL_SetViewAngles(int localClientNum, const vec3_t angles)
{
    if (ClientActive *cl = CL_GetLocalClientGlobals(localClientNum)) {
        for (int i = 0; i < 3; ++i)
            cl->viewangles[i] = angles[i];
    }
}

__attribute__((weak)) void CL_ClampViewAngle(int localClientNum, int component, float min, float max)
{
    ASSERT_MSG((min <= max), "(min <= max)");
    ClientActive *cl = CL_GetLocalClientGlobals(localClientNum);
    if (!cl || component < 0 || component > 2)
        return;
    float &angle = cl->viewangles[component];
    angle = angle < min ? min : (angle > max ? max : angle);
}

bool CG_IsAdsOverlayShown(int, Weapon)
{
    return false;
}
