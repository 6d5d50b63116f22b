#pragma once
// Fixed 32-bit encodings of quaternions, half floats, texture coordinates and unit vectors,
// as stored in asset data and vertex streams. Bit 0 is the least significant bit.
#include <bit>
#include <cmath>
#include <cstdint>
#include <xmmintrin.h>

#include "universal/com_vector.h"
#include "universal/q_shared.h"

// A packed field: the value scaled and rounded to nearest (ties to even, the SSE conversion's
// default), in two's complement.
inline uint32_t Com_QuantizeRatio(float ratio, float scale, uint32_t mask)
{
    return static_cast<uint32_t>(_mm_cvtss_si32(_mm_set_ss(ratio * scale))) & mask;
}

// Three smallest components over the largest (9, 10, 10 bits), 3 - index of the largest in
// bits 29..30, the largest component's sign in bit 31.
inline uint32_t Com_PackQuat(const vec4_t q)
{
    vec4_t n;
    Vec4Copy(q, n);
    Vec4Normalize(n);

    int largest = 0;
    for (int i = 1; i < 4; ++i) {
        if (std::fabs(n[i]) > std::fabs(n[largest]))
            largest = i;
    }
    // The largest component last, the others in cyclic order after it.
    const float rotatedValue[4] = {n[(largest + 1) & 3], n[(largest + 2) & 3], n[(largest + 3) & 3], n[largest]};
    ASSERT(rotatedValue[3]);
    if (rotatedValue[3] == 0.0f)
        return 0;

    const VecLanes4 ratio =
        VecLanesDivide(VecLanes4{rotatedValue[0], rotatedValue[1], rotatedValue[2], 0.0f}, rotatedValue[3]);
    uint32_t packed = Com_QuantizeRatio(ratio[0], 255.0f, 0x1FFu);
    packed |= Com_QuantizeRatio(ratio[1], 511.0f, 0x3FFu) << 9;
    packed |= Com_QuantizeRatio(ratio[2], 511.0f, 0x3FFu) << 19;
    packed |= static_cast<uint32_t>(3 - largest) << 29;
    if (rotatedValue[3] < 0.0f)
        packed |= 0x80000000u;
    return packed;
}

// One half: the sign, the top exponent bit and the 14 bits below it (inline: vertex streams pack
// millions of them).
inline uint32_t Com_PackHalf(float f)
{
    uint32_t bits = std::bit_cast<uint32_t>(f);
    uint32_t t = (bits >> 13) & 0x3FFFFu;
    // Without branches (the inputs of a vertex stream flip between the cases): 0x23FFF clamps to
    // the largest half's 14 bits, and anything at or below 0x1C000 flushes to 0.
    const uint32_t clamped = t < 0x23FFFu ? t : 0x23FFFu;
    const uint32_t low = (clamped & 0x3FFFu) & (0u - static_cast<uint32_t>(t > 0x1C000u));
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

// A field's value n times 8208.03125 * 2^-22 (about n / 511), rounded once (inline: model and
// vertex loaders unpack millions of them).
inline float Com_UnpackUnitVecField(uint32_t field)
{
    const int32_t n = static_cast<int32_t>(field << 22) >> 22;
    return static_cast<float>(n) * (8208.03125f * 0x1p-22f);
}

inline void Com_UnpackUnitVec3(uint32_t packed, vec3_t out)
{
    out[0] = Com_UnpackUnitVecField(packed & 0x3FFu);
    out[1] = Com_UnpackUnitVecField((packed >> 10) & 0x3FFu);
    out[2] = Com_UnpackUnitVecField((packed >> 20) & 0x3FFu);
}
