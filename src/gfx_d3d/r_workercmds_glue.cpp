/*
 * Splits a client frame's effect and skeleton work into worker commands and holds the bodies of
 * the effects' post-update and draw steps. The update calls read the effects system's active range
 * and queue it in chunks. The portalled pass also stores the view to draw, then queues the
 * post-update and the non-sprite draw. The post-update waits for the plain updates, ends the
 * system's update and goes straight on to the draw step, which waits for the other passes before
 * it queues the view's effects. The stored views and the model batch are file-level state that
 * these calls share.
 */
#include "gfx_d3d/r_workercmds_glue.h"

#include <cstring>

#include "EffectsCore/fx_draw.h"
#include "EffectsCore/fx_draw_elem.h"
#include "EffectsCore/fx_lifecycle.h"
#include "EffectsCore/fx_sprite.h"
#include "EffectsCore/fx_system.h"
#include "EffectsCore/fx_update.h"
#include "gfx_d3d/r_skin_records.h"
#include "gfx_d3d/r_workercmds.h"
#include "universal/assertive.h"
#include "universal/com_filters.h"
#include "universal/com_workercmds.h"
#include "win32/win_threads.h"

namespace {

// Models gathered since the last flush. Between calls the count stays below
// MODEL_SKEL_BATCH_LIMIT, because the add that fills the batch also flushes it.
GfxModelSkelBatch s_modelSkelBatch;

// The views each local client's effects are drawn for this frame (one local client here): the
// main view and the extra camera.
constexpr int kFxClientCount = 1;
constexpr int kFxViewCount = 2;
// A null view clears only the flag and leaves the old view in place, so view may be read only
// while valid is set.
struct FxDrawView {
    bool valid;
    FxGenerateView view;
};
FxDrawView s_fxDrawViews[kFxClientCount][kFxViewCount];

// Each command gets a half-open range: with first 100 and end 400 the chunks are 100 to 228, 228
// to 356 and 356 to 400. An empty range queues nothing.
void QueueChunks(WorkerCmdType *type, int localClientNum)
{
    const FxSystem *system = FX_GetSystem(localClientNum);
    if (!system->isInitialized || !system->shared)
        return;
    // Both bounds are loaded once, so the chunks of one call cover one fixed range even if the
    // counters move meanwhile.
    const int first = system->shared->firstActiveEffect.load();
    const int end = system->shared->firstNewEffect.load();
    GfxFxUpdateCmd cmd = {};
    cmd.localClientNum = localClientNum;
    for (int start = first; start < end; start += FX_UPDATE_CHUNK) {
        cmd.first = start;
        cmd.last = start + FX_UPDATE_CHUNK < end ? start + FX_UPDATE_CHUNK : end;
        Com_AddWorkerCmd(type, &cmd, nullptr);
    }
}

// The range fields stay zero: a command queued here carries a client and a view but no chunk of
// effects.
void QueueOne(WorkerCmdType *type, int localClientNum, bool thermal = false, int viewIndex = 0)
{
    GfxFxUpdateCmd cmd = {};
    cmd.localClientNum = localClientNum;
    cmd.thermal = thermal ? 1 : 0;
    cmd.viewIndex = static_cast<uint8_t>(viewIndex);
    Com_AddWorkerCmd(type, &cmd, nullptr);
}

// The command's view: the extra camera or the main one.
int CmdView(const GfxFxUpdateCmd *cmd)
{
    // A value other than 1 falls back to the main view, so the result can index the two view slots
    // without a further check.
    return cmd->viewIndex == 1 ? 1 : 0;
}

bool ValidClient(int localClientNum)
{
    return localClientNum >= 0 && localClientNum < kFxClientCount;
}

} // namespace

// The system may have been shut down after the command was queued, so the flag is tested when the
// command runs.
void R_ProcessCmd_FxDrawNonSprite(void *data)
{
    const auto *cmd = static_cast<const GfxFxUpdateCmd *>(data);
    FxSystem *system = FX_GetSystem(cmd->localClientNum);
    if (system->isInitialized)
        FX_AddNonSpriteDrawSurfs(system, CmdView(cmd), cmd->thermal != 0);
}

void R_UpdateSpotLightEffect(int localClientNum)
{
    const PixNamedEventScope event("R_UpdateSpotLightEffect");
    QueueOne(&fx_update_spotWorkerCmd, localClientNum);
}

void R_UpdateNonDependentEffects(int localClientNum)
{
    const PixNamedEventScope event("R_UpdateNonDependentEffects");
    QueueChunks(&fx_updateWorkerCmd, localClientNum);
}

void R_UpdateRemainingEffects(int localClientNum)
{
    const PixNamedEventScope event("R_UpdateRemainingEffects");
    QueueChunks(&fx_update_remainingWorkerCmd, localClientNum);
}

void R_UpdateNonSpriteEffects(int localClientNum)
{
    const PixNamedEventScope event("R_UpdateNonSpriteEffects");
    QueueChunks(&fx_update_nonspriteWorkerCmd, localClientNum);
}

// The view is stored before the commands are queued, because the post-update command carries only
// a view index and finds the view itself in s_fxDrawViews.
void R_UpdatePortalledEffects(int localClientNum, const FxGenerateView *drawView, bool thermal)
{
    ASSERT(ValidClient(localClientNum));
    FxDrawView &main = s_fxDrawViews[localClientNum][0];
    // Without a view the updates still run and the post-update still ends them; only the draw step
    // at its end then queues nothing.
    main.valid = drawView != nullptr;
    if (drawView)
        main.view = *drawView;
    QueueChunks(&fx_update_portalledWorkerCmd, localClientNum);
    QueueOne(&fx_post_updateWorkerCmd, localClientNum);
    QueueOne(&fx_draw_nonspriteWorkerCmd, localClientNum, thermal);
}

namespace {

// The command's client, when its effects system runs.
bool RunningClient(const FxCmd *cmd)
{
    // The order matters: the client number is checked before it selects a system, and the
    // command's system must be that client's own before its fields are read.
    return cmd && ValidClient(cmd->localClientNum) && cmd->system == FX_GetSystem(cmd->localClientNum) &&
           cmd->system->isInitialized && cmd->system->shared;
}

} // namespace

void R_UpdateNonDependentEffects(const FxCmd *cmd)
{
    if (RunningClient(cmd))
        R_UpdateNonDependentEffects(cmd->localClientNum);
}

void R_UpdateRemainingEffects(const FxCmd *cmd)
{
    if (RunningClient(cmd))
        R_UpdateRemainingEffects(cmd->localClientNum);
}

void R_UpdateNonSpriteEffects(const FxCmd *cmd)
{
    if (RunningClient(cmd))
        R_UpdateNonSpriteEffects(cmd->localClientNum);
}

// Infrared reaches only the non-sprite draw command, as its thermal flag; the update chunks do not
// carry it.
void R_UpdateSpriteEffects(const FxCmd *cmd, const FxGenerateView *drawView)
{
    if (RunningClient(cmd))
        R_UpdatePortalledEffects(cmd->localClientNum, drawView, cmd->infrared != 0);
}

void R_ProcessCmd_FxPostUpdate(void *data)
{
    const PixNamedEventScope event("R_ProcessCmd_FxPostUpdate");
    const auto *cmd = static_cast<const GfxFxUpdateCmd *>(data);
    Com_WaitLabelled("wait for fx_update", &fx_updateWorkerCmd);
    FxSystem *system = FX_GetSystem(cmd->localClientNum);
    // A system shut down since the command was queued has nothing to finish.
    if (!system->isInitialized || !system->shared)
        return;
    FX_ProcessActionsPPU(system);
    {
        const PixNamedEventScope markEvent("wait for fx_add_mark");
        // The mark adds are finished before FX_EndUpdate, so the update does not end while that
        // group still has work.
        Com_FinishWorkerCmdsOfGroup(&fx_addMarkJobGroup);
    }
    FX_EndUpdate(cmd->localClientNum);
    // The same command data is passed on. R_UpdatePortalledEffects queued it with view index 0, so
    // this draws the main view.
    R_DrawEffects(data);
}

// Runs at the end of the post-update for the main view and directly from R_DrawExtraCamEffects for
// the extra camera. It must come after the view's slot in s_fxDrawViews has been filled.
void R_DrawEffects(void *data)
{
    const PixNamedEventScope event("R_DrawEffects");
    const auto *cmd = static_cast<const GfxFxUpdateCmd *>(data);
    Com_WaitLabelled("wait fx_update_nonsprite", &fx_update_nonspriteWorkerCmd);
    Com_WaitLabelled("wait fx_update_portalled", &fx_update_portalledWorkerCmd);
    Com_WaitLabelled("wait fx_draw_nonsprite", &fx_draw_nonspriteWorkerCmd);
    FX_WaitForFxSpawnWorkers(cmd->localClientNum);
    const FxDrawView &draw = s_fxDrawViews[cmd->localClientNum][CmdView(cmd)];
    if (draw.valid)
        FX_QueueDrawEffects(cmd->localClientNum, CmdView(cmd), &draw.view);
}

void R_DrawExtraCamEffects(int localClientNum, const FxGenerateView *drawView, bool thermal)
{
    ASSERT(ValidClient(localClientNum));
    const FxSystem *system = FX_GetSystem(localClientNum);
    if (!drawView || !system->isInitialized || !system->shared)
        return;
    // The extra camera has its own slot, so storing its view does not disturb the main view, which
    // a queued post-update may still have to read.
    FxDrawView &extra = s_fxDrawViews[localClientNum][1];
    extra.valid = true;
    extra.view = *drawView;
    QueueOne(&fx_draw_nonspriteWorkerCmd, localClientNum, thermal, 1);
    // This command is not queued: the draw step runs at once on the calling thread, which
    // therefore does the waiting. It needs only the client and the view index.
    GfxFxUpdateCmd cmd = {};
    cmd.localClientNum = localClientNum;
    cmd.viewIndex = 1;
    R_DrawEffects(&cmd);
}

void R_WaitForFXUpdateWorkerCmds()
{
    const PixNamedEventScope event("R_WaitForFXUpdateWorkerCmds");
    Com_WaitWorkerCmdsOfType(&fx_updateWorkerCmd);
    Com_WaitWorkerCmdsOfType(&fx_update_remainingWorkerCmd);
    Com_WaitWorkerCmdsOfType(&fx_update_portalledWorkerCmd);
    // The post-update comes last because its body itself waits for update commands and then runs
    // the draw step.
    Com_WaitWorkerCmdsOfType(&fx_post_updateWorkerCmd);
}

void R_WaitForFXDrawWorkerCmds()
{
    FX_WaitForFXDrawWorkers();
}

void R_WaitForFXNonSpriteWorkerCmds()
{
    const PixNamedEventScope event("R_WaitForFXNonSpriteWorkerCmds");
    Com_WaitWorkerCmdsOfType(&fx_update_nonspriteWorkerCmd);
    Com_WaitWorkerCmdsOfType(&fx_update_portalledWorkerCmd);
    Com_WaitWorkerCmdsOfType(&fx_draw_nonspriteWorkerCmd);
}

// The command's data is the pointer itself, which is why the parameter's address is passed; the
// entity must outlive the command.
void R_QueueDObjSkel(GfxSceneEntity *sceneEnt)
{
    Com_AddWorkerCmd(&dobj_skelWorkerCmd, &sceneEnt, nullptr);
}

void R_QueueDObjSkin(GfxSceneEntity *sceneEnt)
{
    Com_AddWorkerCmd(&dobj_skinWorkerCmd, &sceneEnt, nullptr);
}

// Clearing the count is enough, since the next add writes from slot 0 again.
void R_ResetModelSkelBatch()
{
    s_modelSkelBatch.count = 0;
}

// Eleven models give one command at the eighth add and leave three in the batch, which are sent
// only when R_FlushModelSkelBatch is called after the last add.
void R_AddModelSkelBatch(GfxSceneModel *sceneModel)
{
    ASSERT(s_modelSkelBatch.count < MODEL_SKEL_BATCH_LIMIT);
    s_modelSkelBatch.models[s_modelSkelBatch.count++] = sceneModel;
    if (s_modelSkelBatch.count == MODEL_SKEL_BATCH_LIMIT)
        R_FlushModelSkelBatch();
}

void R_FlushModelSkelBatch()
{
    if (!s_modelSkelBatch.count)
        return;
    Com_AddWorkerCmd(&model_skelWorkerCmd, &s_modelSkelBatch, nullptr);
    R_ResetModelSkelBatch();
}

void R_WaitForSkelWorkerCmds()
{
    Com_WaitWorkerCmdsOfType(&dobj_skinWorkerCmd);
    Com_WaitWorkerCmdsOfType(&dobj_skelWorkerCmd);
    Com_WaitWorkerCmdsOfType(&model_skelWorkerCmd);
}
