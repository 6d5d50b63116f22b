/*
 * Holds a view counter that starts at 0 and is never reset here, plus the feather constant.
 */
#include "gfx_d3d/r_services_startup.h"

static int s_frameViewCount;
static float s_outdoorFeatherParms[4];

void R_IncrementFrameViewCount()
{
    ++s_frameViewCount;
}

int R_GetFrameViewCount()
{
    return s_frameViewCount;
}

void R_SetOutdoorFeatherConstant(float feather)
{
    for (float &component : s_outdoorFeatherParms)
        component = feather;
}
