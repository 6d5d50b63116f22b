/*
 * Routes the renderer's and effects' worker commands through one job callback. Each command type
 * points to a module, and all modules share R_WorkerCmd, which finds the table entry by module
 * address, asks its wait test whether earlier work is still pending, and then either requeues the
 * batch or runs the body. Order between commands comes from these wait tests, not from blocking a
 * thread. Some effect commands start without a body and receive one through R_BindWorkerCmdBody;
 * R_ResetWorkerCmdBodies puts the table back to its initial bodies.
 */
#include "gfx_d3d/r_workercmds.h"

#include <sched.h>

#include "gfx_d3d/r_add_bsp.h"
#include "gfx_d3d/r_add_draw_calls.h"
#include "gfx_d3d/r_add_staticmodel.h"
#include "gfx_d3d/r_cinematic_bink.h"
#include "gfx_d3d/r_dlight_shadow.h"
#include "gfx_d3d/r_dpvs_entity.h"
#include "gfx_d3d/r_dpvs_static.h"
#include "gfx_d3d/r_model_pose.h"
#include "gfx_d3d/r_model_skin.h"
#include "gfx_d3d/r_skin_records.h"
#include "gfx_d3d/r_workercmds_glue.h"
#include "gfx_d3d/rb_drawlist_cmds.h"
#include "gfx_d3d/rb_shadow.h"
#include "universal/assertive.h"
#include "win32/win_threads.h"

// The two groups are not tied to a module here. The marks draw command polls both before it runs.
jqBatchGroup r_sceneEntJobGroup;
jqBatchGroup fx_addMarkJobGroup;

namespace {

// Declared ahead because the module definitions below need its address, while its own definition
// needs the table that refers to them.
int R_WorkerCmd(jqBatch *batch);

} // namespace

// clang-format off
jqModule r_add_bspModule = {"r_add_bsp", 0, R_WorkerCmd, 0, {}};
// The modules differ in name and identity only. The address is what the dispatcher looks up, so
// two command types must not share a module, or the first table entry would serve both.
jqModule r_add_bsp_sunModule = {"r_add_bsp_sun", 0, R_WorkerCmd, 0, {}};
jqModule r_add_staticmodelModule = {"r_add_staticmodel", 0, R_WorkerCmd, 0, {}};
jqModule r_add_staticmodel_sunModule = {"r_add_staticmodel_sun", 0, R_WorkerCmd, 0, {}};
jqModule r_add_bsp_dlightModule = {"r_add_bsp_dlight", 0, R_WorkerCmd, 0, {}};
jqModule r_add_smodels_dlightModule = {"r_add_smodels_dlight", 0, R_WorkerCmd, 0, {}};
jqModule r_draw_litModule = {"r_draw_lit", 0, R_WorkerCmd, 0, {}};
jqModule r_draw_lit_bspModule = {"r_draw_lit_bsp", 0, R_WorkerCmd, 0, {}};
jqModule r_draw_lit_static_modelModule = {"r_draw_lit_static_model", 0, R_WorkerCmd, 0, {}};
jqModule r_draw_depthModule = {"r_draw_depth", 0, R_WorkerCmd, 0, {}};
jqModule r_model_skinModule = {"r_model_skin", 0, R_WorkerCmd, 0, {}};
// The group of this module holds back the six commands that add world surfaces and static models,
// including their sun and dynamic light variants.
jqModule r_dpvs_staticModule = {"r_dpvs_static", 0, R_WorkerCmd, 0, {}};
jqModule r_dpvs_dynmodelModule = {"r_dpvs_dynmodel", 0, R_WorkerCmd, 0, {}};
jqModule r_dpvs_sceneentModule = {"r_dpvs_sceneent", 0, R_WorkerCmd, 0, {}};
jqModule r_dpvs_dynbrushModule = {"r_dpvs_dynbrush", 0, R_WorkerCmd, 0, {}};
jqModule fx_updateModule = {"fx_update", 0, R_WorkerCmd, 0, {}};
// Waits for the spot update, and is itself waited for by the post update.
jqModule fx_update_remainingModule = {"fx_update_remaining", 0, R_WorkerCmd, 0, {}};
jqModule fx_update_nonspriteModule = {"fx_update_nonsprite", 0, R_WorkerCmd, 0, {}};
jqModule fx_draw_nonspriteModule = {"fx_draw_nonsprite", 0, R_WorkerCmd, 0, {}};
jqModule fx_update_portalledModule = {"fx_update_portalled", 0, R_WorkerCmd, 0, {}};
jqModule fx_post_updateModule = {"fx_post_update", 0, R_WorkerCmd, 0, {}};
jqModule fx_drawModule = {"fx_draw", 0, R_WorkerCmd, 0, {}};
jqModule dobj_skelModule = {"dobj_skel", 0, R_WorkerCmd, 0, {}};
jqModule dobj_skinModule = {"dobj_skin", 0, R_WorkerCmd, 0, {}};
jqModule model_skelModule = {"model_skel", 0, R_WorkerCmd, 0, {}};
jqModule fx_marks_drawModule = {"fx_marks_draw", 0, R_WorkerCmd, 0, {}};
// Gates both the remaining update and the non-sprite draw, so a stuck batch here holds up the
// later effect stages as well.
jqModule fx_update_spotModule = {"fx_update_spot", 0, R_WorkerCmd, 0, {}};
jqModule fx_spawnModule = {"fx_spawn", 0, R_WorkerCmd, 0, {}};
jqModule r_add_draw_callsModule = {"r_add_draw_calls", 0, R_WorkerCmd, 0, {}};
jqModule launch_async_bink_drawModule = {"launch_async_bink_draw", 0, R_WorkerCmd, 0, {}};

// One command type for each module above. A new command needs a module, a type here and a row in
// s_table; without the row the dispatcher's assertion fails.
WorkerCmdType r_add_bspWorkerCmd = {&r_add_bspModule, 16, {0}, 0, nullptr, nullptr};
WorkerCmdType r_add_bsp_sunWorkerCmd = {&r_add_bsp_sunModule, 16, {0}, 0, nullptr, nullptr};
WorkerCmdType r_add_staticmodelWorkerCmd = {&r_add_staticmodelModule, 16, {0}, 0, nullptr, nullptr};
WorkerCmdType r_add_staticmodel_sunWorkerCmd = {&r_add_staticmodel_sunModule, 16, {0}, 0, nullptr, nullptr};
WorkerCmdType r_add_bsp_dlightWorkerCmd = {&r_add_bsp_dlightModule, 16, {0}, 0, nullptr, nullptr};
WorkerCmdType r_add_smodels_dlightWorkerCmd = {&r_add_smodels_dlightModule, 16, {0}, 0, nullptr, nullptr};
WorkerCmdType r_draw_litWorkerCmd = {&r_draw_litModule, 20, {0}, 0, nullptr, nullptr};
WorkerCmdType r_draw_lit_bspWorkerCmd = {&r_draw_lit_bspModule, 20, {0}, 0, nullptr, nullptr};
WorkerCmdType r_draw_lit_static_modelWorkerCmd = {&r_draw_lit_static_modelModule, 20, {0}, 0, nullptr, nullptr};
WorkerCmdType r_draw_depthWorkerCmd = {&r_draw_depthModule, 16, {0}, 0, nullptr, nullptr};
// The skinning command's only gate is the dynamic fence test, not the state of another module.
WorkerCmdType r_model_skinWorkerCmd = {&r_model_skinModule, 48, {0}, 0, nullptr, nullptr};
WorkerCmdType r_dpvs_staticWorkerCmd = {&r_dpvs_staticModule, 16, {0}, 0, nullptr, nullptr};
WorkerCmdType r_dpvs_dynmodelWorkerCmd = {&r_dpvs_dynmodelModule, 16, {0}, 0, nullptr, nullptr};
WorkerCmdType r_dpvs_sceneentWorkerCmd = {&r_dpvs_sceneentModule, 16, {0}, 0, nullptr, nullptr};
WorkerCmdType r_dpvs_dynbrushWorkerCmd = {&r_dpvs_dynbrushModule, 16, {0}, 0, nullptr, nullptr};
// Of the effect types, the non-sprite draw and the post update have a body from the start. The
// others, marks and spawn included, do nothing until one is bound.
WorkerCmdType fx_updateWorkerCmd = {&fx_updateModule, 32, {0}, 0, nullptr, nullptr};
WorkerCmdType fx_update_remainingWorkerCmd = {&fx_update_remainingModule, 32, {0}, 0, nullptr, nullptr};
WorkerCmdType fx_update_nonspriteWorkerCmd = {&fx_update_nonspriteModule, 32, {0}, 0, nullptr, nullptr};
WorkerCmdType fx_draw_nonspriteWorkerCmd = {&fx_draw_nonspriteModule, 32, {0}, 0, nullptr, nullptr};
WorkerCmdType fx_update_portalledWorkerCmd = {&fx_update_portalledModule, 32, {0}, 0, nullptr, nullptr};
WorkerCmdType fx_post_updateWorkerCmd = {&fx_post_updateModule, 32, {0}, 0, nullptr, nullptr};
WorkerCmdType fx_drawWorkerCmd = {&fx_drawModule, 80, {0}, 0, nullptr, nullptr};
// Neither this nor the next two types has a wait test, so the dispatcher itself puts no order
// between skeleton and skinning batches.
WorkerCmdType dobj_skelWorkerCmd = {&dobj_skelModule, 4, {0}, 0, nullptr, nullptr};
WorkerCmdType dobj_skinWorkerCmd = {&dobj_skinModule, 4, {0}, 0, nullptr, nullptr};
WorkerCmdType model_skelWorkerCmd = {&model_skelModule, 36, {0}, 0, nullptr, nullptr};
WorkerCmdType fx_marks_drawWorkerCmd = {&fx_marks_drawModule, 20, {0}, 0, nullptr, nullptr};
WorkerCmdType fx_update_spotWorkerCmd = {&fx_update_spotModule, 32, {0}, 0, nullptr, nullptr};
WorkerCmdType fx_spawnWorkerCmd = {&fx_spawnModule, 60, {0}, 0, nullptr, nullptr};
WorkerCmdType r_add_draw_callsWorkerCmd = {&r_add_draw_callsModule, 4, {0}, 0, nullptr, nullptr};
WorkerCmdType launch_async_bink_drawWorkerCmd = {&launch_async_bink_drawModule, 0, {0}, 0, nullptr, nullptr};
// clang-format on

namespace {

// Looks at the module's whole group, so one outstanding batch from whichever view or caller is
// enough to hold back a dependent command. An idle group holds nothing back, which means the work
// to be waited for has to be queued before the command that depends on it.
bool Pending(jqModule &module)
{
    return jqPoll(&module.Group) != 0;
}

// Surfaces are added from the results of static visibility, so the add commands stay queued until
// it has finished. The unused parameter is there to fit the table's signature.
bool StaticVisibilityPending(void *)
{
    return Pending(r_dpvs_staticModule);
}

// Adapts R_DynamicFenceBusy to the signature of a wait test.
bool FenceBusy(void *)
{
    return R_DynamicFenceBusy();
}

bool SpotUpdatePending(void *)
{
    return Pending(fx_update_spotModule);
}

// The non-sprite draw needs three updates finished: non-sprite, spot and portalled. The plain and
// remaining updates do not delay it.
bool NonSpriteDrawWaits(void *)
{
    return Pending(fx_update_nonspriteModule) || Pending(fx_update_spotModule) || Pending(fx_update_portalledModule);
}

// The spot update is not tested here directly; it comes in through the remaining update, which
// waits for it.
bool PostUpdateWaits(void *)
{
    return Pending(fx_update_remainingModule) || Pending(fx_update_nonspriteModule) ||
           Pending(fx_update_portalledModule);
}

// Mixes two kinds of wait: the static model modules by their own groups, and the scene entity and
// mark-adding jobs by the free-standing groups defined at the top.
bool MarksDrawWaits(void *)
{
    return Pending(r_add_staticmodelModule) || Pending(r_add_staticmodel_sunModule) || jqPoll(&r_sceneEntJobGroup) ||
           jqPoll(&fx_addMarkJobGroup);
}

// Bound by R_BindFxSpawnBlockedTest; null means that spawning is never held back.
bool (*s_fxSpawnBlocked)(void *);

// The table stores this fixed wrapper, so the test behind it can be exchanged without changing the
// table. It is the one wait test here that passes the command data on.
bool FxSpawnBlocked(void *data)
{
    return s_fxSpawnBlocked && s_fxSpawnBlocked(data);
}

// One row per command type: what it waits for and what it runs.
struct WorkerCmdEntry {
    WorkerCmdType *type;
    // Null means the command runs as soon as a worker takes it. Wait tests must not form a circle:
    // two commands waiting for each other's groups would be requeued for ever.
    bool (*waits)(void *data);
    // Set for the post update alone.
    bool yieldBeforeRequeue;
    // The body in use now. Null is allowed: the batch then completes without work.
    GfxWorkerCmdBody body;
    GfxWorkerCmdBody ownBody; // the front end's own, back after a reset
};

// The renderer's table, in its order.
WorkerCmdEntry s_table[R_WORKER_CMD_TYPE_COUNT + 2] = {
    {&r_add_bspWorkerCmd, StaticVisibilityPending, false, R_AddBspCmd, R_AddBspCmd},
    {&r_add_bsp_sunWorkerCmd, StaticVisibilityPending, false, R_AddBspSunCmd, R_AddBspSunCmd},
    {&r_add_staticmodelWorkerCmd, StaticVisibilityPending, false, R_AddStaticModelCmd, R_AddStaticModelCmd},
    {&r_add_staticmodel_sunWorkerCmd, StaticVisibilityPending, false, R_AddStaticModelSunCmd,
     R_AddStaticModelSunCmd},
    {&r_add_bsp_dlightWorkerCmd, StaticVisibilityPending, false, R_AddBspDLightCmd, R_AddBspDLightCmd},
    {&r_add_smodels_dlightWorkerCmd, StaticVisibilityPending, false, R_AddSModelsDLightCmd,
     R_AddSModelsDLightCmd},
    {&r_draw_litWorkerCmd, nullptr, false, R_DrawLitCmd, R_DrawLitCmd},
    {&r_draw_lit_bspWorkerCmd, nullptr, false, R_DrawLitBspCmd, R_DrawLitBspCmd},
    {&r_draw_lit_static_modelWorkerCmd, nullptr, false, R_DrawLitStaticModelCmd, R_DrawLitStaticModelCmd},
    {&r_draw_depthWorkerCmd, nullptr, false, R_DrawDepthCmd, R_DrawDepthCmd},
    {&r_model_skinWorkerCmd, FenceBusy, false, R_SkinXModelCmd, R_SkinXModelCmd},
    {&r_dpvs_staticWorkerCmd, nullptr, false, R_DpvsStaticCellsCmd, R_DpvsStaticCellsCmd},
    {&r_dpvs_dynmodelWorkerCmd, nullptr, false, R_DpvsDynModelCellsCmd, R_DpvsDynModelCellsCmd},
    {&r_dpvs_sceneentWorkerCmd, nullptr, false, R_DpvsSceneEntCellsCmd, R_DpvsSceneEntCellsCmd},
    {&r_dpvs_dynbrushWorkerCmd, nullptr, false, R_DpvsDynBrushCellsCmd, R_DpvsDynBrushCellsCmd},
    {&fx_updateWorkerCmd, nullptr, false, nullptr, nullptr},
    {&fx_update_remainingWorkerCmd, SpotUpdatePending, false, nullptr, nullptr},
    {&fx_update_nonspriteWorkerCmd, nullptr, false, nullptr, nullptr},
    {&fx_draw_nonspriteWorkerCmd, NonSpriteDrawWaits, false, R_ProcessCmd_FxDrawNonSprite,
     R_ProcessCmd_FxDrawNonSprite},
    {&fx_update_portalledWorkerCmd, nullptr, false, nullptr, nullptr},
    {&fx_post_updateWorkerCmd, PostUpdateWaits, true, R_ProcessCmd_FxPostUpdate, R_ProcessCmd_FxPostUpdate},
    {&fx_drawWorkerCmd, nullptr, false, nullptr, nullptr},
    {&dobj_skelWorkerCmd, nullptr, false, R_UpdateGfxEntityBoundsCmd, R_UpdateGfxEntityBoundsCmd},
    {&dobj_skinWorkerCmd, nullptr, false, R_SkinGfxEntityCmd, R_SkinGfxEntityCmd},
    {&model_skelWorkerCmd, nullptr, false, R_ModelSkelCmd, R_ModelSkelCmd},
    {&fx_marks_drawWorkerCmd, MarksDrawWaits, false, nullptr, nullptr},
    {&fx_update_spotWorkerCmd, nullptr, false, nullptr, nullptr},
    {&fx_spawnWorkerCmd, FxSpawnBlocked, false, nullptr, nullptr},
    // Queued by the client after its frame; it waits for the previous frame's draw-list batches.
    {&r_add_draw_callsWorkerCmd, R_DrawCallBatchesPending, false, R_AddDrawCallsCmd, R_AddDrawCallsCmd},
    // Queued by the movie update: the next decode starts off the thread that runs the cinematics.
    {&launch_async_bink_drawWorkerCmd, nullptr, false, R_Cinematic_Bink_LaunchAsyncDrawCmd,
     R_Cinematic_Bink_LaunchAsyncDrawCmd},
};

// Compares addresses, not names, and returns null for a module that has no row.
WorkerCmdEntry *FindEntry(const jqModule *module)
{
    for (WorkerCmdEntry &entry : s_table) {
        // Reads through type in each row, so the table must be filled to its declared size; a row
        // left empty would be a null dereference here.
        if (entry.type->Module == module)
            return &entry;
    }
    return nullptr;
}

// Called by the job queue for a batch of any module above. The return value tells the queue
// whether the batch is finished or has to come back.
int R_WorkerCmd(jqBatch *batch)
{
    WorkerCmdEntry *entry = FindEntry(batch->Module);
    ASSERT(entry);
    // Comes before the wait test because the test may look at the command data. Both ways out
    // below close it with one Com_WorkerCmdEnd.
    void *data = Com_WorkerCmdBegin(batch, batch->Module->Name);
    // If an r_add_bsp batch is taken while r_dpvs_static still has work, it goes back to the queue
    // and this worker is free to take another batch, perhaps the very one it was waiting for.
    if (entry->waits && entry->waits(data)) {
        // Gives other threads a turn first, so a worker with little else to do does not spin on
        // the same batch.
        if (entry->yieldBeforeRequeue)
            sched_yield();
        // The false marks the command as not completed, matching the requeue; the normal path
        // passes true.
        Com_WorkerCmdEnd(batch, data, false);
        return JQ_BATCH_REQUEUE;
    }
    // A command without a body still ends as done. Requeuing it would keep its group pending and
    // stall the commands that wait for it.
    if (entry->body)
        entry->body(data);
    Com_WorkerCmdEnd(batch, data, true);
    return JQ_BATCH_DONE;
}

} // namespace

// Takes effect for batches that start afterwards, and null turns the command into a no-op. The
// pointer is a plain one that workers read without a lock, so bind while no batch of this type can
// be running.
void R_BindWorkerCmdBody(WorkerCmdType *type, GfxWorkerCmdBody body)
{
    WorkerCmdEntry *entry = FindEntry(type->Module);
    // The type must have a row in the table; binding cannot add one.
    ASSERT(entry);
    entry->body = body;
}

// Passing null removes the test, after which spawn batches run without waiting.
void R_BindFxSpawnBlockedTest(bool (*blocked)(void *data))
{
    s_fxSpawnBlocked = blocked;
}

void R_ResetWorkerCmdBodies()
{
    // Commands that have a body of their own get it back, and the others return to null, so their
    // batches complete without work until the next bind.
    for (WorkerCmdEntry &entry : s_table)
        entry.body = entry.ownBody;
    // Cleared together with the bodies, so a spawn test bound earlier is not called after the
    // reset.
    s_fxSpawnBlocked = nullptr;
}

bool R_DynamicFenceBusy()
{
    // The constant result means skinning batches are never requeued for the fence.
    return false;
}
