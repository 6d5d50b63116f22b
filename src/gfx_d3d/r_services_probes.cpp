/*
 * Looks up reflection probe origins in the render world, and reports zero when that world or its
 * probes are missing.
 */
#include "gfx_d3d/r_services_probes.h"

#include "gfx_d3d/r_dpvs_sceneent.h"
#include "gfx_d3d/r_gfxworld.h"
#include "gfx_d3d/r_init.h"

int R_GetReflectionProbeOrigins(float (*)[3], int)
{
    return 0;
}

void R_GetReflectionProbeOrigin(const float *point, float *origin)
{
    // Cleared first so the early return leaves a defined result; origin must therefore not alias
    // point.
    origin[0] = origin[1] = origin[2] = 0.0f;
    const GfxWorld *world = rgp.world;
    if (!world || !world->draw.reflectionProbes || !world->draw.reflectionProbeCount)
        return;
    const int probe = R_DpvsReflectionProbeForPoint(point);
    for (int k = 0; k < 3; ++k)
        origin[k] = world->draw.reflectionProbes[probe].origin[k];
}
