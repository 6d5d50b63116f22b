#pragma once
// The client's per-frame skeleton memory: a bump area per local client, reset once a frame on
// the main thread and handed out to any thread with an interlocked add; model instances take
// their frame's bone matrices from it.
#include <cstdint>

struct DObj;
struct DObjAnimMat;

enum : int {
    CL_SKEL_MEMORY_ALIGN = 16,
    // The usable start is aligned inside the area, so one alignment's worth is never handed out.
    CL_SKEL_MEMORY_USABLE = 262144 - CL_SKEL_MEMORY_ALIGN,
};

// Main thread, between frames: a new frame stamp (never 0) and an empty area.
void CL_StartSkelFrame(int localClientNum);
// size rounded up to 16 bytes from the current frame's area; null when the frame's area is used
// up (the position stays advanced, so later requests of the frame fail too).
void *CL_AllocSkelMemory(uint32_t size);
int CL_GetSkelTimeStamp();
// This frame's skeleton of the instance in *outSkeleton. Returns non-zero when the bones of
// boneMask need no calculation: already computed this frame, or no memory (null handed out,
// warned once a frame). The instance's lock is held by the caller.
int CL_GetDObjSkeleton(DObj *obj, const uint32_t *boneMask, DObjAnimMat **outSkeleton);
// The one-bone form: non-zero when that bone needs no calculation. Warns on the client channel,
// once a frame of its own.
int CL_AllocSkeleton(DObj *obj, int boneIndex, DObjAnimMat **outSkeleton);
