// The world queries of the dynamic spot shadow's casters (apart from the draw-surface code, whose
// mark context the mark queries name differently).
#include "gfx_d3d/r_dlight_shadow.h"

#include "gfx_d3d/r_gfxworld.h"
#include "gfx_d3d/r_init.h"
#include "gfx_d3d/r_marks.h"
#include "gfx_d3d/r_scene.h"

namespace {

void LightBox(const GfxLight *light, float mins[3], float maxs[3])
{
    for (int k = 0; k < 3; ++k) {
        mins[k] = light->origin[k] - light->radius;
        maxs[k] = light->origin[k] + light->radius;
    }
}

bool SurfaceCasts(int surfIndex, const void *)
{
    return R_SurfaceCastsShadow(surfIndex);
}

} // namespace

// The loader keys a surface's cast byte from its material; the map's own surface flag may
// disagree and is not held against it.
bool R_SurfaceCastsShadow(int surfIndex)
{
    const GfxWorldDpvs &dpvs = rgp.world->dpvs;
    if (surfIndex < 0 || static_cast<uint32_t>(surfIndex) >= dpvs.staticSurfaceCount || !dpvs.surfaceCastsShadow)
        return false;
    return dpvs.surfaceCastsShadow[surfIndex] != 0;
}

bool R_StaticModelCastsShadow(int smodelIndex)
{
    const GfxWorldDpvs &dpvs = rgp.world->dpvs;
    if (smodelIndex < 0 || static_cast<uint32_t>(smodelIndex) >= dpvs.smodelCount || !dpvs.smodelCastsShadow)
        return false;
    return dpvs.smodelCastsShadow[smodelIndex] != 0;
}

int R_DynamicSpotShadowSurfaces(const GfxLight *light, const float (*planes)[4], GfxSurface **out, int size)
{
    float mins[3], maxs[3];
    LightBox(light, mins, maxs);
    return R_BoxSurfacesInPlanes(mins, maxs, planes, GFX_SPOT_LIGHT_PLANES, SurfaceCasts, out, size);
}

int R_DynamicSpotShadowStaticModels(const GfxLight *light, const float (*planes)[4], uint16_t *out, int size)
{
    float mins[3], maxs[3];
    LightBox(light, mins, maxs);
    return R_BoxStaticModelsInPlanes(mins, maxs, planes, GFX_SPOT_LIGHT_PLANES, R_StaticModelCastsShadow, out, size);
}
