/*
 * Carries the client game from one server snapshot to the next. Two snapshots matter at a time:
 * snap, which the clock has reached, and nextSnap, the one ahead that entities move towards. The
 * per-frame step reads snapshots into two buffers, takes a new one in as nextSnap by filling the
 * entities' nextState, and makes it snap, copying nextState to prevState, once the clock has
 * reached it. The two pointers being equal is the signal that another snapshot has to be read. A
 * first snapshot or a changed server count goes through a restart, which releases the old entities
 * and sets the clock anew.
 */
#include "cgame/cg_snapshot.h"
#include "bgame/bg_entity_state.h"
#include "EffectsCore/fx_marks.h"
#include "client/cl_skel.h"
#include "cgame/cg_beam.h"
#include "cgame/cg_zbarrier.h"

#include "cgame/cg_killcam.h"

#include "EffectsCore/fx_lifecycle.h"
#include "aim_assist/aim_assist.h"
#include "cgame/cg_event.h"

#include <cmath>
#include <cstring>

#include "bgame/bg_clientfields.h"
#include "bgame/bg_events.h"
#include "bgame/bg_trajectory.h"
#include "bgame/bg_vehicle_move.h"
#include "bgame/bg_weapon_props.h"
#include "cgame/cg_actors.h"
#include "cgame/cg_camera.h"
#include "cgame/cg_colltree.h"
#include "cgame/cg_destructible.h"
#include "cgame/cg_entities.h"
#include "cgame/cg_ents_links.h"
#include "cgame/cg_entity_bounds.h"
#include "cgame/cg_ents.h"
#include "cgame/cg_ents_fx.h"
#include "cgame/cg_ents_general.h"
#include "cgame/cg_lerp.h"
#include "cgame/cg_main.h"
#include "cgame/cg_dobj.h"
#include "cgame/cg_player_weapon.h"
#include "cgame/cg_players.h"
#include "cgame/cg_predict.h"
#include "cgame/cg_scripts.h"
#include "cgame/cg_shoutcaster.h"
#include "cgame/cg_smoke_restart.h"
#include "cgame/cg_servercmds.h"
#include "cgame/cg_playerstate.h"
#include "cgame/cg_ents.h"
#include "cgame/cg_snapshot_gate.h"
#include "cgame/cg_snapshot_info.h"
#include "cgame/cg_view.h"
#include "cgame/cg_view_model.h"
#include "cgame_mp/cg_lagometer_mp.h"
#include "cgame_mp/cg_scoreboard_mp.h"
#include "client/cl_cgame.h"
#include "client/cl_cgame_mp.h"
#include "client/client.h"
#include "clientscript/scr_main.h"
#include "clientscript/scr_stringlist.h"
#include "clientscript/scr_vm.h"
#include "clientscript/scr_vm_native.h"
#include "clientscript/scr_vm_threads.h"
#include "demo/demo.h"
#include "gfx_d3d/r_scene.h"
#include "qcommon/com_error.h"
#include "qcommon/com_localclients.h"
#include "qcommon/com_ntp.h"
#include "qcommon/com_print.h"
#include "qcommon/com_sessionmode.h"
#include "qcommon/dvar.h"
#include "qcommon/dvar_table.h"
#include "sound/snd_queue.h"
#include "universal/assertive.h"
#include "universal/blackbox.h"
#include "universal/com_filters.h"
#include "universal/com_vector.h"

namespace {

// Being this many snapshots behind only prints a warning; reading goes on.
constexpr int kWayOutOfRange = 1000;
constexpr int kPmSpectatorState = 5;
// The player state drives its vehicle.
constexpr int kVehicleFlagsPredicted = 4;
// The HUD group of the vehicle hints.
constexpr int kMenuNotifyVehicleHints = 8;

// Cleared at the start of CG_ProcessSnapshots and set when AdvanceSnapshots takes a snapshot as
// the new target. A restart by itself does not set it.
bool g_nextSnapChanged[MAX_LOCAL_CLIENTS];

using EntityBits = uint32_t[CG_ENTITY_BIT_WORDS];

// Bit 0 is the highest bit of a word, so entity 33 is word 1, mask 0x40000000. Code that walks
// these bit arrays by itself has to keep to this order.
uint32_t BitMask(int n)
{
    return 0x80000000u >> (n & 31);
}
void SetBit(uint32_t *bits, int n)
{
    bits[n >> 5] |= BitMask(n);
}
void ClearBit(uint32_t *bits, int n)
{
    bits[n >> 5] &= ~BitMask(n);
}
bool TestBit(const uint32_t *bits, int n)
{
    return (bits[n >> 5] & BitMask(n)) != 0;
}

// Snapshot entity numbers come from the server.
bool ValidEntityNumber(int number)
{
    return number >= 0 && number < CG_MAX_SNAPSHOT_ENTITIES;
}

// Gives the buffer that snap does not occupy, which is the first one while snap is null. A
// nextSnap that differs from snap lives in that same buffer, so reading overwrites it; that is why
// the snapshot loop normally reads only once nextSnap has become snap.
snapshot_t *FreeSnapshotBuffer(CgameGlobals *cgameGlob)
{
    return cgameGlob->snap == &cgameGlob->activeSnapshots[0] ? &cgameGlob->activeSnapshots[1]
                                                              : &cgameGlob->activeSnapshots[0];
}

// Does nothing while the client script system is not running. The local client number is added
// first, so that it goes along with the notify as its argument.
void NotifyLevel(int localClientNum, const char *name)
{
    if (!Scr_IsSystemRunning(SCRIPTINSTANCE_CLIENT))
        return;
    Scr_AddInt(SCRIPTINSTANCE_CLIENT, localClientNum);
    Scr_NotifyLevelClient(localClientNum, SL_GetString(name, 0));
}

void SetListener(int localClientNum, const CgameGlobals *cgameGlob, const player_state_t *ps)
{
    vec3_t origin;
    Vec3Copy(ps->origin, origin);
    // The ear sits at eye height, not at the feet where the player's origin is.
    origin[2] += ps->viewHeightCurrent;
    vec3_t axis[3];
    AnglesToAxis(ps->viewangles, axis);
    const int clientNum = ps->clientNum;
    // A client number outside the table is given team 0 rather than read from clientinfo.
    const int team = clientNum >= 0 && clientNum < CG_MAX_CLIENTS ? cgameGlob->clientinfo[clientNum].team : 0;
    SND_SetListener(localClientNum, clientNum, team, origin, axis);
}

void ReleaseSnapshotEntities(int localClientNum, const snapshot_t *snapshot)
{
    for (int i = 0; i < snapshot->numEntities; ++i) {
        const int number = snapshot->entities[i].number;
        if (!ValidEntityNumber(number))
            continue;
        centity_t *cent = CG_GetEntity(localClientNum, number);
        CG_ReleaseEntity(localClientNum, cent, true);
        CG_ResetEntityTypeUnion(localClientNum, cent);
    }
}

// What the old nextSnap held: its entities lose nextValid and are remembered.
void ForgetOldNextSnap(int localClientNum, const snapshot_t *old, uint32_t *wasInOldNext)
{
    for (int i = 0; i < old->numEntities; ++i) {
        const int number = old->entities[i].number;
        if (!ValidEntityNumber(number))
            continue;
        centity_t *cent = CG_GetEntity(localClientNum, number);
        cent->flags &= ~CENT_FLAG_NEXT_VALID;
        SetBit(wasInOldNext, number);
    }
    // A player built from the player state may be missing from the snapshot's entity list, so the
    // loop above can pass him by. His flag being still set shows that he was there and has not
    // been counted yet.
    const int clientNum = old->ps.clientNum;
    if (clientNum >= 0 && clientNum < CG_MAX_CLIENTS) {
        centity_t *cent = CG_GetEntity(localClientNum, clientNum);
        if (cent->flags & CENT_FLAG_NEXT_VALID) {
            cent->flags &= ~CENT_FLAG_NEXT_VALID;
            SetBit(wasInOldNext, clientNum);
        }
    }
}

bool IsRagdollType(int trType)
{
    return trType >= 12 && trType <= 14;
}

// Flag bit 25 follows a ragdoll trajectory that started while the demo jumped.
void UpdateRagdollSettled(centity_t *cent, bool wasInOld, bool demoJump)
{
    // A trajectory that is no longer a ragdoll drops the flag at once, jump or not. For a ragdoll,
    // a snapshot without a jump leaves the flag as it was.
    if (!IsRagdollType(cent->nextState.lerp.pos.trType)) {
        cent->flags &= ~CENT_FLAG_RAGDOLL_SETTLED;
        return;
    }
    if (!demoJump)
        return;
    const float far = 128.0f;
    // The distance is compared squared, against 128 * 128 = 16384: a body 100 units away gives
    // 10000 and leaves the flag alone, while one 130 units away gives 16900 and sets it. The tests
    // before it also set it where there is no earlier ragdoll to compare with.
    if (!wasInOld || !IsRagdollType(cent->prevState.pos.trType) ||
        Vec3DistanceSq(cent->prevState.pos.trBase, cent->nextState.lerp.pos.trBase) > far * far)
        cent->flags |= CENT_FLAG_RAGDOLL_SETTLED;
}

// Fills one entity's nextState from the snapshot and decides whether it carries on from its
// prevState or starts afresh. It reads the player state and server time through nextSnap, so
// nextSnap must already point at the snapshot that es belongs to, and ForgetOldNextSnap must have
// cleared the old marks, or the entity would look listed twice.
void TakeSnapshotEntity(int localClientNum, const entity_state_t *es, uint32_t *wasInOldNext, bool demoJump)
{
    CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    const int number = es->number;
    centity_t *cent = CG_GetEntity(localClientNum, number);
    // A server listing one entity twice: the first copy stands. A film lists the player it
    // follows, whom the player state already put in: the film's entity is taken.
    if ((cent->flags & CENT_FLAG_NEXT_VALID) && !Demo_IsPlaying()) {
        Com_PrintWarning(14, "Snapshot lists entity %i twice\n", number);
        return;
    }
    cent->nextState = *es;
    cent->flags |= CENT_FLAG_NEXT_VALID;
    const bool wasInOld = TestBit(wasInOldNext, number);
    // An entity carries on only if it was in the old target and its slot still has the same use
    // count. Number 50 going from count 3 to count 4 is another entity in the same slot, and must
    // not be interpolated from the old one.
    const bool continuous = wasInOld && cent->nextState.lerp.useCount == cent->prevState.useCount;
    // Kept before the reset calls below, so that the client flags are compared with the value from
    // before them.
    const int32_t oldEFlags2 = cent->prevState.eFlags2;
    if (demoJump) {
        CG_ResetEntity(localClientNum, cent, true);
        CG_CopyNextTrajectories(cent);
    } else if (continuous) {
        const player_state_t &ps = cgameGlob->nextSnap->ps;
        // The teleport bit is a toggle: a change either way, 0 to 1 or 1 to 0, means the entity
        // was moved at once and must not glide from its old place.
        if ((cent->nextState.lerp.eFlags ^ cent->prevState.eFlags) & EF_TELEPORT_BIT) {
            CG_CopyNextTrajectories(cent);
        } else if (!(static_cast<uint32_t>(ps.otherFlags) & CG_OTHERFLAGS_FOLLOWING) &&
                   ps.vehicleState.entity != ENTITYNUM_NONE && ps.vehicleState.entity == number &&
                   (ps.vehicleState.flags & kVehicleFlagsPredicted)) {
            // The vehicle the player drives stands where his own movement put it.
            BG_VehicleStateToEntityState(localClientNum, &ps, &cent->nextState, PMOVE_HANDLER_CLIENT);
        }
    } else {
        CG_ResetEntity(localClientNum, cent, true);
    }
    // An entity that starts afresh, or any taken in a film's jump, gets the snapshot's time as its
    // birth; one that carries on keeps the time it had.
    if (!continuous || demoJump)
        cent->createTime = cgameGlob->nextSnap->serverTime;
    UpdateRagdollSettled(cent, wasInOld, demoJump);
    CG_UpdateClientFlags(cent, oldEFlags2, !continuous || demoJump);
    // A film's followed player has its fields from the player state.
    if (!Demo_IsPlaying() || number != cgameGlob->nextSnap->ps.clientNum)
        CG_ProcessEntityClientFields(cent, localClientNum, !continuous || demoJump, demoJump);
    // Clearing the bit says that the entity stayed. What is still set after the whole list has
    // been taken is what ReleaseLeftEntities treats as gone.
    ClearBit(wasInOldNext, number);
    SetBit(cgameGlob->nextSnapEntityBits, number);
}

// The local player's entity when the snapshot represents it from the player state.
void TakeLocalPlayerEntity(int localClientNum, snapshot_t *s, uint32_t *wasInOldNext, bool demoJump)
{
    // Three cases follow: a player built from the player state, a spectator without such a body,
    // and another player state that is only checked for a respawn. It runs before the entity list
    // is taken, since TakeSnapshotEntity looks at the flag set here to see that the player is
    // already in.
    CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    player_state_t *ps = &s->ps;
    // This points into snap, and some branches below copy the new player state over it.
    // Comparisons with the old state have to be made before that copy, since afterwards they would
    // compare the new state with itself.
    const player_state_t *old = &cgameGlob->snap->ps;
    cgameGlob->playerStateReset = 0;
    CG_ProcessClientFieldSet(CLIENT_FIELD_SET_WORLD, localClientNum, ENTITYNUM_WORLD, &cgameGlob->snap->matchState,
                             &s->matchState, false, demoJump);
    const int clientNum = ps->clientNum;
    centity_t *cent = CG_GetEntity(localClientNum, clientNum);
    const bool changedClient = clientNum != old->clientNum;
    if (ps->otherFlags & CG_OTHERFLAGS_FROM_PLAYER_STATE) {
        cent->nextState.number = clientNum;
        BG_PlayerStateToEntityStateEx(ps, &cent->nextState, 0, BG_SIDE_CLIENT);
        cent->flags |= CENT_FLAG_NEXT_VALID;
        const bool wasInOld = TestBit(wasInOldNext, clientNum);
        const bool continuous = wasInOld && cent->nextState.lerp.useCount == cent->prevState.useCount;
        CG_UpdateClientFlags(cent, cent->prevState.eFlags2, !continuous || demoJump);
        // The player's fields, and those the server sends to this player alone.
        CG_ProcessEntityClientFields(cent, localClientNum, !continuous || demoJump, demoJump);
        // The fields are compared from the old player state to the new one, and count as new also
        // when another client is followed, because the old values then belong to someone else.
        CG_ProcessClientFieldSet(CLIENT_FIELD_SET_TOPLAYER, localClientNum, clientNum, old, ps,
                                 !continuous || demoJump || changedClient, demoJump);
        UpdateRagdollSettled(cent, wasInOld, demoJump);
        const bool inVehicle = (ps->eFlags & EF_VEHICLE) != 0;
        if (static_cast<uint32_t>(ps->otherFlags) & CG_OTHERFLAGS_FOLLOWING) {
            // Getting in or out, or moving to another seat, starts the view afresh.
            static const float kZero[3] = {0.0f, 0.0f, 0.0f};
            // Entering or leaving is tested before the seat: the seat numbers are compared only
            // when both states are in a vehicle, and only a change of seat starts the camera
            // tween.
            if (inVehicle != ((old->eFlags & EF_VEHICLE) != 0)) {
                CL_SetViewAngles(localClientNum, kZero);
                Com_DPrintf(CON_CHANNEL_CLIENT, "CL_SetViewAngles() - vehicle entered or left\n");
            } else if (inVehicle && ps->vehiclePos != old->vehiclePos) {
                CL_SetViewAngles(localClientNum, kZero);
                CG_StartCameraTween(localClientNum, 0.6f);
                Com_DPrintf(CON_CHANNEL_CLIENT, "CL_SetViewAngles() - seat changed from %i to %i\n", old->vehiclePos,
                            ps->vehiclePos);
            }
        }
        if (inVehicle && !(old->eFlags & EF_VEHICLE))
            CG_MenuShowNotify(localClientNum, kMenuNotifyVehicleHints);
        // The full reset, with a respawn: after a map restart, when CG_ShouldResetPlayerState asks
        // for it, for another client, or for a film's jump. Snap's player state is replaced by the
        // new one, so the two ends of the interpolation agree and the view does not sweep across
        // from the old state.
        if (cgameGlob->mapRestart || CG_ShouldResetPlayerState(s, localClientNum) || changedClient || demoJump) {
            cgameGlob->playerStateReset = 1;
            cgameGlob->visionSets.flareFraction = 0.0f;
            // Has to stand before the copy on the next line, because old points at the state being
            // overwritten and would then name the new client. With the bit gone,
            // ReleaseLeftEntities no longer counts the old player's entity as having left.
            ClearBit(wasInOldNext, old->clientNum);
            cgameGlob->snap->ps = *ps;
            CG_ResetEntity(localClientNum, cent, true);
            CG_Respawn(localClientNum, (!cgameGlob->mapRestart && (ps->otherFlags & 2)) || demoJump);
            if (changedClient)
                CG_StorePlayerStateTransition(ps, &cgameGlob->lastPredicted.transition);
            // The marks on the old view model belong to the player before the reset.
            FX_FreeViewModelMarks(localClientNum);
        } else if (!wasInOld || ((cent->nextState.lerp.eFlags ^ cent->prevState.eFlags) & EF_TELEPORT_BIT)) {
            // The lighter reset, for a body that was not in the old target or has teleported: the
            // player state is replaced but the player is not respawned.
            cgameGlob->playerStateReset = 1;
            cgameGlob->snap->ps = *ps;
            CG_ResetEntity(localClientNum, cent, !wasInOld);
            // A player put somewhere new carries no correction of the old place.
            Vec3Clear(cgameGlob->predictedError);
        }
        return;
    }
    // A spectator has no body built from the player state, so the entity is only reset. The reset
    // mark is set on entering this state and not again while it lasts, since the mark is cleared
    // at the top with each snapshot.
    if (ps->pm_type == kPmSpectatorState) {
        if (old->pm_type != kPmSpectatorState)
            cgameGlob->playerStateReset = 1;
        ClearBit(wasInOldNext, old->clientNum);
        CG_ResetEntity(localClientNum, cent, true);
        cent->flags &= ~CENT_FLAG_RAGDOLL_SETTLED;
        return;
    }
    const int newKey = CG_PlayerStateSpawnKey(ps);
    // Outside a film a changed key respawns the player, whatever its new value. In a film only a
    // change to 14 does, so going from 14 to another key is ignored there.
    const bool keyChanged = newKey != CG_PlayerStateSpawnKey(old) && (!Demo_IsPlaying() || newKey == 14);
    if (cgameGlob->mapRestart || keyChanged || changedClient || demoJump) {
        cgameGlob->snap->ps = *ps;
        CG_Respawn(localClientNum, !cgameGlob->mapRestart);
    }
}

// Entities of snap that are gone from the new nextSnap, or whose slot the server reused.
void ReleaseLeftEntities(int localClientNum, const uint32_t *wasInOldNext)
{
    // Runs after the new entities are taken, since it needs both the bits they left set and their
    // new use counts. It walks snap's own list, which still holds the numbers and counts from
    // before.
    CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    const snapshot_t *snap = cgameGlob->snap;
    for (int i = 0; i < snap->numEntities; ++i) {
        const int number = snap->entities[i].number;
        if (!ValidEntityNumber(number))
            continue;
        centity_t *cent = CG_GetEntity(localClientNum, number);
        const bool left = TestBit(wasInOldNext, number);
        // The list entry keeps the old use count while nextState already has the new one, so a
        // reused slot shows as a difference. An entity that simply left still has its old
        // nextState and equal counts, which is why the bit has to be tested as well.
        const bool reused = snap->entities[i].lerp.useCount != cent->nextState.lerp.useCount;
        if (!left && !reused)
            continue;
        // Only an entity that left loses its mark. A reused slot has a new occupant in the next
        // snapshot, and TakeSnapshotEntity has just set the bit for it.
        if (left)
            ClearBit(cgameGlob->nextSnapEntityBits, number);
        R_UnlinkEntity(localClientNum, number);
        CG_UnlinkEntity(localClientNum, number);
        CG_ReleaseEntity(localClientNum, cent, true);
        if (cent->nextState.eType == ET_PLAYER)
            CG_FreeBeamEffect(localClientNum, cent);
        else if (cent->nextState.eType == ET_FX || cent->nextState.eType == ET_LOOP_FX)
            CG_StopEntityEffect(localClientNum, cent);
    }
}

void UpdateScores(int localClientNum, const snapshot_t *s)
{
    CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    for (int i = 0; i < s->numClients; ++i) {
        const int index = s->clients[i].clientIndex;
        if (index < 0 || index >= CG_MAX_CLIENTS)
            continue;
        CG_UpdateClientScore(localClientNum, &s->clients[i], &cgameGlob->clientinfo[index]);
    }
    // The team counts come after the loop, so that they see the scores and clients as this
    // snapshot leaves them.
    CG_UpdateTeamCounts(localClientNum);
}

void UpdateClientsAndActors(int localClientNum, const snapshot_t *s)
{
    CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    // The lists are emptied before the loops below fill them again, so an entry from the snapshot
    // before cannot linger.
    CG_ResetSnapshotClientLists(localClientNum);
    // A server naming one client or actor twice: the first state stands.
    uint32_t seenClients = 0;
    // One 32-bit word holds the marks, so this way of finding duplicates works only while the
    // actor limit is at most 32; the same goes for the clients above.
    uint32_t seenActors = 0;
    for (int i = 0; i < s->numClients; ++i) {
        const int index = s->clients[i].clientIndex;
        // An index outside the table gives an empty bit, so it never matches as a duplicate and is
        // not remembered as seen.
        const uint32_t bit = index >= 0 && index < CG_MAX_CLIENTS ? 1u << index : 0;
        if (seenClients & bit) {
            Com_PrintWarning(14, "Snapshot names client %i twice\n", s->clients[i].clientIndex);
            continue;
        }
        seenClients |= bit;
        CG_UpdateClientInfo(localClientNum, &s->clients[i]);
    }
    for (int i = 0; i < s->numActors; ++i) {
        const int index = s->actors[i].actorIndex;
        const uint32_t bit = index >= 0 && index < CG_MAX_ACTORS ? 1u << index : 0;
        if (seenActors & bit) {
            Com_PrintWarning(14, "Snapshot names actor %i twice\n", s->actors[i].actorIndex);
            continue;
        }
        seenActors |= bit;
        CG_UpdateActorInfo(localClientNum, &s->actors[i]);
    }
    // The clean-up below belongs to the first snapshot with clients after a host migration. An
    // empty client list is left out, because by it the whole table would look absent and be
    // invalidated.
    if (cgameGlob->migrationRestored != 1 || s->numClients <= 0)
        return;
    for (cg_client_info_t &ci : cgameGlob->clientinfo) {
        if (!ci.presentInNextSnap) {
            const int clientNum = static_cast<int>(&ci - cgameGlob->clientinfo);
            // The valid mark is kept in two places, the client game's own table and the one in
            // bgs, and both have to be cleared or they would disagree about the client.
            ci.infoValid = 0;
            cgameGlob->bgs.clientinfo[clientNum].infoValid = 0;
            // The player's body is built again should he come back.
            CG_FreeEntityDObj(localClientNum, clientNum);
        }
    }
}

// The bodies of the snapshot's clients follow their client infos.
void UpdatePlayerModels(int localClientNum, const snapshot_t *s, bool demoJump)
{
    for (int i = 0; i < s->numClients; ++i) {
        const int index = s->clients[i].clientIndex;
        if (index < 0 || index >= CG_MAX_CLIENTS)
            continue;
        centity_t *cent = CG_GetEntity(localClientNum, index);
        // After a jump the weapon's visibility is worked out again before the body is updated.
        if (demoJump)
            CG_UpdateWeaponVisibility(localClientNum, cent);
        CG_UpdatePlayerDObj(localClientNum, cent);
    }
}

void TakeNextSnap(int localClientNum, snapshot_t *s, uint32_t *wasInOldNext, bool demoJump, bool playerSwitched)
{
    // The order below matters. The server commands run and the client infos are updated before
    // entities are taken, the local player goes before the entity list, departed entities are
    // released once the list is complete, and player bodies are updated from the finished infos.
    // CG_SetNextSnap must already have pointed nextSnap at s, and snap must not be null.
    CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    ASSERT(cgameGlob->snap);
    CG_SetEarlyViewOrigin(localClientNum);
    CG_SetFrameInterpolation(localClientNum);
    CG_SetMatchState(&s->matchState, localClientNum);
    CG_ExecuteNewServerCommands(localClientNum, s->serverCommandSequence);
    CG_CheckWaitingScriptMenu(localClientNum);
    UpdateClientsAndActors(localClientNum, s);
    TakeLocalPlayerEntity(localClientNum, s, wasInOldNext, demoJump);
    for (int i = 0; i < s->numEntities; ++i) {
        TakeSnapshotEntity(localClientNum, &s->entities[i], wasInOldNext, demoJump);
    }
    ReleaseLeftEntities(localClientNum, wasInOldNext);
    UpdatePlayerModels(localClientNum, s, demoJump);
    // The script callback waits until the clients, entities and bodies of the new snapshot are in
    // place, so it does not run on a half-taken one.
    if (playerSwitched)
        CG_RunClientCallback(localClientNum, CG_SCRIPT_PLAYER_SWITCH, true);
    CG_UpdateKillCamState(localClientNum);
    {
        const PixNamedEventScope event("CG_UpdateEntityAnims");
        for (int i = 0; i < s->numEntities; ++i) {
            const int number = s->entities[i].number;
            if (!ValidEntityNumber(number))
                continue;
            centity_t *cent = CG_GetEntity(localClientNum, number);
            if (cent->flags & CENT_FLAG_NEXT_VALID)
                CG_UpdateScriptMoverAnims(localClientNum, cent);
        }
    }
    UpdateScores(localClientNum, s);
    // A second pass over the list, made after the first has taken in the whole snapshot, so that
    // links and type-specific updates find the other entities in their new state.
    for (int i = 0; i < s->numEntities; ++i) {
        const int number = s->entities[i].number;
        if (!ValidEntityNumber(number))
            continue;
        CG_UpdateClientLinkInfo(localClientNum, CG_GetEntity(localClientNum, number));
        if (s->entities[i].eType == ET_MISSILE)
            CG_NotifyTeamChanged(localClientNum, CG_GetEntity(localClientNum, number));
        else if (s->entities[i].eType == ET_ACTOR)
            CG_ActorNewSnapshot(localClientNum, CG_GetEntity(localClientNum, number));
        else if (s->entities[i].eType == ET_ZBARRIER) {
            centity_t *cent = CG_GetEntity(localClientNum, number);
            // After a film's jump the next frame refreshes the whole barrier.
            if (CgZBarrier *barrier = demoJump ? CG_GetZBarrier(localClientNum, cent) : nullptr)
                barrier->firstFrame = 1;
            CG_MarkZBarrierPieceChanges(localClientNum, cent);
        }
    }
    // Sent after the passes above, so scripts woken by it find the snapshot's entities taken and
    // the departed ones released.
    NotifyLevel(localClientNum, "snap_processed");
    // A linked rider in a vehicle looks along the link.
    const player_state_t &ps = s->ps;
    if ((static_cast<uint32_t>(ps.otherFlags) & CG_OTHERFLAGS_FROM_PLAYER_STATE) && (ps.eFlags & EF_VEHICLE) &&
        (static_cast<uint32_t>(ps.eFlags2) & EF2_REMOTE_CONTROL) && ps.clientNum >= 0 &&
        ps.clientNum < CG_MAX_CLIENTS)
        Vec3Copy(ps.linkAngles, CG_GetEntity(localClientNum, ps.clientNum)->nextState.lerp.apos.trBase);
    // The restart mark is dropped only here because TakeLocalPlayerEntity reads it to choose a
    // reset and the kind of respawn.
    cgameGlob->mapRestart = 0;
    // The migration mark outlives a snapshot without clients. UpdateClientsAndActors needs a
    // filled client list to tell who did not come back, so the mark waits for one.
    if (cgameGlob->migrationRestored == 1 && cgameGlob->snap->numClients > 0)
        cgameGlob->migrationRestored = 0;
}

// A map restart: the effect entities of snap forget their effects.
void ClearEffectEntities(int localClientNum, const snapshot_t *snap)
{
    for (int i = 0; i < snap->numEntities; ++i) {
        const int number = snap->entities[i].number;
        if (!ValidEntityNumber(number))
            continue;
        centity_t *cent = CG_GetEntity(localClientNum, number);
        // The effect fields share a union with other kinds of entity, so the type is checked
        // before they are written; clearing them for another type would overwrite its data.
        if (cent->nextState.eType == ET_FX || cent->nextState.eType == ET_LOOP_FX) {
            cent->pose.u.fx.triggerTime = 0;
            cent->pose.u.fx.effect = 0;
        }
    }
}

// The first call leaves nextSnap null, so the second takes the same snapshot with no old target
// and treats its entities as new. The transition then leaves snap and nextSnap equal, which makes
// the snapshot loop read the following one. The three calls depend on this order.
void Restart(int localClientNum, snapshot_t *snapshot)
{
    CG_SetInitialSnapshot(localClientNum, snapshot);
    CG_SetNextSnap(localClientNum, snapshot);
    CG_TransitionSnapshot(localClientNum);
}

// A view model marked for refreshing is rebuilt once the snapshot step has read what it can.
void RefreshPendingViewModel(int localClientNum, CgameGlobals *cgameGlob)
{
    // Called after a snapshot has been taken in and also when none could be read, so a rebuild
    // that is waiting is not held up by a pause in the snapshots.
    if (!cgameGlob->viewModelRefreshPending)
        return;
    cgameGlob->viewModelRefreshPending = 0;
    CG_UpdateViewModel(localClientNum, true);
}

// Reads snapshots until the interpolation target lies past the client time; false when the
// pipeline ran out of snapshots.
void AdvanceSnapshots(int localClientNum, CgameGlobals *cgameGlob)
{
    // With snap at 1000, the clock at 1120 and snapshots at 1050, 1100 and 1150, the loop takes
    // and passes the first two, takes the third and stops with snap at 1100 and nextSnap at 1150.
    // If the snapshots run out first, it returns with nextSnap normally equal to snap.
    for (;;) {
        while (cgameGlob->nextSnap == cgameGlob->snap || cgameGlob->cubemapShot) {
            snapshot_t *snapshot = CG_ReadNextSnapshot(localClientNum);
            if (!snapshot) {
                RefreshPendingViewModel(localClientNum, cgameGlob);
                return;
            }
            // A difference in the server count flag, in either direction, means that the server
            // started over, and the old entities and effects do not belong to the new run.
            if (!Demo_IsPlaying() &&
                ((snapshot->snapFlags ^ cgameGlob->nextSnap->snapFlags) & CG_SNAPFLAG_SERVERCOUNT)) {
                // Has to come before the restart: it finds the effect entities through the old
                // snap, which the restart replaces.
                CG_ClearSnapshotEffects(localClientNum);
                Restart(localClientNum, snapshot);
                if (Com_SessionMode_IsZombiesGame()) {
                    if (const dvar_t *blocked = Dvar_FindByName("ui_busyBlockIngameMenu"))
                        Dvar_SetInt(blocked, 0);
                }
                // After a restart snap and nextSnap are equal, so the inner loop goes round again
                // to look for a snapshot to move towards.
                continue;
            }
            // Equal times are let through; only a time before the current target's ends the
            // session. A film may jump back and is not checked.
            if (!Demo_IsPlaying() && snapshot->serverTime < cgameGlob->nextSnap->serverTime)
                Com_Error(ERR_DROP, "\x15" "CG_ProcessSnapshots: Server time went backwards");
            CG_SetNextSnap(localClientNum, snapshot);
            RefreshPendingViewModel(localClientNum, cgameGlob);
            g_nextSnapChanged[localClientNum] = true;
            cgameGlob->nextSnapServerTime = snapshot->serverTime;
            break;
        }
        // A film's jump in time goes on to the next snapshot, which takes the jump.
        if (cgameGlob->time - cgameGlob->snap->serverTime >= -1000 &&
            cgameGlob->time < cgameGlob->nextSnap->serverTime && !Demo_IsWorldReset())
            return;
        // Reached when the clock has caught up with the target, when a film's jump is waiting, or
        // when the clock is more than 1000 behind snap. In the last case, with the clock at 5000
        // and snap at 7000, the loop runs on through the snapshots there are, and
        // CG_ProcessSnapshots then moves the clock up to snap.
        CG_TransitionSnapshot(localClientNum);
    }
}

} // namespace

void CG_ClearSnapshotEffects(int localClientNum)
{
    CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    if (!cgameGlob)
        return;
    // The old map's effects go, spawns already queued first.
    if (CG_EffectsRunning(localClientNum)) {
        FX_WaitForFxSpawnWorkers(localClientNum);
        FX_KillAllEffects(localClientNum);
    }
    // Snap may still be null, as before the first snapshot, and then there are no effect entities
    // to clear.
    if (cgameGlob->snap)
        ClearEffectEntities(localClientNum, cgameGlob->snap);
}

bool CG_NextSnapChanged(int localClientNum)
{
    ASSERT(localClientNum == 0);
    return g_nextSnapChanged[localClientNum];
}

bool CG_IsEntityInNextSnap(int localClientNum, int entnum)
{
    const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    // The bits are set as TakeSnapshotEntity goes through the snapshot's list; a player built from
    // the player state alone does not get one there.
    return cgameGlob && ValidEntityNumber(entnum) && TestBit(cgameGlob->nextSnapEntityBits, entnum);
}

snapshot_t *CG_ReadNextSnapshot(int localClientNum)
{
    CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    CgameStatic *cgs = CG_GetLocalClientStatics(localClientNum);
    ASSERT(cgameGlob && cgs);
    // The warning changes nothing by itself; the step after it does the skipping. Were the ring 32
    // long, a latest of 100 and a processed number of 10 would move the latter to 68, and 69 would
    // be tried first.
    if (cgameGlob->latestSnapshotNum > cgs->processedSnapshotNum + kWayOutOfRange) {
        Com_Printf(14, "WARNING: CG_ReadNextSnapshot: way out of range, %i > %i\n", cgameGlob->latestSnapshotNum,
                   cgs->processedSnapshotNum);
    }
    // Older snapshots are gone from the client's ring: start from the oldest it holds.
    if (cgameGlob->latestSnapshotNum - cgs->processedSnapshotNum > CLIENT_PACKET_BACKUP)
        cgs->processedSnapshotNum = cgameGlob->latestSnapshotNum - CLIENT_PACKET_BACKUP;
    while (cgs->processedSnapshotNum < cgameGlob->latestSnapshotNum) {
        snapshot_t *dest = FreeSnapshotBuffer(cgameGlob);
        // The number is counted before the read, so a snapshot that cannot be fetched or is
        // refused by the sanity check is not tried again. The loop goes on to the next number, and
        // null means that none up to the latest could be used.
        ++cgs->processedSnapshotNum;
        if (CL_GetSnapshot(localClientNum, cgs->processedSnapshotNum, dest) && CG_SanitizeSnapshot(dest)) {
            CG_PushLagSnapshotSample(dest);
            return dest;
        }
        CG_PushLagSnapshotSample(nullptr); // dropped: the lagometer shows it
    }
    return nullptr;
}

void CG_ProcessSnapshots(int localClientNum)
{
    const PixNamedEventScope event("process snapshots");
    CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    ASSERT(cgameGlob);
    // Cleared before the early returns below, so a frame that takes no snapshot does not report
    // the change of the frame before.
    g_nextSnapChanged[localClientNum] = false;
    int n = 0;
    CL_GetCurrentSnapshotNumber(localClientNum, &n, &cgameGlob->latestSnapshotTime);
    // A snapshot number that goes down is an error in a live game, but in a film it is accepted,
    // since playback can jump back.
    if (n != cgameGlob->latestSnapshotNum) {
        if (!Demo_IsPlaying() && n < cgameGlob->latestSnapshotNum)
            Com_Error(ERR_DROP, "\x15" "CG_ProcessSnapshots: n < cgameGlob->latestSnapshotNum");
        cgameGlob->latestSnapshotNum = n;
    }
    // Until a first snapshot is there, those marked as not active are read and thrown away. If
    // none is left the function returns with snap still null, and the steps below, which read
    // through snap, are not reached.
    while (!cgameGlob->snap) {
        snapshot_t *snapshot = CG_ReadNextSnapshot(localClientNum);
        if (!snapshot)
            return;
        if (snapshot->snapFlags & CG_SNAPFLAG_NOT_ACTIVE)
            continue;
        Restart(localClientNum, snapshot);
        // Comes after the restart, which has set up the player for the new session, so aim assist
        // does not start from an older state.
        AimAssist_Reset(localClientNum, &cgameGlob->predictedPlayerState);
    }
    CG_SetFrameInterpolation(localClientNum);
    AdvanceSnapshots(localClientNum, cgameGlob);
    // The clock may not stand before snap. With the clock at 1000 and snap at 1050, both the time
    // and the old time become 1050, so the correction does not show up as elapsed frame time.
    if (cgameGlob->time < cgameGlob->snap->serverTime) {
        cgameGlob->time = cgameGlob->snap->serverTime;
        cgameGlob->oldTime = cgameGlob->snap->serverTime;
        cgameGlob->snapServerTime = cgameGlob->snap->serverTime;
        cgameGlob->physicsTime = cgameGlob->snap->physicsTime;
        // A next snapshot of the same server time is no longer ahead of the clock.
        if (cgameGlob->nextSnap != cgameGlob->snap && cgameGlob->nextSnap->serverTime <= cgameGlob->time)
            CG_TransitionSnapshot(localClientNum);
    }
    // What holds on leaving: either no target is waiting, or it lies ahead of the clock. A film is
    // exempt.
    ASSERT(cgameGlob->nextSnap == cgameGlob->snap || cgameGlob->nextSnap->serverTime > cgameGlob->time ||
           Demo_IsPlaying());
}

void CG_SetInitialSnapshot(int localClientNum, snapshot_t *s)
{
    CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    ASSERT(cgameGlob);
    // The renderer files each entity again as it is drawn in the new snapshot.
    R_UnlinkAllEntities(localClientNum);
    // The bits are wiped as a whole because ReleaseLeftEntities clears them one at a time only for
    // entities that leave in the normal course.
    std::memset(cgameGlob->nextSnapEntityBits, 0, sizeof(cgameGlob->nextSnapEntityBits));
    // A session's first snapshot starts with no event history and no queued footstep.
    CG_ClearEventState(localClientNum);
    // Taking a null snapshot releases the old entities, clears their next-valid marks and sets
    // snap to null. The loop of assertions below checks that no mark was left over.
    CG_SetNextSnap(localClientNum, nullptr);
    cgameGlob->snap = s;
    // Set only for the length of this function: the smoke restart below reads its entities through
    // nextSnap. It is null again at the end.
    cgameGlob->nextSnap = s;
    // The clock is set before the calls below because the smoke restart compares grenade start and
    // end times with it.
    cgameGlob->time = s->serverTime;
    cgameGlob->oldTime = s->serverTime;
    cgameGlob->snapServerTime = s->serverTime;
    SetListener(localClientNum, cgameGlob, &s->ps);
    for (int i = 0; i < CG_MAX_SNAPSHOT_ENTITIES; ++i)
        ASSERT(!(CG_GetEntity(localClientNum, i)->flags & CENT_FLAG_NEXT_VALID));
    SND_FadeIn();
    // The first snapshot after a host migration finishes it instead of respawning the player.
    if (!CL_GetLocalClientMigrationState(localClientNum)) {
        CG_Respawn(localClientNum, false);
    } else {
        // Tells UpdateClientsAndActors, on the next snapshot with clients, to drop the infos of
        // players who did not come through the migration.
        cgameGlob->migrationRestored = 1;
        if (Com_LocalClient_IsPrimary(localClientNum))
            CG_RunClientCallback(localClientNum, CG_SCRIPT_HOST_MIGRATION, false);
    }
    // Cleared after the test above has read it, so the next initial snapshot counts as an ordinary
    // one.
    CL_SetLocalClientMigrationState(localClientNum, 0);
    // A film's jump starts the skeletons of the new timeline afresh.
    if (Demo_IsPlaying())
        CL_StartSkelFrame(localClientNum);
    // Smoke that was burning at the snapshot's time and the destructibles as they stood.
    CG_RestartSmokeGrenades(localClientNum);
    CG_ApplyDestructibleHistory(localClientNum);
    CG_ClearEntityCollWorld(localClientNum);
    CG_CalcInitialView(localClientNum);
    // With nextSnap null again, the CG_SetNextSnap call that Restart makes next finds no old
    // target to forget and takes the whole snapshot as new.
    cgameGlob->nextSnap = nullptr;
}

void CG_SetNextSnap(int localClientNum, snapshot_t *s)
{
    const PixNamedEventScope event("CG_SetNextSnap");
    CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    ASSERT(cgameGlob);
    // Holds the entities of the old target. It stays empty when there was none, and then no entity
    // counts as carried on.
    EntityBits wasInOldNext = {};
    bool demoJump = false;
    bool playerSwitched = false;
    // The film's flags are read and cleared only when there is an old target, so a jump raised
    // before that stays pending for a later call.
    if (cgameGlob->nextSnap) {
        // The film's one-shot flags: a jump in time and a change of the followed player.
        demoJump = Demo_IsWorldReset();
        Demo_SetWorldReset(false);
        const bool followedChanged = Demo_IsPlayerSwitched();
        if (followedChanged)
            Demo_SetPlayerSwitched(false);
        // Compares with the old target's player, so it has to stand before nextSnap is replaced. A
        // shoutcaster who turns to another player counts as a switch just as a film's does.
        playerSwitched = followedChanged ||
                         (s && CG_IsShoutcaster(localClientNum) && s->ps.clientNum != cgameGlob->nextSnap->ps.clientNum);
        ForgetOldNextSnap(localClientNum, cgameGlob->nextSnap, wasInOldNext);
    }
    cgameGlob->nextSnap = s;
    // Null closes the session: beam effects, the item list and snap's entities are let go. Snap is
    // cleared last because its list says which entities to release.
    if (!s) {
        CG_FreeAllBeamEffects(localClientNum);
        CG_ClearItemList();
        if (cgameGlob->snap)
            ReleaseSnapshotEntities(localClientNum, cgameGlob->snap);
        cgameGlob->snap = nullptr;
        return;
    }
    // The view model, the item list and the scoreboard are refreshed afterwards, when the new
    // snapshot's clients and entities are in place.
    TakeNextSnap(localClientNum, s, wasInOldNext, demoJump, playerSwitched);
    CG_RefreshViewModelHands(localClientNum);
    CG_BuildItemList(localClientNum, s);
    CG_ScoreboardUpdateData(localClientNum);
}

void CG_TransitionSnapshot(int localClientNum)
{
    // Makes the target the reached snapshot. It takes no new data: it forgets the clients who
    // left, then copies the nextState trajectories into prevState, which the next CG_SetNextSnap
    // compares against.
    const PixNamedEventScope event("CG_TransitionSnapshot");
    CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    ASSERT(cgameGlob && cgameGlob->snap && cgameGlob->nextSnap);
    const snapshot_t *old = cgameGlob->snap;
    for (int i = 0; i < old->numClients; ++i) {
        const int index = old->clients[i].clientIndex;
        if (index < 0 || index >= CG_MAX_CLIENTS)
            continue;
        cg_client_info_t &ci = cgameGlob->clientinfo[index];
        // A client of the old snapshot still carrying the mark was named by the target too and is
        // kept; one without it has left and its info is forgotten.
        if (ci.presentInNextSnap) {
            ci.presentInNextSnap = 0;
            continue;
        }
        CG_ForgetClientInfo(localClientNum, index);
    }
    // The marks name the next snapshot's clients: the one after this sets them again.
    for (cg_client_info_t &ci : cgameGlob->clientinfo)
        ci.presentInNextSnap = 0;
    for (cg_actor_info_t &ai : cgameGlob->actorinfo)
        ai.presentInNextSnap = 0;
    // Fake entities are in no snapshot's list, so the loop further down does not reach them, and
    // the primary lights among them are moved on here.
    int fakes[CG_MAX_FAKE_ENTITIES];
    const int fakeCount = CG_GetFakeEntsInUse(localClientNum, fakes);
    for (int i = 0; i < fakeCount; ++i) {
        centity_t *cent = CG_GetFakeEntity(localClientNum, fakes[i]);
        if (cent->nextState.eType == ET_PRIMARY_LIGHT)
            cent->prevState = cent->nextState.lerp;
    }
    snapshot_t *snap = cgameGlob->nextSnap;
    // From here snap and nextSnap are the same snapshot, which tells AdvanceSnapshots to read
    // another and frees the other buffer for it.
    cgameGlob->snap = snap;
    const int clientNum = snap->ps.clientNum;
    // The player built from the player state may not be in the entity list, so his prevState is
    // moved on separately.
    if ((snap->ps.otherFlags & CG_OTHERFLAGS_FROM_PLAYER_STATE) && clientNum >= 0 && clientNum < CG_MAX_CLIENTS) {
        centity_t *cent = CG_GetEntity(localClientNum, clientNum);
        cent->prevState = cent->nextState.lerp;
    }
    for (int i = 0; i < snap->numEntities; ++i) {
        const int number = snap->entities[i].number;
        snap->entityNums[i] = static_cast<int16_t>(number);
        if (!ValidEntityNumber(number))
            continue;
        centity_t *cent = CG_GetEntity(localClientNum, number);
        // The use count, teleport bit and trajectory copied here are what TakeSnapshotEntity and
        // UpdateRagdollSettled compare with when the following snapshot arrives.
        cent->prevState = cent->nextState.lerp;
    }
    if (net_logSnapshotTiming && Dvar_GetBool(net_logSnapshotTiming))
        Blackbox_Print(0, "mpsnaptiming_witnessed", "client %d sequence %d serverTime %d ntp_ms %d", clientNum,
                       snap->serverCommandSequence, snap->serverTime, static_cast<int>(NTP_GetTimeMs()));
}

