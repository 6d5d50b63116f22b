/*
 * Lets scripts free a vehicle, seat players, take or return control, limit a player's view, and
 * ask about occupants and turrets. Methods that work on the vehicle get it from
 * VEH_GetScriptVehicleSelf and do nothing when that is null. Seat and turret numbers come through
 * shared parameter readers, where a negative result ends the call. A seat record's _occupantEntNum
 * holds an entity number, ENTITYNUM_NONE when free, or VEH_ENTNUM_RESERVED when a script holds the
 * seat. Queries for a single value push nothing when there is no answer.
 */
#include "game/g_scr_vehicle_occupants.h"

#include <algorithm>

#include "bgame/bg_pmove.h"
#include "bgame/bg_entity_state.h"
#include "clientscript/scr_stringlist.h"
#include "clientscript/scr_vm_errors.h"
#include "clientscript/scr_vm_native.h"
#include "game/g_local.h"
#include "game/g_player_link.h"
#include "game/g_scr_const.h"
#include "game/g_scr_vehicle_path.h"
#include "game/g_scr_vehicle_seat.h"
#include "game/g_spawn.h"
#include "game/g_vehicle_occupants.h"
#include "game/g_vehicle_seats.h"
#include "game/g_vehicle_spawn.h"
#include "game/g_vehicle_think.h"
#include "vehicle/vehicle_record.h"

namespace {

constexpr scriptInstance_t kInst = SCRIPTINSTANCE_SERVER;
constexpr float kMaxViewArc = 180.0f;
// The clamp's goal is indexed by bound first and axis second, so goal[kClampMin][kClampYaw] is the
// lower yaw limit.
constexpr int kClampMin = 0;
constexpr int kClampMax = 1;
constexpr int kClampPitch = 0;
constexpr int kClampYaw = 1;

bool HasDriver(const scr_vehicle_t *veh)
{
    return VEH_GetOccupant(veh, VEH_POS_DRIVER) != nullptr;
}

// Scripts give arcs as sizes, and callers negate them for the lower bound. Here 200 becomes 180
// and -20 becomes 0, so a lower bound cannot end up above zero.
float ViewArcParam(unsigned int index)
{
    return std::clamp(Scr_GetFloat(kInst, index), 0.0f, kMaxViewArc);
}

// The main turret (0) or gunner index - 1; a script error naming the method outside 0 to 4.
vehicle_turret_t *TurretOfIndex(scr_vehicle_t *veh, const char *method)
{
    const int index = VEH_ScrGetGunnerParam(0, VEH_NUM_GUNNERS + 1, false, method);
    if (index < 0)
        return nullptr;
    // The gunner array starts at zero while scripts count gunners from 1, so index 3 is
    // gunners[2].
    return index == 0 ? &veh->turret : &veh->gunners[index - 1];
}

} // namespace

void VehCmd_FreeVehicle(scr_entref_t entref)
{
    game_entity_t *ent = VEH_GetScriptVehicleSelf(entref);
    if (!ent)
        return;
    // Only the driver's seat is looked at; passengers do not stop the vehicle from being freed.
    if (HasDriver(ent->vehicle)) {
        Scr_Error(kInst, "Can't free vehicle that a player is using", false);
        return;
    }
    VEH_FreeVehicle(ent);
    // The entity itself lives on as a corpse: its type, class name and flag are changed so that it
    // no longer passes for a script vehicle.
    ent->s.eType = ET_VEHICLE_CORPSE;
    Scr_SetString(&ent->classname, scr_const.script_vehicle_corpse);
    ent->flags |= FL_VEHICLE_FREED;
    // Sent last, when the change to a corpse is complete. This death carries no values, unlike the
    // one that damage sends with six.
    GScr_Notify(ent, scr_const.death, 0);
}

void VehCmd_GetVehicleOwner(scr_entref_t entref)
{
    game_entity_t *ent = VEH_GetScriptVehicleSelf(entref);
    game_entity_t *owner = ent ? VEH_OwnerOf(ent) : nullptr;
    if (owner)
        GScr_AddEntity(owner);
}

void VehCmd_IsVehicleUsable(scr_entref_t entref)
{
    // The result is the masked flag itself and not a plain 1, so scripts should test it for zero
    // or nonzero.
    if (const game_entity_t *ent = VEH_GetScriptVehicleSelf(entref))
        Scr_AddInt(kInst, ent->spawnflags & VEH_SPAWNFLAG_USABLE);
}

void VehCmd_MakeVehicleUsable(scr_entref_t entref)
{
    if (game_entity_t *ent = VEH_GetScriptVehicleSelf(entref))
        VEH_SetUsable(ent, true);
}

void VehCmd_MakeVehicleUnusable(scr_entref_t entref)
{
    if (game_entity_t *ent = VEH_GetScriptVehicleSelf(entref))
        VEH_SetUsable(ent, false);
}

void VehCmd_UseVehicle(scr_entref_t entref)
{
    game_entity_t *ent = VEH_GetScriptVehicleSelf(entref);
    if (!ent)
        return;
    game_entity_t *player = GScr_GetEntity(0);
    const int seat = VEH_ScrGetSeatParam(1);
    // Checked before the player leaves any vehicle, so a refused seat leaves the player where they
    // were.
    if (seat < 0 || !player->client)
        return;
    // A player who is already in a vehicle has to leave it before being linked to the new seat,
    // even when it is the same vehicle.
    if (player->client->ps.eFlags & EF_VEHICLE)
        VEH_PlayerExitVehicle(player, VEH_UNLINK_NORMAL, "CMD_VEH_UseVehicle");
    VEH_LinkPlayer(ent, player, seat, false);
}

// The player's limits only; the vehicle it is called on plays no part.
void VehCmd_SetViewClamp(scr_entref_t)
{
    game_entity_t *player = GScr_GetEntity(0);
    if (!player->client)
        return;
    playerLinkViewClamp_t *clamp = &player->client->linkViewClamp;
    // Arcs of 30 and 60 give a yaw range from -30 to 60.
    clamp->goal[kClampMin][kClampYaw] = -ViewArcParam(1);
    clamp->goal[kClampMax][kClampYaw] = ViewArcParam(2);
    // The pitch limits are optional one by one; one that is left out keeps its earlier value.
    if (Scr_GetNumParam(kInst) > 3)
        clamp->goal[kClampMin][kClampPitch] = -ViewArcParam(3);
    if (Scr_GetNumParam(kInst) > 4)
        clamp->goal[kClampMax][kClampPitch] = ViewArcParam(4);
    G_PlayerLinkClampSetImmediate(clamp);
}

void VehCmd_ResetViewClamp(scr_entref_t entref)
{
    game_entity_t *ent = VEH_GetScriptVehicleSelf(entref);
    if (!ent)
        return;
    game_entity_t *player = GScr_GetEntity(0);
    if (!player->client)
        return;
    const int seat = VEH_GetPlayerSeat(ent, player);
    if (seat < 0) {
        Scr_Error(kInst, "ResetViewClamp: Player not on vehicle.", false);
        return;
    }
    // The seat's own limits replace those a script set, starting from the angles the player is
    // looking at now.
    VEH_SetSeatViewClamp(player, seat, player->client->ps.viewangles);
}

void VehCmd_SetVehicleLookAtText(scr_entref_t entref)
{
    game_entity_t *ent = VEH_GetScriptVehicleSelf(entref);
    if (!ent)
        return;
    Scr_SetString(&ent->vehicle->lookAtText[0], Scr_GetConstString(kInst, 0));
    // The second text is read as a localized string, the first as a plain one. Left out, the
    // second keeps its earlier value.
    if (Scr_GetNumParam(kInst) > 1)
        Scr_SetString(&ent->vehicle->lookAtText[1], Scr_GetConstIString(kInst, 1));
}

void VehCmd_SetLookAtEnt(scr_entref_t entref)
{
    game_entity_t *ent = VEH_GetScriptVehicleSelf(entref);
    if (!ent)
        return;
    scr_vehicle_t *veh = ent->vehicle;
    // A vehicle with a driver accepts a target only while it is following a path.
    if (HasDriver(veh) && !(veh->flags & VEH_FLAG_ON_PATH)) {
        Scr_Error(kInst, "Can't set target on player's vehicle", false);
        return;
    }
    if (ent->health <= 0) {
        Scr_Error(kInst, "Vehicle must have health to control", false);
        return;
    }
    if (Scr_GetType(kInst, 0) == VAR_UNDEFINED) {
        Scr_Error(kInst, "Invalid entity", false);
        return;
    }
    // The entity number is kept and not a pointer; ENTITYNUM_NONE stands for no target.
    veh->lookAtEnt = GScr_GetEntity(0)->s.number;
}

void VehCmd_ClearLookAtEnt(scr_entref_t entref)
{
    if (game_entity_t *ent = VEH_GetScriptVehicleSelf(entref))
        ent->vehicle->lookAtEnt = ENTITYNUM_NONE;
}

void VehCmd_TakePlayerControl(scr_entref_t entref)
{
    game_entity_t *ent = VEH_GetScriptVehicleSelf(entref);
    game_entity_t *owner = ent ? VEH_OwnerOf(ent) : nullptr;
    // Only the vehicle link in the owner's player state is cut; the seat record still names the
    // occupant.
    if (owner && owner->client)
        owner->client->ps.vehicleState.entity = ENTITYNUM_NONE;
}

void VehCmd_ReturnPlayerControl(scr_entref_t entref)
{
    game_entity_t *ent = VEH_GetScriptVehicleSelf(entref);
    if (!ent)
        return;
    // The scripted move is cancelled only when there is an owner, but the path flags below are
    // cleared either way.
    if (VEH_OwnerOf(ent))
        VehCmd_CancelAIMove(entref);
    ent->vehicle->flags &= ~(VEH_FLAG_ON_PATH | VEH_FLAG_GOAL_ON_PATH);
}

void VehCmd_GetVehOccupants(scr_entref_t entref)
{
    game_entity_t *ent = VEH_GetScriptVehicleSelf(entref);
    if (!ent)
        return;
    // The array is made before the loop, so a vehicle with nobody in it returns an empty array.
    // Empty seats are skipped: occupants of seats 0 and 2 become elements 0 and 1, so an element's
    // position is not its seat.
    Scr_MakeArray(kInst);
    for (int seat = 0; seat < VEH_MAX_SEATS; ++seat) {
        if (game_entity_t *occupant = VEH_GetOccupant(ent->vehicle, seat)) {
            GScr_AddEntity(occupant);
            Scr_AddArray(kInst);
        }
    }
}

void VehCmd_GetSeatOccupant(scr_entref_t entref)
{
    game_entity_t *ent = VEH_GetScriptVehicleSelf(entref);
    // The -1 lets one test cover both a null vehicle and a refused seat.
    const int seat = ent ? VEH_ScrGetSeatParam(0) : -1;
    if (seat < 0)
        return;
    if (game_entity_t *occupant = VEH_GetOccupant(ent->vehicle, seat))
        GScr_AddEntity(occupant);
}

void VehCmd_GetOccupantSeat(scr_entref_t entref)
{
    game_entity_t *ent = VEH_GetScriptVehicleSelf(entref);
    if (!ent)
        return;
    const int seat = VEH_GetPlayerSeat(ent, GScr_GetEntity(0));
    // A player who is not on this vehicle has a negative seat, and the script then receives no
    // value.
    if (seat >= 0)
        Scr_AddInt(kInst, seat);
}

void VehCmd_SetSeatOccupied(scr_entref_t entref)
{
    game_entity_t *ent = VEH_GetScriptVehicleSelf(entref);
    const int seat = ent ? VEH_ScrGetSeatParam(0, "Invalid seat specified for vehicle in SetSeatOccupied.") : -1;
    if (seat < 0)
        return;
    // Without a second argument the call reserves the seat.
    const bool occupied = Scr_GetOptionalInt(kInst, 1, 1) != 0;
    vehicle_seat_t *record = VEH_GetSeat(ent, seat);
    if (occupied) {
        // A seat that is already reserved counts as taken too, so reserving it twice is an error.
        if (record->_occupantEntNum != ENTITYNUM_NONE) {
            Scr_Error(kInst, "SetSeatOccupied already has an occupant so you can't call set occupied.", false);
            return;
        }
        record->_occupantEntNum = VEH_ENTNUM_RESERVED;
        return;
    }
    // Only a reservation can be released this way; a real occupant's number is never overwritten
    // here.
    if (record->_occupantEntNum != VEH_ENTNUM_RESERVED) {
        Scr_Error(kInst, "SetSeatOccupied is either occupied by a player or not set occupied by the script.", false);
        return;
    }
    record->_occupantEntNum = ENTITYNUM_NONE;
}

void VehCmd_GetTurretHeatValue(scr_entref_t entref)
{
    game_entity_t *ent = VEH_GetScriptVehicleSelf(entref);
    // Without a vehicle the turret parameter is not read at all, and a refused index pushes no
    // heat value.
    if (const vehicle_turret_t *turret = ent ? TurretOfIndex(ent->vehicle, "GetTurretHeatValue") : nullptr)
        Scr_AddFloat(kInst, turret->heat);
}

void VehCmd_IsVehicleTurretOverheating(scr_entref_t entref)
{
    game_entity_t *ent = VEH_GetScriptVehicleSelf(entref);
    if (const vehicle_turret_t *turret = ent ? TurretOfIndex(ent->vehicle, "IsVehicleTurretOverheating") : nullptr)
        Scr_AddInt(kInst, turret->overheated ? 1 : 0);
}
