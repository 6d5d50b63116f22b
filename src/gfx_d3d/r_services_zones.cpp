/*
 * Holds nothing, so each release returns at once.
 */
#include "gfx_d3d/r_services_zones.h"

void R_ReleaseWorldState()
{
}

void RB_ReleaseWorldStateA()
{
}

void RB_ReleaseWorldStateB()
{
}

void RB_ReleaseWorldStateC()
{
}

void R_FinishPostponedImage(GfxImage *)
{
}
