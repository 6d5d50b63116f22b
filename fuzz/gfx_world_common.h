#pragma once
// What the render-world targets share: the client configuration they load in, the guard that
// releases a world after each input, and the seed maps.
#include "fuzz_harness.h"

#include <cstring>
#include <string>
#include <vector>

#include "gfx_d3d/r_bsp_load_obj.h"
#include "gfx_d3d/r_light_grid.h"
#include "gfx_d3d/r_primary_lights.h"
#include "gfx_d3d/r_dvars.h"
#include "gfx_d3d/r_init.h"
#include "gfx_d3d/r_image.h"
#include "gfx_d3d/r_material.h"
#include "gfx_d3d/r_services_assets.h"
#include "platform/d3d11/d3d11.h"
#include "support/gfx_world_writer.h"
#include "support/xmodel_writer.h"

// The client configuration: the renderer's variables and the null device, so that the load goes
// past the names.
inline void GfxWorldFuzz_Init()
{
    // The static models' model, so that placed models load.
    XModelFixture::WriteTwoBoneModel(Fuzz_StartFileSystem(true), "main_shared/");
    // The definition that missing light definitions fall back to.
    const uint8_t samplerState = 0x61;
    Fuzz_WriteFile("main_shared/lights/light_dynamic", &samplerState, 1);
    R_RegisterDvars();
    D3D11CreateNullDevice(&dx.device, &dx.context);
}

// Releases the world and its materials, also when the load drops.
struct WorldGuard {
    ~WorldGuard()
    {
        R_FreeWorldVertexBuffers();
        R_ClearLoadGlobals();
        rgp.world = nullptr;
        s_world = GfxWorld{};
        Material_ResetRegistry();
        Image_ResetRegistry();
    }
};

// Loads the input as a map's render world, makes it the renderer's and hands it to use; all of
// it is released when this returns, also when the load drops.
template <class Use> void GfxWorldFuzz_LoadAndUse(const uint8_t *input, size_t size, Use &&use)
{
    BspLoadScope scope;
    WorldGuard guard;
    scope.LoadMap(FuzzBytes(input, input + size));
    rgp.world = R_LoadWorldInternal(BspLoadScope::kName);
    use(rgp.world);
}

// Two cells of the map's tree joined by one portal on its first node's plane, with the render
// tree over them.
inline void GfxWorldFuzz_AddTwoCells(const BspMapBuilder &map, GfxWorldWriter *world)
{
    const uint32_t aabb[] = {0, 2, 0, 1, 1, 0};
    world->extraLumps[LUMP_RENDER_AABB_TREES] = FuzzBytes(reinterpret_cast<const uint8_t *>(aabb),
                                                          reinterpret_cast<const uint8_t *>(aabb) + sizeof(aabb));
    std::vector<uint8_t> cells(2 * 112);
    cells[24] = 0;
    cells[112 + 24] = 1;
    cells[32] = 1; // cell 0: one portal
    world->extraLumps[LUMP_CELLS] = cells;
    const int32_t portal[4] = {int32_t(map.nodes[0].planeNum), 1, 0, 3};
    world->extraLumps[LUMP_PORTALS] = FuzzBytes(reinterpret_cast<const uint8_t *>(portal),
                                                reinterpret_cast<const uint8_t *>(portal) + sizeof(portal));
    world->extraLumps[LUMP_PORTAL_VERTS] = std::vector<uint8_t>(36);
}

// Two surfaces sharing a material in the current layout and in the old ones.
inline std::vector<FuzzBytes> GfxWorldFuzz_Seeds()
{
    BspMapBuilder map = BspMapBuilder::Room();
    const int floor = map.AddMaterial("floor", 0, 0x2001);
    GfxWorldWriter world;
    world.AddQuad(floor, 0, 0, 64, 64, 0, 3.5f, 1.0f);
    world.AddQuad(floor, 64, 0, 128, 64);
    world.layers.assign(64, 0);
    std::vector<FuzzBytes> seeds = {GfxWorldImage(map, world), GfxWorldImage(map, world, 14),
                                    GfxWorldImage(map, world, 12), GfxWorldImage(map, world, 8)};
    // The lighting, volume, cell and hero-light lumps: a grid of one row with one run, a probe,
    // an exposure volume, two cells with a portal, hero lights and worldspawn settings.
    const uint16_t lo[3] = {4, 5, 6}, hi[3] = {5, 5, 6};
    world.lightGridHeader = GfxWorldWriter::LightGridHeader(lo, hi, 0, {0, GFX_LIGHTGRID_EMPTY_ROW});
    world.lightGridRows = {5, 0, 1, 0, 6, 0, 2, 0, 0, 0, 0, 0, 1, 2, 0, 0};
    world.lightGridEntries = {{0, 1, 255}, {0, 255, 3}};
    world.lightGridColorCount = 1;
    world.reflectionProbeCount = 1;
    std::vector<uint8_t> exposure(100);
    exposure[56] = 1;
    world.extraLumps[LUMP_EXPOSURE_VOLUMES] = exposure;
    GfxWorldFuzz_AddTwoCells(map, &world);
    std::vector<uint8_t> hero(3 * GFX_HERO_LIGHT_SIZE);
    hero[28 + 1] = 0x42;
    world.extraLumps[LUMP_HERO_ONLY_LIGHTS] = hero;
    map.entities = "{\n\"classname\" \"worldspawn\"\n\"ev\" \"3\"\n\"lightgridoffset\" \"20\"\n}\n";
    for (size_t i = 0; i < map.leafs.size(); ++i)
        map.leafs[i].rendererData[0] = uint8_t(i);
    seeds.push_back(GfxWorldImage(map, world));
    // Static models: nine in one leaf, one lit by a record of lump 82.
    for (int i = 0; i < 9; ++i)
        map.entities += "{\n\"classname\" \"misc_model\"\n\"model\" \"xmodel/twobone\"\n\"origin\" \"10 " +
                        std::to_string(i) + " 1\"\n\"smid\" \"" + std::to_string(i + 1) + "\"\n}\n";
    std::vector<uint8_t> lighting(24);
    lighting[0] = 1;
    lighting[19] = 7;
    world.extraLumps[LUMP_STATIC_MODEL_LIGHTING] = lighting;
    seeds.push_back(GfxWorldImage(map, world));
    // Fog, fog multiplier, shadow and vision volumes of six planes that hold every point, each
    // naming its first plane, with the multipliers and the settings the fog blends to.
    auto words = [](std::initializer_list<std::pair<int, uint32_t>> set, size_t bytes) {
        std::vector<uint8_t> out(bytes);
        for (const auto &[word, value] : set)
            std::memcpy(out.data() + 4 * word, &value, 4);
        return out;
    };
    const uint32_t planeWord = 5u << 8, one = 0x3F800000, half = 0x3F000000;
    world.extraLumps[LUMP_WORLD_FOG_VOLUMES] = words({{0, planeWord}, {4, one}, {6, one}, {9, one}, {21, 1}}, 132);
    world.extraLumps[LUMP_WORLD_FOG_MODIFIER_VOLUMES] =
        words({{0, planeWord}, {4, 1}, {5, one}, {6, half}, {8, half}, {11, half}}, 52);
    world.extraLumps[LUMP_SHADOWMAP_VOLUMES] = words({{0, (5u << 16) | 0x3000000}}, 36);
    world.extraLumps[LUMP_COLOR_LUT_VOLUMES] = words({{0, planeWord | 1}, {5, 3}, {6, one}}, 32);
    std::vector<uint8_t> planes;
    for (int i = 0; i < 6; ++i) {
        const std::vector<uint8_t> plane = words({{0, one}, {3, 0xCE6E6B28}}, 16); // x - 1e9
        planes.insert(planes.end(), plane.begin(), plane.end());
    }
    for (int lump : {LUMP_WORLD_FOG_VOLUME_PLANES, LUMP_WORLD_FOG_MODIFIER_VOLUME_PLANES,
                     LUMP_SHADOWMAP_VOLUME_PLANES, LUMP_COLOR_LUT_VOLUME_PLANES, LUMP_EXPOSURE_VOLUME_PLANES})
        world.extraLumps[lump] = planes;
    seeds.push_back(GfxWorldImage(map, world));
    // Primary lights past the sun: a spot and an omni light with a definition that is missing.
    DiskPrimaryLight spot = BspMapBuilder::Light(2, "spot");
    spot.vecA[2] = -1.0f;
    map.AddPrimaryLight(spot);
    DiskPrimaryLight omni = BspMapBuilder::Light(5);
    omni.vecB[0] = 32.0f;
    map.AddPrimaryLight(omni);
    seeds.push_back(GfxWorldImage(map, world));
    return seeds;
}
