#include "gfx_d3d/r_services_debug.h"

#include <algorithm>
#include <cmath>

static void (*s_debugDrawCallback)();

uint32_t Byte4PackRgba(const float *rgba)
{
    uint32_t packed = 0;
    for (int i = 0; i < 4; ++i) {
        const float clamped = std::clamp(rgba[i], 0.0f, 1.0f);
        packed |= static_cast<uint32_t>(std::lround(clamped * 255.0f)) << (8 * i);
    }
    return packed;
}

void R_DebugPolygon(const vec4_t, const vec4_t, bool, int, const vec3_t *, bool)
{
}

void R_DebugBatchBegin(bool)
{
}

void R_DebugBatchAddVertex(const vec3_t, uint32_t)
{
}

void R_DebugBatchEnd()
{
}

void R_DebugFakeLitColor(const vec3_t, const vec4_t base, vec4_t out)
{
    for (int i = 0; i < 4; ++i)
        out[i] = base[i];
}

void R_RegisterDebugDrawCallback(void (*callback)())
{
    s_debugDrawCallback = callback;
}
