#pragma once
// What the players' vision highlights ask of the entity and weapon code: the team test, the
// infrared material flags and a weapon's sonar range.
#include "bgame/bg_weapons.h"

struct centity_t;

// The entity's team (a player's client info, an actor's, else its faction) is the local
// player's; never for team 0.
bool CG_IsEntityOnLocalTeam(int localClientNum, const centity_t *cent);
// 128 with "cg_infraredUseDefaultMaterial", else 384.
unsigned int CG_GetInfraredMaterialFlags();
// The weapon records of this build carry no sonar range: every weapon answers what no weapon
// does, 1.
float BG_GetWeaponSonarRange(Weapon weapon);
