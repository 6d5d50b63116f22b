/*
 * A multiplicative congruential generator: each step multiplies the state by 16807 modulo 2^31 -
 * 1, and the result is both the value returned and the next state, so equal seeds give equal
 * sequences.
 */
#include "Nimbrel/bdCore/bdRandom.h"

#include "Nimbrel/bdPlatform/bdPlatformClock.h"
#include "Nimbrel/bdPlatform/bdPlatformLog.h"

static constexpr uint32_t ZERO_SEED_REPLACEMENT = 12195257;
static constexpr uint32_t SCHRAGE_Q = 127773;
static constexpr int32_t SCHRAGE_R = 2836;
static constexpr int32_t MULTIPLIER = 16807;
static constexpr int32_t MODULUS = 2147483647;

bdRandom::bdRandom()
{
    setSeed(static_cast<uint32_t>(bdPlatformClock::ticks()));
}

void bdRandom::setSeed(uint32_t seed)
{
    // A state of 0 would make next() return 2147483647 on every call.
    if (seed == 0) {
        bdLogWarn("random", "Shouldn't use 0 for seed. 12,195,257 used instead.");
        seed = ZERO_SEED_REPLACEMENT;
    }
    m_state = seed;
}

uint32_t bdRandom::next()
{
    const uint32_t q = m_state / SCHRAGE_Q;
    const uint32_t r = m_state % SCHRAGE_Q;
    // Schrage's split keeps the product within 32 bits, as 2147483647 = 16807 * 127773 + 2836.
    // State 127773 gives q = 1, r = 0 and x = -2836, which the modulus lifts to 2147480811.
    int32_t x = MULTIPLIER * static_cast<int32_t>(r) - SCHRAGE_R * static_cast<int32_t>(q);
    if (x <= 0)
        x += MODULUS;
    m_state = static_cast<uint32_t>(x);
    return m_state;
}

void bdRandom::getRandomBytes(void *buffer, uint32_t length)
{
    uint8_t *bytes = static_cast<uint8_t *>(buffer);
    for (uint32_t i = 0; i < length; ++i)
        bytes[i] = static_cast<uint8_t>(next());
}
