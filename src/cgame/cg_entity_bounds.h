#pragma once
// The box of a client entity as the server packed it into the entity state's solid value.
#include "universal/q_shared.h"

struct centity_t;

enum : int {
    CG_SOLID_BMODEL = 0xFFFFFF,
};

// The entity's local box from its non-zero solid value; with both absolute outputs also the world
// box around that box turned by the pose angles at the pose origin.
void CG_GetEntityLocalBounds(const centity_t *cent, vec3_t mins, vec3_t maxs, vec3_t absMins, vec3_t absMaxs);
