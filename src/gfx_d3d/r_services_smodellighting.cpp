#include "gfx_d3d/r_services_smodellighting.h"

#include <atomic>

namespace {
std::atomic<int> s_used{0};
int s_slots = -1;
} // namespace

bool R_AllocStaticModelLighting(uint32_t)
{
    if (s_slots < 0)
        return true;
    // fetch_add returns the count before this claim: with 2 slots, claims seeing 0 and 1 succeed,
    // and one seeing 2 is refused and undone.
    if (s_used.fetch_add(1) < s_slots)
        return true;
    s_used.fetch_sub(1);
    return false;
}

void R_SetStaticModelLightingSlots(int count)
{
    s_slots = count;
    s_used.store(0);
}

void R_ResetStaticModelLightingFrame()
{
    s_used.store(0);
}
