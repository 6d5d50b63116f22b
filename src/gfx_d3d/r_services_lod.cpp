#include "gfx_d3d/r_services_lod.h"

#include <cmath>


// The LOD origin; no view is rendered, so it never moves and no extra camera is in use.
static const float s_lodOrigin[3] = {0.0f, 0.0f, 0.0f};

float R_DistanceToNearestView(const float *point)
{
    const float dx = point[0] - s_lodOrigin[0];
    const float dy = point[1] - s_lodOrigin[1];
    const float dz = point[2] - s_lodOrigin[2];
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

float R_GetLodDistance(float *outDist, int lodClass, const float *point, float scale)
{
    // Scale 1 and bias 0 for every class.
    (void)lodClass;
    const float dist = scale * R_DistanceToNearestView(point);
    *outDist = dist;
    return dist;
}
