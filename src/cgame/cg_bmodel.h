#pragma once
// The world bounds of entities drawn as brush models: the model's local box turned by the pose's
// angles and moved to its origin, stored in the renderer's brush model and linked there.
#include "universal/q_shared.h"

struct centity_t;

// The smallest axis-aligned box holding the local box turned by angles and moved to origin.
void CG_BModelWorldBounds(const vec3_t localMins, const vec3_t localMaxs, const vec3_t origin, const vec3_t angles,
                          vec3_t mins, vec3_t maxs);
// Nothing without a render world or for a model index outside it.
void CG_UpdateBModelWorldBounds(int localClientNum, centity_t *cent);
