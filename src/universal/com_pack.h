#pragma once
// Fixed 32-bit encodings of quaternions, half floats, texture coordinates and unit vectors,
// as stored in asset data and vertex streams. Bit 0 is the least significant bit.
#include <bit>
#include <cstdint>

#include "universal/q_shared.h"

// Three smallest components over the largest (9, 10, 10 bits), 3 - index of the largest in
// bits 29..30, the largest component's sign in bit 31.
uint32_t Com_PackQuat(const vec4_t q);
// One half: the sign, the top exponent bit and the 14 bits below it (inline: vertex streams pack
// millions of them).
inline uint32_t Com_PackHalf(float f)
{
    uint32_t bits = std::bit_cast<uint32_t>(f);
    uint32_t t = (bits >> 13) & 0x3FFFFu;
    uint32_t low;
    if (t >= 0x23FFFu)
        low = 0x3FFFu;
    else if (t > 0x1C000u)
        low = t & 0x3FFFu;
    else
        low = 0;
    // The top exponent bit and the sign come straight across, so a flushed negative keeps
    // its sign bit.
    return low | ((bits >> 16) & 0xC000u);
}

inline float Com_UnpackHalf(uint32_t half)
{
    if (half == 0)
        return 0.0f;
    uint32_t bits = ((half & 0x7FFFu) << 13) + 0x38000000u;
    bits |= (half & 0x8000u) << 16;
    return std::bit_cast<float>(bits);
}

// Two halves: the first float in bits 0..15. No denormals, infinities or NaNs; 131,008 is the
// largest magnitude.
inline uint32_t Com_PackHalfFloat2(const vec2_t v)
{
    return Com_PackHalf(v[0]) | (Com_PackHalf(v[1]) << 16);
}

inline void Com_UnpackHalfFloat2(uint32_t packed, vec2_t out)
{
    out[0] = Com_UnpackHalf(packed & 0xFFFFu);
    out[1] = Com_UnpackHalf(packed >> 16);
}

// u, v in [0, 1] as 16-bit fractions of 65,535.
uint32_t Com_PackUnitVec2(const vec2_t uv);
void Com_UnpackUnitVec2(uint32_t packed, vec2_t out);
// 10:10:10 two's complement fields of n / 511.
uint32_t Com_PackUnitVec3(const vec3_t v);
void Com_UnpackUnitVec3(uint32_t packed, vec3_t out);
