/*
 * Checks how worker commands are queued, carried and run, using one callback that records what it
 * saw of each command into file-level globals. The fixture clears those globals and starts the job
 * queue with work restricted to the main thread, so a queued command runs inside a wait, finish or
 * run-one call and the counts between calls are exact. The tests add commands, look at the queue
 * and pool counters, drain some of the work and then compare the record with what should have run.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <vector>

#include "gfx_d3d/r_workercmds.h"
#include "universal/com_workercmds.h"
#include "win32/win_threads.h"
#include "zk/jobqueue/jobqueue_internal.h"
#include "zk/zk_test_support.h"

namespace {

// What one run of a command saw. The bytes are copied out during the run, because pool data may be
// gone once the command has ended.
struct SeenCommand {
    int32_t sequence;
    uint8_t firstByte;
    uint8_t lastByte;
    bool hadData;
    bool dataInBatch;
};

std::vector<SeenCommand> g_seen;
// How many more runs should ask to be run again. With 1, the first run requeues and lowers it to
// 0, and the second run finishes.
int g_requeuesLeft;
int g_blocksWhileRunning;

// Shared callback of the three modules below. It brackets its work with Com_WorkerCmdBegin and
// Com_WorkerCmdEnd, and the done flag given to End must agree with the returned code: done goes
// with JQ_BATCH_DONE, not done with JQ_BATCH_REQUEUE.
int RecordCmd(jqBatch *batch)
{
    WorkerCmdParams params;
    // The batch starts with the command's parameters; they are needed here for the type's
    // DataSize, which locates the last data byte.
    std::memcpy(&params, batch->ParamData, 8);
    uint8_t *data = static_cast<uint8_t *>(Com_WorkerCmdBegin(batch, "test"));
    SeenCommand seen{Com_WorkerCmdSequence(batch), 0, 0, data != nullptr,
                     data >= batch->ParamData && data < batch->ParamData + sizeof(batch->ParamData)};
    if (data) {
        seen.firstByte = data[0];
        seen.lastByte = data[params.Type->DataSize - 1];
    }
    g_seen.push_back(seen);
    // Sampled before Com_WorkerCmdEnd, while a pool block belonging to this command is still held.
    g_blocksWhileRunning = jqGetBatchPool()->AllocatedBlocks.load();
    const bool done = g_requeuesLeft == 0;
    if (!done)
        --g_requeuesLeft;
    Com_WorkerCmdEnd(batch, data, done);
    return done ? JQ_BATCH_DONE : JQ_BATCH_REQUEUE;
}

// One module per command type, since a module carries the group its commands are queued in by
// default and the tests poll those groups separately.
jqModule s_noDataModule = {"test_nodata", 0, RecordCmd, 0, {}};
jqModule s_inlineModule = {"test_inline", 0, RecordCmd, 0, {}};
jqModule s_bigModule = {"test_big", 0, RecordCmd, 0, {}};
WorkerCmdType s_noDataCmd = {&s_noDataModule, 0, {0}, 0, nullptr, nullptr};
// Exactly the largest size that still travels inside the batch, so an off-by-one in that limit
// would show up as a pool allocation.
WorkerCmdType s_inlineCmd = {&s_inlineModule, WORKER_CMD_INLINE_DATA_SIZE, {0}, 0, nullptr, nullptr};
WorkerCmdType s_bigCmd = {&s_bigModule, 240, {0}, 0, nullptr, nullptr};

class ComWorkerCmds : public testing::Test {
protected:
    ZkCapture capture;

    void SetUp() override
    {
        Sys_InitMainThread();
        capture.Install();
        g_seen.clear();
        g_requeuesLeft = 0;
        jqInit();
        jqSetProcessorMask(1); // only the main thread's record: commands run inside the waits
        jqSetBatchPoolSize(16384, 16);
        jqStart();
    }
    void TearDown() override
    {
        // Stopping comes first, so a fatal error raised during the shutdown is checked as well.
        jqStop();
        EXPECT_TRUE(capture.fatals.empty());
    }
};

TEST_F(ComWorkerCmds, DataTravelsInlineOrInTheBatchPoolAndSequencesCount)
{
    uint8_t inlineData[WORKER_CMD_INLINE_DATA_SIZE];
    std::memset(inlineData, 0x11, sizeof(inlineData));
    inlineData[sizeof(inlineData) - 1] = 0x22;
    // The command types are static and their sequence counters outlive a test, so the expected
    // numbers are relative to the current value.
    const int32_t firstSequence = s_inlineCmd.Sequence.load();
    Com_AddWorkerCmd(&s_inlineCmd, inlineData, nullptr);
    Com_AddWorkerCmd(&s_inlineCmd, inlineData, nullptr);
    Com_AddWorkerCmd(&s_noDataCmd, nullptr, nullptr);
    EXPECT_EQ(jqGetBatchPool()->AllocatedBlocks.load(), 0);
    EXPECT_EQ(Com_QueuedWorkerCmdsOfType(&s_inlineCmd), 2);
    EXPECT_TRUE(Com_HasQueuedWorkerCmds());

    Com_WaitWorkerCmdsOfType(&s_inlineCmd);
    ASSERT_EQ(g_seen.size(), 2u);
    EXPECT_EQ(g_seen[0].sequence, firstSequence);
    EXPECT_EQ(g_seen[1].sequence, firstSequence + 1);
    EXPECT_TRUE(g_seen[0].dataInBatch);
    EXPECT_EQ(g_seen[0].firstByte, 0x11);
    EXPECT_EQ(g_seen[0].lastByte, 0x22);
    // Waiting on one type leaves commands of another type queued.
    EXPECT_EQ(Com_QueuedWorkerCmdsOfType(&s_noDataCmd), 1);

    Com_WaitWorkerCmdsOfType(&s_noDataCmd);
    ASSERT_EQ(g_seen.size(), 3u);
    EXPECT_FALSE(g_seen[2].hadData);
    EXPECT_FALSE(Com_HasQueuedWorkerCmds());
}

TEST_F(ComWorkerCmds, LargeDataIsFreedWhenDoneAndKeptOnRequeue)
{
    uint8_t data[240];
    // Byte i holds i, so a first byte of 0 and a last byte of 239 show that both ends of the data
    // arrived.
    for (int i = 0; i < 240; ++i)
        data[i] = static_cast<uint8_t>(i);
    g_requeuesLeft = 1;
    Com_AddWorkerCmd(&s_bigCmd, data, nullptr);
    EXPECT_EQ(jqGetBatchPool()->AllocatedBlocks.load(), 1);
    // The pool accounts 256 bytes for the 240 bytes of data.
    EXPECT_EQ(jqGetBatchPool()->AllocatedBytes.load(), 256);

    Com_WaitWorkerCmdsOfType(&s_bigCmd);
    ASSERT_EQ(g_seen.size(), 2u); // asked once to run again
    for (const SeenCommand &seen : g_seen) {
        EXPECT_TRUE(seen.hadData);
        EXPECT_FALSE(seen.dataInBatch);
        EXPECT_EQ(seen.firstByte, 0);
        EXPECT_EQ(seen.lastByte, 239);
    }
    EXPECT_EQ(g_blocksWhileRunning, 1); // still held on the second run
    EXPECT_EQ(jqGetBatchPool()->AllocatedBlocks.load(), 0);
}

TEST_F(ComWorkerCmds, FinishOnAnIdleTypeReturnsAtOnce)
{
    Com_AddWorkerCmd(&s_noDataCmd, nullptr, nullptr);
    // The other type has a command pending, and finishing the idle type must not run it.
    Com_FinishWorkerCmdsOfType(&s_inlineCmd);
    EXPECT_TRUE(g_seen.empty());
    EXPECT_EQ(Com_QueuedWorkerCmdsOfType(&s_noDataCmd), 1);

    Com_FinishWorkerCmdsOfType(&s_noDataCmd);
    EXPECT_EQ(g_seen.size(), 1u);
    EXPECT_EQ(jqPoll(&s_noDataModule.Group), 0);
}

TEST_F(ComWorkerCmds, FinishOfAGroupRunsOnlyThatGroupsCommands)
{
    // Static storage zeroes the groups before use and keeps them valid after the test body
    // returns.
    alignas(8) static jqBatchGroup groups[2];
    Com_AddWorkerCmdEx(&s_noDataCmd, nullptr, &groups[1], nullptr);
    Com_AddWorkerCmdEx(&s_noDataCmd, nullptr, &groups[1], nullptr);
    // Without an explicit group the command lands in the module's own group, which is why it
    // survives both finishes below and is drained through s_noDataModule.Group.
    Com_AddWorkerCmd(&s_noDataCmd, nullptr, nullptr);
    Com_FinishWorkerCmdQueue(groups, 0);
    EXPECT_TRUE(g_seen.empty());
    Com_FinishWorkerCmdQueue(groups, 1);
    EXPECT_EQ(g_seen.size(), 2u);
    EXPECT_EQ(jqPoll(&groups[1]), 0);
    EXPECT_EQ(Com_QueuedWorkerCmdsOfType(&s_noDataCmd), 1);
    Com_FinishWorkerCmdsOfGroup(&s_noDataModule.Group);
    EXPECT_EQ(g_seen.size(), 3u);
}

TEST_F(ComWorkerCmds, RunOneRunsExactlyOneCommand)
{
    for (int i = 0; i < 3; ++i)
        Com_AddWorkerCmd(&s_noDataCmd, nullptr, nullptr);
    Com_RunOneWorkerCmd();
    EXPECT_EQ(g_seen.size(), 1u);
    Com_RunOneWorkerCmd();
    EXPECT_EQ(g_seen.size(), 2u);
    Com_WaitForGroup(&s_noDataModule.Group, 0);
    EXPECT_EQ(g_seen.size(), 3u);
    Com_RunOneWorkerCmd(); // nothing left: returns
    EXPECT_EQ(g_seen.size(), 3u);
}

TEST_F(ComWorkerCmds, DependentCommandWaitsForItsCounter)
{
    std::atomic<uint32_t> counter{0};
    const WorkerCmdDependency dependency{&counter, 2};
    Com_AddWorkerCmd(&s_noDataCmd, nullptr, &dependency);
    Com_RunOneWorkerCmd();
    EXPECT_TRUE(g_seen.empty());
    // Must happen before the wait: the main thread does the waiting and nothing else here would
    // raise the counter to 2.
    counter.store(2);
    Com_WaitWorkerCmdsOfType(&s_noDataCmd);
    EXPECT_EQ(g_seen.size(), 1u);
}

TEST_F(ComWorkerCmds, MainThreadWaitTimeIsAccumulated)
{
    Com_AddWorkerCmd(&s_noDataCmd, nullptr, nullptr);
    const uint64_t before = Com_GetWorkerCmdWaitTicks();
    Com_WaitWorkerCmdsOfType(&s_noDataCmd);
    EXPECT_GT(Com_GetWorkerCmdWaitTicks(), before);
}

TEST_F(ComWorkerCmds, AllIdleSeesTheRendererGroupsAndWaitAllDrainsThem)
{
    EXPECT_TRUE(Com_AllWorkerCmdsIdle());
    uint8_t spawn[60] = {};
    Com_AddWorkerCmd(&fx_spawnWorkerCmd, spawn, nullptr);
    Com_AddWorkerCmdEx(&r_draw_depthWorkerCmd, spawn, &r_sceneEntJobGroup, nullptr);
    // Either command alone makes this false; the empty queue after the wait is what shows that
    // both were drained.
    EXPECT_FALSE(Com_AllWorkerCmdsIdle());
    Com_WaitAllWorkerCmds();
    EXPECT_TRUE(Com_AllWorkerCmdsIdle());
    EXPECT_FALSE(Com_HasQueuedWorkerCmds());
}

} // namespace
