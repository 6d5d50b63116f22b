/*
 * Keeps one gamma value in a static, written by the setter and read back unchanged.
 */
#include "gfx_d3d/r_services_gamma.h"

static float s_gamma = 0.9f;

void R_SetGamma(float gamma)
{
    s_gamma = gamma;
}

float R_GetGamma()
{
    return s_gamma;
}
