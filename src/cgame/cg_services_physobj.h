#pragma once
// What the client dynamic entities ask of the client game's entities for bullet pushes: the
// physics object a client entity moves with (none for 0 or -1) and the preset of its model
// (from the game models by the entity's model index). A dedicated server has no client
// entities, so none has either.
#include "physics/phys_objects.h"

struct PhysPreset;

physObjId CG_GetEntityPhysObj(int localClientNum, int entityNum);
const PhysPreset *CG_GetEntityModelPreset(int localClientNum, int entityNum);
