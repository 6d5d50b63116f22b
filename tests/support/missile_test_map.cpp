/*
 * Takes the BSP writer's room with an 80 by 80 pool and sets entities that name brush model "*1"
 * "lift".
 */
#include "support/missile_test_map.h"

#include "support/bsp_writer.h"

std::vector<uint8_t> MissileTestMap_Build()
{
    const BspMapBuilder::RoomPool pool = {{-120, 40, 0}, {-40, 120, kMissileMapWaterTop}};
    BspMapBuilder map = BspMapBuilder::Room(&pool);
    map.entities = "{\n\"classname\" \"worldspawn\"\n}\n"
                   "{\n\"classname\" \"script_brushmodel\"\n\"model\" \"*1\"\n\"targetname\" \"lift\"\n}\n";
    return map.Write();
}
