/*
 * Builds the bytes of a one-leaf map with a solid floor slab, a sky slab and a single spawn point.
 */
#include "support/wide_floor_map.h"

#include "support/bsp_writer.h"

std::vector<uint8_t> WideFloorMap_Build()
{
    constexpr uint32_t kSurfSky = 0x4;
    constexpr uint32_t kContentsSky = 0x800;
    constexpr float kSkyZ = 2048.0f;
    constexpr float h = kWideFloorHalf;
    BspMapBuilder map;
    const int solid = map.AddMaterial("caulk", 0, 1);
    const int sky = map.AddMaterial("sky", kSurfSky, 1 | kContentsSky);
    // Both slabs are 16 thick and face each other, which leaves z 0 to 2048 open.
    const std::vector<int> world = {
        map.AddBrush({-h, -h, -16}, {h, h, 0}, solid),
        map.AddBrush({-h, -h, kSkyZ}, {h, h, kSkyZ + 16}, sky),
    };
    // The leaf reaches 48 units below the floor slab and above the sky slab, so it encloses both.
    map.AddOneLeafWorld(world, 0, 0, {-h, -h, -64}, {h, h, kSkyZ + 64});
    map.entities = "{\n\"classname\" \"worldspawn\"\n}\n"
                   "{\n\"classname\" \"mp_tdm_spawn\"\n\"origin\" \"0 0 0\"\n\"angles\" \"0 0 0\"\n}\n";
    return map.Write();
}
