#pragma once
// The renderer's wind inputs before the renderer exists: grass, leaves and trees that a dedicated
// server never draws, so the values are dropped.
#include "universal/q_shared.h"

void R_SetWindSlot(int slot, const vec3_t oscillation);
void R_SetWindSlotForce(int slot, float force);
void R_SetTreeBend(const vec3_t globalWind, float bend);
