/*
 * Answers cinematic calls with an empty update and a constant false.
 */
#include "gfx_d3d/r_services_core.h"

void R_Cinematic_Update()
{
}

bool R_Cinematic_IsPlaying()
{
    return false;
}
