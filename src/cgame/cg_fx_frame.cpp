/*
 * Drives the effects system through the client frame, with each step guarded so that it does
 * nothing when effects cannot run. CG_FxStartUpdate decides once whether the frame's update
 * happens and records it in the command; the camera, spot light, sprite and remaining steps then
 * test the command's system pointer instead of the conditions. They therefore need the command of
 * the same frame. Mark resets are likewise split, into a request flag and a later step that
 * carries it out.
 */
#include "cgame/cg_fx_frame.h"

#include "EffectsCore/fx_draw.h"
#include "cgame/cg_local.h"
#include "cgame/cg_main.h"
#include "cgame/cg_view_queries.h"
#include "demo/demo.h"
#include "EffectsCore/fx_lifecycle.h"
#include "EffectsCore/fx_marks.h"
#include "EffectsCore/fx_sprite.h"
#include "EffectsCore/fx_system.h"
#include "gfx_d3d/r_dpvs.h"
#include "gfx_d3d/r_dvars.h"
#include "gfx_d3d/r_init.h"
#include "gfx_d3d/r_view.h"
#include "gfx_d3d/r_workercmds_glue.h"
#include "qcommon/dvar.h"
#include "universal/assertive.h"
#include "universal/com_vector.h"

// Needs the renderer registered, inside a frame and with a world, and the effects system both
// initialized and given its shared data. The renderer is tested first, so the system is not looked
// up outside a frame.
bool CG_FxFrameRuns(int localClientNum)
{
    if (!rg.registered || !rg.inFrame || !rgp.world)
        return false;
    const FxSystem *system = FX_GetSystem(localClientNum);
    return system->isInitialized && system->shared;
}

void CG_FxBeginFrame(int localClientNum)
{
    if (CG_FxFrameRuns(localClientNum))
        FX_BeginFrame(localClientNum);
}

void CG_FxStartUpdate(int localClientNum, FxCmd *cmd)
{
    *cmd = FxCmd{};
    if (!CG_FxFrameRuns(localClientNum))
        return;
    const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    ASSERT(cgameGlob);
    // The clock is set before the command is filled and the first effects are updated, so that
    // they work with this frame's time.
    FX_SetFrameTime(localClientNum, cgameGlob->time, cgameGlob->frametime);
    FX_FillUpdateCmd(localClientNum, CG_IsInfraredActive(localClientNum), cmd);
    R_UpdateNonDependentEffects(cmd);
}

void CG_FxSetFrameCamera(int localClientNum, const FxCmd *cmd)
{
    if (!cmd->system)
        return;
    const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    ASSERT(cgameGlob);
    FxCameraParams camera = FX_GetCameraParams(&cgameGlob->refdef, R_DpvsGetFarDist());
    // With the visibility view locked for debugging, effects take the locked origin and axes too,
    // while the tangents and far distance still come from the current view.
    if (Dvar_GetBool(r_lockPvsInCode)) {
        R_GetLockedViewOrigin(camera.origin);
        R_GetLockedViewAxis(camera.axis);
    }
    FX_SetCamera(localClientNum, &camera);
}

void CG_FxUpdateSpotLight(const FxCmd *cmd)
{
    if (cmd->system)
        R_UpdateSpotLightEffect(cmd->localClientNum);
}

// Sets a camera before any update command exists, so it tests the system itself and needs no open
// renderer frame. The elapsed time of 0 places the clock without advancing it.
void CG_FxSetInitialCamera(int localClientNum)
{
    const FxSystem *system = FX_GetSystem(localClientNum);
    if (!system->isInitialized || !system->shared)
        return;
    const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    ASSERT(cgameGlob);
    FX_SetFrameTime(localClientNum, cgameGlob->time, 0);
    const FxCameraParams camera = FX_GetCameraParams(&cgameGlob->refdef, R_DpvsGetFarDist());
    FX_SetCamera(localClientNum, &camera);
}

void CG_FxUpdateRemaining(const FxCmd *cmd)
{
    if (!cmd->system)
        return;
    R_UpdateNonSpriteEffects(cmd);
    R_UpdateRemainingEffects(cmd);
}

namespace {

// The effects' draw view: the client game's current view.
FxGenerateView DrawView(int localClientNum)
{
    const cg_refdef_t &refdef = CG_GetLocalClientGlobals(localClientNum)->refdef;
    FxGenerateView view{};
    Vec3Copy(refdef.vieworg, view.origin);
    for (int i = 0; i < 3; ++i)
        Vec3Copy(refdef.viewaxis[i], view.axis[i]);
    view.tanHalfFovX = refdef.tanHalfFovX;
    view.tanHalfFovY = refdef.tanHalfFovY;
    return view;
}

} // namespace

void CG_FxUpdateSprites(int localClientNum, const FxCmd *cmd)
{
    if (!cmd->system)
        return;
    const FxGenerateView view = DrawView(localClientNum);
    R_UpdateSpriteEffects(cmd, &view);
}

// Takes no command and so repeats the full frame test.
void CG_FxDrawExtraCam(int localClientNum)
{
    if (!CG_FxFrameRuns(localClientNum))
        return;
    const FxGenerateView view = DrawView(localClientNum);
    R_DrawExtraCamEffects(localClientNum, &view, CG_IsInfraredActive(localClientNum));
}

namespace {

// Weaker than CG_FxFrameRuns: it asks nothing of the renderer, so the marks can be maintained
// outside a render frame.
bool FxRunning(int localClientNum)
{
    return FX_GetSystem(localClientNum)->isInitialized;
}

} // namespace

void CG_FxFrameOpen(int localClientNum)
{
    if (!FxRunning(localClientNum))
        return;
    // Spawn workers are waited for before the marks grid is updated, so the two do not overlap.
    FX_WaitForFxSpawnWorkers(localClientNum);
    FX_MarksGridUpdate(localClientNum);
}

// Only sets a flag; the marks stay until CG_FxApplyMarksReset runs. Several requests before then
// cause one reset.
void CG_RefreshImpactMarks(int localClientNum)
{
    if (CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum))
        cgameGlob->marksResetRequested = true;
}

void CG_FxApplyMarksReset(int localClientNum)
{
    CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    if (!cgameGlob || !cgameGlob->marksResetRequested)
        return;
    // The request is cleared even when effects are not running, so it does not linger and wipe
    // marks after a later start.
    cgameGlob->marksResetRequested = false;
    if (FxRunning(localClientNum))
        FX_InitMarksSystem(localClientNum);
}

// During demo playback the call does nothing.
void CG_FxRewindTo(int localClientNum, int time)
{
    if (!Demo_IsPlaying())
        FX_RewindTo(localClientNum, time);
}

void CG_FxAdvanceMarksClock(int localClientNum, int frameTime)
{
    if (FxRunning(localClientNum))
        FX_SetMarksFrameTime(localClientNum, frameTime);
}

// Both kinds of worker are waited for before anything is killed, since they may still be using the
// effects. The marks are reset next, and the entity handles last.
void CG_KillEffectsForRestart(int localClientNum)
{
    FX_WaitForFxSpawnWorkers(localClientNum);
    FX_WaitForFXDrawWorkers();
    FX_KillAllEffects(localClientNum);
    if (FxRunning(localClientNum))
        FX_InitMarksSystem(localClientNum);
    const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    if (!cgameGlob || !cgameGlob->snap)
        return;
    // The killed effects' handles of the snapshot's effect entities would name nothing.
    const snapshot_t *snap = cgameGlob->snap;
    for (int i = 0; i < snap->numEntities; ++i) {
        const entity_state_t &es = snap->entities[i];
        // The handle lives in a union of the pose, so it is cleared for the two effect entity
        // types alone; writing it for others would damage their own data.
        if (es.eType != ET_FX && es.eType != ET_LOOP_FX)
            continue;
        if (centity_t *cent = CG_GetEntity(localClientNum, es.number))
            cent->pose.u.fx.effect = 0;
    }
}
