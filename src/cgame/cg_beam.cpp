/*
 * Keeps, per local client and player, the effect at the end of an aimed beam, bolted to a
 * client-only entity placed where the view ray hits. CG_DrawBeamEffect decides on each call
 * whether the beam shows, makes the end entity on first use and moves it to the new hit. Stopping
 * the beam ends the effect but keeps the entity for the next time; the free functions give the
 * entity back. In a beam's state, 0 in either field means that this half does not exist.
 */
#include "cgame/cg_beam.h"

#include <cstring>

#include "EffectsCore/fx_lifecycle.h"
#include "bgame/bg_entity_state.h"
#include "cgame/cg_dobj.h"
#include "cgame/cg_entities.h"
#include "cgame/cg_ents_fx.h"
#include "cgame/cg_event_tags.h"
#include "cgame/cg_main.h"
#include "cgame/cg_media.h"
#include "cgame/cg_spawn.h"
#include "cgame/cg_trace.h"
#include "cgame/cscr_entities.h"
#include "demo/demo_camera.h"
#include "xanim/xmodel.h"
#include "qcommon/cm_traceresults.h"
#include "universal/com_filters.h"
#include "universal/com_vector.h"

namespace {

constexpr int kBeamEffectMedia = 11;
constexpr float kBeamRange = 16384.0f;
constexpr int kBeamContents = 0x280B001;

CgBeamState s_beams[MAX_LOCAL_CLIENTS][CG_MAX_CLIENTS];

// Also the range check for the player number: code that indexes by clientNum after a non-null
// result relies on it.
CgBeamState *BeamOf(int localClientNum, const centity_t *cent)
{
    const int clientNum = cent->nextState.clientNum;
    if (localClientNum < 0 || localClientNum >= MAX_LOCAL_CLIENTS || clientNum >= CG_MAX_CLIENTS)
        return nullptr;
    return &s_beams[localClientNum][clientNum];
}

void StopEffect(int localClientNum, CgBeamState *beam)
{
    if (beam->effect && CG_EffectsRunning(localClientNum))
        FX_ThroughWithEffectHandle(localClientNum, static_cast<FxUniqueHandle>(beam->effect), false);
    // Cleared even when effects are not running, so that no stale handle blocks a later spawn.
    beam->effect = 0;
}

void FreeBeam(int localClientNum, CgBeamState *beam)
{
    if (!beam->entnum)
        return;
    // The effect goes first, because it is bolted to the entity released next.
    StopEffect(localClientNum, beam);
    if (beam->entnum >= CG_MAX_SNAPSHOT_ENTITIES && beam->entnum < CG_MAX_ENTITIES)
        CG_FreeFakeEntity(localClientNum, beam->entnum - CG_MAX_SNAPSHOT_ENTITIES);
    beam->entnum = 0;
}

// The level's "tag_origin" model among the client's models; null when the level has none.
XModel *TagOriginModel(int localClientNum)
{
    const CgameStatic *cgs = CG_GetLocalClientStatics(localClientNum);
    // The cgs test sits in the loop condition, so without client statics the loop never runs and
    // the result is null.
    for (int i = 1; cgs && i < CG_GAME_MODELS; ++i) {
        if (cgs->gameModels[i] && cgs->gameModels[i]->name && !std::strcmp(cgs->gameModels[i]->name, "tag_origin"))
            return cgs->gameModels[i];
    }
    return nullptr;
}

bool CreateBeamEntity(int localClientNum, CgBeamState *beam)
{
    centity_t *end = CG_AllocFakeEntity(localClientNum);
    if (!end)
        return false;
    end->nextState.eType = ET_GENERAL;
    end->flags |= CENT_FLAG_NEXT_VALID;
    // The effect is later bolted to this model's "tag_origin" bone; without the bone AimBeam
    // spawns nothing.
    CG_UpdateEntityDObj(localClientNum, end->nextState.number, ET_GENERAL, TagOriginModel(localClientNum), nullptr);
    beam->entnum = end->nextState.number;
    return true;
}

// True while the kill camera follows an entity whose beam is off: nothing is drawn then.
bool KillCamHidesBeam(int localClientNum, const CgameGlobals *cgameGlob)
{
    if (!cgameGlob->inKillCam)
        return false;
    const int followed = cgameGlob->killCamLastEntityNum;
    // With no followed entity, or one outside the snapshot range, there is no laser flag to read
    // and the beam is not hidden.
    if (followed == ENTITYNUM_NONE || followed < 0 || followed >= CG_MAX_SNAPSHOT_ENTITIES)
        return false;
    return !(static_cast<uint32_t>(CG_GetEntity(localClientNum, followed)->nextState.lerp.eFlags2) & EF2_LASER);
}

// The ray starts at this client's rendered view, not at the player's pose; of cent only the entity
// number is used, for the trace.
void AimBeam(int localClientNum, const CgameGlobals *cgameGlob, centity_t *cent, CgBeamState *beam)
{
    vec3_t forward, end;
    AnglesToVectors(cgameGlob->refdefViewAngles, forward, nullptr, nullptr);
    Vec3Mad(cgameGlob->refdef.vieworg, kBeamRange, forward, end);
    TraceResults trace{};
    CG_TracePointDefaultFilter(&trace, cgameGlob->refdef.vieworg, end, cent->nextState.number, kBeamContents, false,
                               nullptr);
    // A fraction of 1 means nothing was hit within range. The end entity stays allocated for the
    // next hit.
    if (trace.fraction >= 1.0f) {
        StopEffect(localClientNum, beam);
        return;
    }
    vec3_t hit;
    // A fraction of 0.25 puts the hit 4096 units along the 16384-unit ray.
    for (int i = 0; i < 3; ++i)
        hit[i] = cgameGlob->refdef.vieworg[i] + (end[i] - cgameGlob->refdef.vieworg[i]) * trace.fraction;
    centity_t *endEnt = CG_GetEntity(localClientNum, beam->entnum);
    // With the effect running and the hit unchanged there is nothing to move. Without an effect
    // the code goes on, so that a spawn that failed before is tried again.
    if (beam->effect && endEnt->pose.origin[0] == hit[0] && endEnt->pose.origin[1] == hit[1] &&
        endEnt->pose.origin[2] == hit[2])
        return;
    // Placed as a stationary trajectory: the client-only entity pass places the entity from it.
    vec3_t angles;
    // Turns the entity's forward direction along the surface normal, so the effect points away
    // from what was hit.
    Vec3ToAngles(trace.normal, angles);
    CG_SetEntityOrigin(endEnt, hit);
    CG_SetEntityAngles(endEnt, angles);
    const FxEffectDef *def = cgMedia.effects[kBeamEffectMedia];
    // A running effect needs no respawn, as it is bolted to the entity that was just moved.
    if (beam->effect || !def || !CG_EffectsRunning(localClientNum))
        return;
    int bone = 254;
    if (!CG_GetDObjBoneIndex(localClientNum, beam->entnum, "tag_origin", &bone))
        return;
    vec3_t axis[3];
    AnglesToAxis(endEnt->pose.angles, axis);
    beam->effect = static_cast<int>(
        FX_SpawnBoltedEffect(localClientNum, def, cgameGlob->time, beam->entnum, bone, endEnt->pose.origin, axis, -1));
}

} // namespace

// Gives read-only access; numbers outside either range yield null.
const CgBeamState *CG_GetBeamState(int localClientNum, int clientNum)
{
    if (localClientNum < 0 || localClientNum >= MAX_LOCAL_CLIENTS || clientNum < 0 || clientNum >= CG_MAX_CLIENTS)
        return nullptr;
    return &s_beams[localClientNum][clientNum];
}

void CG_DrawBeamEffect(int localClientNum, centity_t *cent)
{
    const PixNamedEventScope event("CG_DrawBeamEffect");
    const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    CgBeamState *beam = BeamOf(localClientNum, cent);
    if (!cgameGlob || !beam)
        return;
    // Indexing by clientNum relies on the BeamOf result tested above.
    if (!cgameGlob->clientinfo[cent->nextState.clientNum].infoValid) {
        StopEffect(localClientNum, beam);
        return;
    }
    const bool aiming = (static_cast<uint32_t>(cent->nextState.lerp.eFlags2) & EF2_REMOTE_CONTROL) ||
                        (static_cast<uint32_t>(cgameGlob->predictedPlayerState.eFlags2) & EF2_REMOTE_CONTROL_ALT);
    // Unlike the stops around it, this return leaves a running effect as it is.
    if (aiming && Demo_IsFreeCamera())
        return;
    if (KillCamHidesBeam(localClientNum, cgameGlob))
        return;
    // Both are needed: the laser flag on this player, and aiming from either this player's flags
    // or the local predicted state.
    if (!(static_cast<uint32_t>(cent->nextState.lerp.eFlags2) & EF2_LASER) || !aiming) {
        StopEffect(localClientNum, beam);
        return;
    }
    // The end entity is made the first time the player casts the beam: players who never do take
    // none of the client-only entities.
    if (!beam->entnum && !CreateBeamEntity(localClientNum, beam))
        return;
    AimBeam(localClientNum, cgameGlob, cent, beam);
}

void CG_FreeBeamEffect(int localClientNum, centity_t *cent)
{
    if (CgBeamState *beam = BeamOf(localClientNum, cent))
        FreeBeam(localClientNum, beam);
}

void CG_FreeAllBeamEffects(int localClientNum)
{
    if (localClientNum < 0 || localClientNum >= MAX_LOCAL_CLIENTS)
        return;
    // Beams that never got an end entity are skipped inside FreeBeam, so repeating the call does
    // no harm.
    for (CgBeamState &beam : s_beams[localClientNum])
        FreeBeam(localClientNum, &beam);
}
