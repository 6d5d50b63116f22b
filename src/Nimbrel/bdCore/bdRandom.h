#pragma once
// The seeded pseudo-random generator (Park and Miller's minimal standard). Never a source of
// secrets: those come from bdPlatformRandom.
#include <cstdint>

class bdRandom {
public:
    // Seeded from the performance counter.
    bdRandom();
    // A seed of 0 warns and uses 12195257.
    void setSeed(uint32_t seed);
    // The next value in 1 .. 2^31 - 2.
    uint32_t next();
    // Each byte is the low 8 bits of one next().
    void getRandomBytes(void *buffer, uint32_t length);

private:
    uint32_t m_state = 1;
};
