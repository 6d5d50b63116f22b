/*
 * Pins the random generators to exact sequences, so that a given seed keeps giving the same
 * numbers. Three separate states appear: a shared seed behind the range functions, a state for
 * each thread behind I_rand, and an int owned by the caller for RandWithSeed. The two distribution
 * functions are checked against known values of the normal curve.
 */
#include "universal/com_random.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

// Puts the shared seed back after each test, since it outlives the fixture and later tests would
// otherwise inherit it.
class ComRandomTest : public ::testing::Test {
protected:
    void SetUp() override { m_saved = *Com_GetRandomSeedPtr(); }
    void TearDown() override { Com_SetRandomSeed(m_saved); }
    uint32_t m_saved = 0;
};

// One generator step, written out apart from the tested code as a reference. Unsigned overflow
// wraps modulo 2^32, and the sequence relies on that.
uint32_t Step(uint32_t seed)
{
    return seed * 214013u + 2531011u;
}

} // namespace

TEST_F(ComRandomTest, SharedGeneratorFollowsItsSeed)
{
    Com_SetRandomSeed(0x89ABCDEFu);
    uint32_t expected = Step(0x89ABCDEFu);
    EXPECT_EQ(static_cast<int>(expected >> 17), RandomIntRange(0, 32768));
    EXPECT_EQ(expected, *Com_GetRandomSeedPtr());

    uint32_t before = *Com_GetRandomSeedPtr();
    // An empty range still uses up one draw, so the later sequence does not depend on the bounds.
    EXPECT_EQ(5, RandomIntRange(5, 5));
    EXPECT_EQ(Step(before), *Com_GetRandomSeedPtr());
    EXPECT_EQ(1.0f, RandomFloatRange(1.0f, 1.0f));
    EXPECT_EQ(Step(Step(before)), *Com_GetRandomSeedPtr());

    Com_SetRandomSeed(1234u);
    float f1 = RandomFloatRange(-3.0f, 7.0f);
    int i1 = RandomIntRange(-100, 100);
    float f2 = RandomFloatRange(0.0f, 1.0f);
    Com_SetRandomSeed(1234u);
    EXPECT_EQ(f1, RandomFloatRange(-3.0f, 7.0f));
    EXPECT_EQ(i1, RandomIntRange(-100, 100));
    EXPECT_EQ(f2, RandomFloatRange(0.0f, 1.0f));

    // The result formula, exactly.
    Com_SetRandomSeed(99u);
    uint32_t r = Step(99u) >> 17;
    EXPECT_EQ(-3.0f + static_cast<float>(r) * 10.0f / 32768.0f, RandomFloatRange(-3.0f, 7.0f));
    r = Step(Step(99u)) >> 17;
    // The second draw from seed 99 is 28001: 200 * 28001 >> 15 is 170, so the result is 70.
    EXPECT_EQ(-100 + static_cast<int>((200LL * r) >> 15), RandomIntRange(-100, 100));
}

TEST_F(ComRandomTest, RangesStayHalfOpen)
{
    Com_SetRandomSeed(7u);
    for (int i = 0; i < 2000; ++i) {
        int v = RandomIntRange(-3, 4);
        EXPECT_GE(v, -3);
        EXPECT_LT(v, 4);
        float f = RandomFloatRange(2.0f, 3.0f);
        EXPECT_GE(f, 2.0f);
        EXPECT_LT(f, 3.0f);
    }
    // A full-width range cannot overflow: the product is taken in 64 bits.
    Com_SetRandomSeed(0xFFFFFFFFu);
    int wide = RandomIntRange(-2000000000, 2000000000);
    EXPECT_GE(wide, -2000000000);
    EXPECT_LT(wide, 2000000000);
}

TEST(ComRandomCrt, FifteenBitGeneratorPerThread)
{
    I_srand(1);
    // Seed 1 steps to 2745024, whose bits 16 to 30 give 41. The shift by 17 used for the shared
    // seed would give 20.
    EXPECT_EQ(41, I_rand());
    EXPECT_EQ(18467, I_rand());
    EXPECT_EQ(6334, I_rand());
    I_srand(1);
    EXPECT_EQ(41.0f / 32768.0f, RandomFloat());
    EXPECT_EQ(2.0f * (18467.0f / 32768.0f) - 1.0f, RandomFloatSigned());

    // Another thread starts from its own state (seed 1) whatever this one did.
    I_srand(555);
    int first = -1;
    std::thread other([&first] { first = I_rand(); });
    other.join();
    EXPECT_EQ(41, first);

    for (int i = 0; i < 1000; ++i) {
        int v = I_rand();
        EXPECT_GE(v, 0);
        EXPECT_LE(v, I_RAND_MAX);
    }
}

TEST(ComRandomSeeded, RandWithSeed)
{
    int seed = 0;
    EXPECT_EQ(0, RandWithSeed(&seed));
    EXPECT_EQ(12345, seed);

    // The division rounds toward zero: a state of -65537 gives -1 & 0x7FFF, not -2 & 0x7FFF.
    // Solve seed * 1103515245 + 12345 = -65537 with the multiplier's inverse modulo 2^32.
    uint32_t inverse = 1103515245u;
    // Newton's iteration: an odd number is its own inverse modulo 8, and a round doubles those 3
    // correct bits, so four rounds pass 32 bits and the fifth is spare.
    for (int i = 0; i < 5; ++i)
        inverse *= 2u - 1103515245u * inverse;
    uint32_t target = static_cast<uint32_t>(-65537);
    seed = static_cast<int>((target - 12345u) * inverse);
    EXPECT_EQ(0x7FFF, RandWithSeed(&seed));
    EXPECT_EQ(-65537, seed);

    int a = 42;
    int b = 42;
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(RandWithSeed(&a), RandWithSeed(&b));
}

TEST(ComRandomDistributions, GaussianAndNormal)
{
    EXPECT_EQ(0.39894228f, Com_GaussianDensity(0.0f));
    EXPECT_NEAR(0.24197072f, Com_GaussianDensity(1.0f), 1e-7f);
    EXPECT_EQ(Com_GaussianDensity(-1.5f), Com_GaussianDensity(1.5f));

    EXPECT_EQ(0.5f, Com_NormalDistribution(0.0f));
    EXPECT_NEAR(0.975002f, Com_NormalDistribution(1.96f), 1e-6f);
    EXPECT_NEAR(0.158655f, Com_NormalDistribution(-1.0f), 1e-6f);
    EXPECT_NEAR(1.0f, Com_NormalDistribution(0.7f) + Com_NormalDistribution(-0.7f), 1e-6f);
    EXPECT_NEAR(1.0f, Com_NormalDistribution(8.0f), 1e-7f);
}
