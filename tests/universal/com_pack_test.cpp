/*
 * Checks the packing of quaternions, float pairs and unit vectors into 32-bit words, and the
 * matching unpackers, against hand-worked words and round trips. The quaternion words are read
 * back by a local decoder, so its bit layout has to change together with Com_PackQuat. Many
 * comparisons are exact, which pins rounding and field order as well as closeness. Input outside
 * the allowed range is checked through captured assertions.
 */
#include "universal/com_pack.h"

#include <gtest/gtest.h>

#include <cmath>

#include "math_test_support.h"
#include "universal/com_quat.h"

namespace {

// Shifting left first puts the field's top bit at bit 31, so the signed shift back copies it
// downward: 0x101 in 9 bits comes back as -255. A bits value of 0 would shift by 32, which is
// undefined.
int SignExtend(uint32_t value, int bits)
{
    return static_cast<int32_t>(value << (32 - bits)) >> (32 - bits);
}

// Reads the packed quaternion layout back: the largest component from the unit length.
void DecodeQuat(uint32_t packed, vec4_t out)
{
    int largest = 3 - static_cast<int>((packed >> 29) & 3u);
    float r0 = static_cast<float>(SignExtend(packed & 0x1FFu, 9)) / 255.0f;
    float r1 = static_cast<float>(SignExtend((packed >> 9) & 0x3FFu, 10)) / 511.0f;
    float r2 = static_cast<float>(SignExtend((packed >> 19) & 0x3FFu, 10)) / 511.0f;
    // The fields hold ratios to the largest component, so big * big * (1 + r0 * r0 + r1 * r1 + r2
    // * r2) must equal 1. That gives its size, and bit 31 gives its sign.
    float big = 1.0f / std::sqrt(1.0f + r0 * r0 + r1 * r1 + r2 * r2);
    if (packed & 0x80000000u)
        big = -big;
    out[largest] = big;
    out[(largest + 1) % 4] = r0 * big;
    out[(largest + 2) % 4] = r1 * big;
    out[(largest + 3) % 4] = r2 * big;
}

} // namespace

TEST(ComPackQuat, LayoutOfKnownQuaternions)
{
    const vec4_t identity = {0.0f, 0.0f, 0.0f, 1.0f};
    const vec4_t negIdentity = {0.0f, 0.0f, 0.0f, -1.0f};
    EXPECT_EQ(0u, Com_PackQuat(identity));
    EXPECT_EQ(0x80000000u, Com_PackQuat(negIdentity));

    // All equal: the lowest index is the largest; ratios of 1 fill the fields.
    const vec4_t even = {0.5f, 0.5f, 0.5f, 0.5f};
    EXPECT_EQ(255u | (511u << 9) | (511u << 19) | (3u << 29), Com_PackQuat(even));
    const vec4_t mixed = {-0.5f, 0.5f, -0.5f, 0.5f};
    // x is the largest at -0.5, so bit 31 is set and the ratios are -1, 1 and -1: -255 is 0x101 in
    // 9 bits and -511 is 0x201 in 10.
    EXPECT_EQ(0x101u | (511u << 9) | (0x201u << 19) | (3u << 29) | 0x80000000u, Com_PackQuat(mixed));

    // Not normalised on input: only the direction matters. z largest gives k = 2.
    const vec4_t scaled = {0.0f, 0.0f, 4.0f, 1.0f};
    uint32_t packed = Com_PackQuat(scaled);
    EXPECT_EQ(1u, (packed >> 29) & 3u);
    EXPECT_EQ(64u, packed & 0x1FFu); // w / z = 0.25
    EXPECT_EQ(0u, (packed >> 9) & 0x3FFu);

    MathAssertCapture asserts;
    const vec4_t zero = {0.0f, 0.0f, 0.0f, 0.0f};
    Com_PackQuat(zero);
    EXPECT_TRUE(asserts.SawExpression("(rotatedValue[3])"));
}

TEST(ComPackQuat, DecodesToTheSameRotation)
{
    const vec3_t samples[] = {{10.0f, 20.0f, 30.0f}, {-80.0f, 5.0f, 170.0f}, {45.0f, -135.0f, 60.0f},
                              {0.0f, 179.0f, 0.0f},   {89.0f, 0.0f, -90.0f},  {-30.0f, 300.0f, -10.0f}};
    for (const vec3_t &angles : samples) {
        vec4_t q;
        AnglesToQuat(angles, q);
        vec4_t back;
        DecodeQuat(Com_PackQuat(q), back);
        // Same rotation, either sign.
        float dot = std::fabs(Vec4Dot(q, back));
        // The dot product falls with the square of the error: half a step of the 9-bit field,
        // 1/510, costs about 2e-6, well inside the tolerance.
        EXPECT_NEAR(1.0f, dot, 2e-5f) << angles[0] << " " << angles[1] << " " << angles[2];
    }
}

TEST(ComPackHalf, KnownHalves)
{
    const vec2_t pair = {1.0f, -2.0f};
    uint32_t packed = Com_PackHalfFloat2(pair);
    EXPECT_EQ(0x3C00u, packed & 0xFFFFu);
    EXPECT_EQ(0xC000u, packed >> 16);
    vec2_t out;
    Com_UnpackHalfFloat2(packed, out);
    EXPECT_EQ(1.0f, out[0]);
    EXPECT_EQ(-2.0f, out[1]);

    struct Case {
        float in;
        uint32_t half;
        float back;
    };
    // Infinity and NaN have no code: exponent 31 counts as an ordinary one, so 0x7FFF means
    // 1.9990234 * 65536 = 131008, and larger inputs clamp to it. Exponent 0 is ordinary too, so
    // 0x8000 reads as -2^-15 and only 0x0000 reads as zero.
    const Case cases[] = {
        {1.0e6f, 0x7FFFu, 131008.0f},
        {-1.0e6f, 0xFFFFu, -131008.0f},
        {131008.0f, 0x7FFFu, 131008.0f},
        {-0.0f, 0x8000u, -std::ldexp(1.0f, -15)},
        {0.0f, 0x0000u, 0.0f},
        {1.0e-6f, 0x0000u, 0.0f},
        {-1.0e-6f, 0x8000u, -std::ldexp(1.0f, -15)},
        {1.0f + std::ldexp(1.0f, -10), 0x3C01u, 1.0f + std::ldexp(1.0f, -10)},
        {1.0f + std::ldexp(1.0f, -11), 0x3C00u, 1.0f}, // dropped, not rounded
        {65504.0f, 0x7BFFu, 65504.0f},
        {std::ldexp(1.0f, -14), 0x0400u, std::ldexp(1.0f, -14)},
    };
    for (const Case &c : cases) {
        const vec2_t v = {c.in, 0.0f};
        uint32_t p = Com_PackHalfFloat2(v);
        EXPECT_EQ(c.half, p & 0xFFFFu) << c.in;
        Com_UnpackHalfFloat2(p, out);
        EXPECT_EQ(FloatBits(c.back), FloatBits(out[0])) << c.in;
    }
}

TEST(ComPackHalf, EveryHalfSurvivesUnpackAndPack)
{
    for (uint32_t h = 0; h < 0x10000u; ++h) {
        vec2_t out;
        Com_UnpackHalfFloat2(h | (h << 16), out);
        EXPECT_EQ(h | (h << 16), Com_PackHalfFloat2(out)) << h;
    }
}

TEST(ComPackUnitVec2, SixteenBitFractions)
{
    const vec2_t uv = {1.0f, 0.5f};
    EXPECT_EQ(0x7FFFFFFFu, Com_PackUnitVec2(uv));
    const vec2_t zero = {0.0f, 0.0f};
    EXPECT_EQ(0u, Com_PackUnitVec2(zero));

    vec2_t out;
    Com_UnpackUnitVec2(0xFFFF0000u, out);
    EXPECT_EQ(0.0f, out[0]);
    EXPECT_EQ(1.0f, out[1]);
    Com_UnpackUnitVec2(0x00008000u, out);
    // 65537 / 2^32 serves as 1 / 65535, since 65535 * 65537 is 2^32 - 1. The full field 0xFFFF
    // above therefore rounds to exactly 1.0.
    EXPECT_EQ(32768.0f * 65537.0f / 4294967296.0f, out[0]);

    MathAssertCapture asserts;
    const vec2_t badU = {1.5f, 0.0f};
    const vec2_t badV = {0.0f, -0.5f};
    Com_PackUnitVec2(badU);
    EXPECT_TRUE(asserts.SawExpression("(u >= 0 && u <= 1)"));
    Com_PackUnitVec2(badV);
    EXPECT_TRUE(asserts.SawExpression("(v >= 0 && v <= 1)"));
}

TEST(ComPackUnitVec3, KnownWordsRoundTripExactly)
{
    struct Case {
        vec3_t v;
        uint32_t packed;
    };
    const Case cases[] = {
        {{1.0f, 0.0f, 0.0f}, 0x1FFu},      {{-1.0f, 0.0f, 0.0f}, 0x201u},        {{0.0f, 0.0f, 1.0f}, 0x1FF00000u},
        {{0.0f, -1.0f, 0.0f}, 0x80400u},   {{-1.0f, -1.0f, -1.0f}, 0x20180601u},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(c.packed, Com_PackUnitVec3(c.v));
        vec3_t out;
        Com_UnpackUnitVec3(c.packed, out);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(FloatBits(c.v[i]), FloatBits(out[i])) << std::hex << c.packed << " " << i;
    }

    // Components of exactly +-0.5 give +-256.
    const vec3_t halves = {0.5f, -0.5f, 0.25f};
    // 0.5 * 511 is 255.5 and goes to 256 (0x100), -0.5 goes to -256 (0x300), and 0.25 gives
    // 127.75, which goes to 128 (0x80).
    EXPECT_EQ(0x080C0100u, Com_PackUnitVec3(halves));
}

TEST(ComPackUnitVec3, EveryFieldSurvivesUnpackAndPack)
{
    for (int n = -512; n <= 511; ++n) {
        uint32_t field = static_cast<uint32_t>(n) & 0x3FFu;
        // Adding 7 and 300 modulo 1024 makes the three fields differ, and still takes each of them
        // through all 1024 values as n runs.
        uint32_t word = field | (((field + 7u) & 0x3FFu) << 10) | (((field + 300u) & 0x3FFu) << 20);
        vec3_t v;
        Com_UnpackUnitVec3(word, v);
        EXPECT_EQ(word, Com_PackUnitVec3(v)) << n;
        EXPECT_EQ(static_cast<float>(n) * 8208.03125f * std::ldexp(1.0f, -22), v[0]) << n;
    }
}

TEST(ComPackUnitVec3, OutOfRangeKeepsTheLowTenBits)
{
    const vec3_t big = {1.25f, 0.0f, 0.0f};
    uint32_t packed = Com_PackUnitVec3(big);
    // 1.25 * 511 is 638.75, which rounds to 639 without a clamp. Bit 9 of 639 is set, so the field
    // reads back as 639 - 1024 = -385.
    EXPECT_EQ(639u & 0x3FFu, packed & 0x3FFu);
    EXPECT_EQ(0u, packed >> 10);
    vec3_t out;
    Com_UnpackUnitVec3(packed, out);
    EXPECT_EQ(-385.0f * 8208.03125f * std::ldexp(1.0f, -22), out[0]);
    EXPECT_NEAR(-0.753f, out[0], 1e-3f);
}
