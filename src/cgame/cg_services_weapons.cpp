/*
 * Scales a distance by the renderer's LOD ramps, or returns it unchanged when they are not set or
 * the kind is unknown.
 */
#include "cgame/cg_services_weapons.h"

#include "gfx_d3d/r_init.h"
#include "gfx_d3d/r_model_lod.h"

float R_ScaleLodDist(float distance, int kind)
{
    if (!rg.lodParms.valid || (kind != GFX_LOD_CLASS_RIGID && kind != GFX_LOD_CLASS_SKINNED))
        return distance;
    return R_LodDistanceFromDistance(distance, kind);
}
