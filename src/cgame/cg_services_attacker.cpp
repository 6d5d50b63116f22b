#include "cgame/cg_services_attacker.h"

void CG_GetAttackerEyePosition(int, int, float out[3])
{
    out[0] = out[1] = out[2] = 0.0f;
}

void CG_GetAttackerViewAxes(int, int, float axes[3][3])
{
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j)
            axes[i][j] = i == j ? 1.0f : 0.0f;
    }
}

const WeaponDef *CG_GetAttackerMeleeWeapon(int, int)
{
    return nullptr;
}

const WeaponDef *CG_GetAttackerWeapon(int, int)
{
    return nullptr;
}
