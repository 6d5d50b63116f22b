#pragma once
// What the view-model drawing asks of client-game parts not built yet: the charge-shot level a
// fire event keeps on an entity and the weapon of a level, and the player's movement speed. The
// answers are those of a client with none of them: no charge level, the weapon itself, no speed.
#include "bgame/bg_services_cmd.h"

struct centity_t;

int CG_TakeEntityChargeShotLevel(int localClientNum, centity_t *cent);
Weapon CG_GetChargeShotWeapon(Weapon weapon, int level);
float CG_GetPlayerMovementSpeed(int localClientNum);
