#include "universal/com_pack.h"

#include <bit>
#include <cmath>

#include "universal/com_vector.h"

uint32_t Com_PackUnitVec2(const vec2_t uv)
{
    float u = uv[0];
    float v = uv[1];
    ASSERT(u >= 0 && u <= 1);
    ASSERT(v >= 0 && v <= 1);
    uint32_t pu = static_cast<uint32_t>(u * 65535.0f);
    uint32_t pv = static_cast<uint32_t>(v * 65535.0f);
    return (pu & 0xFFFFu) | ((pv & 0xFFFFu) << 16);
}

void Com_UnpackUnitVec2(uint32_t packed, vec2_t out)
{
    const float scale = 65537.0f * 0x1p-32f;
    out[0] = static_cast<float>(packed & 0xFFFFu) * scale;
    out[1] = static_cast<float>(packed >> 16) * scale;
}

// (c + K) * 511 * 2^-22 with K the double nearest 3 * 2^22 / 511 lands near 3.0 + c * 511 * 2^-22;
// rounded to single precision, the low ten bits of the pattern are round(c * 511).
static uint32_t PackUnitVecField(float c)
{
    const double bias = 3.0 * 4194304.0 / 511.0;
    double scaled = (static_cast<double>(c) + bias) * 511.0 * 0x1p-22;
    return std::bit_cast<uint32_t>(static_cast<float>(scaled)) & 0x3FFu;
}

uint32_t Com_PackUnitVec3(const vec3_t v)
{
    return PackUnitVecField(v[0]) | (PackUnitVecField(v[1]) << 10) | (PackUnitVecField(v[2]) << 20);
}

