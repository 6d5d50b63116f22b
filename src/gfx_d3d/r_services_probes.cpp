#include "gfx_d3d/r_services_probes.h"

int R_GetReflectionProbeOrigins(float (*)[3], int)
{
    return 0;
}

void R_GetReflectionProbeOrigin(const float *, float *origin)
{
    origin[0] = 0.0f;
    origin[1] = 0.0f;
    origin[2] = 0.0f;
}
