#include "support/item_test_map.h"

#include "support/bsp_writer.h"

std::vector<uint8_t> ItemTestMap_Build()
{
    BspMapBuilder map;
    const int solid = map.AddMaterial("floor", 0, BSP_ROOM_CONTENTS_SOLID);
    const int noDrop = map.AddMaterial("noDrop", 0, 0x80000000u);
    // The ramp's face, facing up and back towards -x: inside is below z = 2 (x - 300).
    const float nx = -0.894427f;
    const float nz = 0.447214f;
    const int rampPlane = map.AddPlane({nx, 0, nz}, nx * 300.0f);
    const std::vector<int> brushes = {
        map.AddBrush({-1024, -1024, -64}, {1024, 1024, 0}, solid),
        map.AddBrush({100, -64, 64}, {200, 64, 96}, solid),
        map.AddBrush({-300, -64, 0}, {-200, 64, 128}, noDrop),
        map.AddBrush({300, -64, 0}, {500, 64, 400}, solid, {rampPlane}),
    };
    // The ramp's corners: the two the face cuts away move down onto its foot.
    for (size_t i = map.brushVerts.size() - 8; i < map.brushVerts.size(); ++i) {
        DiskCollisionVertex &vertex = map.brushVerts[i];
        if (vertex.xyz[0] == 300.0f && vertex.xyz[2] == 400.0f)
            vertex.xyz[2] = 0.0f;
    }
    map.AddOneLeafWorld(brushes);
    // Brush model 1: the volume of a use trigger.
    const int trigger = map.AddMaterial("trigger", 0, 0x200000u);
    map.AddModel({-600, 300, 0}, {-500, 400, 64}, map.AddBrush({-600, 300, 0}, {-500, 400, 64}, trigger), 1);
    map.entities = "{\n\"classname\" \"worldspawn\"\n}\n";
    return map.Write();
}
