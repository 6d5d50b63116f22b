/*
 * Accepts wind values and drops them, keeping no state.
 */
#include "gfx_d3d/r_services_wind.h"

void R_SetWindSlot(int, const vec3_t)
{
}

void R_SetWindSlotForce(int, float)
{
}

void R_SetTreeBend(const vec3_t, float)
{
}
