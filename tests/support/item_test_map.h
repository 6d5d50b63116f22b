#pragma once
// The map the item tests drop weapons on: a floor at z 0, a steep ramp rising along +x from
// x 300 (surface z = 2 (x - 300), its normal z below 0.5), an overhang whose underside faces down
// at z 64 over x 100..200, and a "noDrop" volume over x -300..-200 that items fall through; brush
// model 1 is a use-trigger volume.
#include <cstdint>
#include <vector>

std::vector<uint8_t> ItemTestMap_Build();
