#pragma once
// The frame's draw-flags records, taken from any thread.
#include <cstdint>

// A record of the frame; 0 when none is needed or, with the known-special-models warning, when
// the frame's records are used up. The charred amount follows the lightmap override.
uint16_t R_AllocDrawFlags(uint32_t renderFlags, uint32_t param, float charredAmount, int overrideHead,
                          float materialTime = 0.0f);
