/*
 * Checks how the processor count turns into job-queue workers, and that batches and physics
 * commands run on them. The fixture starts real worker threads for a chosen count and stops them
 * after each test. Job functions report through atomics, which are read only after a wait for the
 * queue.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <string>

#include "support/processors_test_support.h"
#include "universal/assertive.h"
#include "universal/com_filters.h"
#include "win32/win_threads.h"
#include "win32/win_workers.h"
#include "zk/jobqueue/jobqueue.h"
#include "zk/zk_test_support.h"

namespace {

TEST(WinWorkersMask, BitsTwoUpwardOnePerWorkerAtMostFive)
{
    // n workers give n bits starting at bit 2: for n = 3, 7 shifted left by 2 is 0x1C. Six gives
    // the same mask as five.
    const uint32_t expected[] = {0x04, 0x0C, 0x1C, 0x3C, 0x7C, 0x7C};
    for (int n = 1; n <= 6; ++n)
        EXPECT_EQ(Sys_GetWorkerProcessorMask(n), expected[n - 1]) << n;
}

// -1 is no context, so a batch that never ran cannot pass for one.
std::atomic<int> g_contextSeen{-1};

int ReportContext(jqBatch *)
{
    g_contextSeen.store(Sys_GetCurrentThreadContext());
    return JQ_BATCH_DONE;
}

jqModule s_contextModule = {"test_context", 0, ReportContext, 0, {}};

class WinWorkers : public testing::Test {
protected:
    ZkCapture capture;

    void StartWithLogicalProcessors(int count)
    {
        // The processor count has to be set before the workers start, because it decides how many
        // there are.
        Sys_InitMainThread();
        capture.Install();
        ProcessorsTest_Use(count);
        Sys_InitWorkerThreads();
    }
    void TearDown() override
    {
        // Workers stop first, so that the checks below see the state after the shutdown.
        Sys_ShutdownWorkerThreads();
        // Stopped workers leave nothing behind for the next start.
        EXPECT_FALSE(Com_WorkerJobsStarted());
        EXPECT_EQ(jqNWorkers, 0);
        for (int context = THREAD_CONTEXT_WORKER0; context <= THREAD_CONTEXT_WORKER7; ++context)
            EXPECT_EQ(Sys_GetThreadIdForContext(static_cast<threadContext_t>(context)), 0u) << context;
        Sys_InitProcessors();
        EXPECT_TRUE(capture.fatals.empty());
    }
};

TEST_F(WinWorkers, SixteenProcessorsStartFiveWorkersOnMask7C)
{
    StartWithLogicalProcessors(16);
    EXPECT_EQ(Sys_GetCpuCount(), 8);
    EXPECT_EQ(Sys_GetWorkerCount(), 6);
    EXPECT_EQ(jqGetProcessorMask(), 0x7Cu | 1u); // bit 0 is the main thread's record
    // Six workers are counted, but the mask allows five; the sixth record is the main thread's, at
    // index 0.
    ASSERT_EQ(jqNWorkers, 6);
    for (int i = 1; i < jqNWorkers; ++i) {
        EXPECT_EQ(jqWorkers[i].ProcessorBit, 2u << i);
        EXPECT_TRUE(jqWorkers[i].HasThread);
        // Worker records 1..5 are recorded as contexts Worker0..Worker4.
        EXPECT_EQ(Sys_GetThreadIdForContext(static_cast<threadContext_t>(THREAD_CONTEXT_WORKER0 + i - 1)),
                  jqWorkers[i].ThreadID.load());
    }
    EXPECT_EQ(Sys_GetThreadIdForContext(THREAD_CONTEXT_WORKER5), 0u);
    EXPECT_TRUE(Com_WorkerJobsStarted());
    EXPECT_EQ(jqPoll(nullptr), 0);

    // A batch on the third worker's own queue runs in context Worker2.
    jqBatch batch{};
    batch.Module = &s_contextModule;
    // 0x10 is the bit of record 3 (2 << 3), whose context is Worker0 + 3 - 1, or Worker2.
    jqAddBatch(&batch, jqGetQueueForProcessor(0x10));
    jqWait(nullptr, 0, 0);
    EXPECT_EQ(g_contextSeen.load(), THREAD_CONTEXT_WORKER2);
}

TEST_F(WinWorkers, TwoProcessorsStartOneWorkerOnBitTwo)
{
    StartWithLogicalProcessors(2);
    EXPECT_EQ(Sys_GetWorkerCount(), 1);
    // Bit 2 for the one worker and bit 0 for the main thread: 4 + 1 = 5.
    EXPECT_EQ(jqGetProcessorMask(), 0x05u);
    ASSERT_EQ(jqNWorkers, 2);
    EXPECT_EQ(jqWorkers[1].ProcessorBit, 4u);
    EXPECT_EQ(Sys_GetThreadIdForContext(THREAD_CONTEXT_WORKER0), jqWorkers[1].ThreadID.load());
}

std::atomic<int> g_physicsRuns{0};
std::atomic<bool> g_physicsJobOk{true};
int g_physicsArgument;

// Compares the whole batch with one that has only Module and Input set, so a stray value in
// another field counts as wrong. One bad run leaves the flag false for good.
int PhysicsJob(jqBatch *job)
{
    jqBatch expected{};
    expected.Module = job->Module;
    expected.Input = &g_physicsArgument;
    if (std::memcmp(job, &expected, sizeof(expected)) != 0)
        g_physicsJobOk.store(false);
    g_physicsRuns.fetch_add(1);
    return 0;
}

jqModule s_physicsJob = {"phys_test_job", 0, PhysicsJob, 0, {}};

TEST_F(WinWorkers, PhysicsCommandsCallTheirModuleWithTheArgument)
{
    StartWithLogicalProcessors(8);
    g_physicsRuns.store(0);
    const PhysicsWorkerCmd cmd = {&s_physicsJob, &g_physicsArgument, 0};
    for (int i = 0; i < 6; ++i)
        Sys_AddPhysicsWorkerCmd(&cmd);
    // The count is complete only once the commands have finished, so the wait comes before the
    // reads.
    Sys_WaitPhysicsWorkerCmds();
    EXPECT_EQ(g_physicsRuns.load(), 6);
    EXPECT_TRUE(g_physicsJobOk.load());
    EXPECT_EQ(jqPoll(&zizi_physicsModule.Group), 0);
}

std::string g_assertExpression;

bool CaptureAssert(const char *, int, int, const char *expression, const char *)
{
    g_assertExpression = expression;
    return true;
}

TEST_F(WinWorkers, PhysicsCommandWithoutModuleIsRefused)
{
    StartWithLogicalProcessors(2);
    Assert_SetHandler(CaptureAssert);
    const PhysicsWorkerCmd cmd = {nullptr, nullptr, 0};
    Sys_AddPhysicsWorkerCmd(&cmd);
    Assert_SetHandler(nullptr);
    EXPECT_EQ(g_assertExpression, "(ptr->Module)");
    // The refused command must not have left a batch in the queue.
    EXPECT_EQ(jqPoll(nullptr), 0);
}

} // namespace
