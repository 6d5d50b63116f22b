/*
 * Builds a small map in memory: a floor, four ledges of different lanes and, on request, two
 * turrets. Brushes are collected first and handed over as one leaf, then the entity text is set
 * and the whole is written out.
 */
#include "support/turret_test_map.h"

#include <string>

#include "support/bsp_writer.h"

std::vector<uint8_t> TurretTestMap_Build(bool turrets)
{
    BspMapBuilder map;
    const int solid = map.AddMaterial("floor", 0, BSP_ROOM_CONTENTS_SOLID);
    // The floor's top lies at z = 0, the height from which the ledges rise.
    std::vector<int> brushes = {map.AddBrush({-1024, -1024, -64}, {1024, 1024, 0}, solid)};
    for (int lane = 0; lane < 4; ++lane) {
        const float y = kTurretMapLaneY[lane];
        // Each ledge is 64 units wide, centred on its lane: a lane at y = 100 would span 68 to
        // 132.
        brushes.push_back(map.AddBrush({kTurretMapLedgeFace, y - 32, 0},
                                       {kTurretMapLedgeFace + kTurretMapLedgeThickness, y + 32, kTurretMapLedgeHeights[lane]},
                                       solid));
    }
    map.AddOneLeafWorld(brushes);
    // The casts drop any fraction, so the entity text matches kTurretMapTurretOrigin exactly only
    // for whole numbers.
    const std::string at = std::to_string(static_cast<int>(kTurretMapTurretOrigin[0])) + " " +
                           std::to_string(static_cast<int>(kTurretMapTurretOrigin[1])) + " " +
                           std::to_string(static_cast<int>(kTurretMapTurretOrigin[2]));
    map.entities = "{\n\"classname\" \"worldspawn\"\n}\n";
    if (!turrets)
        return map.Write();
    map.entities += "{\n\"classname\" \"misc_turret\"\n\"origin\" \"" + at + "\"\n\"angles\" \"0 0 0\"\n"
                   "\"weaponinfo\" \"" + std::string(kTurretMapWeapon) + "\"\n\"targetname\" \"map_turret\"\n"
                   "\"model\" \"" + std::string(kTurretMapModel) + "\"\n}\n"
                   "{\n\"classname\" \"misc_turret\"\n\"origin\" \"-600 0 0\"\n\"angles\" \"0 180 0\"\n"
                   "\"weaponinfo\" \"" + std::string(kTurretMapWeapon) + "\"\n\"rightarc\" \"60\"\n\"leftarc\" \"30\"\n}\n";
    return map.Write();
}
