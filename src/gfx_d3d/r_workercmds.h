#pragma once
// The renderer's worker-command types: one job function shape for all of them (fetch the
// parameters, test what the command waits for, run the body or ask to be run again later). The
// bodies belong to the front-end parts that own them and are bound here; a type without a body
// finishes without work.
#include <cstdint>

#include "universal/com_workercmds.h"

extern jqModule r_add_bspModule;
extern jqModule r_add_bsp_sunModule;
extern jqModule r_add_staticmodelModule;
extern jqModule r_add_staticmodel_sunModule;
extern jqModule r_add_bsp_dlightModule;
extern jqModule r_add_smodels_dlightModule;
extern jqModule r_draw_litModule;
extern jqModule r_draw_lit_bspModule;
extern jqModule r_draw_lit_static_modelModule;
extern jqModule r_draw_depthModule;
extern jqModule r_model_skinModule;
extern jqModule r_dpvs_staticModule;
extern jqModule r_dpvs_dynmodelModule;
extern jqModule r_dpvs_sceneentModule;
extern jqModule r_dpvs_dynbrushModule;
extern jqModule fx_updateModule;
extern jqModule fx_update_remainingModule;
extern jqModule fx_update_nonspriteModule;
extern jqModule fx_draw_nonspriteModule;
extern jqModule fx_update_portalledModule;
extern jqModule fx_post_updateModule;
extern jqModule fx_drawModule;
extern jqModule dobj_skelModule;
extern jqModule dobj_skinModule;
extern jqModule model_skelModule;
extern jqModule fx_marks_drawModule;
extern jqModule fx_update_spotModule;
extern jqModule fx_spawnModule;
extern jqModule r_add_draw_callsModule;
extern jqModule launch_async_bink_drawModule;

extern WorkerCmdType r_add_bspWorkerCmd;
extern WorkerCmdType r_add_bsp_sunWorkerCmd;
extern WorkerCmdType r_add_staticmodelWorkerCmd;
extern WorkerCmdType r_add_staticmodel_sunWorkerCmd;
extern WorkerCmdType r_add_bsp_dlightWorkerCmd;
extern WorkerCmdType r_add_smodels_dlightWorkerCmd;
extern WorkerCmdType r_draw_litWorkerCmd;
extern WorkerCmdType r_draw_lit_bspWorkerCmd;
extern WorkerCmdType r_draw_lit_static_modelWorkerCmd;
extern WorkerCmdType r_draw_depthWorkerCmd;
extern WorkerCmdType r_model_skinWorkerCmd;
extern WorkerCmdType r_dpvs_staticWorkerCmd;
extern WorkerCmdType r_dpvs_dynmodelWorkerCmd;
extern WorkerCmdType r_dpvs_sceneentWorkerCmd;
extern WorkerCmdType r_dpvs_dynbrushWorkerCmd;
extern WorkerCmdType fx_updateWorkerCmd;
extern WorkerCmdType fx_update_remainingWorkerCmd;
extern WorkerCmdType fx_update_nonspriteWorkerCmd;
extern WorkerCmdType fx_draw_nonspriteWorkerCmd;
extern WorkerCmdType fx_update_portalledWorkerCmd;
extern WorkerCmdType fx_post_updateWorkerCmd;
extern WorkerCmdType fx_drawWorkerCmd;
extern WorkerCmdType dobj_skelWorkerCmd;
extern WorkerCmdType dobj_skinWorkerCmd;
extern WorkerCmdType model_skelWorkerCmd;
extern WorkerCmdType fx_marks_drawWorkerCmd;
extern WorkerCmdType fx_update_spotWorkerCmd;
extern WorkerCmdType fx_spawnWorkerCmd;
extern WorkerCmdType r_add_draw_callsWorkerCmd;
extern WorkerCmdType launch_async_bink_drawWorkerCmd;

// The group of the scene-entity surface commands (queued with Com_AddWorkerCmdEx).
extern jqBatchGroup r_sceneEntJobGroup;
// The effects system's group of impact-mark adds.
extern jqBatchGroup fx_addMarkJobGroup;

// The parameter block of the world and static-model emission commands.
struct GfxViewInfo;
struct GfxWorkerCmdEmit {
    GfxViewInfo *viewInfo;
    void *sunShadow;
    int32_t surfaceList; // "r_add_bsp": 0 lit, 1 decal, 2 emissive, 3 emissive transparent
    uint8_t allowLightmapOnly;
    uint8_t pad[3];
};
static_assert(sizeof(GfxWorkerCmdEmit) == 16);

enum : int {
    ADD_ALL_BSP_SURFACES_EMISSIVE_TRANS = 3,
    R_WORKER_CMD_TYPE_COUNT = 28,
};

using GfxWorkerCmdBody = void (*)(void *data);
// Binds the body a type runs; null gives the type back its empty body.
void R_BindWorkerCmdBody(WorkerCmdType *type, GfxWorkerCmdBody body);
// What "fx_spawn" asks before it runs: true while the effect system blocks the spawn.
void R_BindFxSpawnBlockedTest(bool (*blocked)(void *data));
// Every body back to the front end's own and the spawn test to none (renderer shutdown).
void R_ResetWorkerCmdBodies();
// The dynamic-buffer fence "r_model_skin" waits for; never busy without a device.
bool R_DynamicFenceBusy();
