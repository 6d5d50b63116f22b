#include "gfx_d3d/r_services_debug.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <utility>

#include "client/cl_debug.h"
#include "universal/assertive.h"
#include "universal/com_memory.h"
#include "universal/memtrack.h"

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

namespace {
std::atomic<int> s_debugLinesAdded;
}

void R_AddDebugLine(const vec3_t, const vec3_t, const vec4_t, bool)
{
    s_debugLinesAdded.fetch_add(1, std::memory_order_relaxed);
}

int R_DebugLinesAdded()
{
    return s_debugLinesAdded.load(std::memory_order_relaxed);
}

void R_AddDebugBox(const vec3_t, const vec3_t, const vec4_t)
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

void R_DebugAlloc(void **ptr, int size, const char *name)
{
    ASSERT(ptr && !*ptr);
    ASSERT(size > 0 && size % 4 == 0);
    *ptr = Z_Malloc(size, name, TRACK_DEBUG);
}

void R_DebugFree(void **ptr)
{
    if (*ptr)
        Z_Free(*ptr, TRACK_DEBUG);
    *ptr = nullptr;
}

namespace {

// The renderer's copy of one kind: its arrays grow to the capacity asked for.
template <typename T> struct DebugCopy {
    T *entries = nullptr;
    int capacity = 0;
    int count = 0;

    void Take(const T *cl, int clCount, const T *sv, int svCount, int newCapacity)
    {
        if (newCapacity > capacity) {
            void *block = entries;
            R_DebugFree(&block);
            R_DebugAlloc(&block, static_cast<int>(sizeof(T)) * newCapacity, "Renderer Debug Copies");
            entries = static_cast<T *>(block);
            capacity = entries ? newCapacity : 0;
        }
        count = 0;
        for (const auto &[from, n] : {std::pair{cl, clCount}, std::pair{sv, svCount}}) {
            const int take = std::min(n, capacity - count);
            if (take > 0) {
                std::memcpy(entries + count, from, sizeof(T) * take);
                count += take;
            }
        }
    }

    void Free()
    {
        void *block = entries;
        R_DebugFree(&block);
        entries = nullptr;
        capacity = count = 0;
    }
};

DebugCopy<trDebugString_t> s_stringCopy;
DebugCopy<trDebugLine_t> s_lineCopy;
DebugCopy<trDebugSphere_t> s_sphereCopy;

} // namespace

void R_CopyDebugStrings(const trDebugString_t *clStrings, int clCount, const trDebugString_t *svStrings,
                        int svCount, int capacity)
{
    s_stringCopy.Take(clStrings, clCount, svStrings, svCount, capacity);
}

void R_CopyDebugLines(const trDebugLine_t *clLines, int clCount, const trDebugLine_t *svLines, int svCount,
                      int capacity)
{
    s_lineCopy.Take(clLines, clCount, svLines, svCount, capacity);
}

void R_CopyDebugSpheres(const trDebugSphere_t *clSpheres, int clCount, const trDebugSphere_t *svSpheres,
                        int svCount, int capacity)
{
    s_sphereCopy.Take(clSpheres, clCount, svSpheres, svCount, capacity);
}

void R_FreeDebugCopies()
{
    s_stringCopy.Free();
    s_lineCopy.Free();
    s_sphereCopy.Free();
}

int R_GetDebugStringCopy(const trDebugString_t **strings)
{
    *strings = s_stringCopy.entries;
    return s_stringCopy.count;
}

int R_GetDebugLineCopy(const trDebugLine_t **lines)
{
    *lines = s_lineCopy.entries;
    return s_lineCopy.count;
}

int R_GetDebugSphereCopy(const trDebugSphere_t **spheres)
{
    *spheres = s_sphereCopy.entries;
    return s_sphereCopy.count;
}
