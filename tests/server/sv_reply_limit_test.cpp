// The limits on status and query replies: each sender's budget, the total, their refill.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "server/sv_reply_limit.h"

namespace {

struct Limiter {
    // The member's initializer runs before this body, so the reset gets an allocated limiter.
    Limiter() { SV_ReplyLimitReset(limiter.get()); }
    // How many of count requests from the address at time now are allowed.
    int Allowed(uint32_t address, int count, int now)
    {
        int allowed = 0;
        // The requests share one time, so nothing refills between them.
        for (int i = 0; i < count; ++i)
            allowed += SV_ReplyLimitAllows(limiter.get(), address, now);
        return allowed;
    }
    std::unique_ptr<ReplyLimiter> limiter = std::make_unique<ReplyLimiter>();
};

TEST(ReplyLimit, EachSenderHasItsBurstAndRateAndTheTotalCapsThemAll)
{
    struct Step {
        uint32_t address;
        int count;
        int now;
        int allowed;
    };
    struct Case {
        const char *what;
        std::vector<Step> steps;
    };
    // The steps of a case share one limiter. In the first, 250 ms after the last request gives two
    // replies, not two and a half. In the fourth, the clock going back to 4000 gives nothing but
    // becomes the new base, so 4100 gives one. In the last, the time wraps to a negative number,
    // yet the 150 ms passed still give one.
    const Case cases[] = {
        {"a burst, then one each tenth of a second", {{1, 30, 1000, 10}, {1, 5, 1100, 1}, {1, 5, 1350, 2}}},
        {"a flood from one sender leaves another its burst", {{1, 500, 5, 10}, {2, 12, 5, 10}, {1, 3, 5, 0}}},
        {"a long quiet refills a whole burst, no more", {{1, 10, 0, 10}, {1, 30, 100000, 10}}},
        {"a clock that went back refills nothing", {{1, 10, 5000, 10}, {1, 3, 4000, 0}, {1, 3, 4100, 1}}},
        {"a clock that wraps goes on", {{1, 10, 0x7FFFFFF0, 10}, {1, 3, static_cast<int>(0x7FFFFFF0u + 150u), 1}}},
    };
    for (const Case &c : cases) {
        Limiter limiter;
        for (const Step &step : c.steps)
            EXPECT_EQ(step.allowed, limiter.Allowed(step.address, step.count, step.now)) << c.what;
    }

    // Many senders together: the total's burst, then its rate.
    Limiter many;
    int allowed = 0;
    // Three requests stay within each sender's own burst of ten, so only the total can refuse any
    // of the 300.
    for (uint32_t address = 1; address <= 100; ++address)
        allowed += many.Allowed(address * 0x01000000u, 3, 0);
    EXPECT_EQ(REPLY_LIMIT_TOTAL_BURST, allowed);
    allowed = 0;
    // New senders have unused budgets, so what passes is the total's refill over 10 ms, a
    // hundredth of its rate per second.
    for (uint32_t address = 101; address <= 200; ++address)
        allowed += many.Allowed(address * 0x01000000u, 1, 10);
    EXPECT_EQ(REPLY_LIMIT_TOTAL_PER_SECOND / 100, allowed);
}

} // namespace
