/*
 * Refreshing vehicle definitions changes no state here, and the call returns at once.
 */
#include "vehicle/vehicle_services_cmd.h"

void G_RefreshVehicleDefs()
{
}
