#pragma once
// The sample map of the game folder: the closed room of the BSP writer with a few spawn points,
// as the run command's server loads it.
#include <cstdint>
#include <vector>

inline constexpr char kSampleMapName[] = "mp_room";
inline constexpr char kSampleMapPath[] = "main_shared/maps/mp/mp_room.d3dbsp";

// The map's BSP file.
std::vector<uint8_t> SampleMap_Build();
