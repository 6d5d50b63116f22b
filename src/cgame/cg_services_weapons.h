#pragma once
// What the server asks of the client game's weapon-options table before the client game is
// built: a dedicated server loads no options table, so nothing restricts an option and there
// are no materials to prepare.
#include <cstdint>

#include "bgame/bg_weapons.h"

struct FxEffectDef;

// The impact effect and sound alias id of a weapon impact type (1 to 5) on a surface type; the
// dedicated server loads no impact tables, so there is neither.
void CG_GetWeaponImpactEffects(int impactType, int surfaceType, const FxEffectDef **effect, unsigned int *soundId);

bool CG_WeaponOptionsSuitWeapon(uint32_t options, Weapon weapon);
void CG_PrepareWeaponOptionMaterials(uint32_t options, Weapon weapon);
