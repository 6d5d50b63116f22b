/*
 * Steps a linear congruential generator whose whole state is the caller's 32-bit seed, so equal
 * seeds give equal sequences.
 */
#include "bgame/bg_random.h"

static uint32_t BG_NextSeed(int32_t *seed)
{
    // Unsigned arithmetic wraps modulo 2^32, where signed overflow would be undefined.
    const uint32_t next = static_cast<uint32_t>(*seed) * 214013u + 2531011u;
    *seed = static_cast<int32_t>(next);
    return next;
}

void BG_SeedRandom(int32_t *seed)
{
    const uint32_t low = static_cast<uint32_t>(*seed) & 0xFF;
    uint32_t mixed = static_cast<uint32_t>(*seed) ^ (low << 8);
    // A seed of 1 ends as 0x01010101, so small seeds also differ in their upper bits.
    mixed ^= (low << 24) ^ (low << 16);
    *seed = static_cast<int32_t>(mixed);
}

int BG_RandomInt(int32_t *seed)
{
    return static_cast<int>(BG_NextSeed(seed) >> 17);
}

int BG_RandomIntRange(int min, int max, int32_t *seed)
{
    const int value = static_cast<int>(BG_NextSeed(seed) >> 17);
    // With max above min, max itself is not returned: min 10, max 20 and value 32767 give 10 +
    // (327670 >> 15) = 19.
    return min + ((value * (max - min)) >> 15);
}

float BG_RandomFloatFromSeed(int32_t *seed)
{
    return static_cast<float>(BG_NextSeed(seed) >> 17) / 32768.0f;
}

void BG_AdvanceSeed4(int32_t *seed)
{
    for (int i = 0; i < 4; ++i)
        BG_NextSeed(seed);
}
