#pragma once
// What the worker-command layer asks of the renderer and effects front end: their worker-command
// types and the scene-entity job group. The dedicated server queues none of these commands.
#include "universal/com_workercmds.h"

extern jqModule fx_spawnModule;
extern jqModule fx_update_spotModule;
extern jqModule fx_updateModule;
extern jqModule fx_update_remainingModule;
extern jqModule fx_update_nonspriteModule;
extern jqModule fx_update_portalledModule;
extern jqModule fx_drawModule;
extern jqModule fx_marks_drawModule;
extern jqModule r_add_staticmodelModule;
extern jqModule r_add_staticmodel_sunModule;
extern jqModule r_add_bspModule;
extern jqModule r_add_bsp_sunModule;
extern jqModule r_add_bsp_dlightModule;
extern jqModule r_add_smodels_dlightModule;
extern jqModule r_dpvs_staticModule;
extern jqModule r_dpvs_sceneentModule;
extern jqModule r_dpvs_dynmodelModule;
extern jqModule r_dpvs_dynbrushModule;
extern jqModule r_model_skinModule;
extern jqModule dobj_skelModule;
extern jqModule dobj_skinModule;
extern jqModule model_skelModule;
extern jqModule r_add_draw_callsModule;

extern WorkerCmdType fx_spawnWorkerCmd;
extern WorkerCmdType fx_update_spotWorkerCmd;
extern WorkerCmdType fx_updateWorkerCmd;
extern WorkerCmdType fx_update_remainingWorkerCmd;
extern WorkerCmdType fx_update_nonspriteWorkerCmd;
extern WorkerCmdType fx_update_portalledWorkerCmd;
extern WorkerCmdType fx_drawWorkerCmd;
extern WorkerCmdType fx_marks_drawWorkerCmd;
extern WorkerCmdType r_add_staticmodelWorkerCmd;
extern WorkerCmdType r_add_staticmodel_sunWorkerCmd;
extern WorkerCmdType r_add_bspWorkerCmd;
extern WorkerCmdType r_add_bsp_sunWorkerCmd;
extern WorkerCmdType r_add_bsp_dlightWorkerCmd;
extern WorkerCmdType r_add_smodels_dlightWorkerCmd;
extern WorkerCmdType r_dpvs_staticWorkerCmd;
extern WorkerCmdType r_dpvs_sceneentWorkerCmd;
extern WorkerCmdType r_dpvs_dynmodelWorkerCmd;
extern WorkerCmdType r_dpvs_dynbrushWorkerCmd;
extern WorkerCmdType r_model_skinWorkerCmd;
extern WorkerCmdType dobj_skelWorkerCmd;
extern WorkerCmdType dobj_skinWorkerCmd;
extern WorkerCmdType model_skelWorkerCmd;
extern WorkerCmdType r_add_draw_callsWorkerCmd;

// The group of the scene-entity surface commands (queued with Com_AddWorkerCmdEx).
extern jqBatchGroup r_sceneEntJobGroup;
