#include "cgame/cg_services_lights.h"

void CG_GetEntityOriginAndAngles(int, int, vec3_t origin, vec3_t angles)
{
    for (int i = 0; i < 3; ++i) {
        origin[i] = 0.0f;
        angles[i] = 0.0f;
    }
}

void CG_SetEntityOriginAndAngles(int, int, const vec3_t, const vec3_t)
{
}

void CG_ClearEntityDynEntAttachment(int, int)
{
}
