#pragma once
// What the weapon visibility of players asks of the shared game's animations and of the weapon
// code before they answer it: whether a torso animation hides the weapon (none does here) and
// the hand tag a weapon is held by (the right hand's for every kind).
#include <cstdint>

bool BG_AnimHidesWeapon(int torsoAnim);
const char *CG_GetWeaponHandTag(int weaponType, int inventoryType);
