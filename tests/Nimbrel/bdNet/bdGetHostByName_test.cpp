#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "Nimbrel/bdNet/bdGetHostByName.h"
#include "support/bd_test_support.h"

namespace {
class bdGetHostByNameTest : public bdLibraryTest {
protected:
    // Waits for the lookup thread to finish (at most two seconds).
    static bool WaitForResult(const bdGetHostByName &lookup)
    {
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (lookup.getStatus() == bdGetHostByName::BD_LOOKUP_PENDING) {
            if (std::chrono::steady_clock::now() > giveUp)
                return false;
            std::this_thread::yield();
        }
        return true;
    }

    bdTestClock m_clock;
    bdLogCapture m_log;
};
} // namespace

// A dotted address resolves to itself on the lookup thread; only one lookup runs per object
// until quit.
TEST_F(bdGetHostByNameTest, ADottedAddressResolvesToItself)
{
    bdGetHostByName lookup(0);
    ASSERT_TRUE(lookup.start("127.0.0.7", bdGetHostByNameConfig()));
    EXPECT_EQ(1, m_log.count("Lookup started for 127.0.0.7."));
    EXPECT_FALSE(lookup.start("127.0.0.8", bdGetHostByNameConfig()));
    ASSERT_TRUE(WaitForResult(lookup));
    ASSERT_EQ(bdGetHostByName::BD_LOOKUP_SUCCEEDED, lookup.getStatus());
    ASSERT_EQ(1u, lookup.getNumAddresses());
    EXPECT_TRUE(lookup.getAddressAt(0) == bdInAddr("127.0.0.7"));
    EXPECT_FALSE(lookup.start("127.0.0.8", bdGetHostByNameConfig()));
    EXPECT_EQ(2, m_log.count("Cannot start a host name lookup unless class is in the uninitialized state."));

    EXPECT_FALSE(lookup.getAddressAt(2).isValid());
    EXPECT_EQ(1, m_log.count("No address at index 2 , blank bdInAddr returned"));
    EXPECT_FALSE(lookup.getAddressAt(4).isValid());
    EXPECT_EQ(1, m_log.count("Address at index 4 is outside the array , blank bdInAddr returned"));

    lookup.pump();
    EXPECT_EQ(1, m_log.count("Pumping class while no active lookup. This is perfectly safe but not necessary."));
    lookup.quit();
    EXPECT_EQ(bdGetHostByName::BD_LOOKUP_UNINITIALIZED, lookup.getStatus());
    ASSERT_TRUE(lookup.start("127.0.0.8", bdGetHostByNameConfig()));
    ASSERT_TRUE(WaitForResult(lookup));
    EXPECT_TRUE(lookup.getAddressAt(0) == bdInAddr("127.0.0.8"));
}

// A name that is neither a host name nor an address fails without a system lookup; a time-out
// outside 1 to 40 s is warned about and kept.
TEST_F(bdGetHostByNameTest, AnUnresolvableNameFails)
{
    bdGetHostByName lookup(64 * 1024);
    bdGetHostByNameConfig config;
    config.m_timeout = 0.5f;
    ASSERT_TRUE(lookup.start("1.2.3.4.5", config));
    EXPECT_EQ(1, m_log.count("Lookup timeout set to 0.500000 seconds. This is outside the normal recommended range"));
    ASSERT_TRUE(WaitForResult(lookup));
    EXPECT_EQ(bdGetHostByName::BD_LOOKUP_FAILED, lookup.getStatus());
    EXPECT_EQ(0u, lookup.getNumAddresses());
    lookup.cancelLookup();
    EXPECT_EQ(1, m_log.count("No pending lookup to cancel"));
}

// Lookups ended every way the peer stack ends them: awaited, quit at once (the thread may still
// be resolving), and timed out and then quit. A result that lands after a cancel or time-out is
// allowed, and a quit always joins the thread; under the thread checker in CI.
TEST_F(bdGetHostByNameTest, StressLookupsEndedEveryWay)
{
    bdGetHostByName lookup(64 * 1024);
    bdGetHostByNameConfig config;
    config.m_timeout = 1.0f;
    for (int round = 0; round < 30; ++round) {
        ASSERT_TRUE(lookup.start("127.0.0.9", config)) << round;
        switch (round % 3) {
        case 0:
            ASSERT_TRUE(WaitForResult(lookup));
            ASSERT_EQ(bdGetHostByName::BD_LOOKUP_SUCCEEDED, lookup.getStatus());
            EXPECT_TRUE(lookup.getAddressAt(0) == bdInAddr("127.0.0.9"));
            break;
        case 1:
            break;
        default: {
            m_clock.advanceMilliseconds(1001);
            lookup.pump();
            const int32_t status = lookup.getStatus();
            EXPECT_TRUE(status == bdGetHostByName::BD_LOOKUP_TIMED_OUT ||
                        status == bdGetHostByName::BD_LOOKUP_SUCCEEDED)
                << status;
            break;
        }
        }
        lookup.quit();
        ASSERT_EQ(bdGetHostByName::BD_LOOKUP_UNINITIALIZED, lookup.getStatus());
    }
}
