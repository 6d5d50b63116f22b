/*
 * Gives fixed answers with no state behind them: no dynamic entity has a pose sphere or model,
 * whatever its id.
 */
#include "gfx_d3d/r_services_scenepose.h"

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
    // Zeroed even on failure, so the outputs are defined.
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
