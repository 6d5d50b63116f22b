#pragma once
// What the server asks of the client game's weapon-options table before the client game is
// built: a dedicated server loads no options table, so nothing restricts an option and there
// are no materials to prepare.
#include <cstdint>

#include "bgame/bg_weapons.h"

bool CG_WeaponOptionsSuitWeapon(uint32_t options, Weapon weapon);
void CG_PrepareWeaponOptionMaterials(uint32_t options, Weapon weapon);
