#include "gfx_d3d/r_reflection_probe_query.h"

#include <algorithm>

#include "gfx_d3d/r_gfxworld.h"
#include "gfx_d3d/r_init.h"
#include "universal/assertive.h"
#include "universal/com_vector.h"

namespace {

// The loaded world's probes, or null when there is no world or it has none.
const GfxWorldDraw *ProbeDraw()
{
    const GfxWorld *world = rgp.world;
    if (!world || !world->draw.reflectionProbes || !world->draw.reflectionProbeCount)
        return nullptr;
    return &world->draw;
}

} // namespace

int R_GetReflectionProbeOrigins(float (*origins)[3], int maxCount)
{
    const GfxWorldDraw *draw = ProbeDraw();
    // A count of 0 would wrap below; no world lists nothing.
    if (!draw || maxCount <= 0)
        return 0;
    const int count = static_cast<int>(std::min<uint32_t>(draw->reflectionProbeCount - 1, uint32_t(maxCount)));
    for (int i = 0; i < count; ++i)
        Vec3Copy(draw->reflectionProbes[i + 1].origin, origins[i]);
    return count;
}

void R_GetReflectionProbeOrigin(int probeIndex, float *origin)
{
    Vec3Clear(origin);
    const GfxWorldDraw *draw = ProbeDraw();
    if (!draw)
        return;
    ASSERT_MSG(probeIndex >= 0 && uint32_t(probeIndex) < draw->reflectionProbeCount,
               "(index < s_world.draw.reflectionProbeCount)");
    Vec3Copy(draw->reflectionProbes[probeIndex].origin, origin);
}
