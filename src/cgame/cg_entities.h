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
