/*
 * Drives the per-site warning limiter and checks the exact text it emits. Each test installs a
 * ZkCapture first, so warnings and asserts land in vectors that can be counted. The sites are
 * static and keep their counts between tests, so a test resets or reads the counters it relies on
 * before it reports.
 */
#include <gtest/gtest.h>

#include <string>

#include "zk/physics/include/phys_warning.h"
#include "zk/zk_test_support.h"

namespace {

// Zero as the first argument means no lifetime limit; the second is the limit per run, and false
// as the third makes the site assert.
phys_limited_warning s_twicePerRun(0, 2, true);
phys_limited_warning s_threeInAll(3, 10, true);
phys_limited_warning s_asserting(0, 1, false);

TEST(PhysLimitedWarning, RunLimitTwoPrintsTwiceInEachRun)
{
    ZkCapture capture;
    capture.Install();
    phys_limited_warning_reset_run_counts();
    const int lifetime = s_twicePerRun.m_lifetime_count.load();
    // Reports past the limit still count: five calls print two lines but raise both counters by
    // five.
    for (int i = 0; i < 5; ++i)
        phys_limited_warning_report(&s_twicePerRun, "source/site.cpp", 12, "a < b", "site message");
    ASSERT_EQ(capture.warnings.size(), 2u);
    EXPECT_EQ(capture.warnings[0], "source/site.cpp(12) - 'a < b' \"site message\"\n");
    EXPECT_EQ(s_twicePerRun.m_run_count.load(), 5);

    phys_limited_warning_reset_run_counts();
    EXPECT_EQ(s_twicePerRun.m_run_count.load(), 0);
    EXPECT_EQ(s_twicePerRun.m_lifetime_count.load(), lifetime + 5);
    for (int i = 0; i < 3; ++i)
        phys_limited_warning_report(&s_twicePerRun, "source/site.cpp", 12, "a < b", "site message");
    EXPECT_EQ(capture.warnings.size(), 4u);
    EXPECT_TRUE(capture.fatals.empty());
}

TEST(PhysLimitedWarning, LifetimeLimitHoldsAcrossRunsAndAssertingSitesAssert)
{
    ZkCapture capture;
    capture.Install();
    s_threeInAll.m_lifetime_count.store(0); // the test's own site starts its life here
    // Six reports stay under the run limit of ten; the lifetime limit of three lets through two,
    // then one, then none.
    for (int run = 0; run < 3; ++run) {
        phys_limited_warning_reset_run_counts();
        phys_limited_warning_report(&s_threeInAll, "f.cpp", 1, "x", "lifetime");
        phys_limited_warning_report(&s_threeInAll, "f.cpp", 1, "x", "lifetime");
    }
    EXPECT_EQ(capture.warnings.size(), 3u);
    phys_limited_warning_report(&s_asserting, "g.cpp", 2, "y", "asserted");
    phys_limited_warning_report(&s_asserting, "g.cpp", 2, "y", "asserted");
    ASSERT_EQ(capture.fatals.size(), 1u);
    EXPECT_EQ(capture.fatals[0], "ASSERT in g.cpp(2):\n\"y\" - asserted");
    EXPECT_EQ(capture.warnings.size(), 3u);
}

TEST(PhysLimitedWarning, PrintedLineIsCutAt512Bytes)
{
    ZkCapture capture;
    capture.Install();
    const std::string message(1000, 'm');
    phys_warning_print("file.cpp", 7, "expr", message.c_str());
    ASSERT_EQ(capture.warnings.size(), 1u);
    // The text before the message takes 22 characters, which leaves 489 for the message.
    EXPECT_EQ(capture.warnings[0].size(), 511u);
    EXPECT_EQ(capture.warnings[0].rfind("file.cpp(7) - 'expr' \"mmm", 0), 0u);
}

} // namespace
