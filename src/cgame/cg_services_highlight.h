#pragma once
// What the players' vision highlights ask of the weapon code: the infrared material flags and a weapon's sonar range.
#include "bgame/bg_weapons.h"

struct centity_t;

// 128 with "cg_infraredUseDefaultMaterial", else 384.
unsigned int CG_GetInfraredMaterialFlags();
// The weapon records of this build carry no sonar range: every weapon answers what no weapon
// does, 1.
float BG_GetWeaponSonarRange(Weapon weapon);
