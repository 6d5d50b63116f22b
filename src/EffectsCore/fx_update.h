#pragma once
// The effects of local client 0 once per client frame: the frame's time and cameras, the rewind
// when the client's time goes back, the four update batches and the spot-light update that run as
// worker commands, and the end of the frame. Per effect: its bolt, its box against the views, the
// looping and trail spawns over the elapsed window and its element lists.
#include <climits>
#include <cstdint>

#include "EffectsCore/fx_lifecycle.h"
#include "universal/com_workercmds.h"

enum : int {
    FX_UPDATE_BATCH_NON_DEPENDENT = 0,
    FX_UPDATE_BATCH_REMAINING = 1,
    FX_UPDATE_BATCH_NONSPRITE = 2,
    FX_UPDATE_BATCH_PORTALLED = 3,
    FX_UPDATE_BATCH_COUNT = 4,
};

// Client entity handles at and above this are not snapshot entities and are always valid bolts.
inline constexpr int FX_CLIENT_ENTITY_HANDLE_LIMIT = 1792;

// The data of a batch command: ring indices [first, last); both 0 runs the whole live ring.
struct FxUpdateCmd {
    int32_t localClientNum;
    int32_t first;
    int32_t last;
};

struct FxCameraParams {
    float origin[3];
    float axis[3][3];
    float tanHalfFovX;
    float tanHalfFovY;
    float zfar; // 0: no far plane
};

struct cg_refdef_t;

// The effects update command of one client frame, handed to each update the frame submits.
struct FxCmd {
    FxSystem *system;
    int32_t localClientNum;
    uint8_t infrared; // the frame's view is the infrared one
    uint8_t reserved; // always 0
};

// ---- Frame ----
// The frame's time, which effects update to and are drawn at, and the frame's length, which drives
// the occlusion fades.
void FX_SetFrameTime(int localClientNum, int time, int frameTime);
void FX_FillUpdateCmd(int localClientNum, bool infrared, FxCmd *cmd);
FxCameraParams FX_GetCameraParams(const cg_refdef_t *refdef, float zfar);
void FX_BeginFrame(int localClientNum);
void FX_SetNextUpdateTime(int localClientNum, int msec, int msecDraw);
void FX_SetCamera(int localClientNum, const FxCameraParams *params);
void FX_SetNextExtraCamera(int localClientNum, const FxCameraParams *params);
void FX_BuildCamera(FxCamera *camera, const FxCameraParams *params);
void FX_RewindTo(int localClientNum, int msec);
void FX_EndUpdate(int localClientNum);
void FX_SetGfxCloudCount(int localClientNum, int count);
void FX_BeginArchive();
void FX_EndArchive();

// The worker commands' bodies: a batch, and the spot-light effect.
void FX_RunUpdateCmd(const FxUpdateCmd *cmd, int batch);
void FX_RunSpotLightUpdateCmd(int localClientNum);
// Gives the batch and spot-light commands their bodies while the system runs; unbinding puts the
// renderer's idle bodies back.
void FX_BindUpdateWorkers();
void FX_UnbindUpdateWorkers();
WorkerCmdType *FX_UpdateWorkerCmd(int batch);

// ---- Effects ----
void FX_UpdateBatch(FxSystem *system, int first, int last, int batch);
int FX_EffectUpdateBatch(const FxEffect *effect);
void FX_UpdateEffect(FxSystem *system, FxEffect *effect);
void FX_UpdateEffectFull(FxSystem *system, FxEffect *effect, int msecUpdateBegin, int msecUpdateEnd, float distBegin,
                         float distEnd);
void FX_UpdateSpotLightEffect(FxSystem *system, FxEffect *effect);
// True when the effect lost its bolt and ended.
bool FX_UpdateEffectBolt(FxSystem *system, FxEffect *effect);

// The first elements of a new or restarted effect over [msecBegin, msecNow].
void FX_StartEffect(FxSystem *system, FxEffect *effect);
// Cull bits of a definition's box at a placement: 1 culled for the previous camera, 2 for the extra camera.
uint8_t FX_CullBoxAtPlacement(const FxSystem *system, const FxEffectDef *def, uint16_t flags, const float origin[3],
                              const float axis[3][3], bool hiddenInExtraCam, float mins[3], float maxs[3]);
void FX_SpawnEffectStartElems(FxSystem *system, FxEffect *effect, const FxSpatialFrame *frameBegin,
                              const FxSpatialFrame *frameEnd, int msecWhenPlayed, int msecUpdateEnd);
void FX_SpawnOneShotElems(FxSystem *system, FxEffect *effect, const FxSpatialFrame *frame, int msecWhenPlayed);
void FX_SpawnLoopingElems(FxSystem *system, FxEffect *effect, const FxElemDef *elemDef, int defIndex,
                          const FxSpatialFrame *frameBegin, const FxSpatialFrame *frameEnd, int msecWhenPlayed,
                          int msecUpdateBegin, int msecUpdateEnd);
void FX_SpawnRemainingLoopingElems(FxSystem *system, FxEffect *effect, int msecWhenPlayed, int msecFrom);
void FX_SpawnTrailElemsByDistance(FxSystem *system, FxEffect *effect, FxTrail *trail,
                                  const FxSpatialFrame *frameBegin, const FxSpatialFrame *frameEnd,
                                  int msecUpdateBegin, int msecUpdateEnd, float distBegin, float distEnd);
int FX_LimitStabilizeTimeForEffectDef(const FxEffectDef *def, int limit);
int FX_LimitStabilizeTimeForElemDef(const FxElemDef *elemDef, bool includeLooping, int limit);

// ---- Bolts ----
struct DynEntityPose;
// The client pose of a dynamic entity by its absolute id; null when there is none.
const DynEntityPose *FX_DynEntPose(int absId);
bool FX_GetBoltOrientation(int localClientNum, int dobjHandle, int boneIndex, FxOrientation *orient);
bool FX_IsBoltEntityValid(int localClientNum, int handle);
// world expressed in the client entity's space (its origin and angles); false without the entity.
bool FX_FrameInEntitySpace(int localClientNum, int entnum, const FxSpatialFrame *world, FxSpatialFrame *local);
// local taken out of the parent frame into the world.
void FX_ComposeFrames(const FxSpatialFrame *local, const FxSpatialFrame *parent, FxSpatialFrame *out);
// local taken out of the parent orientation into the world.
void FX_ComposeOrientations(const FxOrientation *local, const FxOrientation *parent, FxOrientation *out);
// world expressed in the parent orientation.
void FX_OrientationInSpaceOf(const FxOrientation *world, const FxOrientation *parent, FxOrientation *local);
int FX_GetEntityStateBit(int localClientNum, int handle);

// The spawn-request template of a child effect: no placement, owner, bolt or ground entity.
FxSpawnRequest *FX_InitSpawnParams(FxSpawnRequest *params, int localClientNum, const FxEffectDef *def, int msecBegin);
