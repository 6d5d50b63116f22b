#pragma once
// The missile tests' map: the BSP writer's closed room (floor, walls, the ramp as a slope and the
// crate as a "script_brushmodel") with a pool of water 100 units deep in its north-west corner.
#include <cstdint>
#include <vector>

inline constexpr float kMissileMapWaterTop = 100.0f;
// The pool: x -120..-40, y 40..120, from the floor up to kMissileMapWaterTop.
inline constexpr float kMissileMapPoolX = -80.0f;
inline constexpr float kMissileMapPoolY = 80.0f;

std::vector<uint8_t> MissileTestMap_Build();
