// The effect random table and the draws made from it.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>

#include "EffectsCore/fx_random.h"

TEST(FxRandomTest, TableSpreadsOverUnitRangeAndRepeatsItsStart)
{
    // 479 rows plus 29 repeated entries make 508. A draw reads the entry at row plus key, so the
    // repeats let a high row take any key without wrapping the index.
    ASSERT_EQ(fx_randomTable.size(), 508u);
    const float leading[] = {0.4300513f, 0.5858659f, 0.1401568f, 0.3638894f, 0.8776705f};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(fx_randomTable[i], leading[i]);
    // Starting low at the top and high at the bottom of the range makes the first entry replace
    // both.
    float low = 1.0f;
    float high = 0.0f;
    for (int i = 0; i < FX_RANDOM_TABLE_SIZE; ++i) {
        low = std::fmin(low, fx_randomTable[i]);
        high = std::fmax(high, fx_randomTable[i]);
    }
    EXPECT_GE(low, 0.0f);
    // The upper bound is strict: a draw may be 0 but must stay below 1.
    EXPECT_LT(high, 1.0f);
    EXPECT_LT(low, 0.05f);
    EXPECT_GT(high, 0.95f);
    for (int i = 479; i < 508; ++i)
        EXPECT_EQ(fx_randomTable[i], fx_randomTable[i - 479]) << i;
    // The last row with the last key reads the last entry.
    EXPECT_EQ(FX_RandomFloat(478, FXRAND_CLOUD_DENSITY), fx_randomTable[507]);
    EXPECT_EQ(FX_RandomFloat(478, FXRAND_CLOUD_DENSITY), fx_randomTable[28]);
}

TEST(FxRandomTest, IntegerRangesStayInsideTheirBounds)
{
    for (int row : {0, 17, 250, 478}) {
        const uint32_t draw = FX_RandomU16(row, FXRAND_SPAWN_COUNT);
        // The integer draw is the low 16 bits of the float's bit pattern, not a scaled float.
        EXPECT_EQ(draw, std::bit_cast<uint32_t>(fx_randomTable[row + FXRAND_SPAWN_COUNT]) & 0xFFFFu);
        // An amplitude of 0 leaves only the base; one of 65535 adds the whole 16-bit draw to it.
        const FxIntRange fixed = {7, 0};
        EXPECT_EQ(FX_RandomIntInRange(row, FXRAND_SPAWN_COUNT, &fixed), 7);
        const FxIntRange full = {-3, 65535};
        EXPECT_EQ(FX_RandomIntInRange(row, FXRAND_SPAWN_COUNT, &full), -3 + static_cast<int>(draw));
        // A 16-bit draw times this amplitude does not fit in 32 bits. A wrapped product could come
        // out negative and put the value below the base.
        const FxIntRange wide = {1, 0x7FFFFFFF};
        const int value = FX_RandomIntInRange(row, FXRAND_SPAWN_COUNT, &wide);
        EXPECT_GE(value, 1);
    }
    const FxFloatRange range = {2.0f, 4.0f};
    // The second member is an amplitude, not an upper end, so this range runs from 2 up to 6.
    // Entry 18 is row 3 plus key 15.
    EXPECT_FLOAT_EQ(FX_RandomInRange(3, FXRAND_GRAVITY, &range), 2.0f + 4.0f * fx_randomTable[18]);
}

TEST(FxRandomTest, DirectionUsesTheYawAndHeightColumns)
{
    float dir[3];
    FX_RandomDir(0, dir);
    // Row 0 makes the table index equal the key. The height maps from 0..1 to -1..1, and the
    // radius of the circle at that height keeps the vector at unit length.
    const float height = fx_randomTable[10] * 2.0f - 1.0f;
    const float yaw = fx_randomTable[9] * 6.2831855f;
    const float radius = std::sqrt(1.0f - height * height);
    EXPECT_FLOAT_EQ(dir[0], std::cos(yaw) * radius);
    EXPECT_FLOAT_EQ(dir[1], std::sin(yaw) * radius);
    EXPECT_FLOAT_EQ(dir[2], height);
    EXPECT_NEAR(std::sqrt(dir[0] * dir[0] + dir[1] * dir[1] + dir[2] * dir[2]), 1.0f, 0.002f);
}

TEST(FxRandomTest, LerpSamplesTakesOneDrawAcrossBothSamples)
{
    FxElemVisStateSample samples[2] = {};
    samples[0].base.size[1] = 1.0f;
    samples[0].amplitude.size[1] = 2.0f;
    samples[1].base.size[1] = 10.0f;
    samples[1].amplitude.size[1] = 20.0f;
    // The same draw must scale both amplitudes. Two separate draws would make the size jump about
    // between samples instead of moving smoothly from one to the other.
    const float r = FX_RandomFloat(5, FXRAND_SIZE_1);
    const float value = FX_RandomLerpSamples(5, FXRAND_SIZE_1, &samples[0], &samples[1], FX_VIS_FIELD_SIZE_1, 0.25f, 0.75f);
    EXPECT_FLOAT_EQ(value, (r * 20.0f + 10.0f) * 0.75f + (r * 2.0f + 1.0f) * 0.25f);
}
