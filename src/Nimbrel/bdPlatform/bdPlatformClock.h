#pragma once
// The library's clocks: the high-resolution performance counter and the 32-bit millisecond
// tick count. Both read the engine's performance counter, so one test hook drives them.
#include <cstdint>

class bdPlatformClock {
public:
    static uint64_t ticks();
    static float elapsedSeconds(uint64_t start, uint64_t end);
    // Whole seconds between two millisecond stamps, across one wrap of the 32-bit counter.
    static uint32_t elapsedThousandths(uint32_t start, uint32_t now);
    // Milliseconds since start-up, wrapping at 2^32.
    static uint32_t getTickCount();
};
