/*
 * Sets, clears and tests the hide bit of one static model in the loaded world, with each access
 * going through a helper that asserts the index.
 */
#include "gfx_d3d/r_smodel_settings.h"

#include "gfx_d3d/r_gfxworld.h"
#include "gfx_d3d/r_init.h"
#include "universal/assertive.h"

namespace {

GfxStaticModelDrawInst &Instance(int smodelIndex)
{
    ASSERT_MSG(smodelIndex >= 0 && smodelIndex < R_GetStaticModelCount(),
               "smodelIndex doesn't index rgp.world->dpvs.smodelCount\n\t%i not in [0, %i)", smodelIndex,
               R_GetStaticModelCount());
    return rgp.world->dpvs.smodelDrawInsts[smodelIndex];
}

} // namespace

int R_GetStaticModelCount()
{
    // A missing world and a missing instance array both count as zero models, so the assertion in
    // Instance() then rejects every index.
    const GfxWorld *world = rgp.world;
    return world && world->dpvs.smodelDrawInsts ? static_cast<int>(world->dpvs.smodelCount) : 0;
}

void R_HideStaticModel(int smodelIndex)
{
    Instance(smodelIndex).flags |= STATIC_MODEL_FLAG_HIDDEN;
}

void R_UnhideStaticModel(int smodelIndex)
{
    Instance(smodelIndex).flags &= ~STATIC_MODEL_FLAG_HIDDEN;
}

bool R_IsStaticModelHidden(int smodelIndex)
{
    return (Instance(smodelIndex).flags & STATIC_MODEL_FLAG_HIDDEN) != 0;
}
