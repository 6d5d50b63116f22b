// A BSP map's render world as the client's world load reads it: the image, then the world's
// names, materials, brush models and surfaces; all of it is released after each input.
#include "fuzz_harness.h"

#include "gfx_d3d/r_bsp_load_obj.h"
#include "gfx_d3d/r_dvars.h"
#include "gfx_d3d/r_init.h"
#include "gfx_d3d/r_image.h"
#include "gfx_d3d/r_material.h"
#include "gfx_d3d/r_services_assets.h"
#include "platform/d3d11/d3d11.h"
#include "support/gfx_world_writer.h"

// The client configuration: the renderer's variables and the null device, so that the load goes
// past the names.
void Fuzz_Init()
{
    Fuzz_StartFileSystem(true);
    R_RegisterDvars();
    D3D11CreateNullDevice(&dx.device, &dx.context);
}

namespace {

// Releases the world and its materials, also when the load drops.
struct WorldGuard {
    ~WorldGuard()
    {
        R_FreeWorldVertexBuffers();
        R_ClearLoadGlobals();
        s_world = GfxWorld{};
        Material_ResetRegistry();
        Image_ResetRegistry();
    }
};

} // namespace

void Fuzz_One(const uint8_t *input, size_t size)
{
    BspLoadScope scope;
    WorldGuard guard;
    scope.LoadImage(FuzzBytes(input, input + size));
    R_LoadWorldInternal(BspLoadScope::kName);
}

// Two surfaces sharing a material in the current layout and in the old ones.
std::vector<FuzzBytes> Fuzz_Seeds()
{
    BspMapBuilder map = BspMapBuilder::Room();
    const int floor = map.AddMaterial("floor", 0, 0x2001);
    GfxWorldWriter world;
    world.AddQuad(floor, 0, 0, 64, 64, 0, 3.5f, 1.0f);
    world.AddQuad(floor, 64, 0, 128, 64);
    world.layers.assign(64, 0);
    return {GfxWorldImage(map, world), GfxWorldImage(map, world, 14), GfxWorldImage(map, world, 12),
            GfxWorldImage(map, world, 8)};
}
