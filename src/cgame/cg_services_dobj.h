#pragma once
// What the model-instance registry and the client game's poses ask of the client: the entity
// the local client predicts, and the client's per-frame skeleton memory. The dedicated server
// has no client game, so no entity is predicted; the skeleton memory is the client's own once
// it is built.
#include <cstdint>

struct DObj;
struct DObjAnimMat;

enum : int {
    CL_SKEL_MEMORY_SIZE = 262144,
    CL_SKEL_MEMORY_ALIGN = 16,
};

// The predicted player's entity number for the local client, -1 when there is none.
int CG_GetPredictedPlayerEntNum(int localClientNum);

// This frame's skeleton of the instance: the one it already has this frame, else a fresh block
// of the frame's memory; null when the frame's memory is used up (warned once a frame). The
// instance's lock is held by the caller.
DObjAnimMat *CL_GetSkelMemory(int localClientNum, DObj *obj);
// Starts a new frame of skeleton memory: every instance's skeleton is calculated again.
void CL_ResetSkeletonCache(int localClientNum);
int CL_GetSkelMemoryUsed(int localClientNum);
// Test-only: a smaller frame memory (0 restores the full size).
void CL_SetSkelMemoryLimitForTest(int bytes);
