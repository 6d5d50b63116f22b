#pragma once
// What the client dynamic entities ask of the client game's entities for the lights they carry:
// the light entity's placement, moving it, and clearing its tie to a dynent. A dedicated server
// has no client entities, so there is nothing to read or move.
#include "universal/q_shared.h"

// Zero origin and angles without a client game.
void CG_GetEntityOriginAndAngles(int localClientNum, int entityNum, vec3_t origin, vec3_t angles);
void CG_SetEntityOriginAndAngles(int localClientNum, int entityNum, const vec3_t origin, const vec3_t angles);
void CG_ClearEntityDynEntAttachment(int localClientNum, int entityNum);
