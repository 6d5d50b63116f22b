/*
 * Turns distances from the view and from extra cameras into LOD distances through linear ramps
 * held in rg.lodParms. Ramp set 0 serves the main view and set 1 the extra cameras, each with a
 * rigid and a skinned ramp. The mapping functions assert that the parameters are valid, except
 * R_ScaleLodDist, which passes the distance through until they are.
 */
#include "gfx_d3d/r_model_lod.h"

#include <algorithm>

#include "gfx_d3d/r_dvars.h"
#include "gfx_d3d/r_init.h"
#include "qcommon/dvar.h"
#include "universal/assertive.h"
#include "universal/com_vector.h"

namespace {

const GfxLodRamp &Ramp(const GfxLodParms &parms, int set, int lodClass)
{
    ASSERT(lodClass == GFX_LOD_CLASS_RIGID || lodClass == GFX_LOD_CLASS_SKINNED);
    return lodClass == GFX_LOD_CLASS_RIGID ? parms.ramp[set].rigid : parms.ramp[set].skinned;
}

const GfxLodParms &ValidParms()
{
    ASSERT_MSG(rg.lodParms.valid, "((&rg.lodParms)->valid)");
    return rg.lodParms;
}

bool ExtraCamInUse(const GfxLodParms &parms, int camera)
{
    // Bit n of the mask stands for camera n.
    return (parms.extraCamMask >> camera) & 1u;
}

} // namespace

float R_DistanceToNearestView(const float *point)
{
    const GfxLodParms &parms = rg.lodParms;
    float best = Vec3Distance(parms.origin, point);
    for (int i = 0; i < GFX_LOD_EXTRA_CAMERAS; ++i)
        if (ExtraCamInUse(parms, i))
            best = std::min(best, Vec3Distance(parms.extraCamOrigins[i], point));
    return best;
}

float R_GetLodDistance(float *outDist, int lodClass, const float *point, float scale)
{
    const GfxLodParms &parms = ValidParms();
    const float dist = scale * Vec3Distance(parms.origin, point);
    const GfxLodRamp &main = Ramp(parms, 0, lodClass);
    *outDist = dist;
    // With distance 100, scale 2, ramp scale 0.5 and bias 10, outDist is 200 and the result 110.
    float result = dist * main.scale + main.bias;
    if (!parms.extraCamMask)
        return result;
    const GfxLodRamp &extra = Ramp(parms, 1, lodClass);
    const float extraScale = Dvar_GetFloat(r_extracam_lod_scale) * scale;
    for (int i = 0; i < GFX_LOD_EXTRA_CAMERAS; ++i) {
        if (!ExtraCamInUse(parms, i))
            continue;
        const float e = extraScale * Vec3Distance(parms.extraCamOrigins[i], point);
        const float l = e * extra.scale + extra.bias;
        // Mapped values are compared, not raw distances, because the two ramp sets may differ. On
        // a tie the main view stays.
        if (l < result) {
            result = l;
            *outDist = e;
        }
    }
    return result;
}

float R_LodDistanceFromDistance(float distance, int lodClass)
{
    const GfxLodRamp &ramp = Ramp(ValidParms(), 0, lodClass);
    return distance * ramp.scale + ramp.bias;
}

float R_ScaleLodDist(float distance, int kind)
{
    // Tested first because the call below asserts on both conditions.
    if (!rg.lodParms.valid || (kind != GFX_LOD_CLASS_RIGID && kind != GFX_LOD_CLASS_SKINNED))
        return distance;
    return R_LodDistanceFromDistance(distance, kind);
}
