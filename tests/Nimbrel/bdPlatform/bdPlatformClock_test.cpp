/*
 * Checks whole-second differences between 32-bit millisecond counts, then drives the platform
 * clock and the stopwatch from a test clock, so elapsed times are exact without sleeping.
 */
#include <gtest/gtest.h>

#include "Nimbrel/bdCore/bdStopwatch.h"
#include "Nimbrel/bdPlatform/bdPlatformClock.h"
#include "support/bd_test_support.h"

TEST(bdPlatformClockTest, WholeSecondsAcrossTheWrap)
{
    struct Case {
        uint32_t start, now, seconds;
    };
    // The difference survives the wrap: from 0xFFFFFFFF - 4000 to 1000 is 5001 ms, so 5 whole
    // seconds. Fractions are dropped, so 4999 ms gives 4.
    const Case cases[] = {{0xFFFFFFFFu - 255, 256, 0}, {1000, 5999, 4}, {1000, 6000, 5}, {0xFFFFFFFFu - 4000, 1000, 5}};
    for (const Case &c : cases)
        EXPECT_EQ(c.seconds, bdPlatformClock::elapsedThousandths(c.start, c.now)) << c.start << " " << c.now;
}

TEST(bdPlatformClockTest, TicksAndStopwatchFollowTheTestClock)
{
    bdTestClock clock(5000);
    EXPECT_EQ(5000u, bdPlatformClock::getTickCount());
    const uint64_t start = bdPlatformClock::ticks();
    clock.advanceMilliseconds(1500);
    EXPECT_FLOAT_EQ(1.5f, bdPlatformClock::elapsedSeconds(start, bdPlatformClock::ticks()));
    EXPECT_EQ(6500u, bdPlatformClock::getTickCount());

    bdStopwatch watch;
    EXPECT_EQ(0.0f, watch.getElapsedSeconds());
    watch.start();
    clock.advanceMilliseconds(250);
    EXPECT_FLOAT_EQ(0.25f, watch.getElapsedSeconds());
    watch.stop();
    clock.advanceMilliseconds(100000);
    // A stopped watch reads zero, not the 0.25 s it had reached.
    EXPECT_EQ(0.0f, watch.getElapsedSeconds());
    // The millisecond tick wraps at 2^32 like the system's.
    clock.setMilliseconds(0x100000005ull);
    EXPECT_EQ(5u, bdPlatformClock::getTickCount());
}
