/*
 * Refuses every placement, but first copies the player's current origin and angles out, so both
 * outputs are set.
 */
#include "vehicle/vehicle_services_placement.h"

#include "game/g_local.h"
#include "universal/com_vector.h"

bool VEH_CanPlayerPlaceVehicle(const game_entity_t *player, const VehiclePlacementQuery *, vec3_t origin,
                               vec3_t angles)
{
    Vec3Copy(player->r.currentOrigin, origin);
    Vec3Copy(player->r.currentAngles, angles);
    return false;
}
