#pragma once
// The fast reciprocal square root: the bit-pattern guess refined by one Newton step.
#include <bit>
#include <cstdint>

// x is neither NaN nor 0; callers check.
inline float I_rsqrt(float x)
{
    const float y = std::bit_cast<float>(0x5F3759DFu - (std::bit_cast<uint32_t>(x) >> 1));
    return y * (1.5f - 0.5f * x * y * y);
}
