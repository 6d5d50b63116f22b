/*
 * Walks nothing: the callback is never called and userData stays untouched, whatever is passed in.
 */
#include "gfx_d3d/r_services_loc.h"

void R_EnumMaterials(void (*func)(XAssetHeader, void *), void *userData)
{
    (void)func;
    (void)userData;
}

void R_EnumTechniqueSets(void (*func)(XAssetHeader, void *), void *userData)
{
    (void)func;
    (void)userData;
}

void R_EnumImages(void (*func)(XAssetHeader, void *), void *userData)
{
    (void)func;
    (void)userData;
}
