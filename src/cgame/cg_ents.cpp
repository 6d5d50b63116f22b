#include "cgame/cg_ents.h"
#include "cgame/cscr_appearance.h"

#include <algorithm>
#include <cmath>

#include "bgame/bg_clientfields.h"
#include "bgame/bg_entity_state.h"
#include "bgame/bg_movers.h"
#include "bgame/bg_state.h"
#include "bgame/bg_vehicle_defs.h"
#include "cgame/cg_actors.h"
#include "cgame/cg_colltree.h"
#include "cgame/cg_dobj.h"
#include "cgame/cg_ambient.h"
#include "cgame/cg_bmodel.h"
#include "cgame/cg_entities.h"
#include "cgame/cg_entity_bounds.h"
#include "cgame/cg_ents_fx.h"
#include "cgame/cg_ents_general.h"
#include "cgame/cg_ents_lights.h"
#include "cgame/cg_ents_links.h"
#include "cgame/cg_scripted_anim.h"
#include "cgame/cg_ents_missile.h"
#include "cgame/cg_event.h"
#include "cgame/cg_footsteps.h"
#include "cgame/cg_lerp.h"
#include "cgame/cg_main.h"
#include "cgame/cg_scripts.h"
#include "cgame/cg_ents_vehicle.h"
#include "cgame/cg_ents.h"
#include "cgame/cg_snapshot.h"
#include "cgame/cg_sound.h"
#include "cgame/cg_trigger_notifies.h"
#include "cgame/cg_vehicle.h"
#include "cgame/cg_spawn.h"
#include "cgame/cscr_triggers.h"
#include "cgame/cg_zbarrier.h"
#include "cgame_mp/cg_compass_icons.h"
#include "clientscript/scr_main.h"
#include "clientscript/scr_vm.h"
#include "clientscript/scr_vm_native.h"
#include "clientscript/scr_vm_threads.h"
#include "demo/demo.h"
#include "demo/demo_camera.h"
#include "game/g_debug_draw.h"
#include "game/g_dvars.h"
#include "gfx_d3d/r_scene.h"
#include "qcommon/com_error.h"
#include "qcommon/com_localclients.h"
#include "qcommon/com_print.h"
#include "qcommon/com_sessionmode.h"
#include "qcommon/dvar.h"
#include "qcommon/dvar_table.h"
#include "universal/com_filters.h"
#include "universal/assertive.h"
#include "universal/com_vector.h"
#include "xanim/dobj.h"

namespace {

constexpr int kStuckWaits = 100;
constexpr float kRelinkDistanceSq = 256.0f;
constexpr int kTurretPlacingFlag = 1 << 3;
// Riders of the vehicle that waits for the local player's prediction: they are seated once the
// frame has placed it.
struct DeferredRider {
    int entnum;
    int vehicle;
};
struct DeferredRiders {
    int count;
    DeferredRider riders[CG_MAX_CLIENTS];
};
DeferredRiders s_deferredRiders[MAX_LOCAL_CLIENTS];

bool SameVec3(const vec3_t a, const vec3_t b)
{
    return a[0] == b[0] && a[1] == b[1] && a[2] == b[2];
}

bool HandledInPass(const centity_t *cent, uint8_t parity)
{
    return (cent->flags & CENT_FLAG_PROCESSED) && ((cent->flags & CENT_FLAG_PARITY) != 0) == (parity != 0);
}

void MarkHandled(centity_t *cent, uint8_t parity)
{
    cent->flags |= CENT_FLAG_PROCESSED;
    if (parity)
        cent->flags |= CENT_FLAG_PARITY;
    else
        cent->flags &= ~CENT_FLAG_PARITY;
}

// The entity's parent when it is linked to one in the snapshot; -1 for none.
int LinkParent(const centity_t *cent, int localClientNum)
{
    if (!cent->linkInfo || cent->linkInfo->linkEnt == ENTITYNUM_NONE)
        return -1;
    const int parent = cent->linkInfo->linkEnt;
    if (parent < 0 || parent >= CG_MAX_ENTITIES) {
        Com_Printf(25, "Entity #%i of type %i: parent ent #%i not in snapshot.\n", cent->nextState.number,
                   cent->nextState.eType, parent);
        return -1;
    }
    if (!(CG_GetEntity(localClientNum, parent)->flags & CENT_FLAG_NEXT_VALID)) {
        Com_Printf(25, "Entity #%i of type %i: parent ent #%i not in snapshot.\n", cent->nextState.number,
                   cent->nextState.eType, parent);
        return -1;
    }
    return parent;
}

// The vehicle a player entity sits on (one of the snapshot's, not steered from afar); -1 for none.
int SeatedVehicle(int localClientNum, const centity_t *cent)
{
    const int entnum = cent->nextState.number;
    if (cent->nextState.eType != ET_PLAYER || !CG_IsPlayerInVehicle(localClientNum, entnum) ||
        CG_IsPlayerInRemoteControlVehicle(localClientNum, entnum))
        return -1;
    return CG_GetClientInfoForPlayerEnt(localClientNum, entnum)->attachedVehEntNum;
}

// A rider of the local player's vehicle waits until the frame places that vehicle after the
// prediction. True when he was put aside.
bool DeferRider(int localClientNum, const centity_t *cent)
{
    const int vehicle = SeatedVehicle(localClientNum, cent);
    if (vehicle < 0 || !CG_IsPostPlayerStateEntity(CG_GetEntity(localClientNum, vehicle), localClientNum))
        return false;
    DeferredRiders &deferred = s_deferredRiders[localClientNum];
    if (deferred.count >= CG_MAX_CLIENTS)
        return false;
    deferred.riders[deferred.count++] = {cent->nextState.number, vehicle};
    return true;
}

// One entity handled as the pass handles it, once its parent is placed.
void HandleEntity(int localClientNum, centity_t *cent, int *postPSEntNum, uint8_t parity)
{
    if (cent->nextState.eType >= ET_EVENTS)
        return;
    MarkHandled(cent, parity);
    if (cent->nextState.eType == ET_FX || cent->nextState.eType == ET_LOOP_FX) {
        Vec3Copy(cent->nextState.lerp.pos.trBase, cent->pose.origin);
        Vec3Copy(cent->nextState.lerp.apos.trBase, cent->pose.angles);
        CG_AddFxEntity(cent, localClientNum);
        return;
    }
    if (CG_IsPostPlayerStateEntity(cent, localClientNum)) {
        *postPSEntNum = cent->nextState.number;
        return;
    }
    if (DeferRider(localClientNum, cent))
        return;
    CG_ProcessEntity(localClientNum, cent->nextState.number);
}

// The trigger touches of the frame become script notifies, the ambient rooms follow them and the
// client scripts' clock runs.
void RunClientTriggers(int localClientNum, CgameGlobals *cgameGlob)
{
    // A zombies game pauses only when it runs locally; a paused one holds its triggers.
    static DvarLookup s_paused{"cl_paused"};
    const dvar_t *paused = Dvar_FindCached(&s_paused);
    if (paused && Dvar_GetInt(paused) && Com_SessionMode_IsZombiesGame()) {
        if (!Com_IsLocalZombiesGame())
            Dvar_SetInt(paused, 0);
        else
            return;
    }
    if (!Com_LocalClient_IsPrimary(localClientNum) || !cgameGlob->snap)
        return;
    const PixNamedEventScope pendingEvent("pending triggers");
    CG_SoundUpdateAmbient();
    if (!Scr_IsSystemRunning(SCRIPTINSTANCE_CLIENT))
        return;
    {
        const PixNamedEventScope notifyEvent(CG_GetQueuedTriggerNotifyCount() ? "notify triggers" : nullptr);
        // A notify held back waits for the threads it woke; each pass hands out at least one.
        for (int pass = 0; CG_GetQueuedTriggerNotifyCount() && pass < CG_TRIGGER_NOTIFIES; ++pass) {
            const bool heldBack = CG_ProcessTriggerNotifies();
            Scr_RunCurrentThreads(SCRIPTINSTANCE_CLIENT);
            if (!heldBack)
                break;
        }
    }
    cgameGlob->triggerPassRun = 1;
    Scr_IncTime(SCRIPTINSTANCE_CLIENT);
}

// With debug_mover: how far each player standing on a mover is from it along y.
void PrintPlayersOnMovers(int localClientNum, const snapshot_t *next)
{
    if (!debug_mover || !Dvar_GetBool(debug_mover))
        return;
    for (int i = 0; i < next->numEntities; ++i) {
        const entity_state_t &es = next->entities[i];
        const int ground = es.groundEntityNum;
        if (es.eType != ET_PLAYER || ground < 0 || ground >= ENTITYNUM_WORLD)
            continue;
        const centity_t *mover = CG_GetEntity(localClientNum, ground);
        if (!BG_FindClientPositionHistory(localClientNum, mover))
            continue;
        const float playerY = CG_GetEntity(localClientNum, es.number)->pose.origin[1];
        const float moverY = mover->pose.origin[1];
        Com_Printf(10, "AddPacketEnts (%d %d): %6.2f %6.2f d(%6.2f)\n", es.number, ground, playerY, moverY,
                   std::fabs(playerY - moverY));
    }
}

} // namespace

bool CG_IsEntityHidden(const centity_t *cent)
{
    return (cent->nextState.lerp.eFlags & (1 << 5)) || cent->scriptLooks.hidden ||
           (Demo_IsPlaying() && (cent->nextState.lerp.eFlags2 & EF2_DEMO_GHOST));
}

int CG_DvarMilliseconds(const dvar_t *dvar, float maxMs)
{
    const float value = dvar ? Dvar_GetFloat(dvar) : 0.0f;
    if (!std::isfinite(value) || value <= 0.0f)
        return 0;
    return static_cast<int>(std::min(value, maxMs));
}

bool CG_IsPostPlayerStateEntity(const centity_t *cent, int localClientNum)
{
    const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    ASSERT(cgameGlob);
    const player_state_t &ps = cgameGlob->predictedPlayerState;
    if (cent->nextState.eType == ET_TURRET) {
        const int locked = (ps.eFlags & EF_TURRET) ? static_cast<int>(ps.viewlocked_entNum) : ENTITYNUM_NONE;
        if (cent->nextState.number == locked)
            return true;
        return cent->nextState.otherEntityNum == ps.clientNum &&
               (cent->nextState.lerp.u.turret.flags & kTurretPlacingFlag) != 0;
    }
    return ps.vehicleState.entity != ENTITYNUM_NONE && cent->nextState.number == ps.vehicleState.entity;
}

bool CG_ShouldDelayEntity(const centity_t *cent, int localClientNum, uint8_t parity)
{
    const int parent = LinkParent(cent, localClientNum);
    if (parent < 0) {
        // A seated rider waits for his vehicle: asking its model for the seat before the pass
        // placed it would pose the model where it stood last frame for the rest of this one.
        const int vehicle = SeatedVehicle(localClientNum, cent);
        return vehicle >= 0 && !HandledInPass(CG_GetEntity(localClientNum, vehicle), parity);
    }
    const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    if (parent == cgameGlob->predictedPlayerState.clientNum)
        return false;
    return !HandledInPass(CG_GetEntity(localClientNum, parent), parity);
}

void CG_AddToDelayList(DelayListInfo *listInfo, centity_t *cent)
{
    ASSERT(listInfo->size >= 0);
    cent->next = nullptr;
    if (listInfo->latest)
        listInfo->latest->next = cent;
    else
        listInfo->head = cent;
    listInfo->latest = cent;
    ++listInfo->size;
}

void CG_RemoveFromDelayList(DelayListInfo *listInfo, centity_t *cent, centity_t *previous)
{
    ASSERT(listInfo->size > 0);
    if (previous)
        previous->next = cent->next;
    else
        listInfo->head = cent->next;
    if (listInfo->latest == cent)
        listInfo->latest = previous;
    cent->next = nullptr;
    --listInfo->size;
    ASSERT((listInfo->head == nullptr) == (listInfo->latest == nullptr));
}

void CG_AddPacketEntity(int localClientNum, int entnum, int *postPSEntNum, uint8_t parity)
{
    HandleEntity(localClientNum, CG_GetEntity(localClientNum, entnum), postPSEntNum, parity);
}

void UpdateDelayedPacketEnts(int localClientNum, DelayListInfo *delayList, int *postPSEntNum, uint8_t parity)
{
    while (delayList->head) {
        const int before = delayList->size;
        int waits = 0;
        centity_t *previous = nullptr;
        for (centity_t *cent = delayList->head; cent;) {
            centity_t *following = cent->next;
            if (CG_ShouldDelayEntity(cent, localClientNum, parity)) {
                if (++waits >= kStuckWaits) {
                    Com_Printf(25, "UpdateDelayedPacketEnts() appears stuck on ent #%i.\n", cent->nextState.number);
                    return;
                }
                previous = cent;
            } else {
                CG_RemoveFromDelayList(delayList, cent, previous);
                HandleEntity(localClientNum, cent, postPSEntNum, parity);
            }
            cent = following;
        }
        if (delayList->size >= before) {
            Com_Printf(25, "UpdateDelayedPacketEnts(): delayList stuck with %i entries left.\n", delayList->size);
            return;
        }
    }
}

bool CG_IsRecordedPlayerSeenFromEyes(int localClientNum, int entnum)
{
    const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    if (!cgameGlob || !cgameGlob->nextSnap || !Demo_IsPlaying() || Demo_IsFreeCamera() || Demo_IsThirdPersonCamera())
        return false;
    const player_state_t &ps = cgameGlob->nextSnap->ps;
    return (ps.otherFlags & CG_OTHERFLAGS_FROM_PLAYER_STATE) && entnum == ps.clientNum;
}

namespace {

// Linked and moved, or not linked and moved or solid: filed in the collision tree again.
void UpdateCollision(int localClientNum, int entnum, bool moved)
{
    const bool linked = CG_GetCollNode(localClientNum, entnum)->sector != 0;
    if (moved || (!linked && CG_IsEntitySolid(localClientNum, entnum)))
        CG_LinkEntity(localClientNum, entnum);
}

// Far enough from where the renderer last linked it: linked there again. True when it was.
bool RelinkIfFar(int localClientNum, centity_t *cent, int entnum)
{
    if (Vec3DistanceSq(cent->pose.origin, cent->lastLinkedOrigin) <= kRelinkDistanceSq)
        return false;
    Vec3Copy(cent->pose.origin, cent->lastLinkedOrigin);
    if (!(static_cast<uint32_t>(cent->nextState.lerp.eFlags) & EF_CHEAP)) {
        if (const DObj *obj = CG_GetEntityDObj(localClientNum, entnum))
            R_LinkDObjEntity(localClientNum, entnum, cent->pose.origin, DObjGetRadius(obj) + 16.0f);
    }
    return true;
}

// A seated rider sits at his seat's tag on the vehicle as it is drawn this frame, leaning as
// between the snapshots. False (the player is then placed by his own motion, not at the world's
// origin) when he rides none or the vehicle has no model with the seat's tag; a vehicle missing
// from the snapshot, or without a model, is only warned of by the seat query.
bool SeatRider(int localClientNum, centity_t *cent)
{
    const int entnum = cent->nextState.number;
    const int vehicle = SeatedVehicle(localClientNum, cent);
    const DObj *obj = vehicle >= 0 ? CG_GetEntityDObj(localClientNum, vehicle) : nullptr;
    if (!obj) {
        const cg_client_info_t *ci = CG_GetClientInfoForPlayerEnt(localClientNum, entnum);
        const bool namesVehicle = ci && CG_IsRiddenVehicleNumber(ci->attachedVehEntNum) &&
                                  (static_cast<uint32_t>(cent->nextState.lerp.eFlags) & EF_VEHICLE);
        if (vehicle >= 0 || (namesVehicle && !(CG_GetEntity(localClientNum, ci->attachedVehEntNum)->flags &
                                               CENT_FLAG_NEXT_VALID)))
            CG_GetPlayerVehicleSeatTagForEnt(localClientNum, entnum, nullptr, nullptr);
        return false;
    }
    const int seat = CG_GetPlayerVehicleSeat(localClientNum, entnum);
    uint8_t bone = CG_BONE_NONE;
    if (!DObjGetBoneIndex(obj, BG_GetVehicleSeatTag(seat >= 0 && seat < VEHICLE_SEAT_COUNT ? seat : 0), &bone))
        return false;
    CG_GetPlayerVehicleSeatTagForEnt(localClientNum, entnum, cent->pose.origin, cent->pose.angles);
    CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    const float lean =
        LerpAngle(cent->prevState.u.player.leanf, cent->nextState.lerp.u.player.leanf, cgameGlob->frameInterpolation);
    const int clientNum = cent->nextState.clientNum;
    // The seat's animation carries the rider from the tag.
    CG_ApplyVehicleAnimDelta(&cent->nextState, cgameGlob->bgs.clientinfo[clientNum].pXAnimTree, cent->pose.origin,
                             cent->pose.angles);
    cgameGlob->clientinfo[clientNum].lerpLean = lean;
    cgameGlob->bgs.clientinfo[clientNum].lerpLean = lean;
    return true;
}

// A mover drawn as a brush model of the world.
bool IsBrushMover(const centity_t *cent)
{
    return (cent->nextState.eType == ET_SCRIPTMOVER || cent->nextState.eType == ET_PLANE) &&
           cent->nextState.solid == CG_SOLID_BMODEL;
}

// The entity's own motion, then where its parent carries it.
void PlaceEntity(int localClientNum, centity_t *cent)
{
    // A scripted animation places the entity by its root motion (brush movers play none).
    if (!IsBrushMover(cent)) {
        CG_UpdateScriptedAnim(localClientNum, cent);
        if (CG_GetScriptedRecord(localClientNum, cent)) {
            CG_PlaceScriptedEntity(localClientNum, cent);
            CG_SmoothScriptedPose(localClientNum, cent);
            return;
        }
        if (cent->nextState.eType == ET_PLAYER && SeatRider(localClientNum, cent))
            return;
    }
    CG_CalcEntityLerpPositions(localClientNum, cent);
    if (cent->linkInfo && cent->linkInfo->linkEnt != ENTITYNUM_NONE)
        CG_GetLinkedPlacement(localClientNum, cent, cent->pose.origin, cent->pose.angles);
    CG_SmoothScriptedPose(localClientNum, cent);
}

void DrawTriggerDebug(const centity_t *cent)
{
    static const float kGreen[4] = {0.0f, 1.0f, 0.0f, 1.0f};
    const float *mins = cent->pose.u.general.mins;
    const float *maxs = cent->pose.u.general.maxs;
    if (cent->flags & CG_CENT_FLAG_CYLINDER_TRIGGER) {
        static const float kUp[3] = {0.0f, 0.0f, 1.0f};
        G_DebugCircleEx(cent->pose.origin, mins[0], kUp, kGreen, true, 1);
    } else if (cent->flags & CENT_FLAG_TRIGGER_BOX) {
        // Turned by all its angles, as its touches are tested.
        vec3_t axis[3];
        AnglesToAxis(cent->pose.angles, axis);
        G_DebugOrientedBox(cent->pose.origin, mins, maxs, axis, kGreen, 1, 1);
    } else {
        G_DebugBox(cent->pose.origin, mins, maxs, 0.0f, kGreen, 1, 1);
    }
}

void RunSpawnedCallback(int localClientNum, centity_t *cent)
{
    static DvarLookup s_loadScripts{"g_loadScripts"};
    const dvar_t *loadScripts = Dvar_FindCached(&s_loadScripts);
    if (!loadScripts || !Dvar_GetBool(loadScripts) || (cent->flags & CENT_FLAG_SPAWN_NOTIFIED))
        return;
    if (Com_SessionMode_IsZombiesGame() && !Com_LocalClient_IsPrimary(localClientNum))
        return;
    cent->flags |= CENT_FLAG_SPAWN_NOTIFIED;
    CG_RunClientCallback(localClientNum, CG_SCRIPT_ENTITYSPAWNED, true, cent->nextState.number);
}

void AddFakeGeneral(int localClientNum, centity_t *cent, int entnum)
{
    // Client scripts move their entities by trajectories: placed here while the general handler
    // places nothing of its own.
    CG_CalcEntityLerpPositions(localClientNum, cent);
    if (cent->flags & CENT_FLAG_CLIENT_TRIGGER) {
        if (!cent->pose.u.general.linked) {
            CG_LinkEntity(localClientNum, entnum);
            cent->pose.u.general.linked = 1;
        }
        if (cg_debug_triggers && Dvar_GetBool(cg_debug_triggers))
            DrawTriggerDebug(cent);
    } else if (Vec3DistanceSq(cent->pose.origin, cent->lastLinkedOrigin) > kRelinkDistanceSq) {
        Vec3Copy(cent->pose.origin, cent->lastLinkedOrigin);
        CG_LinkEntity(localClientNum, entnum);
    }
    CG_General(localClientNum, cent);
}

// A client-only entity linked to a parent is carried through its own trajectory bases.
void CarryByParent(int localClientNum, centity_t *cent)
{
    if (!cent->linkInfo || cent->linkInfo->linkEnt == ENTITYNUM_NONE)
        return;
    CG_GetLinkedPlacement(localClientNum, cent, cent->nextState.lerp.pos.trBase, cent->nextState.lerp.apos.trBase);
}

void AddFakeScriptMover(int localClientNum, centity_t *cent, int entnum)
{
    vec3_t oldOrigin, oldAngles;
    Vec3Copy(cent->pose.origin, oldOrigin);
    Vec3Copy(cent->pose.angles, oldAngles);
    CG_UpdateScriptedAnim(localClientNum, cent);
    if (CG_GetScriptedRecord(localClientNum, cent)) {
        CG_PlaceScriptedEntity(localClientNum, cent);
    } else {
        CarryByParent(localClientNum, cent);
        CG_CalcEntityLerpPositions(localClientNum, cent);
    }
    CG_SmoothScriptedPose(localClientNum, cent);
    bool moved = false;
    if (cent->nextState.solid == CG_SOLID_BMODEL) {
        if (Vec3DistanceSq(cent->pose.origin, cent->lastLinkedOrigin) > kRelinkDistanceSq) {
            Vec3Copy(cent->pose.origin, cent->lastLinkedOrigin);
            CG_UpdateBModelWorldBounds(localClientNum, cent);
            moved = true;
        }
    } else {
        // The instance is made before the renderer is asked to link it.
        if (Vec3DistanceSq(cent->pose.origin, cent->lastLinkedOrigin) > kRelinkDistanceSq)
            CG_UpdateScriptMoverDObj(localClientNum, cent);
        moved = RelinkIfFar(localClientNum, cent, entnum);
    }
    const bool changed = !SameVec3(oldOrigin, cent->pose.origin) || !SameVec3(oldAngles, cent->pose.angles);
    const bool linked = CG_GetCollNode(localClientNum, entnum)->sector != 0;
    if (linked ? (changed || moved) : (moved || CG_IsEntitySolid(localClientNum, entnum)))
        CG_LinkEntity(localClientNum, entnum);
    // A plane the scripts put on the radar.
    if (cent->flags & CSCR_CENT_FLAG_COMPASS_ICON)
        CG_CompassAddVehicle(localClientNum, entnum);
    CG_ScriptMover(localClientNum, cent);
}

void ProcessEntity(int localClientNum, int entnum);

// The profile event around a type's handler; none for the types without one.
const char *HandlerEventName(int eType)
{
    switch (eType) {
    case ET_GENERAL: return "CG_General";
    case ET_PLAYER: return "CG_Player";
    case ET_PLAYER_CORPSE: return "CG_Corpse";
    case ET_ITEM: return "CG_Item";
    case ET_MISSILE: return "CG_Missile";
    case ET_SCRIPTMOVER:
    case ET_PLANE: return "CG_ScriptMover";
    case ET_PRIMARY_LIGHT: return "CG_PrimaryLight";
    case ET_TURRET: return "CG_Turret";
    case ET_HELICOPTER: return "ET_HELICOPTER";
    case ET_VEHICLE:
    case ET_VEHICLE_CORPSE: return "CG_Vehicle";
    case ET_ZBARRIER: return "CG_ZBarrer";
    default: return nullptr;
    }
}

// Once the local player's vehicle is placed, the riders put aside for it.
void SeatDeferredRiders(int localClientNum, int vehicle)
{
    DeferredRiders &deferred = s_deferredRiders[localClientNum];
    for (int i = 0; i < deferred.count;) {
        const int entnum = deferred.riders[i].entnum;
        if (deferred.riders[i].vehicle != vehicle) {
            ++i;
            continue;
        }
        deferred.riders[i] = deferred.riders[--deferred.count];
        ProcessEntity(localClientNum, entnum);
    }
}

void ProcessEntity(int localClientNum, int entnum)
{
    if (CG_IsRecordedPlayerSeenFromEyes(localClientNum, entnum))
        return;
    centity_t *cent = CG_GetEntity(localClientNum, entnum);
    vec3_t oldOrigin, oldAngles;
    Vec3Copy(cent->pose.origin, oldOrigin);
    Vec3Copy(cent->pose.angles, oldAngles);
    PlaceEntity(localClientNum, cent);
    bool moved = !SameVec3(oldOrigin, cent->pose.origin) || !SameVec3(oldAngles, cent->pose.angles);
    if (IsBrushMover(cent)) {
        // The world's copy of a brush mover's bounds follows it; the renderer keeps no instance.
        if (moved)
            CG_UpdateBModelWorldBounds(localClientNum, cent);
    } else if (RelinkIfFar(localClientNum, cent, entnum)) {
        moved = true;
    }
    // An entity whose physics object could not be made is not drawn and does not collide.
    if (cent->pose.physObjId == -1) {
        if (CG_GetCollNode(localClientNum, entnum)->sector != 0)
            CG_UnlinkEntity(localClientNum, entnum);
        return;
    }
    UpdateCollision(localClientNum, entnum, moved);
    // A moving entity tells the client triggers it reaches.
    if (moved)
        CG_DoTouchTriggers(cent, localClientNum);
    CG_UpdateEntityPartBits(cent, entnum, localClientNum);
    CG_AddEntityByType(localClientNum, cent);
}

} // namespace

void CG_ProcessEntity(int localClientNum, int entnum)
{
    ProcessEntity(localClientNum, entnum);
    if (s_deferredRiders[localClientNum].count)
        SeatDeferredRiders(localClientNum, entnum);
}

void CG_AddEntityByType(int localClientNum, centity_t *cent)
{
    if (cent->nextState.loopSoundId)
        CG_AddEntityLoopSound(localClientNum, cent);
    if (CG_IsRagdollTrajectory(&cent->prevState.pos))
        CG_CalcEntityLerpPositions(localClientNum, cent);
    if (cent->pose.eTypeUnion != cent->nextState.eType)
        CG_ChangeEntityType(localClientNum, cent);
    const PixNamedEventScope handlerEvent(HandlerEventName(cent->nextState.eType));
    switch (cent->nextState.eType) {
    case ET_GENERAL: CG_General(localClientNum, cent); break;
    case ET_PLAYER: CG_Player(localClientNum, cent); break;
    case ET_PLAYER_CORPSE: CG_Corpse(localClientNum, cent); break;
    case ET_ITEM: CG_Item(localClientNum, cent); break;
    case ET_MISSILE: CG_Missile(localClientNum, cent); break;
    case ET_INVISIBLE:
    case ET_SOUND_BLEND:
    case ET_STREAMER_HINT: break;
    case ET_SCRIPTMOVER:
    case ET_PLANE: CG_ScriptMover(localClientNum, cent); break;
    case ET_PRIMARY_LIGHT: CG_PrimaryLight(localClientNum, cent); break;
    case ET_TURRET: CG_Turret(localClientNum, cent); break;
    case ET_HELICOPTER:
    case ET_VEHICLE:
    case ET_VEHICLE_CORPSE: CG_Vehicle(localClientNum, cent); break;
    case ET_ACTOR: CG_Actor(localClientNum, cent); break;
    case ET_ACTOR_CORPSE: CG_ActorCorpse(localClientNum, cent); break;
    case ET_ZBARRIER: CG_ZBarrier(localClientNum, cent); break;
    case ET_FX:
    case ET_LOOP_FX:
    case ET_ACTOR_SPAWNER:
    default:
        Com_Error(ERR_DROP, "\x15" "Bad entity type: %i\n", cent->nextState.eType);
    }
    // Vehicles, helicopters and missiles enter the compass from their handlers, once drawn.
    const int eType = cent->nextState.eType;
    if (eType != ET_VEHICLE && eType != ET_HELICOPTER && eType != ET_MISSILE)
        CG_CompassAddEntity(localClientNum, cent);
    // The scripts hear of each entity once.
    RunSpawnedCallback(localClientNum, cent);
    CG_ProcessClientFlags(cent, localClientNum);
    CG_ClearClientFlags(cent);
}

namespace {

uint16_t ClientFlagBit(int flagNum)
{
    ASSERT_MSG(flagNum >= 0 && flagNum < NUM_CLIENT_FLAGS, "flagNum doesn't index NUM_CLIENT_FLAGS");
    return static_cast<uint16_t>(1u << flagNum);
}

} // namespace

void CG_ClearClientFlags(centity_t *cent)
{
    cent->clientFlagsChanged = 0;
    cent->clientFlagsValue = 0;
}

void CG_SetClientFlag(centity_t *cent, int flagNum)
{
    const uint16_t bit = ClientFlagBit(flagNum);
    cent->clientFlagsChanged |= bit;
    cent->clientFlagsValue |= bit;
    cent->flags |= CENT_FLAG_CLIENT_FLAG_SET;
}

void CG_ClearClientFlag(centity_t *cent, int flagNum)
{
    const uint16_t bit = ClientFlagBit(flagNum);
    cent->clientFlagsChanged |= bit;
    cent->clientFlagsValue &= static_cast<uint16_t>(~bit);
    cent->flags |= CENT_FLAG_CLIENT_FLAG_SET;
}

bool CG_ClientFlagChanged(const centity_t *cent, int flagNum)
{
    return (cent->clientFlagsChanged & ClientFlagBit(flagNum)) != 0;
}

bool CG_ClientFlagValue(const centity_t *cent, int flagNum)
{
    return (cent->clientFlagsValue & ClientFlagBit(flagNum)) != 0;
}

void CG_UpdateClientFlags(centity_t *cent, int32_t oldEFlags2, bool reset)
{
    // Flags changed one at a time since the last pass are still waiting to be announced.
    if (!(cent->flags & CENT_FLAG_CLIENT_FLAG_SET))
        CG_ClearClientFlags(cent);
    const uint32_t now = static_cast<uint32_t>(cent->nextState.lerp.eFlags2 & EF2_CLIENT_FLAGS);
    const uint32_t before = static_cast<uint32_t>(oldEFlags2 & EF2_CLIENT_FLAGS);
    for (int flag = 0; flag < NUM_CLIENT_FLAGS; ++flag) {
        const uint32_t bit = 1u << flag;
        if (reset) {
            if (now & bit)
                CG_SetClientFlag(cent, flag);
        } else if ((now ^ before) & bit) {
            if (now & bit)
                CG_SetClientFlag(cent, flag);
            else
                CG_ClearClientFlag(cent, flag);
        }
    }
}

void CG_ProcessClientFlags(centity_t *cent, int localClientNum)
{
    if (G_IsConnectingPaths())
        return;
    // Client scripts that define no flag callback hear nothing.
    const char *handle = cg_scriptHandles.callbacks[CG_SCRIPT_CLIENT_FLAG];
    if (handle && cent->clientFlagsChanged && Scr_IsSystemRunning(SCRIPTINSTANCE_CLIENT)) {
        for (int flag = 0; flag < NUM_CLIENT_FLAGS; ++flag) {
            if (!CG_ClientFlagChanged(cent, flag))
                continue;
            Scr_AddInt(SCRIPTINSTANCE_CLIENT, CG_ClientFlagValue(cent, flag) ? 1 : 0);
            Scr_AddInt(SCRIPTINSTANCE_CLIENT, flag);
            Scr_AddInt(SCRIPTINSTANCE_CLIENT, localClientNum);
            const unsigned short thread = Scr_ExecEntThread(SCRIPTINSTANCE_CLIENT, cent->nextState.number, 0,
                                                            localClientNum, handle, 3);
            Scr_FreeThread(SCRIPTINSTANCE_CLIENT, thread);
        }
    }
    cent->flags &= ~CENT_FLAG_CLIENT_FLAG_SET;
}

void CG_AddFakeEntity(int localClientNum, centity_t *cent)
{
    const int entnum = cent->nextState.number;
    CG_UnlinkIfParentGone(localClientNum, cent);
    if (cent->nextState.loopSoundId) {
        CG_AddEntityLoopSound(localClientNum, cent);
        // A negative fade fades the loop out over that many milliseconds.
        if (cent->nextState.loopSoundFade < 0) {
            const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
            const int fade = cent->nextState.loopSoundFade + cgameGlob->frametime;
            cent->nextState.loopSoundFade = static_cast<int16_t>(fade < 0 ? fade : 0);
            if (fade >= 0)
                cent->nextState.loopSoundId = 0;
        }
    }
    switch (cent->nextState.eType) {
    case ET_GENERAL:
        AddFakeGeneral(localClientNum, cent, entnum);
        break;
    case ET_SCRIPTMOVER:
        AddFakeScriptMover(localClientNum, cent, entnum);
        break;
    case ET_PRIMARY_LIGHT:
        CarryByParent(localClientNum, cent);
        CG_CalcEntityLerpPositions(localClientNum, cent);
        CG_PrimaryLight(localClientNum, cent);
        break;
    case ET_FX:
        CG_Fx(cent, localClientNum);
        break;
    case ET_LOOP_FX:
        CG_LoopFx(cent, localClientNum);
        break;
    default:
        break;
    }
    RunSpawnedCallback(localClientNum, cent);
}

int CG_AddPacketEntities(int localClientNum)
{
    CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    CgameStatic *cgs = CG_GetLocalClientStatics(localClientNum);
    ASSERT(cgameGlob && cgs && cgameGlob->nextSnap);
    cgameGlob->moversCount = 0;
    const PixNamedEventScope addEvent("add packet ents");
    s_deferredRiders[localClientNum].count = 0;
    const uint8_t parity = cgs->frameParity;
    cgs->frameParity = parity ? 0 : 1;
    int postPSEntNum = ENTITYNUM_NONE;
    DelayListInfo delayList = {};
    const snapshot_t *next = cgameGlob->nextSnap;
    {
        const PixNamedEventScope serverEvent(PIXEventName("server ents (%d)", next->numEntities));
        CG_ForEachSnapshotEntity(localClientNum, *next, [&](int number, centity_t *cent) {
            if (CG_ShouldDelayEntity(cent, localClientNum, parity))
                CG_AddToDelayList(&delayList, cent);
            else
                CG_AddPacketEntity(localClientNum, number, &postPSEntNum, parity);
        });
        UpdateDelayedPacketEnts(localClientNum, &delayList, &postPSEntNum, parity);
    }
    RunClientTriggers(localClientNum, cgameGlob);
    // The first frame after start-up tells the scripts the local client connected.
    if (cgameGlob->clientScriptsStarted) {
        CG_RunClientCallback(localClientNum, CG_SCRIPT_LOCALCLIENTCONNECT, true);
        cgameGlob->clientScriptsStarted = 0;
    }
    // The snapshots' client-field changes wait for the scripts' trigger pass.
    if (cgameGlob->triggerPassRun && bgs && bgs->clientFields.queueCount > 0)
        BG_ProcessClientFieldCallbacks(localClientNum);
    // Entities left stuck are taken off the list so no pointer outlives the pass.
    while (delayList.head)
        CG_RemoveFromDelayList(&delayList, delayList.head, nullptr);
    {
        const PixNamedEventScope fakeEvent("fake ents");
        for (int fake = 0; fake < CG_MAX_FAKE_ENTITIES; ++fake) {
            if (CG_FakeEntInUse(localClientNum, fake))
                CG_AddFakeEntity(localClientNum, CG_GetFakeEntity(localClientNum, fake));
        }
    }
    {
        const PixNamedEventScope footstepEvent(
            PIXEventName("CG_ProcessFootstepEvents_%i", CG_GetFootstepEventCount(localClientNum)));
        CG_ProcessFootstepEvents(localClientNum, cgameGlob);
    }
    if (CG_NextSnapChanged(localClientNum)) {
        const PixNamedEventScope processEvent("process events");
        CG_ProcessSnapshotEvents(localClientNum);
    }
    PrintPlayersOnMovers(localClientNum, next);
    CG_FlushEntityLoopSounds();
    return postPSEntNum;
}
