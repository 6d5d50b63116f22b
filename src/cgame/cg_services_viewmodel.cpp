#include "cgame/cg_services_viewmodel.h"

namespace {
int s_viewModelsAdded;
} // namespace

int CG_TakeEntityChargeShotLevel(int, centity_t *)
{
    return 0;
}

Weapon CG_GetChargeShotWeapon(Weapon weapon, int)
{
    return weapon;
}

float CG_GetPlayerMovementSpeed(int)
{
    return 0.0f;
}

bool CG_IsViewModelSuppressed(int)
{
    return false;
}

void CG_AddViewModelToScene(int, DObj *, const float *, bool)
{
    ++s_viewModelsAdded;
}

int CG_GetViewModelsAddedToScene()
{
    return s_viewModelsAdded;
}

void CG_ResetViewModelsAddedToScene()
{
    s_viewModelsAdded = 0;
}
