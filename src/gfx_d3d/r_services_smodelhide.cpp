/*
 * Reads and changes the hidden bit in the world's own static model instances, reached through one
 * checked accessor.
 */
#include "gfx_d3d/r_services_smodelhide.h"

#include "gfx_d3d/r_services_assets.h"
#include "universal/assertive.h"

namespace {

// Returns a reference into the world's array, so the callers' flag changes land there directly.
GfxStaticModelDrawInst &Instance(int smodelIndex)
{
    ASSERT_MSG(smodelIndex >= 0 && static_cast<uint32_t>(smodelIndex) < s_world.dpvs.smodelCount,
               "smodelIndex doesn't index rgp.world->dpvs.smodelCount\n\t%i not in [0, %i)", smodelIndex,
               static_cast<int>(s_world.dpvs.smodelCount));
    return s_world.dpvs.smodelDrawInsts[smodelIndex];
}

} // namespace

int R_GetStaticModelCount()
{
    // A missing instance array counts as 0, whatever smodelCount holds.
    return s_world.dpvs.smodelDrawInsts ? static_cast<int>(s_world.dpvs.smodelCount) : 0;
}

void R_HideStaticModel(int smodelIndex)
{
    Instance(smodelIndex).flags |= STATIC_MODEL_FLAG_HIDDEN;
}

void R_UnhideStaticModel(int smodelIndex)
{
    // Clears only the hidden bit: 0x80000005 becomes 0x00000005.
    Instance(smodelIndex).flags &= ~STATIC_MODEL_FLAG_HIDDEN;
}

bool R_IsStaticModelHidden(int smodelIndex)
{
    return (Instance(smodelIndex).flags & STATIC_MODEL_FLAG_HIDDEN) != 0;
}
