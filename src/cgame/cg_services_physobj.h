#pragma once
// What the client dynamic entities ask of the client game's entities for bullet pushes: the
// physics object a client entity moves with (null for none) and the preset of its model's
// instance (null for none). Without a running client game (the dedicated server) no entity has
// either.
#include "physics/phys_objects.h"

struct PhysPreset;

physObjId CG_GetEntityPhysObj(int localClientNum, int entityNum);
const PhysPreset *CG_GetEntityModelPreset(int localClientNum, int entityNum);
