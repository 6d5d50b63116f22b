#pragma once
// The life of one effect: spawning into the pools, the references that keep it alive, and how it
// is stopped, killed and collected. Callers outside the effects system hold FxUniqueHandles only.
#include <cstdint>

#include "EffectsCore/fx_system.h"

// A spawn queued for an "fx_spawn" worker.
struct FxSpawnRequest {
    float quat[4];
    float origin[3];
    FxUniqueHandle uniqueHandle;
    const FxEffectDef *def;
    int32_t msecBegin;
    FxUniqueHandle owner;
    int32_t dobjHandle;
    int32_t boneIndex;
    int32_t markEntnum;
    int16_t groundEntNum;
    uint8_t sortOrder;
    uint8_t localClientNum;
};

// The definition's flags with the bounding-box and portal-culling dvars applied.
uint16_t FX_AdjustedDefFlags(const FxEffectDef *def);
FxUniqueHandle FX_SpawnEffect(FxSystem *system, const FxEffectDef *def, int msecBegin, const float origin[3],
                              const float axis[3][3], int dobjHandle, int boneIndex, int runnerSortOrder,
                              FxUniqueHandle owner, int markEntnum, const FxOrientation *boltOffset, bool markFlag,
                              FxUniqueHandle uniqueHandle, int groundEntNum, float lightingSampleScale,
                              int lightingSampleHeight);

// Entry points: the creator's reference is kept (Spawn...) or given up at once (Play...).
FxUniqueHandle FX_SpawnEffectWithMarkEntity(int localClientNum, const FxEffectDef *def, int time,
                                            const float origin[3], const float axis[3][3], int markEntnum,
                                            bool markFlag, int groundEntNum);
FxUniqueHandle FX_PlayEffectWithMarkEntity(int localClientNum, const FxEffectDef *def, int time,
                                           const float origin[3], const float axis[3][3], int markEntnum,
                                           int groundEntNum);
// A one-shot effect at a time, origin and axis, its creator's reference given up at once; the
// unique handle, 0 when nothing spawned.
int FX_SpawnOrientedEffect(int localClientNum, const FxEffectDef *def, int time, const float origin[3],
                           const float axis[3][3]);
FxUniqueHandle FX_PlayEffectWithMarkOption(int localClientNum, const FxEffectDef *def, int time,
                                           const float origin[3], const float axis[3][3]);
FxUniqueHandle FX_PlayEffectWithLightingSample(int localClientNum, const FxEffectDef *def, int time,
                                               const float origin[3], const float axis[3][3],
                                               float lightingSampleScale, int lightingSampleHeight);

// Effects that follow a bone of a model instance (dobjHandle) or a dynamic entity; 0 when the bone
// cannot be placed. Only definitions that move with their effect keep the bone.
bool FX_NeedsBoltUpdates(const FxEffectDef *def);
FxUniqueHandle FX_SpawnBoltedEffect(int localClientNum, const FxEffectDef *def, int time, int dobjHandle, int boneIndex,
                                    const float origin[3], const float axis[3][3], int groundEntNum);
FxUniqueHandle FX_SpawnBoltedEffectWithOffset(int localClientNum, const FxEffectDef *def, int time, int dobjHandle,
                                              int boneIndex, const float offsetOrigin[3], const float offsetAxis[3][3]);
FxUniqueHandle FX_SpawnEffectOnTag(int localClientNum, const FxEffectDef *def, int time, int dobjHandle, int boneIndex);
FxUniqueHandle FX_PlayBoltedEffect(int localClientNum, const FxEffectDef *def, int time, int dobjHandle, int boneIndex,
                                   const float origin[3], const float axis[3][3], int groundEntNum);
FxUniqueHandle FX_PlayBoltedEffectWithOffset(int localClientNum, const FxEffectDef *def, int time, int dobjHandle,
                                             int boneIndex, const float offsetOrigin[3], const float offsetAxis[3][3]);
FxUniqueHandle FX_PlayEffectOnTag(int localClientNum, const FxEffectDef *def, int time, int dobjHandle, int boneIndex);
FxUniqueHandle FX_PlayDynEntEffect(int localClientNum, const FxEffectDef *def, int time, int dynEntId);

// Restarts a running effect's emission at msecNow.
void FX_RetriggerEffect(int localClientNum, FxEffect *effect, int msecNow);
void FX_RetriggerEffectHandle(int localClientNum, FxUniqueHandle handle, int msecNow);

// References.
void FX_AddRefToEffect(FxEffect *effect);
void FX_DelRefToEffect(FxSystem *system, FxEffect *effect);
void FX_AddOwnedEffectRef(FxUniqueHandle ownerHandle, FxSystem *system, FxEffect *newEffect);
void FX_DelOwnedEffectRef(FxSystem *system, FxUniqueHandle ownerHandle);
void FX_ReleaseCreatorRef(FxEffect *effect, FxSystem *system);
void FX_ReleaseLoopingRef(FxEffect *effect, FxSystem *system);

// Ending; the pointer forms want the effect locked by the caller.
void FX_ThroughWithEffectHandle(int localClientNum, FxUniqueHandle handle, bool killAll);
void FX_ThroughWithEffect(FxSystem *system, FxEffect *effect, bool killAll);
void FX_StopEffect(FxSystem *system, FxEffect *effect);
void FX_KillEffect(FxSystem *system, FxEffect *effect);
void FX_KillEffectElems(FxSystem *system, FxEffect *effect);
void FX_KillEffectDef(int localClientNum, const FxEffectDef *def);
void FX_KillAllEffects(int localClientNum);

void FX_HideEffectInExtracam(int localClientNum, FxUniqueHandle handle, bool hide);
int FX_GetEffectElapsedTime(int localClientNum, FxUniqueHandle handle);
bool FX_IsEffectGone(int localClientNum, FxUniqueHandle handle);
void FX_AssertAllocatedEffect(int localClientNum, FxUniqueHandle handle, const char *context);
// Prints the live effects whose 32-bit member at memberOffset equals value; the number printed.
int FX_PrintMatchingEffects(int localClientNum, int memberOffset, uint32_t value);

// Spawn requests.
FxUniqueHandle FX_QueueSpawnRequest(FxSystem *system, const FxSpawnRequest *request);
void FX_RunSpawnRequest(const FxSpawnRequest *request);
void FX_WaitForFxSpawnWorkers(int localClientNum);
// Gives the "fx_spawn" worker command its body and data size while the system runs (the
// renderer's command table holds an idle body until the two are joined); unbinding puts that back.
void FX_BindSpawnWorker();
void FX_UnbindSpawnWorker();
