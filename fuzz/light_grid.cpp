// A BSP map's light grid and hero lights as model and effect lighting use them: the world loads,
// then points across and around the grid's bounds are sampled for models (handles, coefficients)
// and effects (colours), and the static models take and light their handles.
#include "gfx_world_common.h"

#include "gfx_d3d/r_hero_lights.h"
#include "gfx_d3d/r_lightgrid_sample.h"
#include "gfx_d3d/r_model_lighting.h"

void Fuzz_Init()
{
    GfxWorldFuzz_Init();
    R_InitPointLightBasis();
    R_AllocModelLightingGlobal();
}

namespace {

void SampleAround(const GfxWorld *world)
{
    const GfxLightGrid &grid = world->lightGrid;
    const float half = float(LIGHT_GRID_WORLD_HALF_SIZE);
    for (int i = 0; i < 27; ++i) {
        const int step[3] = {i % 3, i / 3 % 3, i / 9};
        float p[3];
        for (int a = 0; a < 3; ++a) {
            const float cell = a == 2 ? 64.0f : 32.0f;
            const float lo = float(grid.mins[a]) * cell - half, hi = float(grid.maxs[a] + 1) * cell - half;
            p[a] = lo + (hi - lo) * float(step[a]) * 0.45f - cell * 0.25f;
        }
        uint16_t cached = 0;
        GfxModelLightingInfo info;
        R_GetXModelLightingHandle(p, 16.0f, i & 1, &cached, &info);
        R_GetXModelLightingHandle(p, 0.0f, 0, &cached, &info);
        float color[3];
        R_LightGridSampleColor(p, 1.0f, color);
    }
}

void LightStaticModels(GfxWorld *world)
{
    R_ClearStaticModelLightingBits();
    for (uint32_t i = 0; i < world->dpvs.smodelCount; ++i)
        R_AllocStaticModelLighting(&world->dpvs.smodelDrawInsts[i], i);
    R_SetAllStaticModelLighting();
}

} // namespace

void Fuzz_One(const uint8_t *input, size_t size)
{
    GfxWorldFuzz_LoadAndUse(input, size, [](GfxWorld *world) {
        R_ModelLightingBeginFrame();
        SampleAround(world);
        LightStaticModels(world);
    });
    // The next input's world has other models.
    R_ClearStaticModelLightingAssignments();
    R_ResetModelLighting();
}

std::vector<FuzzBytes> Fuzz_Seeds()
{
    return GfxWorldFuzz_Seeds();
}
