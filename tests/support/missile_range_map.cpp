/*
 * Builds the range from three world brushes and one separate box model, then writes the entities
 * that place the spawn point and the box.
 */
#include "support/missile_range_map.h"

#include <string>

#include "support/bsp_writer.h"

std::vector<uint8_t> MissileRangeMap_Build()
{
    constexpr uint32_t kSurfSky = 0x4;
    constexpr uint32_t kContentsSky = 0x800;
    BspMapBuilder map;
    const int solid = map.AddMaterial("caulk", 0, 1);
    // Sky keeps the solid brushes' contents bit 1 and adds its own, giving 0x801.
    const int sky = map.AddMaterial("sky", kSurfSky, 1 | kContentsSky);
    const std::vector<int> world = {
        map.AddBrush({-4096, -4096, -16}, {4096, 4096, 0}, solid),
        map.AddBrush({kRangeWallX, -512, 0}, {kRangeWallX + 32, 512, 512}, solid),
        map.AddBrush({-4096, -4096, kRangeSkyZ}, {4096, 4096, kRangeSkyZ + 16}, sky),
    };
    // Left out of the world list and built around the origin, since the entity's origin moves it:
    // x becomes 1768 to 1832 and y 1168 to 1232.
    const int target = map.AddBrush({-32, -32, 0}, {32, 32, 64}, solid);
    map.AddOneLeafWorld(world, 0, 0, {-4096, -4096, -64}, {4096, 4096, kRangeSkyZ + 64});
    map.AddModel({-32, -32, 0}, {32, 32, 64}, target, 1);
    // The casts to int print "1800 1200 0"; std::to_string on a float would add six decimals.
    map.entities = "{\n\"classname\" \"worldspawn\"\n}\n"
                   "{\n\"classname\" \"mp_tdm_spawn\"\n\"origin\" \"0 0 0\"\n\"angles\" \"0 0 0\"\n}\n"
                   "{\n\"classname\" \"script_brushmodel\"\n\"model\" \"*1\"\n\"targetname\" \"target\"\n"
                   "\"origin\" \"" + std::to_string(static_cast<int>(kRangeTargetX)) + " " +
                   std::to_string(static_cast<int>(kRangeTargetY)) + " 0\"\n}\n";
    return map.Write();
}
