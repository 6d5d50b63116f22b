#pragma once
// What the client dynamic entities ask of the client game's entities for the lights they carry:
// moving the light entity (nothing without a client game, as on the dedicated server) and
// clearing its tie to a dynent (the entity record keeps no such tie: nothing to clear). The
// light's placement is CG_GetEntityOriginAndAngles (cg_services_entities).
#include "universal/q_shared.h"

void CG_SetEntityOriginAndAngles(int localClientNum, int entityNum, const vec3_t origin, const vec3_t angles);
void CG_ClearEntityDynEntAttachment(int localClientNum, int entityNum);
