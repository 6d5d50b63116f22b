#include "gfx_d3d/r_services_rope.h"

bool R_CullSegmentByFrustum(int, const vec3_t, const vec3_t, float)
{
    return true;
}

uint32_t R_BoxVisibleInViews(const vec3_t, const vec3_t, int)
{
    return 0;
}

Material *R_GetWorldRopeMaterial()
{
    return nullptr;
}

bool R_AddRopeToScene(const GfxRopeEntry &)
{
    return false;
}
