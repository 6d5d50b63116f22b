/*
 * Swaps a scope's overlay for the jammed one once the weapon is known, infrared and under an EMP;
 * otherwise, or without that material, the caller's overlay comes back, null included.
 */
#include "cgame/cg_emp_overlay.h"

#include "bgame/bg_weapon_props.h"
#include "bgame/bg_weapons.h"
#include "cgame/cg_media.h"
#include "cgame/cg_bullet_aim.h"
#include "cgame/cg_view_queries.h"

Material *CG_GetEmpScopeOverlay(int localClientNum, Weapon weapon, Material *overlay)
{
    if (!BG_IsKnownWeapon(weapon))
        return overlay;
    if (!BG_WeaponHasInfrared(weapon) || !CG_IsEmpActive(localClientNum))
        return overlay;
    Material *jammed = CG_MediaScreenMaterial("scope_overlay_envg_emp");
    return jammed ? jammed : overlay;
}
