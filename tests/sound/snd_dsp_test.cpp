// The float block routines, the high-shelf design and the biquad.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdint>
#include <cstring>
#include <limits>

#include "sound/snd_dsp.h"
#include "support/engine_env.h"

namespace {

// NaN compares unequal even to itself, which is why results go through SameFloat.
const float kNaN = std::numeric_limits<float>::quiet_NaN();

// The block routines want 16-byte alignment and counts in multiples of four. Here v and v + 4 are
// both aligned, while v + 1 is not.
struct alignas(16) Block {
    float v[8];
};

// One routine with its scalar model. Mul, subfrom and scale read c as well as write it, so expect
// takes the value c had before the run as its third argument.
struct BlockCase {
    const char *name;
    void (*run)(const Block &a, const Block &b, Block &c);
    float (*expect)(float a, float b, float c);
};

// Two NaNs count as equal whatever their bits. The plain comparison also takes 0 and -0 as equal.
bool SameFloat(float x, float y)
{
    return (std::isnan(x) && std::isnan(y)) || x == y;
}

TEST(SoundDsp, BlockOperationsComputeElementwiseWithTheSseNaNRule)
{
    // NaN stands in lane 3 of a and lane 2 of b, so each two-operand routine meets it once on
    // either side.
    const Block a = {{1.5f, -2.0f, 0.0f, kNaN, 3.0f, -0.5f, 4.0f, 2.0f}};
    const Block b = {{2.0f, -3.0f, kNaN, 1.0f, 3.0f, 0.25f, -4.0f, 8.0f}};
    const Block c0 = {{10.0f, 20.0f, 30.0f, 40.0f, -1.0f, -2.0f, -3.0f, 0.5f}};
    const BlockCase cases[] = {
        {"square", [](const Block &x, const Block &, Block &c) { SND_DspSquare(8, x.v, c.v); },
         [](float x, float, float) { return x * x; }},
        {"mul", [](const Block &x, const Block &, Block &c) { SND_DspMul(8, x.v, c.v); },
         [](float x, float, float c) { return x * c; }},
        {"cube", [](const Block &x, const Block &, Block &c) { SND_DspCube(8, x.v, c.v); },
         [](float x, float, float) { return x * x * x; }},
        {"min", [](const Block &x, const Block &y, Block &c) { SND_DspMin(8, x.v, y.v, c.v); },
         [](float x, float y, float) { return x < y ? x : y; }},
        {"max", [](const Block &x, const Block &y, Block &c) { SND_DspMax(8, x.v, y.v, c.v); },
         [](float x, float y, float) { return x > y ? x : y; }},
        {"add", [](const Block &x, const Block &y, Block &c) { SND_DspAdd(8, x.v, y.v, c.v); },
         [](float x, float y, float) { return x + y; }},
        {"sub", [](const Block &x, const Block &y, Block &c) { SND_DspSub(8, x.v, y.v, c.v); },
         [](float x, float y, float) { return x - y; }},
        {"subfrom", [](const Block &x, const Block &, Block &c) { SND_DspSubFrom(8, x.v, c.v); },
         [](float x, float, float c) { return x - c; }},
        {"scale", [](const Block &, const Block &, Block &c) { SND_DspScale(8, -0.5f, c.v); },
         [](float, float, float c) { return c * -0.5f; }},
    };
    EngineAssertCapture asserts;
    for (const BlockCase &t : cases) {
        // A fresh copy for each case, since the routines that update c in place would otherwise
        // start from the previous case's result.
        Block c = c0;
        t.run(a, b, c);
        for (int i = 0; i < 8; ++i)
            EXPECT_TRUE(SameFloat(t.expect(a.v[i], b.v[i], c0.v[i]), c.v[i])) << t.name << " " << i;
    }
    // Min and max give the second operand whenever either is NaN.
    Block c;
    SND_DspMin(8, a.v, b.v, c.v);
    // In lane 3, NaN < 1 is false, so the second operand, 1, is chosen. In lane 2 the second
    // operand is the NaN itself.
    EXPECT_EQ(1.0f, c.v[3]);
    EXPECT_TRUE(std::isnan(c.v[2]));
    // The operands are swapped here, so a is now the second one: lane 3 gives its NaN and lane 2
    // its 0.
    SND_DspMax(8, b.v, a.v, c.v);
    EXPECT_TRUE(std::isnan(c.v[3]));
    EXPECT_EQ(0.0f, c.v[2]);
    // The in-place form the ducks use: c is a.
    Block inPlace = a;
    SND_DspAdd(8, inPlace.v, b.v, inPlace.v);
    EXPECT_EQ(3.5f, inPlace.v[0]);
    EXPECT_EQ(0, asserts.Count());
}

TEST(SoundDsp, FillRepeatsTheBitPatternAndBadCountsAreReported)
{
    EngineAssertCapture asserts;
    // A quiet NaN with extra bits set in its mantissa. A fill that went through arithmetic or a
    // constant NaN could lose those bits.
    uint32_t payload = 0x7FC01234u;
    float v;
    std::memcpy(&v, &payload, sizeof(v));
    Block c = {};
    SND_DspFill(8, v, c.v);
    for (float x : c.v) {
        uint32_t bits;
        // The comparison is on the bits, because a float comparison would fail for a NaN even when
        // the fill is right.
        std::memcpy(&bits, &x, sizeof(bits));
        EXPECT_EQ(payload, bits);
    }

    const Block a = {{1, 2, 3, 4, 5, 6, 7, 8}};
    Block untouched = {{9, 9, 9, 9, 9, 9, 9, 9}};
    // A count of 0 is valid: nothing is written and nothing is reported.
    SND_DspAdd(0, a.v, a.v + 4, untouched.v);
    SND_DspScale(0, 2.0f, untouched.v);
    for (float x : untouched.v)
        EXPECT_EQ(9.0f, x);
    EXPECT_EQ(0, asserts.Count());

    // 6 & 3 is 2, so the count is not a multiple of four.
    SND_DspScale(6, 2.0f, untouched.v);
    EXPECT_TRUE(asserts.Saw("((count & 3) == 0)"));
    asserts.Clear();
    Block same = a;
    // Unlike SND_DspAdd, the square must not write over its own input.
    SND_DspSquare(4, same.v, same.v);
    EXPECT_TRUE(asserts.Saw("(a != c)"));
    asserts.Clear();
    // The count of 4 is valid and v + 1 lies 4 bytes past a 16-byte boundary, so the one report is
    // for the alignment.
    SND_DspScale(4, 2.0f, untouched.v + 1);
    EXPECT_EQ(1, asserts.Count()); // unaligned
}

// Magnitude of the filter's response at w radians per sample, found by evaluating the transfer
// function at z = e^(jw). The coefficients are stored as b0, b1, b2, a1, a2, already divided by
// a0, hence the 1.0 in the denominator.
float Gain(const SndBiquadCoef &k, double w)
{
    const std::complex<double> z1 = std::polar(1.0, -w);
    const std::complex<double> z2 = z1 * z1;
    const double b0 = k.s[0], b1 = k.s[1], b2 = k.s[2], a1 = k.s[3], a2 = k.s[4];
    return static_cast<float>(std::abs((b0 + b1 * z1 + b2 * z2) / (1.0 + a1 * z1 + a2 * z2)));
}

TEST(SoundDsp, HighShelfPassesDcAndCutsTheTopByTheGain)
{
    EngineAssertCapture asserts;
    SndBiquadCoef k;
    SndBiquadCoef single;
    for (SndDspPrecision precision : {SND_DSP_SINGLE, SND_DSP_DOUBLE}) {
        SND_DspHighShelf(48000.0f, -20.0f, 10000.0f, 1.1f, &k, precision);
        // At DC z is 1, so the response is just the sum of the b terms over the sum of the a
        // terms.
        EXPECT_NEAR(1.0f, (k.s[0] + k.s[1] + k.s[2]) / (1.0f + k.s[3] + k.s[4]), 1e-5f) << precision;
        // At half the sample rate z is -1, which flips the sign of b1 and a1. A gain of -20 dB is
        // 10^(-20/20) = 0.1, and its square root is the half-way gain of -10 dB, about 0.316.
        const float nyquist = (k.s[0] - k.s[1] + k.s[2]) / (1.0f - k.s[3] + k.s[4]);
        EXPECT_NEAR(0.1f, nyquist, 1e-5f) << precision;
        EXPECT_NEAR(0.31622776f, std::sqrt(nyquist), 1e-6f) << precision; // A
        // The midpoint of the shelf (-10 dB) sits at f0.
        EXPECT_NEAR(0.31622776f, Gain(k, 2.0 * M_PI * 10000.0 / 48000.0), 1e-3f) << precision;
        // The next pass overwrites k, so the single precision design is set aside. After the loop
        // k holds the double precision one.
        if (precision == SND_DSP_SINGLE)
            single = k;
    }
    // The two designs are the same filter, rounded apart in the last bits at most.
    for (int i = 0; i < 5; ++i)
        EXPECT_NEAR(single.s[i], k.s[i], 1e-6f) << i;
    EXPECT_EQ(0, asserts.Count());

    // Zero (or any frequency below the floor) designs at w0 = pi * 0.000001, not at 0, where the
    // shelf would lose its slope term and b0 would equal b2.
    SndBiquadCoef atZero;
    SndBiquadCoef belowFloor;
    SND_DspHighShelf(48000.0f, -20.0f, 0.0f, 1.1f, &atZero);
    // 0.01 Hz is 0.01 / 24000, about 0.0000004 of half the sample rate. That is below the floor of
    // 0.000001, so both calls must give the same bits.
    SND_DspHighShelf(48000.0f, -20.0f, 0.01f, 1.1f, &belowFloor);
    EXPECT_EQ(0, std::memcmp(&atZero, &belowFloor, sizeof(atZero)));
    EXPECT_NE(atZero.s[0], atZero.s[2]);
    EXPECT_EQ(0, asserts.Count());

    SND_DspHighShelf(500.0f, 60.0f, 100.0f, 40.0f, &k); // rate, gain and Q out of range
    // Each bad argument is reported on its own; the frequency of 100 Hz adds no report.
    EXPECT_EQ(3, asserts.Count());
}

TEST(SoundDsp, BiquadFiltersBlockByBlockLikeOneBlockAndCarriesItsState)
{
    SndBiquadCoef k;
    SND_DspHighShelf(48000.0f, -20.0f, 10000.0f, 1.1f, &k);
    const Block input = {{1.0f, 0.0f, -0.5f, 0.25f, 0.75f, -1.0f, 0.0f, 0.5f}};

    Block whole = input;
    SndBiquadState wholeState = {};
    SND_DspBiquad(&k, &wholeState, 8, whole.v);

    Block parts = input;
    SndBiquadState partState = {};
    SND_DspBiquad(&k, &partState, 4, parts.v);
    // Goes on from the state the first four samples left. Starting again from a zero state would
    // lose the history and change the samples after the split.
    SND_DspBiquad(&k, &partState, 4, parts.v + 4);
    // Splitting must not change a single bit, so the check compares memory and allows no
    // tolerance.
    EXPECT_EQ(0, std::memcmp(whole.v, parts.v, sizeof(whole.v)));
    EXPECT_EQ(0, std::memcmp(&wholeState, &partState, sizeof(wholeState)));

    // Against the direct form in double precision (the offsets are far below the tolerance).
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    for (int i = 0; i < 8; ++i) {
        const double x = input.v[i];
        const double y = k.s[0] * x + k.s[1] * x1 + k.s[2] * x2 - k.s[3] * y1 - k.s[4] * y2;
        // The older slot is filled first; the other way round, x2 would receive the new sample and
        // the previous one would be lost.
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        EXPECT_NEAR(y, whole.v[i], 1e-5) << i;
    }
    // s[2] holds the newest output, while s[0] and s[1] hold the last two inputs, newest first.
    EXPECT_FLOAT_EQ(static_cast<float>(y1), wholeState.s[2]);

    // The anti-denormal offset: the k-th sample of each group enters as x + k*c and is kept
    // in the history as x + (k+1)*c, so silence through a pass-through filter shows it.
    const float c = 2.3283064e-10f;
    const SndBiquadCoef pass = {{1.0f, 0.0f, 0.0f, 0.0f, 0.0f}};
    Block silence = {};
    SndBiquadState passState = {};
    SND_DspBiquad(&pass, &passState, 8, silence.v);
    // The offset starts again at 0 with each group of four, so it does not grow with the length of
    // the block.
    const float expected[8] = {0.0f, c, 2.0f * c, 3.0f * c, 0.0f, c, 2.0f * c, 3.0f * c};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(expected[i], silence.v[i]) << i;
    // The last sample has k = 3: it went in and came out as 3c but was kept as 4c. The one before
    // it, with k = 2, was kept as 3c.
    EXPECT_EQ(4.0f * c, passState.s[0]);
    EXPECT_EQ(3.0f * c, passState.s[1]);
    EXPECT_EQ(3.0f * c, passState.s[2]);
}

TEST(SoundDsp, PlainBiquadTakesAnyCountAndAlignmentWithoutTheOffset)
{
    EngineAssertCapture asserts;
    SndBiquadCoef k;
    SND_DspHighShelf(48000.0f, -20.0f, 10000.0f, 1.1f, &k);
    const Block input = {{1.0f, 0.0f, -0.5f, 0.25f, 0.75f, -1.0f, 0.0f, 0.5f}};

    Block whole = input;
    SndBiquadState wholeState = {};
    // Covers v[1] to v[7] and must leave v[0] alone, which is checked below.
    SND_DspBiquadPlain(&k, &wholeState, 7, whole.v + 1); // unaligned, not a multiple of 4
    Block parts = input;
    SndBiquadState partState = {};
    // The same seven samples in two calls, v[1] to v[3] and then v[4] to v[7], with the state
    // carried across.
    SND_DspBiquadPlain(&k, &partState, 3, parts.v + 1);
    SND_DspBiquadPlain(&k, &partState, 4, parts.v + 4);
    EXPECT_EQ(0, std::memcmp(whole.v, parts.v, sizeof(whole.v)));
    EXPECT_EQ(0, std::memcmp(&wholeState, &partState, sizeof(wholeState)));
    EXPECT_EQ(input.v[0], whole.v[0]);

    // No offset: silence through a pass-through filter stays exactly silent.
    const SndBiquadCoef pass = {{1.0f, 0.0f, 0.0f, 0.0f, 0.0f}};
    Block silence = {};
    SndBiquadState passState = {};
    SND_DspBiquadPlain(&pass, &passState, 8, silence.v);
    // Exact zeros are expected here, where the block form above gives small multiples of its
    // offset.
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(0.0f, silence.v[i]) << i;
    EXPECT_EQ(0.0f, passState.s[0]);
    EXPECT_EQ(0, asserts.Count());
}

} // namespace
