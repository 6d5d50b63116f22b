#include "cgame/cg_ents_fx.h"

#include "EffectsCore/fx_lifecycle.h"
#include "EffectsCore/fx_system.h"
#include "EffectsCore/fx_update.h"
#include "cgame/cg_entities.h"
#include "cgame/cg_main.h"
#include "cgame/cscr_mp_clientfields.h"
#include "qcommon/com_print.h"
#include "universal/com_filters.h"
#include "universal/com_vector.h"
#include "gfx_d3d/r_workercmds.h"
#include "universal/com_workercmds.h"

namespace {

constexpr int kChannelCgame = 20;

// The entity's effect definition; null (printed once for the entity) when its id names none.
const FxEffectDef *EntityEffectDef(int localClientNum, centity_t *cent)
{
    const int id = cent->nextState.un1;
    const CgameStatic *cgs = CG_GetLocalClientStatics(localClientNum);
    const FxEffectDef *def = id >= 1 && id < CG_EFFECTS ? cgs->fxs[id] : nullptr;
    if (!def && !cent->pose.u.fx.refused) {
        cent->pose.u.fx.refused = 1;
        Com_Printf(kChannelCgame, "Effect entity %i: effect id %i names no loaded effect; not played\n",
                   cent->nextState.number, id);
    }
    return def;
}

bool EffectAlive(int localClientNum, int handle)
{
    return handle && FX_GetSystem(localClientNum)->isInitialized &&
           !FX_IsEffectGone(localClientNum, static_cast<FxUniqueHandle>(handle));
}

void EndEffect(int localClientNum, centity_t *cent)
{
    if (EffectAlive(localClientNum, cent->pose.u.fx.effect))
        FX_ThroughWithEffectHandle(localClientNum, static_cast<FxUniqueHandle>(cent->pose.u.fx.effect), false);
    cent->pose.u.fx.effect = 0;
}

} // namespace

void CG_StopEntityEffect(int localClientNum, centity_t *cent)
{
    if (EffectAlive(localClientNum, cent->pose.u.fx.effect)) {
        // Placing effects in the editor wants the old one gone at once, not faded.
        FX_ThroughWithEffectHandle(localClientNum, static_cast<FxUniqueHandle>(cent->pose.u.fx.effect),
                                   CG_IsCreateFxEnabled());
    }
    cent->pose.u.fx.effect = 0;
    cent->pose.u.fx.triggerTime = 0;
}

bool CG_EffectsRunning(int localClientNum)
{
    return FX_GetSystem(localClientNum)->isInitialized;
}

int CG_SpawnEntityEffect(int localClientNum, centity_t *cent, int time)
{
    const FxEffectDef *def = EntityEffectDef(localClientNum, cent);
    if (!def || !CG_EffectsRunning(localClientNum))
        return 0;
    vec3_t axis[3];
    AnglesToAxis(cent->pose.angles, axis);
    return static_cast<int>(FX_SpawnEffectWithMarkEntity(localClientNum, def, time, cent->pose.origin, axis,
                                                         ENTITYNUM_NONE, false, -1));
}

void CG_Fx(centity_t *cent, int localClientNum)
{
    const PixNamedEventScope event("CG_Fx");
    ClientEntityPoseFx &fx = cent->pose.u.fx;
    if (fx.triggerTime == cent->nextState.time2)
        return;
    EndEffect(localClientNum, cent);
    fx.triggerTime = 0;
    fx.effect = CG_SpawnEntityEffect(localClientNum, cent, cent->nextState.time2);
    // An effect that did not start (the effect system not running yet, no room) is tried again
    // next frame.
    if (EffectAlive(localClientNum, fx.effect))
        fx.triggerTime = cent->nextState.time2;
}

void CG_LoopFx(centity_t *cent, int localClientNum)
{
    const PixNamedEventScope event("CG_LoopFx");
    const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    ClientEntityPoseFx &fx = cent->pose.u.fx;
    const float cullDist = cent->nextState.lerp.u.loopFx.cullDist;
    if (cullDist > 0.0f &&
        Vec3DistanceSq(cgameGlob->predictedPlayerState.origin, cent->pose.origin) >= cullDist * cullDist)
        return;
    const int period = cent->nextState.lerp.u.loopFx.period;
    // A period of 0 or less would repeat without end within one frame.
    if (period <= 0) {
        if (!fx.refused) {
            fx.refused = 1;
            Com_Printf(kChannelCgame, "Looping effect entity %i: period %i ms is not positive; not played\n",
                       cent->nextState.number, period);
        }
        return;
    }
    const int time = cgameGlob->time;
    if (!EffectAlive(localClientNum, fx.effect)) {
        fx.effect = CG_SpawnEntityEffect(localClientNum, cent, time);
        if (!EffectAlive(localClientNum, fx.effect))
            return;
        fx.triggerTime = time + period;
    }
    while (time >= fx.triggerTime && EffectAlive(localClientNum, fx.effect)) {
        FX_RetriggerEffectHandle(localClientNum, static_cast<FxUniqueHandle>(fx.effect), fx.triggerTime);
        fx.triggerTime += period;
    }
}

void CG_ResetEffects(int localClientNum, int time)
{
    // A spawn still queued would land after the rewind at its old time.
    Com_WaitWorkerCmdsOfType(&fx_spawnWorkerCmd);
    // Looping world effects start again at the new time: the entity pass spawns each afresh
    // instead of waiting for a trigger time that lies after it.
    if (cg_entitiesArray && CG_EffectsRunning(localClientNum)) {
        for (int i = 0; i < CG_MAX_ENTITIES; ++i) {
            centity_t *cent = CG_GetEntity(localClientNum, i);
            if (cent->pose.eTypeUnion != ET_LOOP_FX)
                continue;
            EndEffect(localClientNum, cent);
            cent->pose.u.fx.triggerTime = 0;
        }
    }
    FX_RewindTo(localClientNum, time);
}

void CG_AddFxEntity(centity_t *cent, int localClientNum)
{
    // The type the snapshot now gives decides; the per-type block follows it.
    if (cent->pose.eTypeUnion != cent->nextState.eType)
        CG_ChangeEntityType(localClientNum, cent);
    if (cent->nextState.eType == ET_LOOP_FX)
        CG_LoopFx(cent, localClientNum);
    else if (cent->nextState.eType == ET_FX)
        CG_Fx(cent, localClientNum);
}
