#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <vector>

#include "Nimbrel/bdCore/bdSemaphore.h"
#include "Nimbrel/bdCore/bdThread.h"
#include "support/bd_test_support.h"

namespace {
// Work that records its argument and, when gated, waits until the test lets it finish.
class GatedWork : public bdRunnable {
public:
    explicit GatedWork(bool gated) : m_gated(gated) {}
    uint32_t run(void *argument) override
    {
        m_sawNull = argument == nullptr;
        if (argument)
            std::memcpy(&m_argument, argument, sizeof(m_argument));
        m_started.release();
        if (m_gated)
            m_finish.wait();
        m_sawStop = isStopRequested();
        ++m_runs;
        return 0;
    }
    void WaitStarted() { m_started.wait(); }
    void Finish() { m_finish.release(); }

    bool m_gated;
    bdSemaphore m_started{0, 1};
    bdSemaphore m_finish{0, 1};
    std::atomic<bool> m_sawNull{false};
    std::atomic<bool> m_sawStop{false};
    std::atomic<int> m_runs{0};
    uint32_t m_argument = 0;
};

class bdThreadTest : public bdLibraryTest {};
} // namespace

TEST_F(bdThreadTest, RunningThreadRefusesASecondStart)
{
    GatedWork work(true);
    bdThread thread(&work, 0, 0);
    const uint32_t argument = 0x12345678;
    ASSERT_TRUE(thread.start(&argument, sizeof(argument)));
    work.WaitStarted();
    EXPECT_TRUE(thread.isRunning());
    const uint32_t other = 1;
    EXPECT_FALSE(thread.start(&other, sizeof(other)));
    work.stop();
    work.Finish();
    thread.join();
    EXPECT_FALSE(thread.isRunning());
    EXPECT_EQ(0x12345678u, work.m_argument);
    EXPECT_TRUE(work.m_sawStop);
    EXPECT_EQ(1, work.m_runs);

    // Idle again: it may start once more, with a null argument for length 0 and the stop
    // request cleared.
    ASSERT_TRUE(thread.start(nullptr, 0));
    work.WaitStarted();
    work.Finish();
    thread.join();
    EXPECT_TRUE(work.m_sawNull);
    EXPECT_FALSE(work.m_sawStop);
    EXPECT_EQ(2, work.m_runs);
}

TEST_F(bdThreadTest, FailedStartClearsTheRunningFlag)
{
    GatedWork work(false);
    // No 32-bit process can map a stack this large.
    bdThread huge(&work, 0, 0xF0000000u);
    const uint32_t argument = 5;
    EXPECT_FALSE(huge.start(&argument, sizeof(argument)));
    EXPECT_FALSE(huge.isRunning());
    EXPECT_EQ(0, work.m_runs);

    bdThread none(nullptr, 0, 0);
    EXPECT_FALSE(none.start(nullptr, 0));
}

TEST_F(bdThreadTest, DeletingAfterARunFreesTheThread)
{
    GatedWork work(true);
    bdThread *thread = new bdThread(&work, 0, 64 * 1024);
    ASSERT_NE(nullptr, thread);
    thread->setName("GetHostByName");
    ASSERT_TRUE(thread->start(nullptr, 0));
    work.WaitStarted();
    work.Finish();
    delete thread;
    EXPECT_EQ(1, work.m_runs);
}

namespace {
// Work that adds its argument to a shared total and counts its runs.
class SummingWork : public bdRunnable {
public:
    uint32_t run(void *argument) override
    {
        uint32_t value = 0;
        std::memcpy(&value, argument, sizeof(value));
        m_total.fetch_add(value);
        m_runs.fetch_add(1);
        return value;
    }
    std::atomic<uint32_t> m_total{0};
    std::atomic<int> m_runs{0};
};
} // namespace

// Several threads started and joined over and over, each run with its own argument copy; under
// the thread checker in CI.
TEST_F(bdThreadTest, StressRepeatedStartsOnSeveralThreads)
{
    constexpr int THREADS = 4;
    constexpr int ROUNDS = 25;
    SummingWork work[THREADS];
    std::vector<std::unique_ptr<bdThread>> threads;
    for (int t = 0; t < THREADS; ++t)
        threads.emplace_back(new bdThread(&work[t], 0, 64 * 1024));
    uint32_t expected[THREADS] = {};
    for (int round = 0; round < ROUNDS; ++round) {
        for (int t = 0; t < THREADS; ++t) {
            const uint32_t argument = static_cast<uint32_t>(round * THREADS + t + 1);
            // The argument is copied at start: the caller's value may change at once.
            uint32_t changing = argument;
            ASSERT_TRUE(threads[t]->start(&changing, sizeof(changing))) << round;
            changing = 0;
            expected[t] += argument;
        }
        for (int t = 0; t < THREADS; ++t)
            threads[t]->join();
    }
    for (int t = 0; t < THREADS; ++t) {
        EXPECT_FALSE(threads[t]->isRunning());
        EXPECT_EQ(ROUNDS, work[t].m_runs.load());
        EXPECT_EQ(expected[t], work[t].m_total.load());
    }
}
