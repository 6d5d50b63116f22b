#pragma once
// The weapon shader parameters of a weapon model: ammo, EMP, rangefinder lock and aim fraction
// (weaponParam0), heat (weaponParam3) and the sonar view (weaponParam4).

struct GfxShaderConstantSet;
struct WeaponDobjInfo;
struct entity_state_t;

void CG_SetWeaponRangefinderParam(int localClientNum, GfxShaderConstantSet *constSet);
void CG_SetWeaponStateParams(int localClientNum, GfxShaderConstantSet *constSet, int totalAmmo, float adsFraction);
// A player's or turret's heat, 0 to 1; a non-zero cg_weaponHeat forces a quarter step.
float CG_GetWeaponHeat(const entity_state_t *es);
void CG_SetEntityWeaponHeatParam(int localClientNum, const entity_state_t *es, GfxShaderConstantSet *constSet);
// The held weapon shows the heat; the stowed one never does.
void CG_SetPlayerWeaponHeatOverrides(int localClientNum, const entity_state_t *es, const WeaponDobjInfo *info,
                                     int *head);
void CG_SetWeaponSonarParams(int localClientNum, GfxShaderConstantSet *constSet);
