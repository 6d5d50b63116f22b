/*
 * Keeps a dynamic entity's visibility link and its primary-light link in step by changing both in
 * each call.
 */
#include "gfx_d3d/r_services_dynent.h"

#include "gfx_d3d/r_dpvs_entity.h"
#include "gfx_d3d/r_init.h"
#include "gfx_d3d/r_primarylights.h"

void R_LinkDynEnt(int dynEntId, int drawType, const float *mins, const float *maxs)
{
    // The cast turns a negative type into a huge value, so one comparison admits only 0 and 1.
    if (!rgp.world || static_cast<unsigned>(drawType) > 1)
        return;
    R_DpvsLinkDynEnt(dynEntId, drawType, mins, maxs);
    R_LinkDynEntPrimaryLights(drawType, dynEntId, mins, maxs);
}

void R_UnlinkDynEnt(int dynEntId, int drawType)
{
    if (!rgp.world || static_cast<unsigned>(drawType) > 1)
        return;
    R_DpvsUnlinkDynEnt(dynEntId, drawType);
    R_UnlinkDynEntPrimaryLights(drawType, dynEntId);
}
