#include "universal/com_pack.h"

#include <bit>
#include <cmath>

#include "universal/com_vector.h"

// Adding 3.0 to a value scaled by step * 2^-22 puts it in [2, 4), where one mantissa unit is
// one quantisation step: the low bits of the sum's pattern are the field rounded to nearest
// (ties to even) in two's complement.
static uint32_t QuantizeRatio(float ratio, float scale, uint32_t mask)
{
    float biased = ratio * (scale * 0x1p-22f) + 3.0f;
    return std::bit_cast<uint32_t>(biased) & mask;
}

uint32_t Com_PackQuat(const vec4_t q)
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
    uint32_t packed = QuantizeRatio(ratio[0], 255.0f, 0x1FFu);
    packed |= QuantizeRatio(ratio[1], 511.0f, 0x3FFu) << 9;
    packed |= QuantizeRatio(ratio[2], 511.0f, 0x3FFu) << 19;
    packed |= static_cast<uint32_t>(3 - largest) << 29;
    if (rotatedValue[3] < 0.0f)
        packed |= 0x80000000u;
    return packed;
}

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

static float UnpackUnitVecField(uint32_t field)
{
    int32_t n = static_cast<int32_t>(field << 22) >> 22;
    float biased = std::bit_cast<float>(static_cast<uint32_t>(0x40400000 + n));
    return (biased - 3.0f) * 8208.03125f;
}

void Com_UnpackUnitVec3(uint32_t packed, vec3_t out)
{
    out[0] = UnpackUnitVecField(packed & 0x3FFu);
    out[1] = UnpackUnitVecField((packed >> 10) & 0x3FFu);
    out[2] = UnpackUnitVecField((packed >> 20) & 0x3FFu);
}
