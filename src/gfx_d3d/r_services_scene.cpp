#include "gfx_d3d/r_services_scene.h"

void R_AddBrushModelToSceneWithMaterial(int, const float *, const float *, const Material *)
{
}
