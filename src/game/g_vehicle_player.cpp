#include "game/g_vehicle_player.h"

#include "bgame/bg_vehicle_move.h"
#include "game/g_dobj.h"
#include "game/g_utils.h"
#include "game/g_vehicle_occupants.h"
#include "game/g_vehicle_seats.h"
#include "server/sv_world.h"
#include "universal/com_vector.h"

float G_VehicleCurrentSpeed(const game_entity_t *ent)
{
    return ent->vehicle ? ent->vehicle->speed : 0.0f;
}

void G_VehicleUse(game_entity_t *vehicle, game_entity_t *player)
{
    if (vehicle && vehicle->vehicle)
        VEH_RequestSeatSwitch(vehicle, player);
}

void G_VehicleAnimFinished(game_entity_t *player)
{
    VEH_FinishedAnimating(player);
}

// The driver's vehicle state is where player movement left the vehicle: the entity and its
// motion record follow it.
void G_VehiclePlayerDrive(game_entity_t *vehicle, player_state_t *ps)
{
    VEH_SetPhysicsState(vehicle, ps->vehicleState.origin, ps->vehicleState.angles, ps->vehicleState.velocity);
    vehicle->vehicle->speed = Vec3Length(ps->vehicleState.velocity);
    Vec3Copy(ps->vehicleState.origin, vehicle->r.currentOrigin);
    Vec3Copy(ps->vehicleState.angles, vehicle->r.currentAngles);
    BG_VehicleStateToEntityState(0, ps, &vehicle->s, PMOVE_HANDLER_SERVER);
    SV_LinkEntity(vehicle);
}

void G_VehiclePositionPlayer(game_entity_t *vehicle, game_entity_t *player)
{
    if (!vehicle || !vehicle->vehicle)
        return;
    const int seat = VEH_GetPlayerSeat(vehicle, player);
    const int bone = seat >= 0 ? vehicle->vehicle->seatBones[seat] : -1;
    if (bone < 0)
        return;
    vec3_t origin;
    G_DObjGetWorldBonePos(vehicle, bone, origin);
    Vec3Copy(origin, player->client->ps.origin);
    G_SetEntityOrigin(player, origin);
}

bool G_VehicleFlashbangable(const game_entity_t *)
{
    return false;
}

void G_VehicleDriverViewAngles(const game_entity_t *vehicle, vec3_t angles)
{
    const game_entity_t *driver = vehicle->vehicle ? VEH_GetOccupant(vehicle->vehicle, VEH_POS_DRIVER) : nullptr;
    if (driver && driver->client)
        Vec3Copy(driver->client->ps.viewangles, angles);
    else
        Vec3Copy(vehicle->r.currentAngles, angles);
}
