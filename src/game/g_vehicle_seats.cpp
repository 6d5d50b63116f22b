/*
 * Tracks who sits where in a script vehicle, using the occupant entity number stored in each seat
 * of the vehicle's record. ENTITYNUM_NONE marks an empty seat, while VEH_ENTNUM_RESERVED marks one
 * that counts as taken but yields no entity. The definition decides which seats exist, so a slot
 * in the record can belong to a seat the vehicle does not offer. Some lookups raise a script error
 * for an entity without a record and others quietly return an empty answer. Setting a player's
 * view limits relies on his owner already being the vehicle.
 */
#include "game/g_vehicle_seats.h"

#include <cmath>

#include "bgame/bg_vehicle_defs.h"
#include "bgame/bg_weapons.h"
#include "bgame/bg_weapons_def.h"
#include "clientscript/scr_vm_errors.h"
#include "game/g_client.h"
#include "game/g_items.h"
#include "game/g_local.h"
#include "game/g_player_link.h"
#include "game/g_scr_const.h"
#include "game/g_vehicle_defs.h"
#include "qcommon/com_error.h"
#include "universal/q_shared.h"

namespace {

// Seat positions in order.
constexpr const char *kSeatTags[VEH_MAX_SEATS] = {
    "tag_driver",    "tag_gunner1",    "tag_gunner2",    "tag_gunner3",    "tag_gunner4",   "tag_passenger",
    "tag_passenger2", "tag_passenger3", "tag_passenger4", "tag_passenger5", "tag_passenger6",
};

constexpr const char *kNotAVehicle = "VEH_GetSeat(): Entity not a vehicle";

scr_vehicle_t *G_RecordOrError(game_entity_t *ent)
{
    // Callers still test the result for null, so they cope if the script error returns.
    if (!ent->vehicle)
        Scr_ObjectError(SCRIPTINSTANCE_SERVER, kNotAVehicle);
    return ent->vehicle;
}

} // namespace

bool VEH_IsSeatValid(const game_entity_t *ent, int seat, const VehicleDef *def)
{
    // Without a definition from either source, no seat counts as valid.
    if (!def)
        def = ent && ent->vehicle ? G_VehicleDefOf(ent->vehicle) : nullptr;
    if (!def)
        return false;
    if (seat == VEH_POS_DRIVER)
        return def->isDrivable || def->remoteControl;
    // The gun the driver controls takes its gunner seat away: with 3 gunners and
    // driverControlledGunPos 1, seats 1 and 3 pass and seat 2 does not.
    if (seat >= VEH_POS_MIN_GUNNER && seat <= VEH_POS_MAX_GUNNER)
        return seat <= def->numberOfGunners && seat != def->driverControlledGunPos + 1;
    if (seat >= VEH_POS_MIN_PASSENGER && seat <= VEH_POS_MAX_PASSENGER) {
        // Passengers get what the driver and gunners leave: 6 seats, drivable, 2 gunners gives 3,
        // so seats 5 to 7 pass. A count of zero or less admits none.
        const int passengers = def->numberOfSeats - (def->isDrivable ? 1 : 0) - def->numberOfGunners;
        return seat < VEH_POS_MIN_PASSENGER + passengers;
    }
    return false;
}

vehicle_seat_t *VEH_GetSeatOfRecord(scr_vehicle_t *veh, int seat)
{
    // The bound is the array's, not the definition's; callers who care whether the vehicle offers
    // the seat must ask VEH_IsSeatValid.
    ASSERT(seat >= 0 && seat < VEH_MAX_SEATS);
    return &veh->seats[seat];
}

vehicle_seat_t *VEH_GetSeat(game_entity_t *ent, int seat)
{
    scr_vehicle_t *veh = G_RecordOrError(ent);
    return veh ? VEH_GetSeatOfRecord(veh, seat) : nullptr;
}

int VEH_GetOccupantEntNum(const scr_vehicle_t *veh, int seat)
{
    ASSERT(seat >= 0 && seat < VEH_MAX_SEATS);
    return veh->seats[seat]._occupantEntNum;
}

int VEH_GetSeatOccupantEntNum(game_entity_t *ent, int seat)
{
    const scr_vehicle_t *veh = G_RecordOrError(ent);
    return veh ? VEH_GetOccupantEntNum(veh, seat) : ENTITYNUM_NONE;
}

// Changes the record alone: linking the player and setting his owner are left to the caller.
// ENTITYNUM_NONE empties the seat.
int VEH_SetSeatOccupantEntNum(scr_vehicle_t *veh, int seat, int entNum)
{
    ASSERT(entNum >= 0 && entNum <= ENTITYNUM_NONE);
    vehicle_seat_t *record = VEH_GetSeatOfRecord(veh, seat);
    const int previous = record->_occupantEntNum;
    record->_occupantEntNum = entNum;
    return previous;
}

game_entity_t *VEH_GetOccupant(const scr_vehicle_t *veh, int seat)
{
    const int entNum = VEH_GetOccupantEntNum(veh, seat);
    // Both markers must be caught before the number is used as an index, since neither stands for
    // a seated entity.
    if (entNum == ENTITYNUM_NONE || entNum == VEH_ENTNUM_RESERVED)
        return nullptr;
    return &level.gentities[entNum];
}

game_entity_t *VEH_GetSeatOccupant(game_entity_t *ent, int seat)
{
    const scr_vehicle_t *veh = G_RecordOrError(ent);
    return veh ? VEH_GetOccupant(veh, seat) : nullptr;
}

bool VEH_IsSeatOccupied(const game_entity_t *ent, int seat)
{
    if (!ent->vehicle)
        return false;
    // Asking about a seat the definition does not offer is a drop error here, where the scans
    // below simply skip it.
    if (!VEH_IsSeatValid(ent, seat, nullptr))
        Com_Error(ERR_DROP, "\x15VEH_IsSeatOccupied() called on invalid seat position\n");
    return VEH_GetOccupantEntNum(ent->vehicle, seat) != ENTITYNUM_NONE;
}

int VEH_GetPlayerSeat(const game_entity_t *ent, const game_entity_t *player)
{
    if (!ent->vehicle)
        return -1;
    for (int seat = 0; seat < VEH_MAX_SEATS; ++seat) {
        if (VEH_IsSeatValid(ent, seat, nullptr) && VEH_GetOccupantEntNum(ent->vehicle, seat) == player->s.number)
            return seat;
    }
    return -1;
}

bool VEH_HasOccupants(const game_entity_t *ent)
{
    if (!ent->vehicle)
        return false;
    // A reserved seat counts as an occupant here, although VEH_GetOccupant returns null for it.
    for (int seat = 0; seat < VEH_MAX_SEATS; ++seat) {
        if (VEH_IsSeatValid(ent, seat, nullptr) && VEH_GetOccupantEntNum(ent->vehicle, seat) != ENTITYNUM_NONE)
            return true;
    }
    return false;
}

int VEH_GetOccupantsTeam(const game_entity_t *ent)
{
    if (!ent->vehicle)
        return 0;
    // The lowest seat holding a client decides the team. Empty and reserved seats come back null,
    // so no validity test is needed.
    for (int seat = 0; seat < VEH_MAX_SEATS; ++seat) {
        const game_entity_t *occupant = VEH_GetOccupant(ent->vehicle, seat);
        if (occupant && occupant->client)
            return occupant->client->sess.cs.team;
    }
    return 0;
}

int VEH_GetSeatWeapon(const game_entity_t *ent, int seat)
{
    if (seat == VEH_POS_DRIVER)
        return static_cast<int>(ent->s.weapon.weaponData & 0xFF);
    VehicleDef *def = ent->vehicle ? BG_GetVehicleDef(ent->vehicle->defIndex) : nullptr;
    // Bounds the seat before it indexes the per-gunner arrays; a seat beyond the definition's
    // gunners has weapon 0.
    if (!def || seat < VEH_POS_MIN_GUNNER || seat > def->numberOfGunners || seat > VEH_POS_MAX_GUNNER)
        return 0;
    const int gunner = seat - VEH_POS_MIN_GUNNER;
    // The name is resolved on first use and cached in the definition, which vehicles of the same
    // type share. Index 0 means unresolved, so a name that resolves to 0 is looked up again on the
    // next call.
    if (!def->gunnerWeaponIndex[gunner] && def->gunnerWeapon[gunner] && def->gunnerWeapon[gunner][0])
        def->gunnerWeaponIndex[gunner] =
            static_cast<int16_t>(G_GetWeaponIndexForName(def->gunnerWeapon[gunner]) & 0xFF);
    return def->gunnerWeaponIndex[gunner];
}

game_entity_t *G_GetVehicleEntity(int entNum)
{
    game_entity_t *ent = &level.gentities[entNum];
    if (ent->classname != scr_const.script_vehicle)
        Scr_Error(SCRIPTINSTANCE_SERVER, va("entity %i is not a script_vehicle\n", entNum), false);
    else if (!ent->vehicle)
        Scr_Error(SCRIPTINSTANCE_SERVER, va("entity %i doesn't have a script_vehicle\n", entNum), false);
    return ent;
}

game_entity_t *VEH_OwnerOf(const game_entity_t *ent)
{
    return ent->r.ownerNum.isDefined() ? ent->r.ownerNum.ent() : nullptr;
}

const char *VEH_SeatTagName(int seat)
{
    ASSERT(seat >= 0 && seat < VEH_MAX_SEATS);
    return kSeatTags[seat];
}

namespace {

// Pitch from -up to down, yaw from -right to left.
void G_SetLinkLimits(playerLinkViewClamp_t *clamp, float up, float down, float right, float left)
{
    // The spans are magnitudes: up 30 and down 20 allow pitch from -30 to 20.
    clamp->goal[0][0] = -up;
    clamp->goal[1][0] = down;
    clamp->goal[0][1] = -right;
    clamp->goal[1][1] = left;
    G_PlayerLinkClampSetImmediate(clamp);
}

} // namespace

void VEH_SetSeatViewClamp(game_entity_t *player, int seat, const float *baseAngles)
{
    game_client_t *client = player->client;
    // The definition is reached through the player's owner, so he must be attached to the vehicle
    // before this call.
    game_entity_t *vehicle = VEH_OwnerOf(player);
    const VehicleDef *def = vehicle && vehicle->vehicle ? BG_GetVehicleDef(vehicle->vehicle->defIndex) : nullptr;
    ASSERT(client && def);
    ASSERT(seat >= 0 && seat < VEH_MAX_SEATS);
    playerLinkViewClamp_t *clamp = &client->linkViewClamp;
    // Starts from a freshly initialised clamp, because gunners and a driver without
    // turretClampPlayerView set no spans of their own below.
    G_PlayerLinkClampInit(clamp);
    G_PlayerLinkClampSetImmediate(clamp);
    if (seat >= VEH_POS_MIN_GUNNER && seat <= VEH_POS_MAX_GUNNER) {
        // A gunner's turret turns by his view from its rest: he starts looking along it.
        const vec3_t rest = {0.0f, 0.0f, 0.0f};
        SetClientViewAngle(player, rest);
        const WeaponDef *weapon = BG_GetWeaponDef(BG_MakeWeapon(VEH_GetSeatWeapon(vehicle, seat)));
        if (!weapon)
            return;
        player_state_t *ps = &client->ps;
        // Turns two arcs into a centre and a half-width: topArc 20 and bottomArc 40 give base 10
        // and range 30, so pitch runs from -20 to 40.
        ps->viewAngleClampBase[0] = (weapon->bottomArc - weapon->topArc) * 0.5f;
        ps->viewAngleClampBase[1] = (weapon->leftArc - weapon->rightArc) * 0.5f;
        ps->viewAngleClampRange[0] = (std::fabs(weapon->topArc) + std::fabs(weapon->bottomArc)) * 0.5f;
        ps->viewAngleClampRange[1] = (std::fabs(weapon->rightArc) + std::fabs(weapon->leftArc)) * 0.5f;
        return;
    }
    if (seat >= VEH_POS_MIN_PASSENGER) {
        const VehiclePassengerView &view = def->passengerView[seat - VEH_POS_MIN_PASSENGER];
        G_SetLinkLimits(clamp, view.vertSpanUp, view.vertSpanDown, view.horizSpanRight, view.horizSpanLeft);
        client->ps.linkFlags |= LINK_FLAG_DELTA;
    } else if (def->turretClampPlayerView) {
        G_SetLinkLimits(clamp, def->turretVertSpanUp, def->turretVertSpanDown, def->turretHorizSpanRight,
                        def->turretHorizSpanLeft);
    }
    // Gunners have returned by now; their limits live in the player state rather than in the link
    // clamp.
    G_UpdatePlayerViewClamp(client, baseAngles);
}
