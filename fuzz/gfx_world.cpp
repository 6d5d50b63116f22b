// A BSP map's render world as the client's world load reads it: the image, then every step of
// the world load (materials, lighting, surfaces, cells, static models, probes, volumes, the
// per-world arrays); all of it is released after each input.
#include "gfx_world_common.h"

void Fuzz_Init()
{
    GfxWorldFuzz_Init();
}

void Fuzz_One(const uint8_t *input, size_t size)
{
    GfxWorldFuzz_LoadAndUse(input, size, [](GfxWorld *world) {
        // The client game's copy of the primary lights reads the loaded world.
        std::vector<GfxLight> lights(world->primaryLightCount);
        R_InitPrimaryLights(lights.data());
    });
}

std::vector<FuzzBytes> Fuzz_Seeds()
{
    return GfxWorldFuzz_Seeds();
}
