#pragma once
// The client entity record's accessors: client-only entities and their in-use bits, the
// origin and angles client scripts place, and the per-type block of the pose.
#include "cgame/cg_local.h"


bool CG_FakeEntInUse(int localClientNum, int fakeEntNum);
// The client-only entities in use in order (at most CG_MAX_FAKE_ENTITIES), a word of the in-use
// bits at a time; returns their count.
int CG_GetFakeEntsInUse(int localClientNum, int *fakeEntNums);
centity_t *CG_GetFakeEntity(int localClientNum, int fakeEntNum);
float *CG_GetEntityOrigin(int localClientNum, int entnum);
// A stationary trajectory at the value, copied into the pose.
void CG_SetEntityOrigin(centity_t *cent, const vec3_t origin);
void CG_SetEntityAngles(centity_t *cent, const vec3_t angles);
void CG_ResetEntityTypeUnion(int localClientNum, centity_t *cent);
void CG_SetEntityTypeUnion(int localClientNum, centity_t *cent);
void CG_ChangeEntityType(int localClientNum, centity_t *cent);

// Moves a client entity (the light a dynamic entity carries); nothing without a client game.
void CG_SetEntityOriginAndAngles(int localClientNum, int entityNum, const vec3_t origin, const vec3_t angles);
void CG_ClearEntityDynEntAttachment(int localClientNum, int entityNum);
// The entities the entity pass found on mover trajectories this frame (none without a client
// game), and a client entity's pose.
int CG_GetMovers(int localClientNum, const int **outList);
void CG_GetEntityPose(const centity_t *cent, vec3_t outOrigin, vec3_t outAngles);
void CG_SetEntityPose(centity_t *cent, const vec3_t origin, const vec3_t angles);
