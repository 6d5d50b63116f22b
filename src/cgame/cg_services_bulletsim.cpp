/*
 * Answers false for every point, reading neither the client number nor the position.
 */
#include "cgame/cg_services_bulletsim.h"

bool CG_PointInImpactVolume(int, const vec3_t)
{
    return false;
}
