#include "support/sample_map.h"

#include <cmath>
#include <cstdio>
#include <functional>
#include <stdexcept>

#include "support/weapon_data_writers.h"

#include "qcommon/com_bsp_load_obj.h"
#include "support/bsp_writer.h"

namespace {

// A spawn point on the floor (z 0) and the yaw it faces.
struct SampleMapSpawn {
    float x;
    float y;
    float yaw;
};

struct SampleMapLayout {
    const char *name;
    // The entity blocks between the world and the spawn points.
    std::string ownEntities;
    // The classes of the spawn points, one block of each at every spawn.
    std::vector<const char *> spawnClasses;
    std::vector<SampleMapSpawn> spawns;
    std::vector<SampleMapNode> nodes;
    BspMapBuilder (*geometry)();
};

BspMapBuilder RoomGeometry()
{
    return BspMapBuilder::Room();
}

// A ring of eight nodes around the middle at that distance from it, in turn from the south-west
// corner, each linked to its two neighbours.
std::vector<SampleMapNode> NodeRing(float d)
{
    static const float kRing[8][2] = {{-1, -1}, {0, -1}, {1, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}};
    std::vector<SampleMapNode> nodes;
    for (int i = 0; i < 8; ++i)
        nodes.push_back({{kRing[i][0] * d, kRing[i][1] * d, 0.0f}, {(i + 7) % 8, (i + 1) % 8}});
    return nodes;
}

// An open map of that half size: its floor and walls up to a sky brush 256 above it, all
// solid but the sky, with the brushes more gives inside it (over the solid material); one leaf.
constexpr float kYardWall = 16.0f;
constexpr float kYardSky = 256.0f;

BspMapBuilder WalledYard(float h, const std::function<std::vector<int>(BspMapBuilder &, int)> &more)
{
    constexpr uint32_t kSurfSky = 0x4;
    constexpr uint32_t kContentsSky = 0x800;
    constexpr float w = kYardWall;
    constexpr float z = kYardSky;
    BspMapBuilder map;
    const int solid = map.AddMaterial("caulk", 0, BSP_ROOM_CONTENTS_SOLID);
    const int sky = map.AddMaterial("sky", kSurfSky, BSP_ROOM_CONTENTS_SOLID | kContentsSky);
    std::vector<int> world = {
        map.AddBrush({-h, -h, -w}, {h, h, 0}, solid),
        map.AddBrush({-h - w, -h - w, z}, {h + w, h + w, z + w}, sky),
        map.AddBrush({-h - w, -h, 0}, {-h, h, z}, solid),
        map.AddBrush({h, -h, 0}, {h + w, h, z}, solid),
        map.AddBrush({-h, -h - w, 0}, {h, -h, z}, solid),
        map.AddBrush({-h, h, 0}, {h, h + w, z}, solid),
    };
    for (const int brush : more(map, solid))
        world.push_back(brush);
    map.AddOneLeafWorld(world, 0, 0, {-h - w, -h - w, -w}, {h + w, h + w, z + w});
    return map;
}

// The yard: the crates and the wall pieces inside the walls.
constexpr float kYardHalf = 512.0f;
constexpr float kYardRing = 288.0f;

BspMapBuilder YardGeometry()
{
    return WalledYard(kYardHalf, [](BspMapBuilder &map, int solid) {
        return std::vector<int>{
            // The crates, one in each quarter between the ring of nodes and the middle.
            map.AddBrush({-208, -208, 0}, {-144, -144, 64}, solid),
            map.AddBrush({144, 144, 0}, {208, 208, 64}, solid),
            map.AddBrush({144, -208, 0}, {208, -144, 48}, solid),
            map.AddBrush({-208, 144, 0}, {-144, 208, 48}, solid),
            // The wall pieces across the middle, with a gap between them at y = 0.
            map.AddBrush({-16, -176, 0}, {16, -48, 96}, solid),
            map.AddBrush({-16, 48, 0}, {16, 176, 96}, solid),
        };
    });
}

// The ring around the crates and a node in the middle, in the gap between the wall pieces,
// linked to the ring's east and west nodes.
std::vector<SampleMapNode> YardNodes()
{
    std::vector<SampleMapNode> nodes = NodeRing(kYardRing);
    const int middle = static_cast<int>(nodes.size());
    nodes.push_back({{0.0f, 0.0f, 0.0f}, {3, 7}});
    nodes[3].neighbours.push_back(middle);
    nodes[7].neighbours.push_back(middle);
    return nodes;
}

// The zombies map: a yard walled up to the sky and a room in its middle, walled up to the sky too,
// whose west and east walls each have a window (a gap the width of two actors, from the floor up).
constexpr float kZombiesYardHalf = 640.0f;
constexpr float kZombiesRoomHalf = 256.0f;
constexpr float kZombiesWindowHalf = 48.0f;
constexpr float kZombiesWall = 16.0f;

BspMapBuilder ZombiesGeometry()
{
    return WalledYard(kZombiesYardHalf, [](BspMapBuilder &map, int solid) {
        constexpr float r = kZombiesRoomHalf;
        constexpr float g = kZombiesWindowHalf;
        constexpr float w = kZombiesWall;
        constexpr float z = kYardSky;
        // The room: its north and south walls whole, its west and east walls in two pieces each
        // beside the window.
        return std::vector<int>{
            map.AddBrush({-r, r - w, 0}, {r, r, z}, solid),
            map.AddBrush({-r, -r, 0}, {r, -r + w, z}, solid),
            map.AddBrush({-r, -r + w, 0}, {-r + w, -g, z}, solid),
            map.AddBrush({-r, g, 0}, {-r + w, r - w, z}, solid),
            map.AddBrush({r - w, -r + w, 0}, {r, -g, z}, solid),
            map.AddBrush({r - w, g, 0}, {r, r - w, z}, solid),
        };
    });
}

// The zombies' way in: from a spawner's node along the yard's north or south side to the node
// beyond the room's corner, on to the node outside the nearer window, through it to the node
// inside and on to the ring in the room's middle. The room's nodes are the survivors' to roam.
std::vector<SampleMapNode> ZombiesNodes()
{
    constexpr const char *roam = "survivor_roam";
    return {
        // 0-3: the spawners' nodes, north-west, north-east, south-west, south-east.
        {{-224, 512, 0}, {1, 4}},
        {{224, 512, 0}, {0, 5}},
        {{-224, -512, 0}, {3, 6}},
        {{224, -512, 0}, {2, 7}},
        // 4-7: beyond the room's corners.
        {{-416, 416, 0}, {0, 8}},
        {{416, 416, 0}, {1, 9}},
        {{-416, -416, 0}, {2, 8}},
        {{416, -416, 0}, {3, 9}},
        // 8, 9: outside the west and east windows.
        {{-352, 0, 0}, {4, 6, 10}},
        {{352, 0, 0}, {5, 7, 11}},
        // 10, 11: inside the windows.
        {{-176, 0, 0}, {8, 12, 15}, roam},
        {{176, 0, 0}, {9, 13, 14}, roam},
        // 12-15: the ring in the room's middle, south-west, south-east, north-east, north-west.
        {{-112, -112, 0}, {10, 13, 15}, roam},
        {{112, -112, 0}, {11, 12, 14}, roam},
        {{112, 112, 0}, {11, 13, 15}, roam},
        {{-112, 112, 0}, {10, 12, 14}, roam},
    };
}

// The spawners stand on the first nodes.
constexpr int kZombiesSpawners = 4;
// Where a zombie stands to tear at a window's boards, outside it.
constexpr float kZombiesWindowSpotX = 312.0f;

// The zombie spawners on their nodes, the barriers in the windows and the spots outside them.
std::string ZombiesEntities()
{
    std::string text;
    for (const float side : {-1.0f, 1.0f}) {
        char block[256];
        std::snprintf(block, sizeof(block),
                      "{\n\"classname\" \"zbarrier_%s\"\n\"origin\" \"%g 0 0\"\n\"targetname\" \"window_barrier\"\n"
                      "\"model\" \"%s\"\n}\n"
                      "{\n\"classname\" \"script_origin\"\n\"origin\" \"%g 0 0\"\n\"targetname\" \"window_spot\"\n}\n",
                      kSampleBarrierType, side * (kZombiesRoomHalf - kZombiesWall / 2), kSampleBarrierModel,
                      side * kZombiesWindowSpotX);
        text += block;
    }
    const std::vector<SampleMapNode> nodes = ZombiesNodes();
    for (int i = 0; i < kZombiesSpawners; ++i) {
        char block[192];
        std::snprintf(block, sizeof(block),
                      "{\n\"classname\" \"%s\"\n\"origin\" \"%g %g 0\"\n\"spawnflags\" \"1\"\n"
                      "\"targetname\" \"zombie_spawner\"\n}\n",
                      kSampleZombieClass, nodes[i].origin[0], nodes[i].origin[1]);
        text += block;
    }
    return text;
}

const std::vector<const char *> kMultiplayerSpawns = {"mp_tdm_spawn", "mp_dm_spawn"};

const std::vector<SampleMapLayout> &Layouts()
{
    static const std::vector<SampleMapLayout> layouts = {
        // The spawn points in the four corners, clear of the crate and the ramp, facing the
        // middle.
        {kSampleMapName,
         "{\n\"classname\" \"script_brushmodel\"\n\"model\" \"*1\"\n\"targetname\" \"crate\"\n}\n"
         "{\n\"classname\" \"light\"\n\"pl#\" \"1\"\n\"spawnflags\" \"20\"\n}\n",
         kMultiplayerSpawns,
         {{-96, -96, 45}, {-96, 96, -45}, {96, -96, 135}, {96, 96, -135}},
         NodeRing(96.0f),
         RoomGeometry},
        // The spawn points along the walls, outside the ring of nodes, facing the middle.
        {kSampleYardName,
         "",
         kMultiplayerSpawns,
         {{-400, -400, 45}, {0, -400, 90}, {400, -400, 135}, {400, 0, 180}, {400, 400, -135}, {0, 400, -90},
          {-400, 400, -45}, {-400, 0, 0}},
         YardNodes(),
         YardGeometry},
        // The spawn points in the room, round its middle inside the ring, facing out.
        {kSampleZombiesMapName,
         ZombiesEntities(),
         {"zm_player_spawn"},
         {{-48, -48, -135}, {0, -64, -90}, {48, -48, -45}, {64, 0, 0}, {48, 48, 45}, {0, 64, 90}, {-48, 48, 135},
          {-64, 0, 180}},
         ZombiesNodes(),
         ZombiesGeometry},
    };
    return layouts;
}

const SampleMapLayout &Layout(const char *map)
{
    for (const SampleMapLayout &layout : Layouts()) {
        if (std::string(layout.name) == map)
            return layout;
    }
    throw std::invalid_argument(std::string("no sample map ") + map);
}

} // namespace

std::string SampleMap_Entities(const std::string &extraEntities, const char *map)
{
    const SampleMapLayout &layout = Layout(map);
    std::string entities = std::string("{\n\"classname\" \"worldspawn\"\n}\n") + layout.ownEntities;
    for (const char *classname : layout.spawnClasses) {
        for (const SampleMapSpawn &spawn : layout.spawns) {
            char block[160];
            std::snprintf(block, sizeof(block),
                          "{\n\"classname\" \"%s\"\n\"origin\" \"%g %g 0\"\n\"angles\" \"0 %g 0\"\n}\n", classname,
                          spawn.x, spawn.y, spawn.yaw);
            entities += block;
        }
    }
    return entities + extraEntities;
}

std::vector<SampleMapNode> SampleMap_RoamNodes(const char *map)
{
    return Layout(map).nodes;
}

float SampleMap_NodeDistance(const std::vector<SampleMapNode> &nodes, size_t from, size_t to)
{
    const float dx = nodes[to].origin[0] - nodes[from].origin[0];
    const float dy = nodes[to].origin[1] - nodes[from].origin[1];
    return std::sqrt(dx * dx + dy * dy);
}

std::string SampleMap_NodeEntities(const char *map)
{
    std::string text;
    for (const SampleMapNode &node : SampleMap_RoamNodes(map)) {
        char block[160];
        std::snprintf(block, sizeof(block), "{\n\"classname\" \"node_pathnode\"\n\"origin\" \"%g %g %g\"\n",
                      node.origin[0], node.origin[1], node.origin[2]);
        text += block;
        if (node.targetname)
            text += std::string("\"targetname\" \"") + node.targetname + "\"\n";
        text += "}\n";
    }
    return text;
}

std::vector<uint8_t> SampleMap_Build(const std::string &extraEntities, const std::vector<uint8_t> *pathLump,
                                     const char *map)
{
    BspMapBuilder builder = Layout(map).geometry();
    builder.entities = SampleMap_Entities(extraEntities, map);
    BspWriter writer = builder.Writer();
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
