#include "cgame/cg_services_weapons.h"

bool CG_WeaponOptionsSuitWeapon(uint32_t, Weapon)
{
    return true;
}

void CG_PrepareWeaponOptionMaterials(uint32_t, Weapon)
{
}

void CG_GetWeaponImpactEffects(int, int, const FxEffectDef **effect, unsigned int *soundId)
{
    *effect = nullptr;
    *soundId = 0;
}

void CG_ComputeLocalPlayerAimTrace(BulletHitInfo *, int, int *count)
{
    *count = 0;
}
