#pragma once
// What the movers ask of the client game: the entities the entity pass found on mover
// trajectories this frame, and the pose of a client entity. The dedicated server has
// no client game: the list is empty and no entity is reached.
#include "universal/q_shared.h"

struct centity_t;

int CG_GetMovers(int localClientNum, const int **outList);
void CG_GetEntityPose(const centity_t *cent, vec3_t outOrigin, vec3_t outAngles);
void CG_SetEntityPose(centity_t *cent, const vec3_t origin, const vec3_t angles);
