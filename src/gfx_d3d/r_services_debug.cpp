/*
 * Packs colours into 32 bits and manages debug blocks from the zone allocator, while the debug
 * batch calls do nothing. Freeing also nulls the caller's pointer, which lets the same slot pass
 * the assert of the next allocation.
 */
#include "gfx_d3d/r_services_debug.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

#include "gfx_d3d/r_warn.h"
#include "universal/assertive.h"
#include "universal/com_memory.h"
#include "universal/memtrack.h"

uint32_t Byte4PackRgba(const float *rgba)
{
    uint32_t packed = 0;
    for (int i = 0; i < 4; ++i) {
        const float clamped = std::clamp(rgba[i], 0.0f, 1.0f);
        // Opaque red packs to 0xFF0000FF; a channel of 0.5 scales to 127.5 and rounds to 128.
        packed |= static_cast<uint32_t>(std::lround(clamped * 255.0f)) << (8 * i);
    }
    return packed;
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

void R_DebugAlloc(void **ptr, int size, const char *name)
{
    ASSERT(ptr && !*ptr);
    ASSERT(size > 0 && size % 4 == 0);
    *ptr = Z_Malloc(size, name, TRACK_DEBUG);
    if (!*ptr)
        R_WarnOncePerFrame(R_WARN_DEBUG_ALLOC, name);
}

void R_DebugFree(void **ptr)
{
    if (*ptr)
        Z_Free(*ptr, TRACK_DEBUG);
    *ptr = nullptr;
}
