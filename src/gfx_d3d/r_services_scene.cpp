/*
 * Gives bounds-checked access to the brush models and surfaces of s_world, as pointers into its
 * own arrays.
 */
#include "gfx_d3d/r_services_scene.h"

#include "gfx_d3d/r_gfxworld.h"
#include "gfx_d3d/r_services_assets.h"

GfxBrushModel *R_GetBrushModel(int index)
{
    if (!s_world.models || index < 0 || index >= s_world.modelCount)
        return nullptr;
    return &s_world.models[index];
}

int R_GetBrushModelCount()
{
    return s_world.models ? s_world.modelCount : 0;
}

int R_GetBrushModelSurfaces(const GfxBrushModel *model, GfxSurface **surfaces)
{
    *surfaces = nullptr;
    if (!model || !s_world.dpvs.surfaces || model->startSurfIndex < 0 || model->startSurfIndex >= s_world.surfaceCount)
        return 0;
    *surfaces = &s_world.dpvs.surfaces[model->startSurfIndex];
    // The check above leaves room for at least one surface. With 100 world surfaces, a model that
    // starts at 90 and claims 20 gets 10.
    const uint32_t room = uint32_t(s_world.surfaceCount - model->startSurfIndex);
    return int(model->surfaceCount < room ? model->surfaceCount : room);
}
