#pragma once
// The sample maps of the game folder, as the run command's server loads them: mp_room, the closed
// room of the BSP writer with its crate as a named script brush model, a primary light scripts
// may change and a few spawn points; and mp_yard, an open yard with crates.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

inline constexpr char kSampleMapName[] = "mp_room";
inline constexpr char kSampleMapPath[] = "main_shared/maps/mp/mp_room.d3dbsp";
// The entities the map's text spawns besides the world: the crate, a primary light and eight
// spawn points.
inline constexpr int kSampleMapSpawnedEntities = 10;
// The second sample map: an open yard inside low walls under the sky, with four crates and two
// wall pieces across its middle, eight spawn points along its sides and nine path nodes (a ring
// around the crates and one in the gap between the wall pieces).
inline constexpr char kSampleYardName[] = "mp_yard";
inline constexpr char kSampleYardPath[] = "main_shared/maps/mp/mp_yard.d3dbsp";
// The sample maps, mp_room then mp_yard; the functions below take one of these names.
inline constexpr const char *kSampleMapNames[] = {kSampleMapName, kSampleYardName};
// The zombies sample map (the functions below take its name too): a walled yard under the sky
// with a room in its middle whose west and east walls each have a window, a zombie barrier in each
// window ("window_barrier") with the spot outside it where a zombie tears at it ("window_spot"),
// and four zombie
// spawners ("zombie_spawner") along the yard's north and south sides; eight spawn points ("zm_player_spawn")
// inside the room; a path graph from the spawners round the room to the windows and through them
// to a ring inside, whose nodes inside the room are named "survivor_roam".
inline constexpr char kSampleZombiesMapName[] = "zm_room";
inline constexpr char kSampleZombiesMapPath[] = "main_shared/maps/mp/zm_room.d3dbsp";
// The zombies' actor class of the map's spawners; the type of its two barriers ("zbarrier_" and
// the type is their class), its board count and the model of the frame that holds the boards.
inline constexpr char kSampleZombieClass[] = "actor_zombie_walker";
inline constexpr char kSampleBarrierType[] = "window_boards";
inline constexpr int kSampleBarrierBoards = 4;
inline constexpr char kSampleBarrierModel[] = "window_boards_board0";
// Every sample map, the zombies one last.
inline constexpr const char *kSampleAllMapNames[] = {kSampleMapName, kSampleYardName, kSampleZombiesMapName};

// The map's entity text: the world, the map's own entities (mp_room: the crate and the light)
// and its spawn points, then the extra entity blocks.
std::string SampleMap_Entities(const std::string &extraEntities = "", const char *map = kSampleMapName);
// The path nodes bots roam over, each with the nodes it is linked to; every link is a straight
// walk clear of the map's walls and crates. mp_room: a ring of eight on the floor around the
// room's middle, clear of the crate and the ramp, each linked to its two neighbours.
struct SampleMapNode {
    float origin[3];
    std::vector<int> neighbours;
    const char *targetname = nullptr;
};
std::vector<SampleMapNode> SampleMap_RoamNodes(const char *map = kSampleMapName);
float SampleMap_NodeDistance(const std::vector<SampleMapNode> &nodes, size_t from, size_t to);
// Their node entities ("node_pathnode", with the node's targetname when it has one), in the
// nodes' order.
std::string SampleMap_NodeEntities(const char *map = kSampleMapName);

// The map's BSP file; extra entity blocks follow the map's own, and a path lump given (path
// nodes among the extra entities) becomes its lump 40.
std::vector<uint8_t> SampleMap_Build(const std::string &extraEntities = "",
                                     const std::vector<uint8_t> *pathLump = nullptr,
                                     const char *map = kSampleMapName);

// The bullet penetration table the game folder carries beside the map (a game start reads it).
// The video browser's folder text the online storage hands the server at start-up.
inline constexpr char kSampleVrntvPath[] = "main_shared/online/vrntv.json";
std::string SampleMap_VrntvText();

inline constexpr char kSamplePenetrationTablePath[] = "main_shared/info/bullet_penetration_mp";
std::string SampleMap_PenetrationTable();

// The hit-location damage table the game folder carries ("gun" left at its default).
inline constexpr char kSampleHitLocTablePath[] = "main_shared/info/mp_lochit_dmgtable";
std::string SampleMap_HitLocTable();
// A hit-location table's file text: the leading word and one "\\<location>\\<multiplier>" pair each.
std::string HitLocTable_Text(const std::vector<std::pair<std::string, std::string>> &entries);

// The weapon file of the default weapon every map start registers first, served loose from
// main_shared as the map is.
inline constexpr char kDefaultWeaponPath[] = "main_shared/weapons/mp/defaultweapon_mp";
std::string SampleMap_DefaultWeaponFile();
