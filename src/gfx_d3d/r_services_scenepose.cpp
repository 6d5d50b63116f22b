#include "gfx_d3d/r_services_scenepose.h"

#include "gfx_d3d/r_scene.h"

namespace {
constexpr int CULL_STATE_BOUNDED = 2;
}

bool R_UpdateGfxEntityBounds(GfxSceneEntity *sceneEnt)
{
    int expected = 0;
    if (sceneEnt->cull.state.compare_exchange_strong(expected, CULL_STATE_BOUNDED)) {
        for (int k = 0; k < 3; ++k) {
            sceneEnt->cull.mins[k] = sceneEnt->placement.origin[k] - sceneEnt->radius;
            sceneEnt->cull.maxs[k] = sceneEnt->placement.origin[k] + sceneEnt->radius;
        }
        return true;
    }
    return expected >= CULL_STATE_BOUNDED && expected != 4;
}

void R_SkinGfxEntity(GfxSceneEntity *)
{
}

bool R_BoundAndSkinSceneEntity(GfxSceneEntity *sceneEnt)
{
    if (!R_UpdateGfxEntityBounds(sceneEnt)) {
        CG_SetPoseCulled(sceneEnt->pose);
        return false;
    }
    CG_SetPoseVisible(sceneEnt->pose);
    R_SkinGfxEntity(sceneEnt);
    return true;
}

bool R_ResolveSceneModelDrawInfo(GfxSceneModel *)
{
    return true;
}

bool R_ResolveDynEntModelDrawInfo(int, const XModel *model)
{
    return model != nullptr;
}

void CG_SetPoseCulled(cpose_t *)
{
}

void CG_SetPoseVisible(cpose_t *)
{
}

bool R_DynEntPoseSphere(int, int, float centre[3], float *radius)
{
    centre[0] = centre[1] = centre[2] = 0.0f;
    *radius = 0.0f;
    return false;
}

const XModel *R_DynEntModel(int)
{
    return nullptr;
}

const GfxBrushModel *R_DynEntBrushModel(int)
{
    return nullptr;
}

bool R_IsPointInLightVolume(const float *, int)
{
    return true;
}
