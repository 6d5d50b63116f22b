#pragma once
// A bare floor for long drives: one flat brush 8192 units on a side with its top at z = 0, a sky
// ceiling high above and a spawn point at the centre.
#include <cstdint>
#include <vector>

inline constexpr float kWideFloorHalf = 4096.0f;

std::vector<uint8_t> WideFloorMap_Build();
