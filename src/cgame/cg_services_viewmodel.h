#pragma once
// What the view-model drawing asks of client-game parts not built yet: the view-model note
// tracks (their laser-off flag), the aim-down-sight overlay, the charge-shot level a fire event
// keeps on an entity and the weapon of a level, the player's movement speed, the flag that holds
// back the view model while snapshots are read, and the scene. The answers are those of a client
// with none of them: no notes, no overlay, no charge level, the weapon itself, no speed. The
// scene keeps the view models it was given so that the drawing can be followed.
#include "bgame/bg_services_cmd.h"

struct DObj;
struct centity_t;

int CG_TakeEntityChargeShotLevel(int localClientNum, centity_t *cent);
Weapon CG_GetChargeShotWeapon(Weapon weapon, int level);
float CG_GetPlayerMovementSpeed(int localClientNum);
bool CG_IsViewModelSuppressed(int localClientNum);
