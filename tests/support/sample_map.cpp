#include "support/sample_map.h"

#include <cmath>
#include <cstdio>

#include "support/weapon_data_writers.h"

#include "qcommon/com_bsp_load_obj.h"
#include "support/bsp_writer.h"

std::string SampleMap_Entities(const std::string &extraEntities)
{
    // Spawn points in the four corners, clear of the crate and the ramp, facing the middle.
    std::string entities = "{\n\"classname\" \"worldspawn\"\n}\n"
                           "{\n\"classname\" \"script_brushmodel\"\n\"model\" \"*1\"\n\"targetname\" \"crate\"\n}\n"
                           "{\n\"classname\" \"light\"\n\"pl#\" \"1\"\n\"spawnflags\" \"20\"\n}\n";
    static const char *const kSpawns[] = {
        "\"origin\" \"-96 -96 0\"\n\"angles\" \"0 45 0\"\n",
        "\"origin\" \"-96 96 0\"\n\"angles\" \"0 -45 0\"\n",
        "\"origin\" \"96 -96 0\"\n\"angles\" \"0 135 0\"\n",
        "\"origin\" \"96 96 0\"\n\"angles\" \"0 -135 0\"\n",
    };
    for (const char *classname : {"mp_tdm_spawn", "mp_dm_spawn"}) {
        for (const char *spawn : kSpawns)
            entities += std::string("{\n\"classname\" \"") + classname + "\"\n" + spawn + "}\n";
    }
    return entities + extraEntities;
}

std::vector<SampleMapNode> SampleMap_RoamNodes()
{
    static const float kRing[8][2] = {{-96, -96}, {0, -96}, {96, -96}, {96, 0}, {96, 96}, {0, 96}, {-96, 96}, {-96, 0}};
    std::vector<SampleMapNode> nodes;
    for (int i = 0; i < 8; ++i)
        nodes.push_back({{kRing[i][0], kRing[i][1], 0.0f}, {(i + 7) % 8, (i + 1) % 8}});
    return nodes;
}

float SampleMap_NodeDistance(const std::vector<SampleMapNode> &nodes, size_t from, size_t to)
{
    const float dx = nodes[to].origin[0] - nodes[from].origin[0];
    const float dy = nodes[to].origin[1] - nodes[from].origin[1];
    return std::sqrt(dx * dx + dy * dy);
}

std::string SampleMap_NodeEntities()
{
    std::string text;
    for (const SampleMapNode &node : SampleMap_RoamNodes()) {
        char block[128];
        std::snprintf(block, sizeof(block), "{\n\"classname\" \"node_pathnode\"\n\"origin\" \"%g %g %g\"\n}\n",
                      node.origin[0], node.origin[1], node.origin[2]);
        text += block;
    }
    return text;
}

std::vector<uint8_t> SampleMap_Build(const std::string &extraEntities, const std::vector<uint8_t> *pathLump)
{
    BspMapBuilder map = BspMapBuilder::Room();
    map.entities = SampleMap_Entities(extraEntities);
    BspWriter writer = map.Writer();
    if (pathLump)
        writer.SetLump(LUMP_PATH_CONNECTIONS, *pathLump);
    return writer.Write();
}

std::string SampleMap_VrntvText()
{
    // A films folder with one file-share query, a video folder, an emblem query and a button.
    return R"json({
  "version": 7,
  "menus": [
    {
      "ref": "films",
      "name": { "en_": "Films", "noloc": "Films" },
      "type": "folder",
      "imgCategory": "material",
      "imgName": "menu_vrntv_films",
      "content": [
        {
          "name": { "noloc": "Recent films" },
          "type": "nbfolder",
          "filters": [ "user", "films", "all" ]
        }
      ]
    },
    {
      "name": { "noloc": "Room tours" },
      "type": "videofolder",
      "content": [
        { "name": { "noloc": "The room" }, "url": "videos/room_tour" }
      ]
    },
    {
      "name": { "noloc": "Emblems" },
      "type": "nbfolder",
      "filters": [ "pooled", "emblems", "highestrated" ]
    },
    {
      "name": { "noloc": "Store" },
      "type": "custombutton",
      "action": "openstore"
    }
  ]
}
)json";
}

std::string SampleMap_PenetrationTable()
{
    // Depths in units: larger rounds go further, soft surfaces let more through.
    return PenetrationTable_Text({
        {"small_wood", "6"},   {"small_plaster", "6"},  {"small_glass", "8"},    {"small_cloth", "10"},
        {"small_metal", "1"},  {"small_concrete", "2"}, {"medium_wood", "12"},   {"medium_plaster", "12"},
        {"medium_glass", "16"}, {"medium_cloth", "20"}, {"medium_metal", "2"},   {"medium_concrete", "4"},
        {"large_wood", "24"},  {"large_plaster", "24"}, {"large_glass", "32"},   {"large_cloth", "40"},
        {"large_metal", "4"},  {"large_concrete", "8"},
    });
}

std::string SampleMap_DefaultWeaponFile()
{
    return "WEAPONFILE\\displayName\\WEAPON_DEFAULTWEAPON\\weaponType\\bullet\\weaponClass\\rifle"
           "\\inventoryType\\primary\\fireType\\Full Auto\\clipSize\\30\\maxAmmo\\90";
}

std::string HitLocTable_Text(const std::vector<std::pair<std::string, std::string>> &entries)
{
    std::string text = "LOCDMGTABLE";
    for (const auto &[location, multiplier] : entries)
        text += "\\" + location + "\\" + multiplier;
    return text;
}

std::string SampleMap_HitLocTable()
{
    return HitLocTable_Text({
        {"none", "1"},      {"helmet", "1.4"},   {"head", "1.4"},     {"neck", "1"},      {"torso_upper", "1"},
        {"torso_mid", "1"}, {"torso_lower", "1"}, {"left_foot", "0.8"}, {"right_foot", "0.8"},
    });
}
