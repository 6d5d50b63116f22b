/*
 * Puts players into vehicle seats, moves them between seats and takes them out again. A use finds
 * a seat by height, distance and team, then VEH_LinkPlayer checks it, attaches the player to the
 * seat's tag and records him. Leaving runs through VEH_PlayerExitVehicle, which seeks a clear exit
 * point, empties the seat, detaches and teleports the player, then clears his vehicle state. A
 * seat switch is an exit followed by a link, with its own script notifies. Occupancy is held in
 * the vehicle's seat table, the owner links of both entities and the player state, so these must
 * change together.
 */
#include "game/g_vehicle_occupants.h"

#include <cmath>
#include <cstring>

#include "bgame/bg_dvars.h"
#include "bgame/bg_entity_state.h"
#include "bgame/bg_event_numbers.h"
#include "bgame/bg_movers.h"
#include "bgame/bg_pmove.h"
#include "bgame/bg_vehicle_defs.h"
#include "clientscript/scr_stringlist.h"
#include "clientscript/scr_vm_native.h"
#include "game/g_dobj.h"
#include "game/g_local.h"
#include "game/g_scr_const.h"
#include "game/g_client.h"
#include "game/g_spawn.h"
#include "game/g_tagging.h"
#include "game/g_utils.h"
#include "game/g_vehicle_defs.h"
#include "game/g_vehicle_seats.h"
#include "game/g_vehicle_drive.h"
#include "game/g_vehicle_spawn.h"
#include "game/g_vehicle_touch.h"
#include "game/g_weapon_register.h"
#include "physics/phys_nitrous_vehicle.h"
#include "physics/phys_world.h"
#include "qcommon/com_dobj.h"
#include "qcommon/com_print.h"
#include "qcommon/dvar.h"
#include "qcommon/cm_traceresults.h"
#include "server/sv_world.h"
#include "universal/com_vector.h"
#include "vehicle/vehicle_def.h"

namespace {

// VEH_ANIM_STAGE_EXIT is the last stage that still ends in a link: VEH_FinishedAnimating takes the
// player out for stages above 7 and seats him for the rest.
enum : int {
    FL_IN_VEHICLE = 0x4000,
    VEH_STATE_DRIVER = 0x1,
    VEH_CLIPMASK_OCCUPIED = 0x10000,
    VEH_ANIM_STAGE_EXIT = 7,
    VEH_LINKFLAGS_CLEARED = 0x1 | 0x8,
    VEH_PLAYER_CLIPMASK = 0x2810011,
};

// A squared distance: 40000 is 200 units squared, so an entry point 200 or more units away is out
// of reach even when the definition gives it a larger radius.
constexpr float kBestEntryDistSq = 40000.0f;
constexpr float kExitNudge = 100.0f;

const dvar_t *vehicle_switch_seat_delay;
// The level time of each player's last seat switch, indexed by his entity number, which for a
// player is his client slot.
int s_lastSeatSwitchTime[MAX_GENTITY_CLIENTS];

// The box stands on the player's origin, with its bottom at 0 and its top at 70, so a traced point
// is where his feet go.
const vec3_t kPlayerMins = {-15.0f, -15.0f, 0.0f};
const vec3_t kPlayerMaxs = {15.0f, 15.0f, 70.0f};


// Entry 0 is the driver's; the others index the gunner radii shifted down by one, so entry 1 reads
// enterRadiusGunner[0]. The entry must not be negative.
float G_EntryRadius(const VehicleDef *def, int entry)
{
    return entry == 0 ? def->enterRadiusDriver : def->enterRadiusGunner[entry - 1];
}

const char *G_PlayerName(const game_entity_t *player)
{
    return player->client ? player->client->sess.cs.name : "";
}

// Refuses a use or link the state does not allow: the match goes on.
bool G_RefuseLink(const char *message)
{
    Com_PrintError(CON_CHANNEL_ERROR, "%s", message);
    return false;
}

// The count given to the notify must match the values pushed before it: the seat, then the other
// entity.
void G_NotifyWithSeat(game_entity_t *ent, unsigned int name, game_entity_t *other, int seat)
{
    Scr_AddInt(SCRIPTINSTANCE_SERVER, seat);
    GScr_AddEntity(other);
    GScr_Notify(ent, name, 2);
}

// A view along the bone's world axis, or along the vehicle without it; level, pitch in [-180, 180).
void G_ViewAlongBone(game_entity_t *vehicle, int bone, vec3_t angles)
{
    if (bone < 0) {
        Vec3Copy(vehicle->r.currentAngles, angles);
    } else {
        mat4x3_t m;
        G_DObjGetWorldBoneMatrix(vehicle, bone, m);
        AxisToAngles(m, angles);
    }
    angles[0] = AngleNormalize180(angles[0]);
    // Roll is dropped so that a tilted vehicle or bone does not hand the player a slanted view.
    angles[2] = 0.0f;
}

// The view the player takes on entering the seat; a remote driver looks along "tag_player".
void G_SeatViewAngles(game_entity_t *vehicle, int seat, vec3_t angles)
{
    const scr_vehicle_t *veh = vehicle->vehicle;
    // The seat's own bone is the fallback. Remote control overrides it first, then the main barrel
    // for the driver, then a gunner's own barrel; a barrel tag counts only when its index is not
    // negative.
    int bone = veh->seatBones[seat];
    if (G_VehicleDefOf(vehicle)->remoteControl)
        bone = veh->playerTag;
    else if (seat == VEH_POS_DRIVER && veh->barrelTag >= 0)
        bone = veh->barrelTag;
    else if (seat >= VEH_POS_MIN_GUNNER && seat <= VEH_POS_MAX_GUNNER &&
             veh->gunnerTags[seat - VEH_POS_MIN_GUNNER].barrel >= 0)
        bone = veh->gunnerTags[seat - VEH_POS_MIN_GUNNER].barrel;
    G_ViewAlongBone(vehicle, bone, angles);
}

// An exit point inside the vehicle's collision-map box moves 100 units toward its nearest face.
void G_NudgeOutOfCollmap(const game_entity_t *vehicle, vec3_t point)
{
    vec3_t face;
    if (VEH_ClampPointToCollmapBounds(vehicle, point, face))
        return;
    // Height is left out, so the push is purely horizontal. It adds a full 100 units instead of
    // stopping at the face: a point at x 10 with its nearest face at x 50 ends at x 110.
    vec3_t dir = {face[0] - point[0], face[1] - point[1], 0.0f};
    // With no horizontal offset to the face there is no direction to push in, and the point stays
    // as it is.
    if (Vec3Normalize(dir) == 0.0f)
        return;
    Vec3Mad(point, kExitNudge, dir, point);
}

// Writes the occupancy on both sides. The undoing is split: G_UnlinkPlayer empties the seat,
// G_ForgetOccupant clears the player's side, and VEH_PlayerExitVehicle clears the vehicle's flags
// and owner. A field added here needs its counterpart in one of them.
void G_RecordOccupant(game_entity_t *vehicle, game_entity_t *player, int seat, const VehicleDef *def)
{
    scr_vehicle_t *veh = vehicle->vehicle;
    player_state_t *ps = &player->client->ps;
    VEH_SetSeatOccupantEntNum(veh, seat, player->s.number);
    // The vehicle's owner is its driver, while each occupant's owner is the vehicle.
    // VEH_PlayerExitVehicle tells a leaving driver from a passenger by this link.
    if (seat == VEH_POS_DRIVER) {
        vehicle->s.un2.vehicleState.flags |= VEH_STATE_DRIVER;
        vehicle->r.ownerNum.setEnt(player);
    }
    vehicle->flags |= FL_IN_VEHICLE;
    player->flags |= FL_IN_VEHICLE;
    player->s.lerp.u.player.vehicleType = static_cast<uint8_t>(def->type);
    player->s.lerp.u.player.vehicleSeat = static_cast<uint8_t>(seat);
    player->r.ownerNum.setEnt(vehicle);
    player->s.otherEntityNum = static_cast<int16_t>(vehicle->s.number);
    ps->eFlags |= EF_VEHICLE;
    // The flag on the vehicle is read again on exit, where it makes the player keep his position
    // instead of being sent to an exit point.
    if (def->remoteControl) {
        vehicle->s.lerp.eFlags2 |= EF2_REMOTE_CONTROL;
        ps->eFlags2 |= EF2_REMOTE_CONTROL;
    }
    ps->viewlocked_entNum = static_cast<int16_t>(vehicle->s.number);
    ps->vehiclePos = seat;
    ps->vehicleType = def->type;
}

// Clears only the player's side. The seat table is not touched, so callers empty his seat first;
// otherwise the seat would go on naming a player who has left.
void G_ForgetOccupant(game_entity_t *player)
{
    player_state_t *ps = &player->client->ps;
    player->r.ownerNum.setEnt(nullptr);
    ps->eFlags &= ~(EF_VEHICLE | EF_VEHICLE_ANIMATING);
    ps->eFlags2 &= ~EF2_REMOTE_CONTROL;
    ps->viewlocked_entNum = ENTITYNUM_NONE;
    player->flags &= ~FL_IN_VEHICLE;
    player->s.lerp.eFlags2 &= ~EF2_REMOTE_CONTROL;
    ps->vehicleState.entity = ENTITYNUM_NONE;
}

// A player in vehicle state whose vehicle is gone leaves it: no seat still names him, and he may
// use a vehicle again.
void G_ReleaseOwnerlessOccupant(game_entity_t *player)
{
    // With the owner link gone nothing tells which vehicle he sat in, so every vehicle record in
    // use is searched for his entity number.
    for (scr_vehicle_t &veh : g_vehicles) {
        if (veh.entNum == ENTITYNUM_NONE)
            continue;
        for (int seat = 0; seat < VEH_MAX_SEATS; ++seat) {
            if (VEH_GetOccupantEntNum(&veh, seat) == player->s.number)
                VEH_SetSeatOccupantEntNum(&veh, seat, ENTITYNUM_NONE);
        }
    }
    G_DetachEntity(player);
    G_ForgetOccupant(player);
}

void G_PlayerBoxTrace(TraceResults *trace, const vec3_t start, const vec3_t end, int passEntityNum, int mask)
{
    IgnoreEntParams params;
    IgnoreEntParams_Init(&params);
    G_TraceCapsule(trace, start, kPlayerMins, kPlayerMaxs, end, passEntityNum, mask, &params);
}

// The point a trace reached: fraction 1 gives the end itself, and a drop from height 100 to 70
// stopped at fraction 0.5 gives 85.
void G_TraceEndPoint(const vec3_t start, const vec3_t end, float fraction, vec3_t out)
{
    for (int i = 0; i < 3; ++i)
        out[i] = start[i] + (end[i] - start[i]) * fraction;
}

// Tries the seat's tag, then falls back to "tag_origin" with a warning, so a model lacking the
// seat bone can still carry the player. Fails only when both links fail.
bool G_LinkToSeatTag(game_entity_t *vehicle, game_entity_t *player, int seat)
{
    if (G_EntLinkToParent(player, vehicle, SL_FindString(VEH_SeatTagName(seat))))
        return true;
    Com_PrintWarning(CON_CHANNEL_ERROR, "WARNING: vehicle missing bone '%s'\n", VEH_SeatTagName(seat));
    if (G_EntLinkToParent(player, vehicle, scr_const.tag_origin))
        return true;
    return G_RefuseLink(va("VEH_LinkPlayer: Cannot link to vehicle bone [%s]\n", VEH_SeatTagName(seat)));
}

// Gives the player's seat and where he goes; -1 when he has no seat.
int G_UnlinkPlayer(game_entity_t *player, game_entity_t *vehicle, bool keepPosition, const char *reason,
                   vec3_t outPos, vec3_t outAngles)
{
    const int seat = VEH_GetPlayerSeat(vehicle, player);
    // A plane may be left without a seat: the exit position is still worked out and -1 is
    // returned, so the caller has to test the vehicle type before it takes -1 as a failure.
    if (seat < 0 && G_VehicleDefOf(vehicle)->type != VEH_TYPE_PLANE) {
        G_RefuseLink("VEH_UnlinkPlayer: Player is not in a vehicle seat\n");
        return -1;
    }
    // These are the view angles VEH_LinkPlayer saved before it turned the player to the seat.
    // VEH_FindExitPoint may replace them for a gunner, so they are filled in first.
    Vec3Copy(player->client->ps.linkAngles, outAngles);
    if (keepPosition)
        Vec3Copy(player->r.currentOrigin, outPos);
    else
        VEH_FindExitPoint(outPos, vehicle, player, outAngles);
    // The seat is emptied after the exit search, because VEH_FindExitPoint looks up the player's
    // seat again to choose the first entry to test and a gunner's view.
    if (seat >= 0)
        VEH_SetSeatOccupantEntNum(vehicle->vehicle, seat, ENTITYNUM_NONE);
    Com_DPrintf(CON_CHANNEL_SERVER, "VEH_UnlinkPlayer: Player %i %s is unlinking. Seat %i. %s\n", player->s.number,
                G_PlayerName(player), seat, reason ? reason : "");
    return seat;
}

// Tells scripts of the exit according to its kind: a kept position sends "unlink" to both
// entities, a normal exit sends "exit_vehicle" with the seat and adds an event. A seat switch
// sends nothing here, as VEH_SwitchClientToSeat sends "change_seat" itself.
bool G_UnlinkPlayerFromVehicle(game_entity_t *vehicle, game_entity_t *player, int kind, bool keepPosition,
                               const char *reason)
{
    vec3_t pos, angles;
    const int seat = G_UnlinkPlayer(player, vehicle, keepPosition, reason, pos, angles);
    if (seat < 0 && G_VehicleDefOf(vehicle)->type != VEH_TYPE_PLANE)
        return false;
    if (keepPosition) {
        GScr_AddEntity(vehicle);
        GScr_Notify(player, scr_const.unlink, 1);
        GScr_AddEntity(player);
        GScr_Notify(vehicle, scr_const.unlink, 1);
    } else if (kind == VEH_UNLINK_NORMAL) {
        G_NotifyWithSeat(player, scr_const.exit_vehicle, vehicle, seat);
        G_NotifyWithSeat(vehicle, scr_const.exit_vehicle, player, seat);
        G_AddEntityEvent(vehicle, EV_EXIT_VEHICLE, player->s.number);
    }
    // The player is detached before he is teleported, so that he is no longer tied to the seat's
    // tag when his new position is set.
    G_DetachEntity(player);
    // With a scripted animation entry the position worked out above goes unused and the player
    // stays where the detach leaves him.
    if (!G_VehicleDefOf(vehicle)->scriptedAnimationEntry)
        G_TeleportPlayer(player, pos, angles);
    G_ForgetOccupant(player);
    return true;
}

} // namespace

// Must run before the first seat switch request, which reads this dvar. A value of 0 removes the
// wait.
void G_RegisterVehicleDvars()
{
    vehicle_switch_seat_delay = Dvar_RegisterFloat("vehicle_switch_seat_delay", 0.5f, 0.0f, 10.0f, 0,
                                                   "Seconds between two seat switches of one player");
}

// The stamps go far into the past so that a first switch passes even at level time 0: 0 minus
// -1000000 exceeds the longest delay of 10000 ms. Stamps kept from a level with a later clock
// would give negative differences and refuse switches.
void VEH_ResetSeatSwitchTimes()
{
    for (int &time : s_lastSeatSwitchTime)
        time = -1000000;
}

// Chooses a seat in one of three ways. With firstFreeOnly it is the first valid free seat, at
// whatever distance. With locational entry it is the seat of the nearest usable entry point.
// Otherwise it is the first free seat, given only if the player stands within reach of some entry
// point. outEntry is left unwritten when no entry is in reach or firstFreeOnly is set.
int VEH_FindSeatForPlayer(game_entity_t *vehicle, game_entity_t *player, bool firstFreeOnly, int *outEntry)
{
    // A player whose feet are above the top of the vehicle's box gets no seat in any mode.
    if (player->r.currentOrigin[2] > vehicle->r.currentOrigin[2] + vehicle->r.maxs[2])
        return -1;
    const VehicleDef *def = G_VehicleDefOf(vehicle);
    const bool locational = Dvar_GetBool(vehLocationalVehicleSeatEntry) && !firstFreeOnly;
    int candidate = -1;
    if (!locational) {
        for (int seat = 0; seat < VEH_MAX_SEATS && candidate < 0; ++seat) {
            if (VEH_IsSeatValid(vehicle, seat, def) && !VEH_IsSeatOccupied(vehicle, seat))
                candidate = seat;
        }
        if (candidate < 0 || firstFreeOnly)
            return candidate;
    }
    float best = kBestEntryDistSq;
    bool found = false;
    for (int entry = 0; entry < VEH_NUM_ENTRY_POINTS; ++entry) {
        const int bone = vehicle->vehicle->enterBones[entry];
        if (bone < 0)
            continue;
        vec3_t pos;
        G_DObjGetWorldBonePos(vehicle, bone, pos);
        const float dx = player->r.currentOrigin[0] - pos[0];
        const float dy = player->r.currentOrigin[1] - pos[1];
        // The distance is horizontal only; height was already judged against the top of the box.
        const float d2 = dx * dx + dy * dy;
        const float radius = G_EntryRadius(def, entry);
        // Both limits must hold: at 120 units with a radius of 150, 14400 is below 22500 and 40000
        // and passes; at 210 units with a radius of 250, 44100 is below 62500 but not below 40000
        // and fails.
        if (d2 >= best || d2 >= radius * radius)
            continue;
        // Here the entry number doubles as the seat number. Lowering best after each match leaves
        // the nearest valid free seat; a nearer entry whose seat is taken does not block a farther
        // one.
        if (locational) {
            if (!VEH_IsSeatValid(vehicle, entry, def) || VEH_IsSeatOccupied(vehicle, entry))
                continue;
            candidate = entry;
            best = d2;
        }
        if (outEntry)
            *outEntry = entry;
        found = true;
    }
    // A free seat alone is not enough: without an entry in reach the candidate found earlier is
    // dropped.
    return found ? candidate : -1;
}

// Does nothing for a user who is not a client or is already in a vehicle, or when the occupants
// belong to another team. Team 0 from VEH_GetOccupantsTeam sets no restriction. "vehicle_driver"
// is sent only after the link has succeeded.
void VEH_Use(game_entity_t *vehicle, game_entity_t *other, game_entity_t *)
{
    if (!other->client || !vehicle->vehicle || (other->client->ps.eFlags & EF_VEHICLE))
        return;
    const int team = VEH_GetOccupantsTeam(vehicle);
    if (team != 0 && team != other->client->sess.cs.team)
        return;
    const int seat = VEH_FindSeatForPlayer(vehicle, other, false, nullptr);
    if (seat < 0 || !VEH_LinkPlayer(vehicle, other, seat, false))
        return;
    if (seat == VEH_POS_DRIVER)
        GScr_Notify(other, scr_const.vehicle_driver, 0);
}

// Returns 0 for front, 1 for back, 2 for left, 3 for right and 4 for none. The limits are compared
// with dot products, so they act as cosines: with a front limit of 0.7, a player straight ahead
// has f = 1 and gets 0. Front and back are tested before the sides and win where the ranges
// overlap.
int VEH_GetMantleSide(const game_entity_t *vehicle, const game_entity_t *player)
{
    const VehicleDef *def = G_VehicleDefOf(vehicle);
    vec3_t axis[3], dir;
    AnglesToAxis(vehicle->r.currentAngles, axis);
    Vec3Sub(player->r.currentOrigin, vehicle->r.currentOrigin, dir);
    Vec3Normalize(dir);
    // The clamp keeps rounding in the normalized vectors from giving a value just outside -1 to 1.
    const float f = std::fmax(-1.0f, std::fmin(1.0f, Vec3Dot(dir, axis[0])));
    const float l = std::fmax(-1.0f, std::fmin(1.0f, Vec3Dot(dir, axis[1])));
    if (f > def->mantleAngleFront)
        return 0;
    if (-f > def->mantleAngleBack)
        return 1;
    if (-l > def->mantleAngleRight)
        return 3;
    return l > def->mantleAngleLeft ? 2 : 4;
}

namespace {

// An occupant on team 0 counts as another team even for a player on team 0, so without teams an
// occupied vehicle is refused.
bool SeatsHoldAnotherTeam(const game_entity_t *vehicle, int team)
{
    for (int seat = 0; seat < VEH_MAX_SEATS; ++seat) {
        const game_entity_t *occupant = VEH_GetOccupant(vehicle->vehicle, seat);
        if (occupant && occupant->client &&
            (occupant->client->sess.cs.team == 0 || occupant->client->sess.cs.team != team))
            return true;
    }
    return false;
}

// The seat the player would take from where he stands on his mover now.
int UsableSeat(game_entity_t *vehicle, game_entity_t *player)
{
    const player_state_t *ps = &player->client->ps;
    vec3_t stood;
    // VEH_FindSeatForPlayer reads the player's own origin, so that origin is moved for the search
    // and put back afterwards. A return added between the two copies would leave the player
    // displaced.
    Vec3Copy(player->r.currentOrigin, stood);
    BG_EvaluateMoverPosition(1, 0, ps->groundEntityNum, ps->commandTime, level.time, player->r.currentOrigin, nullptr);
    const int seat = VEH_FindSeatForPlayer(vehicle, player, false, nullptr);
    Vec3Copy(stood, player->r.currentOrigin);
    return seat;
}

// The seat's weapon's own use hint, else the seat kind's text.
int SeatHint(const game_entity_t *vehicle, int seat)
{
    if (seat <= VEH_POS_MAX_GUNNER) {
        const int weapon = VEH_GetSeatWeapon(vehicle, seat);
        // A seat without a weapon, or a weapon without a hint of its own, gives -1 and falls
        // through to the text for the kind of seat.
        const int own = weapon > 0 ? G_GetWeaponUseHintStringIndex(weapon) : -1;
        if (own >= 0)
            return own;
    }
    if (seat == VEH_POS_DRIVER)
        return G_FindHintStringIndex("PLATFORM_USEVEHICLE");
    return G_FindHintStringIndex(seat <= VEH_POS_MAX_GUNNER ? "PLATFORM_USEVEHICLEGUNNER" : "PLATFORM_RIDEVEHICLE");
}

} // namespace

// Returns the index of the hint to show, or -1 for none. A wreck, a player who already has an
// owner and a vehicle without the use contents give none.
int G_VehicleUseHint(game_entity_t *vehicle, game_entity_t *player)
{
    if (!player->client || !vehicle->vehicle || (player->client->ps.eFlags & EF_VEHICLE) ||
        player->r.ownerNum.isDefined() || vehicle->health <= 0 || !(vehicle->r.contents & VEH_CONTENTS_USE))
        return -1;
    const int team = player->client->sess.cs.team;
    // The mantle hint goes to players who are not on the vehicle's trigger team, or have no team,
    // and it is settled before the seats are looked at. Side 4 means no side is in range.
    if ((vehicle->vehicle->flags & VEH_FLAG_MANTLE) && (team == 0 || team != vehicle->triggerTeam))
        return VEH_GetMantleSide(vehicle, player) == 4 ? -1 : G_FindHintStringIndex("PLATFORM_MANTLEVEHICLE");
    if (VEH_IsFlippedAtRest(vehicle) || SeatsHoldAnotherTeam(vehicle, team))
        return -1;
    const int seat = UsableSeat(vehicle, player);
    if (seat < 0)
        return -1;
    // Tested after the seat search, so a player barred from vehicles sees this message only where
    // he could otherwise have got in.
    if (player->client->disallowVehicleUsage)
        return G_FindHintStringIndex("GAME_CANNOTUSEVEHICLE");
    return SeatHint(vehicle, seat);
}

// Checks a link without changing anything. A remote-controlled vehicle skips the seat checks,
// since its user is not attached to a seat tag; the checks on the player's own state still apply.
bool VEH_CanLinkPlayer(game_entity_t *vehicle, game_entity_t *player, int seat)
{
    const VehicleDef *def = G_VehicleDefOf(vehicle);
    const player_state_t *ps = &player->client->ps;
    if (!def->remoteControl) {
        if (player->client->lastStandFlag) {
            Com_PrintWarning(CON_CHANNEL_ERROR, "Attempted to link a player in second chance to a vehicle!\n");
            return false;
        }
        // Asking for the seat he already holds is turned down without an error message, unlike the
        // refusals below.
        if (seat >= 0 && VEH_GetOccupantEntNum(vehicle->vehicle, seat) == player->s.number)
            return false;
        if (seat < 0 || seat >= VEH_MAX_SEATS)
            return G_RefuseLink("VEH_LinkPlayer: No valid seat to attach player too\n");
        if (vehicle->vehicle->seatBones[seat] < 0)
            return G_RefuseLink(va("VEH_LinkPlayer: Trying to use vehicle without a bone [%s] \n", VEH_SeatTagName(seat)));
        if (VEH_GetOccupantEntNum(vehicle->vehicle, seat) != ENTITYNUM_NONE)
            return G_RefuseLink(
                va("VEH_LinkPlayer: Trying to get in seat [%s] that is already occupied\n", VEH_SeatTagName(seat)));
    }
    // A player in an entry animation may already carry the vehicle flag and an owner, which the
    // next two tests would refuse. VEH_FinishedAnimating relies on this pass to complete his link.
    if (ps->eFlags & EF_VEHICLE_ANIMATING)
        return true;
    if (ps->eFlags & EF_VEHICLE)
        return G_RefuseLink("VEH_LinkPlayer: Player is already using a vehicle\n");
    if (player->r.ownerNum.isDefined())
        return G_RefuseLink("VEH_LinkPlayer: Player already has an owner\n");
    return true;
}

// Seats the player, or returns false if the check or the attachment fails. noNotifies keeps
// "enter_vehicle" and the entry event back, for a seat switch that reports itself.
bool VEH_LinkPlayer(game_entity_t *vehicle, game_entity_t *player, int seat, bool noNotifies)
{
    player_state_t *ps = &player->client->ps;
    vec3_t before;
    // Taken before the link can move him, because scripts are told where he entered from.
    Vec3Copy(player->r.currentOrigin, before);
    if (!VEH_CanLinkPlayer(vehicle, player, seat))
        return false;
    scr_vehicle_t *veh = vehicle->vehicle;
    const VehicleDef *def = G_VehicleDefOf(vehicle);
    // Saved before the view is turned to the seat; G_UnlinkPlayer gives these angles back on exit.
    Vec3Copy(ps->viewangles, ps->linkAngles);
    vec3_t view;
    G_SeatViewAngles(vehicle, seat, view);
    SetClientViewAngle(player, view);
    ps->linkFlags &= ~VEH_LINKFLAGS_CLEARED;
    // A quad rotor is taken over at rest and level: velocities and tilt are zeroed and pitch and
    // roll cleared, in the previous angles too. Yaw, index 1, keeps its value.
    if (def->vehHelicopterQuadRotor) {
        Vec3Clear(veh->phys.vel);
        Vec3Clear(veh->phys.bodyVel);
        Vec3Clear(veh->phys.rotVel);
        Vec3Clear(veh->phys.accel);
        veh->phys.tiltPitchFrac = veh->phys.tiltRollFrac = 0.0f;
        veh->phys.angles[0] = veh->phys.angles[2] = veh->phys.prevAngles[0] = veh->phys.prevAngles[2] = 0.0f;
    }
    if (!def->remoteControl && !G_LinkToSeatTag(vehicle, player, seat))
        return false;
    // A player the vehicle's turret was aiming at stops being its target once he is aboard.
    if (veh->turretTargetEnt == player->s.number) {
        veh->hasTurretTarget = 0;
        veh->turretTargetEnt = ENTITYNUM_NONE;
        veh->lookAtEnt = ENTITYNUM_NONE;
    }
    G_RecordOccupant(vehicle, player, seat, def);
    Com_DPrintf(CON_CHANNEL_SERVER, "VEH_LinkPlayer: Player %i %s is linking. Seat %i.\n", player->s.number,
                G_PlayerName(player), seat);
    if (veh->nitrousVehicle)
        VEH_SetNitrousCollision(vehicle, true);
    if (def->remoteControl)
        player->r.currentAngles[1] = ps->linkAngles[1];
    // Zero would read as entity number 0, so after the clearing a player who is not the driver
    // needs ENTITYNUM_NONE set explicitly.
    std::memset(&ps->vehicleState, 0, sizeof(ps->vehicleState));
    if (seat == VEH_POS_DRIVER) {
        ps->vehicleState.entity = vehicle->s.number;
        Vec3Copy(vehicle->r.currentOrigin, ps->vehicleState.origin);
        Vec3Copy(vehicle->r.currentAngles, ps->vehicleState.angles);
    } else {
        ps->vehicleState.entity = ENTITYNUM_NONE;
    }
    if (!noNotifies) {
        Scr_AddVector(SCRIPTINSTANCE_SERVER, before);
        Scr_AddInt(SCRIPTINSTANCE_SERVER, seat);
        GScr_AddEntity(vehicle);
        GScr_Notify(player, scr_const.enter_vehicle, 3);
        Scr_AddVector(SCRIPTINSTANCE_SERVER, before);
        Scr_AddInt(SCRIPTINSTANCE_SERVER, seat);
        GScr_AddEntity(player);
        GScr_Notify(vehicle, scr_const.enter_vehicle, 3);
        G_AddEntityEvent(vehicle, EV_ENTER_VEHICLE, player->s.number);
    }
    VEH_SetSeatViewClamp(player, seat, view);
    return true;
}

// Tests one entry point as a place to stand and writes the point only on success. The first
// passenger number uses bone 0 instead of an entry bone. Without a model instance there are no
// bones to read, so the test fails.
bool VEH_TestExitPoint(int entry, game_entity_t *vehicle, vec3_t point, game_entity_t *player)
{
    const int bone = entry == VEH_POS_MIN_PASSENGER ? 0 : vehicle->vehicle->enterBones[entry];
    if (bone < 0 || !Com_GetServerDObj(vehicle->s.number))
        return false;
    mat4x3_t m;
    G_DObjGetWorldBoneMatrix(vehicle, bone, m);
    TraceResults trace;
    vec3_t start, end;
    // With this dvar on, the result is accepted whatever the trace meets. For an upright bone at
    // height 100 the sweep runs from 110 down to 70, and a hit at fraction 0.25 gives 100.
    if (Dvar_GetBool(vehicle_riding)) {
        Vec3Mad(m[3], 10.0f, m[2], start);
        Vec3Copy(start, end);
        end[2] -= 40.0f;
        G_PlayerBoxTrace(&trace, start, end, player->s.number, VEH_PLAYER_CLIPMASK);
        G_TraceEndPoint(start, end, trace.fraction, point);
        return true;
    }
    Vec3Copy(m[3], start);
    start[2] += 30.0f;
    G_NudgeOutOfCollmap(vehicle, start);
    vec3_t from;
    Vec3Copy(vehicle->r.currentOrigin, from);
    from[2] += 30.0f;
    // Sweeps the player's box from the vehicle's middle out to the spot, ignoring the vehicle
    // itself. Anything in between rejects the entry, so he is not put on the far side of a wall.
    G_PlayerBoxTrace(&trace, from, start, vehicle->s.number, player->clipmask);
    if (trace.fraction < 1.0f)
        return false;
    // Undoes the 30 unit lift as far as the ground allows: from a bone at height 50 the drop runs
    // from 80 to 50, and a hit halfway leaves him at 65.
    Vec3Copy(start, end);
    end[2] -= 30.0f;
    G_PlayerBoxTrace(&trace, start, end, vehicle->s.number, player->clipmask);
    G_TraceEndPoint(start, end, trace.fraction, point);
    return true;
}

// Tries the entry matching the player's seat, then the rest in index order, then the roof.
// outAngles must already hold a view, since it is replaced only for a gunner whose seat has a
// barrel tag.
void VEH_FindExitPoint(vec3_t outPos, game_entity_t *vehicle, game_entity_t *player, vec3_t outAngles)
{
    const scr_vehicle_t *veh = vehicle->vehicle;
    const int seat = VEH_GetPlayerSeat(vehicle, player);
    int start = seat >= 0 && seat < 6 ? seat : 0;
    // When the seat has no entry bone, the search starts from the first entry that has one.
    if (start < VEH_NUM_ENTRY_POINTS && veh->enterBones[start] < 0) {
        for (int entry = 0; entry < VEH_NUM_ENTRY_POINTS; ++entry) {
            if (veh->enterBones[entry] >= 0) {
                start = entry;
                break;
            }
        }
    }
    // A vehicle being freed has lost its model instance before its riders leave: with no tags
    // to test, they leave on its roof.
    const bool hasModel = Com_GetServerDObj(vehicle->s.number) != nullptr;
    bool placed = hasModel && VEH_TestExitPoint(start, vehicle, outPos, player);
    for (int entry = 0; hasModel && entry < VEH_NUM_ENTRY_POINTS && !placed; ++entry)
        placed = VEH_TestExitPoint(entry, vehicle, outPos, player);
    // The roof position is not traced: an origin at height 100 with a top of 70 puts him at 170.
    if (!placed) {
        Vec3Copy(vehicle->r.currentOrigin, outPos);
        outPos[2] += veh->phys.maxs[2];
    }
    if (hasModel && seat >= VEH_POS_MIN_GUNNER && seat <= VEH_POS_MAX_GUNNER) {
        const int barrel = veh->gunnerTags[seat - VEH_POS_MIN_GUNNER].barrel;
        if (barrel >= 0) {
            mat4x3_t m;
            G_DObjGetWorldBoneMatrix(vehicle, barrel, m);
            AxisToAngles(m, outAngles);
            outAngles[2] = 0.0f;
        }
    }
}

// Takes the player out and brings the vehicle's own state up to date. A player on a turret is left
// alone, and one whose vehicle is gone is released from every seat that still names him.
void VEH_PlayerExitVehicle(game_entity_t *player, int kind, const char *reason)
{
    player_state_t *ps = &player->client->ps;
    if (ps->eFlags & EF_TURRET)
        return;
    if (!(ps->eFlags & EF_VEHICLE)) {
        G_RefuseLink("VEH_UnlinkPlayer: Player is not using a vehicle or turret attached to vehicle\n");
        return;
    }
    game_entity_t *vehicle = VEH_OwnerOf(player);
    if (!vehicle || !vehicle->vehicle) {
        G_RefuseLink(va("VEH_UnlinkPlayer: Player %i %s doesn't have an owner. Seat %i. %s\n", player->s.number,
                        G_PlayerName(player), ps->vehiclePos, reason ? reason : ""));
        G_ReleaseOwnerlessOccupant(player);
        return;
    }
    // Read before the unlink and before the flag is cleared further down; it decides whether the
    // player stays where he is.
    const bool keepPosition = (vehicle->s.lerp.eFlags2 & EF2_REMOTE_CONTROL) != 0;
    const bool driver = VEH_OwnerOf(vehicle) == player;
    if (!G_UnlinkPlayerFromVehicle(vehicle, player, kind, keepPosition, reason))
        return;
    if (driver) {
        vehicle->s.un2.vehicleState.flags &= ~VEH_STATE_DRIVER;
        vehicle->r.ownerNum.setEnt(nullptr);
    }
    // The occupied flag and clip mask stay while anyone else is still aboard.
    if (!VEH_HasOccupants(vehicle)) {
        vehicle->flags &= ~FL_IN_VEHICLE;
        vehicle->clipmask &= ~VEH_CLIPMASK_OCCUPIED;
    }
    vehicle->s.lerp.eFlags2 &= ~EF2_REMOTE_CONTROL;
    if (!vehicle->vehicle->nitrousVehicle)
        return;
    // Runs after the driver flag and owner have been cleared, so the vehicle no longer names the
    // player who left.
    if (driver)
        VEH_FeedPhysicsDriver(vehicle->vehicle);
    if (G_VehicleDefOf(vehicle)->cameraMode != VEH_CAMERA_MODE_HORSE) {
        VEH_SetNitrousCollision(vehicle, false);
        return;
    }
    // A horse skips the collision change made for other physics vehicles and loses just its driver
    // flag, written under the physics lock.
    Phys_Lock();
    vehicle->vehicle->nitrousVehicle->m_flags &= ~NVEH_FLAG_DRIVER;
    Phys_Unlock();
}

// Ends an entry or exit animation. The animating flag is cleared after the link, because
// VEH_CanLinkPlayer lets the player through on account of it.
void VEH_FinishedAnimating(game_entity_t *player)
{
    player_state_t *ps = &player->client->ps;
    if (ps->vehicleAnimStage > VEH_ANIM_STAGE_EXIT) {
        VEH_PlayerExitVehicle(player, VEH_UNLINK_NORMAL, "VEH_FinishedAnimating");
        return;
    }
    game_entity_t *vehicle = VEH_OwnerOf(player);
    if (vehicle && vehicle->vehicle)
        VEH_LinkPlayer(vehicle, player, ps->vehiclePos, false);
    ps->eFlags &= ~EF_VEHICLE_ANIMATING;
    ps->vehicleAnimStage = 0;
    ps->vehicleAnimBoneIndex = 0;
}

// The order table holds groups of seats parted by negative entries, and a seat steps through its
// own group and wraps. With 0, 1, 2, -1, 3, 4 as a full table, 1 gives 2, 2 goes back to 0, and 4
// goes back to 3. A seat not in the table gives -1.
int VEH_NextSeatInSwitchOrder(const VehicleDef *def, int seat)
{
    const int32_t *order = def->seatSwitchOrder;
    for (int i = 0; i < VEH_SEAT_SWITCH_ORDERS; ++i) {
        if (order[i] != seat)
            continue;
        if (i + 1 < VEH_SEAT_SWITCH_ORDERS && order[i + 1] >= 0)
            return order[i + 1];
        for (int back = i - 1; back >= 0; --back) {
            if (order[back] < 0)
                return order[back + 1];
        }
        return order[0];
    }
    return -1;
}

// Walks the switch order from the current seat to the first valid free one: in a group 0, 1, 2
// with seat 1 taken, the driver gets 2. Coming back to the start means there is none, and -1 is
// returned.
int VEH_GetNextSeat(game_entity_t *player)
{
    const int entNum = player->client->ps.viewlocked_entNum;
    if (entNum == ENTITYNUM_NONE || entNum < 0 || !g_entities[entNum].vehicle)
        return -1;
    game_entity_t *vehicle = &g_entities[entNum];
    const VehicleDef *def = G_VehicleDefOf(vehicle);
    const int start = player->client->ps.vehiclePos;
    for (int seat = VEH_NextSeatInSwitchOrder(def, start); seat >= 0 && seat != start;
         seat = VEH_NextSeatInSwitchOrder(def, seat)) {
        if (VEH_IsSeatValid(vehicle, seat, def) && !VEH_IsSeatOccupied(vehicle, seat))
            return seat;
    }
    return -1;
}

// Limits how often a player may switch. At the default 0.5 the wait is 500 ms: after a switch at
// 1000, a request at 1400 is ignored and one at 1500 goes through.
void VEH_RequestSeatSwitch(game_entity_t *vehicle, game_entity_t *player)
{
    const int clientNum = player->s.number;
    const int delay = static_cast<int>(Dvar_GetFloat(vehicle_switch_seat_delay) * 1000.0f);
    if (level.time - s_lastSeatSwitchTime[clientNum] < delay)
        return;
    const int seat = VEH_GetNextSeat(player);
    if (seat < 0)
        return;
    // Stamped only once a seat is found, so a request that finds none does not restart the wait.
    s_lastSeatSwitchTime[clientNum] = level.time;
    VEH_SwitchClientToSeat(player, seat, vehicle);
}

void VEH_SwitchClientToSeat(game_entity_t *player, int seat, game_entity_t *vehicle)
{
    // Read first, because the link overwrites vehiclePos with the new seat.
    const int oldSeat = player->client->ps.vehiclePos;
    VEH_PlayerExitVehicle(player, VEH_UNLINK_SWITCH_SEAT, "VEH_SwitchClientToSeat");
    // When the link is refused, no "change_seat" is sent.
    if (!VEH_LinkPlayer(vehicle, player, seat, true))
        return;
    Scr_AddInt(SCRIPTINSTANCE_SERVER, seat);
    Scr_AddInt(SCRIPTINSTANCE_SERVER, oldSeat);
    GScr_AddEntity(vehicle);
    GScr_Notify(player, scr_const.change_seat, 3);
    Scr_AddInt(SCRIPTINSTANCE_SERVER, seat);
    Scr_AddInt(SCRIPTINSTANCE_SERVER, oldSeat);
    GScr_AddEntity(player);
    GScr_Notify(vehicle, scr_const.change_seat, 3);
    if (seat == VEH_POS_DRIVER)
        GScr_Notify(player, scr_const.vehicle_driver, 0);
}

// True for an occupant of any seat, as the seat number is not checked. It is false while the
// vehicle follows a path or moves to a goal, and for artillery.
bool VEH_PlayerDrivesVehicle(const game_entity_t *player)
{
    if (!player->client || !(player->client->ps.eFlags & EF_VEHICLE))
        return false;
    const game_entity_t *vehicle = VEH_OwnerOf(player);
    if (!vehicle || !vehicle->vehicle)
        return false;
    const uint32_t flags = vehicle->vehicle->flags;
    return !(flags & (VEH_FLAG_MOVING_TO_GOAL | VEH_FLAG_ON_PATH)) && G_VehicleDefOf(vehicle)->type != VEH_TYPE_ARTILLERY;
}

// Sets a new position, angles and velocity. The old origin and angles are copied to the previous
// ones first; in the other order both would hold the new values and the step between them would be
// lost.
void VEH_SetPhysicsState(game_entity_t *vehicle, const vec3_t origin, const vec3_t angles, const vec3_t velocity)
{
    vehicle_physic_t *phys = &vehicle->vehicle->phys;
    Vec3Copy(phys->origin, phys->prevOrigin);
    Vec3Copy(phys->angles, phys->prevAngles);
    Vec3Copy(origin, phys->origin);
    Vec3Copy(angles, phys->angles);
    Vec3Copy(velocity, phys->vel);
}

// Sets each client occupant's view limits again from where his seat's bone points now. Unlike
// VEH_LinkPlayer it does not turn his view. A vehicle without a driver is skipped altogether,
// passengers included.
void VEH_RelinkOccupantViews(game_entity_t *vehicle, const VehicleDef *def)
{
    if (!(vehicle->s.un2.vehicleState.flags & VEH_STATE_DRIVER))
        return;
    for (int seat = 0; seat < VEH_MAX_SEATS; ++seat) {
        game_entity_t *occupant = VEH_IsSeatValid(vehicle, seat, def) ? VEH_GetOccupant(vehicle->vehicle, seat) : nullptr;
        if (!occupant || !occupant->client)
            continue;
        vec3_t view;
        G_SeatViewAngles(vehicle, seat, view);
        VEH_SetSeatViewClamp(occupant, seat, view);
    }
}
