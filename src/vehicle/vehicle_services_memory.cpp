#include "vehicle/vehicle_services_memory.h"

// No vehicle path is loaded in a dedicated server without a map: nothing to register.
void TRACK_g_vehicle_path()
{
}
