#include "game/g_services_vehicle.h"

#include "bgame/bg_vehicle_move.h"
#include "game/g_services_client.h"
#include "server/sv_world.h"
#include "universal/com_vector.h"

enum : int {
    VEHICLE_ANIM_STAGE_EXIT = 8,
    EF_VEHICLE_ANIMATING = 0x10000,
};

float G_VehicleCurrentSpeed(const game_entity_t *)
{
    return 0.0f;
}

void G_VehicleUse(game_entity_t *, game_entity_t *)
{
}

void G_VehicleAnimFinished(game_entity_t *player)
{
    player_state_t *ps = &player->client->ps;
    if (ps->vehicleAnimStage >= VEHICLE_ANIM_STAGE_EXIT) {
        VEH_UnlinkPlayer(player, 0, "VEH_FinishedAnimating");
        return;
    }
    // With no vehicle record there is no seat to link into; the animation still ends.
    ps->eFlags &= ~EF_VEHICLE_ANIMATING;
    ps->vehicleAnimStage = 0;
    ps->vehicleAnimBoneIndex = 0;
}

// The driver's vehicle state is where player movement left the vehicle: the entity follows it.
void G_VehiclePlayerDrive(game_entity_t *vehicle, player_state_t *ps)
{
    Vec3Copy(ps->vehicleState.origin, vehicle->r.currentOrigin);
    Vec3Copy(ps->vehicleState.angles, vehicle->r.currentAngles);
    BG_VehicleStateToEntityState(0, ps, &vehicle->s, PMOVE_HANDLER_SERVER);
    SV_LinkEntity(vehicle);
}

void G_VehiclePositionPlayer(game_entity_t *, game_entity_t *)
{
}

bool G_VehicleFlashbangable(const game_entity_t *)
{
    return false;
}

void G_VehicleDriverViewAngles(const game_entity_t *vehicle, vec3_t angles)
{
    Vec3Copy(vehicle->r.currentAngles, angles);
}
