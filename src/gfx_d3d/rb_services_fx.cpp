/*
 * Hands out occlusion query slots from a fixed table, with the slot's index as the handle. A slot
 * is claimed by allocation, may then have its origin moved, and is given back by a free; the
 * visibility reported is a constant 1.
 */
#include "gfx_d3d/rb_services_fx.h"

#include <atomic>

#include "gfx_d3d/r_warn.h"
#include "universal/assertive.h"

namespace {

struct OcclusionQuery {
    std::atomic<bool> enabled;
    float origin[3];
};

OcclusionQuery s_queries[RB_OCCLUSION_QUERY_LIMIT];

} // namespace

int RB_AllocOcclusionQuery(int, const float *origin, int, float)
{
    for (int i = 0; i < RB_OCCLUSION_QUERY_LIMIT; ++i) {
        bool expected = false;
        // The exchange claims a free slot in one atomic step, so two threads allocating together
        // cannot get the same handle.
        if (!s_queries[i].enabled.compare_exchange_strong(expected, true))
            continue;
        for (int k = 0; k < 3; ++k)
            s_queries[i].origin[k] = origin ? origin[k] : 0.0f;
        return i;
    }
    R_WarnOncePerFrame(R_WARN_MAX_OCCLUSION_QUERIES, RB_OCCLUSION_QUERY_LIMIT);
    return RB_OCCLUSION_QUERY_NONE;
}

void RB_FreeOcclusionQuery(int handle)
{
    ASSERT(handle >= 0 && handle < RB_OCCLUSION_QUERY_LIMIT);
    ASSERT(s_queries[handle].enabled.load());
    s_queries[handle].enabled.store(false);
}

void RB_GetOcclusionQueryUsage(int *outMax, int *outCount)
{
    int count = 0;
    // Slots can be claimed or freed during the loop, so the count is a snapshot.
    for (const OcclusionQuery &query : s_queries)
        count += query.enabled.load() ? 1 : 0;
    *outMax = RB_OCCLUSION_QUERY_LIMIT;
    *outCount = count;
}

float RB_OcclusionQueryGetVisibility(int handle)
{
    ASSERT(handle >= 0 && handle < RB_OCCLUSION_QUERY_LIMIT);
    return 1.0f;
}

void RB_OcclusionQuerySetOrigin(int handle, const float origin[3])
{
    ASSERT(handle >= 0 && handle < RB_OCCLUSION_QUERY_LIMIT);
    ASSERT(s_queries[handle].enabled.load());
    for (int k = 0; k < 3; ++k)
        s_queries[handle].origin[k] = origin[k];
}
