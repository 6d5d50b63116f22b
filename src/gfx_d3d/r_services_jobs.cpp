/*
 * Defines the worker-command types of the renderer and the effects system, with one shared worker
 * function standing behind them. Each command type points at the module that shares its name stem,
 * and each module points at R_WorkerCmdWithoutRenderer. When a batch runs, the function finds the
 * name through the batch's own module, opens the command, closes it at once as successful and
 * reports the batch done. No command data is read on the way. The commands can therefore be
 * defined and referred to like any others, while the work behind them stays empty.
 */
#include "gfx_d3d/r_services_jobs.h"

// The bodies belong to the renderer and the effects system, which a dedicated server does not
// run; a command that reached a worker here would finish without work.
static int R_WorkerCmdWithoutRenderer(jqBatch *batch)
{
    // The name comes from the batch's module, so one function can serve all the modules below: a
    // batch of fx_drawModule begins as "fx_draw", one of dobj_skelModule as "dobj_skel". A module
    // added here needs its own name string, or its commands begin under the name of another.
    void *data = Com_WorkerCmdBegin(batch, batch->Module->Name);
    // Begin and end must stay paired, and the pointer from the begin call goes back unchanged. The
    // data is never looked at, so its layout does not matter here.
    Com_WorkerCmdEnd(batch, data, true);
    // The batch counts as done on its first run; this function has no path that asks for another.
    return JQ_BATCH_DONE;
}

// The modules stand before the command types because those take their addresses. They are not
// static, so other source files can refer to them by name.
jqModule fx_spawnModule = {"fx_spawn", 0, R_WorkerCmdWithoutRenderer, 0, {}};
jqModule fx_update_spotModule = {"fx_update_spot", 0, R_WorkerCmdWithoutRenderer, 0, {}};
jqModule fx_updateModule = {"fx_update", 0, R_WorkerCmdWithoutRenderer, 0, {}};
jqModule fx_update_remainingModule = {"fx_update_remaining", 0, R_WorkerCmdWithoutRenderer, 0, {}};
jqModule fx_update_nonspriteModule = {"fx_update_nonsprite", 0, R_WorkerCmdWithoutRenderer, 0, {}};
jqModule fx_update_portalledModule = {"fx_update_portalled", 0, R_WorkerCmdWithoutRenderer, 0, {}};
jqModule fx_drawModule = {"fx_draw", 0, R_WorkerCmdWithoutRenderer, 0, {}};
jqModule fx_marks_drawModule = {"fx_marks_draw", 0, R_WorkerCmdWithoutRenderer, 0, {}};
jqModule r_add_staticmodelModule = {"r_add_staticmodel", 0, R_WorkerCmdWithoutRenderer, 0, {}};
jqModule r_add_staticmodel_sunModule = {"r_add_staticmodel_sun", 0, R_WorkerCmdWithoutRenderer, 0, {}};
jqModule r_add_bspModule = {"r_add_bsp", 0, R_WorkerCmdWithoutRenderer, 0, {}};
jqModule r_add_bsp_sunModule = {"r_add_bsp_sun", 0, R_WorkerCmdWithoutRenderer, 0, {}};
jqModule r_add_bsp_dlightModule = {"r_add_bsp_dlight", 0, R_WorkerCmdWithoutRenderer, 0, {}};
jqModule r_add_smodels_dlightModule = {"r_add_smodels_dlight", 0, R_WorkerCmdWithoutRenderer, 0, {}};
jqModule r_dpvs_staticModule = {"r_dpvs_static", 0, R_WorkerCmdWithoutRenderer, 0, {}};
jqModule r_dpvs_sceneentModule = {"r_dpvs_sceneent", 0, R_WorkerCmdWithoutRenderer, 0, {}};
jqModule r_dpvs_dynmodelModule = {"r_dpvs_dynmodel", 0, R_WorkerCmdWithoutRenderer, 0, {}};
jqModule r_dpvs_dynbrushModule = {"r_dpvs_dynbrush", 0, R_WorkerCmdWithoutRenderer, 0, {}};
jqModule r_model_skinModule = {"r_model_skin", 0, R_WorkerCmdWithoutRenderer, 0, {}};
jqModule dobj_skelModule = {"dobj_skel", 0, R_WorkerCmdWithoutRenderer, 0, {}};
jqModule dobj_skinModule = {"dobj_skin", 0, R_WorkerCmdWithoutRenderer, 0, {}};
jqModule model_skelModule = {"model_skel", 0, R_WorkerCmdWithoutRenderer, 0, {}};
jqModule r_add_draw_callsModule = {"r_add_draw_calls", 0, R_WorkerCmdWithoutRenderer, 0, {}};

// Each command type must point at the module of its own name. A crossed pair would still compile
// and run, since the worker function is shared, but the command would begin under the wrong name.
WorkerCmdType fx_spawnWorkerCmd = {&fx_spawnModule, 60, {0}, 0, nullptr, nullptr};
WorkerCmdType fx_update_spotWorkerCmd = {&fx_update_spotModule, 32, {0}, 0, nullptr, nullptr};
WorkerCmdType fx_updateWorkerCmd = {&fx_updateModule, 32, {0}, 0, nullptr, nullptr};
WorkerCmdType fx_update_remainingWorkerCmd = {&fx_update_remainingModule, 32, {0}, 0, nullptr, nullptr};
WorkerCmdType fx_update_nonspriteWorkerCmd = {&fx_update_nonspriteModule, 32, {0}, 0, nullptr, nullptr};
WorkerCmdType fx_update_portalledWorkerCmd = {&fx_update_portalledModule, 32, {0}, 0, nullptr, nullptr};
WorkerCmdType fx_drawWorkerCmd = {&fx_drawModule, 80, {0}, 0, nullptr, nullptr};
WorkerCmdType fx_marks_drawWorkerCmd = {&fx_marks_drawModule, 20, {0}, 0, nullptr, nullptr};
WorkerCmdType r_add_staticmodelWorkerCmd = {&r_add_staticmodelModule, 16, {0}, 0, nullptr, nullptr};
WorkerCmdType r_add_staticmodel_sunWorkerCmd = {&r_add_staticmodel_sunModule, 16, {0}, 0, nullptr, nullptr};
WorkerCmdType r_add_bspWorkerCmd = {&r_add_bspModule, 16, {0}, 0, nullptr, nullptr};
WorkerCmdType r_add_bsp_sunWorkerCmd = {&r_add_bsp_sunModule, 16, {0}, 0, nullptr, nullptr};
WorkerCmdType r_add_bsp_dlightWorkerCmd = {&r_add_bsp_dlightModule, 16, {0}, 0, nullptr, nullptr};
WorkerCmdType r_add_smodels_dlightWorkerCmd = {&r_add_smodels_dlightModule, 16, {0}, 0, nullptr, nullptr};
WorkerCmdType r_dpvs_staticWorkerCmd = {&r_dpvs_staticModule, 16, {0}, 0, nullptr, nullptr};
WorkerCmdType r_dpvs_sceneentWorkerCmd = {&r_dpvs_sceneentModule, 16, {0}, 0, nullptr, nullptr};
WorkerCmdType r_dpvs_dynmodelWorkerCmd = {&r_dpvs_dynmodelModule, 16, {0}, 0, nullptr, nullptr};
WorkerCmdType r_dpvs_dynbrushWorkerCmd = {&r_dpvs_dynbrushModule, 16, {0}, 0, nullptr, nullptr};
WorkerCmdType r_model_skinWorkerCmd = {&r_model_skinModule, 48, {0}, 0, nullptr, nullptr};
WorkerCmdType dobj_skelWorkerCmd = {&dobj_skelModule, 4, {0}, 0, nullptr, nullptr};
WorkerCmdType dobj_skinWorkerCmd = {&dobj_skinModule, 4, {0}, 0, nullptr, nullptr};
WorkerCmdType model_skelWorkerCmd = {&model_skelModule, 36, {0}, 0, nullptr, nullptr};
WorkerCmdType r_add_draw_callsWorkerCmd = {&r_add_draw_callsModule, 4, {0}, 0, nullptr, nullptr};

// Static storage starts this group zeroed, before any code runs.
jqBatchGroup r_sceneEntJobGroup;
