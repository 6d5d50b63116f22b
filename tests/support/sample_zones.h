#pragma once
// The sample game's fast files, as the run command's server reads them from zone/ beside the
// executable: in zone/dedicated every zone start-up queues (the code, patch, developer and UI
// zones, the common zone and its patch) and the zone of the sample map "mp_room"; in
// zone/english the English code zone whose presence makes English the available language. The
// code zone carries the fonts the client side registers (console, UI and developer fonts, those
// of the default font resolution 720).
// Written by the tool make_sample_zones at build time; nothing in them comes from outside this
// project.
#include <cstdint>
#include <string>
#include <vector>

#include "support/game_script_tree.h"

struct SampleZone {
    std::string folder; // below zone/: "dedicated" or "english"
    std::string name;   // the zone name, without ".ff"
    std::vector<uint8_t> fastFile;
};

// The materials of the sample rifle's hip reticle, the crosshair the client's HUD draws.
inline constexpr char kSampleReticleCenter[] = "hud_sample_reticle_center";
inline constexpr char kSampleReticleSide[] = "hud_sample_reticle_side";

// The statistics tables of the code zone, read at the statistics start-up, each by asset name
// with its rows of cells: the unlockables' item, attachment, gun level and clan tag tables, the
// four milestone tables, the rank table and the rank icon table.
// - Ranks 0 to 3 over the XP bands 0-500, 500-1000, 1000-2000 and 2000-3500; highest prestige 2.
// - Global challenges: "kills" to 3 (200 XP, table 1) and to 10 (400 XP, table 1), "SCORE" to
//   50 (300 XP, table 2) and to 500 (600 XP, table 4), "challenges" to 2 (250 XP, table 3).
struct SampleStatsTable {
    std::string name;
    std::vector<std::vector<std::string>> rows;
};
std::vector<SampleStatsTable> SampleZones_StatsTables();

// Every zone in a fixed order, each the same bytes on every run. Loads the sample map through the
// loose BSP road to take its collision and world records, so the engine core and the hunk must be
// up (EngineEnv_InitHunk); everything it loads is released again.
std::vector<SampleZone> SampleZones_Build();
// The zone of one sample map ("mp_room") as SampleZones_Build writes it, with the level script
// given in place of the sample's own ("maps/mp/<map>.gsc"). The same needs.
SampleZone SampleZones_MapZone(const char *map, const GameScriptFile &level);
