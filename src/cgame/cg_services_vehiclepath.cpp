/*
 * Always answers false and leaves both vectors unwritten, so callers must not read them.
 */
#include "cgame/cg_services_vehiclepath.h"

bool CG_VehiclePathTarget(int, vec3_t, vec3_t)
{
    return false;
}
