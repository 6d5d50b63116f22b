#include "support/missile_test_map.h"

#include "support/bsp_writer.h"

std::vector<uint8_t> MissileTestMap_Build()
{
    constexpr float h = BSP_ROOM_HALF_SIZE;
    constexpr float w = BSP_ROOM_WALL;
    constexpr float z = BSP_ROOM_HEIGHT;
    constexpr uint32_t kWaterSurface = 20u << 20;
    constexpr uint32_t kWaterContents = 0x20;
    BspMapBuilder map;
    const int caulk = map.AddMaterial("caulk", 0, BSP_ROOM_CONTENTS_SOLID);
    const int terrain = map.AddMaterial("mc/terrain", 0x100000, BSP_ROOM_CONTENTS_SOLID);
    const int water = map.AddMaterial("water", kWaterSurface, kWaterContents);
    const int floor = map.AddBrush({-h, -h, -w}, {h, h, 0}, caulk);
    const int ceiling = map.AddBrush({-h, -h, z}, {h, h, z + w}, caulk);
    const int west = map.AddBrush({-h - w, -h, 0}, {-h, h, z}, caulk);
    const int east = map.AddBrush({h, -h, 0}, {h + w, h, z}, caulk);
    const int south = map.AddBrush({-h, -h - w, 0}, {h, -h, z}, caulk);
    const int north = map.AddBrush({-h, h, 0}, {h, h + w, z}, caulk);
    const int pool = map.AddBrush({-120, 40, 0}, {-40, 120, kMissileMapWaterTop}, water);
    const int crate = map.AddBrush({-16, -16, 0}, {16, 16, 32}, caulk);

    // The slope: two triangles in one partition under one AABB tree.
    const int v0 = map.AddCollisionVert({16, -64, 0});
    const int v1 = map.AddCollisionVert({80, -64, 0});
    const int v2 = map.AddCollisionVert({80, 64, 32});
    const int v3 = map.AddCollisionVert({16, 64, 32});
    const int t0 = map.AddTriangle(v0, v1, v2);
    map.AddTriangle(v0, v2, v3);
    map.SetEdgeWalkable(t0, 1);
    map.AddPartition(0, 2, {0, 1, 2, 3});
    map.AddAabbTree({48, 0, 16}, {32, 64, 16}, terrain, 0, 0);

    const int splitX = map.AddPlane({1, 0, 0}, 0);
    const int front = map.AddLeaf({floor, ceiling, east, south, north}, 0, 0, 1);
    const int back = map.AddLeaf({floor, ceiling, west, south, north, pool}, 0);
    map.AddNode(splitX, BspMapBuilder::LeafChild(front), BspMapBuilder::LeafChild(back));

    map.AddModel({-h - w, -h - w, -w}, {h + w, h + w, z + w}, 0, crate);
    map.AddModel({-16, -16, 0}, {16, 16, 32}, crate, 1);
    map.entities = "{\n\"classname\" \"worldspawn\"\n}\n"
                   "{\n\"classname\" \"script_brushmodel\"\n\"model\" \"*1\"\n\"targetname\" \"lift\"\n}\n";
    map.AddPrimaryLight(BspMapBuilder::Light(0));
    map.AddPrimaryLight(BspMapBuilder::Light(1));
    return map.Write();
}
