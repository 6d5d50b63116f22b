/*
 * Keeps two separate linear congruential generators, one shared by the program and one per thread,
 * and scales their 15-bit outputs to ranges. RandWithSeed touches neither, as its state is the
 * caller's. The density and distribution functions at the end are pure calculations.
 */
#include "universal/com_random.h"

#include <cmath>

static uint32_t s_randomSeed = 0x89ABCDEFu;

// The run time keeps its generator state per thread, starting from 1.
static thread_local uint32_t t_crtHoldRand = 1;

int I_rand()
{
    // Unsigned arithmetic makes the wrap well defined. From the initial state 1 the next state is
    // 2745024, which returns 41.
    t_crtHoldRand = t_crtHoldRand * 214013u + 2531011u;
    return static_cast<int>((t_crtHoldRand >> 16) & 0x7FFFu);
}

void I_srand(uint32_t seed)
{
    t_crtHoldRand = seed;
}

void Com_SetRandomSeed(uint32_t seed)
{
    s_randomSeed = seed;
}

uint32_t *Com_GetRandomSeedPtr()
{
    return &s_randomSeed;
}

// Top 15 bits of the next shared state.
static uint32_t NextSharedRandom()
{
    s_randomSeed = s_randomSeed * 214013u + 2531011u;
    return s_randomSeed >> 17;
}

float RandomFloatRange(float min, float max)
{
    float r = static_cast<float>(NextSharedRandom());
    return min + r * (max - min) / 32768.0f;
}

int RandomIntRange(int min, int max)
{
    int64_t r = static_cast<int64_t>(NextSharedRandom());
    // The 64-bit product cannot overflow. For 10 to 20 with r = 32767, 327670 >> 15 is 9, giving
    // 19.
    int64_t span = static_cast<int64_t>(max) - min;
    return min + static_cast<int>((span * r) >> 15);
}

float RandomFloat()
{
    return static_cast<float>(I_rand()) / 32768.0f;
}

float RandomFloatSigned()
{
    return RandomFloat() * 2.0f - 1.0f;
}

int RandWithSeed(int *seed)
{
    uint32_t next = static_cast<uint32_t>(*seed) * 1103515245u + 12345u;
    *seed = static_cast<int>(next);
    // Signed division truncates toward zero, so a shift would change the sequence: -1 gives 0
    // here, not 32767.
    return (*seed / 65536) & 0x7FFF;
}

float Com_GaussianDensity(float x)
{
    return std::exp(-(x * x) / 2.0f) * 0.39894228f;
}

float Com_NormalDistribution(float x)
{
    // erf by Abramowitz and Stegun 7.1.26
    float z = std::fabs(x) / std::sqrt(2.0f);
    float t = 1.0f / (1.0f + 0.3275911f * z);
    float poly = ((((1.061405429f * t - 1.453152027f) * t + 1.421413741f) * t - 0.284496736f) * t + 0.254829592f) * t;
    float erf = 1.0f - poly * std::exp(-z * z);
    float sign = x > 0.0f ? 1.0f : (x < 0.0f ? -1.0f : 0.0f);
    return 0.5f * (1.0f + sign * erf);
}
