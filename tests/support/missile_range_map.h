#pragma once
// The guided-missile tests' map: a wide floor at z = 0, a wall across the range, a sky ceiling
// high above and a target box ("script_brushmodel" named "target") beyond the wall's end.
#include <cstdint>
#include <vector>

// The wall: x kRangeWallX..kRangeWallX + 32, y -512..512, from the floor up to 512.
inline constexpr float kRangeWallX = 600.0f;
inline constexpr float kRangeSkyZ = 12000.0f;
// The target box: 64 units on a side, standing on the floor around this point.
inline constexpr float kRangeTargetX = 1800.0f;
inline constexpr float kRangeTargetY = 1200.0f;

std::vector<uint8_t> MissileRangeMap_Build();
