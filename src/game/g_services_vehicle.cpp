#include "game/g_services_vehicle.h"

float G_VehicleCurrentSpeed(const game_entity_t *)
{
    return 0.0f;
}
