#pragma once
// What a physics vehicle held to its path asks of the client game: the entity's position and
// angles interpolated between its snapshots. A dedicated server has no client entities.
#include "universal/q_shared.h"

// False when the entity has no client entity with a vehicle.
bool CG_VehiclePathTarget(int entityNum, vec3_t origin, vec3_t angles);
