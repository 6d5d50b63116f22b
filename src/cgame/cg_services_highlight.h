#pragma once
// What the players' vision highlights ask of the weapon code: the infrared material flags and a weapon's sonar range.
#include "bgame/bg_weapons.h"

struct centity_t;

// 128 with "cg_infraredUseDefaultMaterial", else 384.
unsigned int CG_GetInfraredMaterialFlags();
// The sonar's reach: the weapon's, or that of its first attachment that is a sonar; 1 for no
// weapon.
float BG_GetWeaponSonarRange(Weapon weapon);
