/*
 * Derives seconds and wrapping millisecond stamps from one nanosecond counter.
 */
#include "Nimbrel/bdPlatform/bdPlatformClock.h"

#include "win32/win_critsect.h"

// Sys_GetPerformanceCounter counts nanoseconds.
static constexpr double TICKS_PER_SECOND = 1e9;
static constexpr uint64_t TICKS_PER_MILLISECOND = 1000000;

uint64_t bdPlatformClock::ticks()
{
    return static_cast<uint64_t>(Sys_GetPerformanceCounter());
}

float bdPlatformClock::elapsedSeconds(uint64_t start, uint64_t end)
{
    // The signed cast keeps reversed stamps small: start 2000000000 and end 500000000 give -1.5,
    // not a huge unsigned span.
    return static_cast<float>(static_cast<double>(static_cast<int64_t>(end - start)) / TICKS_PER_SECOND);
}

uint32_t bdPlatformClock::elapsedThousandths(uint32_t start, uint32_t now)
{
    const uint64_t difference = now >= start ? static_cast<uint64_t>(now) - start
                                             : static_cast<uint64_t>(now) + 0xFFFFFFFFull - start;
    // Division drops the remainder, so 2999 milliseconds count as 2 seconds.
    return static_cast<uint32_t>(difference / 1000);
}

uint32_t bdPlatformClock::getTickCount()
{
    return static_cast<uint32_t>(ticks() / TICKS_PER_MILLISECOND);
}
