#include "gfx_d3d/r_sky.h"

#include <cmath>

#include "gfx_d3d/r_dvars.h"
#include "gfx_d3d/r_scene.h"
#include "gfx_d3d/r_model.h"
#include "qcommon/dvar.h"
#include "universal/com_vector.h"

namespace {

const XModel *s_skyModel;
// Kept between frames for the scene's model lighting.
uint16_t s_skyModelLightingHandle;

} // namespace

void R_ClearSkyModel()
{
    s_skyModel = nullptr;
    s_skyModelLightingHandle = 0;
}

void R_RegisterSkyModel(const char *name)
{
    s_skyModel = R_RegisterModel(name);
}

void R_AddSkyModel(const float *viewOrigin)
{
    if (!s_skyModel)
        return;
    // The quaternion's half angle is the whole rotation: the model turns by twice r_skyRotation.
    const float a = DegToRad(Dvar_GetFloat(r_skyRotation));
    GfxPlacement placement{};
    placement.quat[2] = std::sin(a);
    placement.quat[3] = std::cos(a);
    Vec3Copy(viewOrigin, placement.origin);
    R_AddXModelToScene(s_skyModel, &placement, 1.0f, 0, &s_skyModelLightingHandle, 0.0f);
}

const XModel *R_GetSkyModel()
{
    return s_skyModel;
}
