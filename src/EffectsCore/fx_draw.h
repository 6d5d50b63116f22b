#pragma once
// Effect drawing once per frame and view: elements are set up and culled on "fx_elemsetup"
// workers, the one "fx_draw" command reserves geometry, emits draw surfaces and starts the
// "fx_draw_sprite_geo" and "fx_draw_trail_geo" workers, which write the vertices into the ranges
// reserved for them. Results travel between the stages in one static set of draw buffers.
#include <cstdint>

#include "EffectsCore/fx_draw_elem.h"
#include "EffectsCore/fx_draw_trail.h"
#include "EffectsCore/fx_beam.h"
#include "EffectsCore/fx_sprite.h"
#include "universal/com_workercmds.h"

enum : int {
    FX_ELEM_SETUP_BATCH_ELEMS = 256,
    FX_SPRITE_GEO_BATCH_ELEMS = 50,
    FX_TRAIL_GEO_BATCH_VERTS = 768,
};

struct FxCountInfo {
    int32_t effectIndex; // position in the active-effect list
    uint32_t cloudCount;
    uint32_t spriteCount;
};

struct FxElemDrawEntry {
    FxEffect *effect;
    uint16_t *indices;
    uint16_t firstParticleCloudIndex;
    uint16_t baseVertex;
    uint16_t numParticleCloudAlloc;
    uint16_t numCodeMeshAlloc;
};

struct FxTrailAllocEntry {
    uint16_t *indices;
    uint16_t baseVertex;
};

struct FxTrailAlloc {
    FxTrailAllocEntry effects[FX_EFFECT_LIMIT];
    FxTrailDrawRecord trails[FX_TRAIL_LIMIT];
};

struct FxDrawBuffers {
    uint32_t elemDrawBits[FX_ELEM_LIMIT / 32];
    FxCountInfo countInfo[FX_EFFECT_LIMIT];
    FxElemDrawEntry elemDraw[FX_EFFECT_LIMIT];
    FxElemDrawState elemDrawState[FX_ELEM_LIMIT];
    FxTrailNeeds trailRequired[FX_EFFECT_LIMIT];
    FxTrailAlloc trailAlloc;
    uint16_t trailEffectHandles[FX_EFFECT_LIMIT];
    int32_t countInfoCount;
    int32_t trailEffectCount;
};

struct FxGenerateVertsCmd {
    FxSystem *system;
    const FxBeamInfo *beamInfo;
    const FxPostLightInfo *postLightInfo;
    const FxSpriteInfo *spriteInfo;
    int32_t localClientNum;
    FxGenerateView view;
    int32_t viewIndex;
    FxDrawBuffers *drawBuffers;
};
static_assert(sizeof(FxGenerateVertsCmd) <= WORKER_CMD_INLINE_DATA_SIZE);

extern WorkerCmdType fx_elemsetupWorkerCmd;
extern WorkerCmdType fx_draw_sprite_geoWorkerCmd;
extern WorkerCmdType fx_draw_trail_geoWorkerCmd;
extern WorkerCmdType fx_allocWorkerCmd;
extern WorkerCmdType fx_add_surfsWorkerCmd;

FxDrawBuffers *FX_GetDrawBuffers();
void FX_ResetDrawBuffers(FxDrawBuffers *buffers);
void FX_FillGenerateVertsCmd(int localClientNum, int viewIndex, const FxGenerateView *view,
                             FxGenerateVertsCmd *cmd);
// Queues the element-setup commands of the view (only with fx_enable and fx_draw).
void FX_StartElemSetup(const FxGenerateVertsCmd *cmd);
// The renderer's effect step for one view: sort, reset, fill, set up, queue "fx_draw".
void FX_QueueDrawEffects(int localClientNum, int viewIndex, const FxGenerateView *view);
// The body of "fx_draw".
void FX_GenerateVerts(const FxGenerateVertsCmd *cmd);
void FX_WaitForFXDrawWorkers();

// Gives "fx_draw" its body while the system runs.
void FX_BindDrawWorker();
void FX_UnbindDrawWorker();
