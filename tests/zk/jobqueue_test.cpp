/*
 * Tests the job queue from single batches up to many producers at once. Batches are added to the
 * default queue or to one worker's queue, taken by workers or by a thread inside jqWait or
 * jqAssistWithBatches, and counted in a queued and an executing number per group, module and pool.
 * The early tests mostly use a mask that starts no worker thread, which makes the order of runs
 * predictable. The stress tests start five workers and check that each batch finished once and
 * that the counters came back to zero. Batch functions report through globals, so a test resets
 * the ones it reads before adding work.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <set>
#include <thread>
#include <vector>

#if __has_include(<valgrind/valgrind.h>)
#include <valgrind/valgrind.h>
#endif

#include "zk/jobqueue/jobqueue.h"
#include "zk/jobqueue/jobqueue_internal.h"
#include "zk/zk_test_support.h"

namespace {

// Atomic because batch functions may run on worker threads while the test thread reads the result.
std::atomic<int> g_runs{0};
std::atomic<uint32_t> g_lastRunThread{0};

int CountingBatch(jqBatch *batch)
{
    g_runs.fetch_add(1);
    g_lastRunThread.store(jqGetCurrentThreadID());
    // The pointer passed in has to be the one the queue reports as current on this thread.
    EXPECT_EQ(jqGetCurrentBatch(), batch);
    return JQ_BATCH_DONE;
}

// Asks to run again until its first parameter word reaches 0.
int RequeueingBatch(jqBatch *batch)
{
    g_runs.fetch_add(1);
    uint32_t left;
    std::memcpy(&left, batch->ParamData, 4);
    if (left == 0)
        return JQ_BATCH_DONE;
    --left;
    // Storing the lowered count in the batch's own parameter area is what carries it to the next
    // run; without this the batch would never see 0.
    std::memcpy(batch->ParamData, &left, 4);
    return JQ_BATCH_REQUEUE;
}

// Modules with static lifetime, since queued batches refer to them by pointer. The Group inside
// each holds the counts for that module's batches, so tests sharing a module have to leave it at
// zero.
jqModule s_countModule = {"test_count", 0, CountingBatch, 0, {}};
jqModule s_otherModule = {"test_other", 0, CountingBatch, 0, {}};
jqModule s_requeueModule = {"test_requeue", 0, RequeueingBatch, 0, {}};

jqBatch MakeBatch(jqModule *module, jqBatchGroup *group = nullptr)
{
    // Value initialisation leaves ConditionalAddress null, so a batch made here depends on no
    // counter unless the test sets one.
    jqBatch batch{};
    batch.Module = module;
    batch.GroupID = group;
    return batch;
}

class JqQueue : public testing::Test {
protected:
    ZkCapture capture;

    void StartWithMask(uint32_t mask)
    {
        // Installed first, so that messages from the start-up calls below are captured as well.
        capture.Install();
        g_runs.store(0);
        jqInit();
        jqSetProcessorMask(mask);
        // Has to come before jqStart, because a running queue refuses a new pool size; the misuse
        // test checks that refusal.
        jqSetBatchPoolSize(16384, 16);
        jqStart();
    }
    void TearDown() override
    {
        // Stopping comes first: once it returns, no worker can still read the test's tick function
        // or change the counts checked below. Some tests have already stopped the queue, so a
        // second stop has to be harmless.
        jqStop();
        zkSetTestTicks(nullptr);
        EXPECT_EQ(jqGetQueuedBatchCount(jqGetPool()), 0);
        EXPECT_EQ(jqGetExecutingBatchCount(jqGetPool()), 0);
    }
};

TEST_F(JqQueue, MainThreadRecordOnlyRunsBatchesInWait)
{
    StartWithMask(1);
    // Bit 0 stands for the main thread's record, which has no thread of its own. Nothing can run
    // until this thread enters jqWait, so the counts checked before that are stable.
    EXPECT_EQ(jqNWorkers, 1);
    EXPECT_EQ(jqWorkers[0].ProcessorBit, 1u);
    jqBatch batch = MakeBatch(&s_countModule);
    jqAddBatch(&batch, nullptr);
    jqAddBatch(&batch, nullptr);
    EXPECT_NE(jqPoll(nullptr), 0);
    EXPECT_NE(jqPoll(&s_countModule.Group), 0);
    EXPECT_EQ(jqGetQueuedBatchCount(&s_countModule.Group), 2);
    EXPECT_EQ(g_runs.load(), 0);
    jqWait(nullptr, 0, 0);
    EXPECT_EQ(g_runs.load(), 2);
    EXPECT_EQ(g_lastRunThread.load(), jqGetMainThreadID());
    EXPECT_EQ(jqPoll(nullptr), 0);
    EXPECT_EQ(jqGetDefaultQueue()->QueuedBatchCount.load(), 0);
}

TEST_F(JqQueue, WaitOnAnIdleGroupReturnsAtOnce)
{
    StartWithMask(1);
    // The library rejects a group pointer that is not 8-byte aligned. Being static, the group also
    // starts with its counts at zero.
    alignas(8) static jqBatchGroup group;
    jqBatch other = MakeBatch(&s_otherModule);
    jqAddBatch(&other, nullptr);
    // Neither this group nor the module below has work, so both waits have to return without
    // touching the other module's batch.
    jqWait(&group, 0, 0);
    jqWait(&s_countModule.Group, 0, 0);
    EXPECT_EQ(g_runs.load(), 0);
    EXPECT_EQ(jqGetQueuedBatchCount(&s_otherModule.Group), 1);
    jqWait(nullptr, 0, 0);
    EXPECT_EQ(g_runs.load(), 1);
}

TEST_F(JqQueue, WaitOnAGroupRunsOnlyThatGroup)
{
    StartWithMask(1);
    alignas(8) static jqBatchGroup group;
    jqBatch plain = MakeBatch(&s_countModule);
    jqBatch grouped = MakeBatch(&s_countModule, &group);
    jqAddBatch(&plain, nullptr);
    jqAddBatch(&grouped, nullptr);
    jqAddBatch(&plain, nullptr);
    EXPECT_EQ(jqGetQueuedBatchCount(&group), 1);
    // A grouped batch counts in its group and in its module too: two plain and one grouped make 3
    // here, while the group shows 1.
    EXPECT_EQ(jqGetQueuedBatchCount(&s_countModule.Group), 3);

    jqWait(&group, 0, 0);
    // The plain batch was queued ahead of the grouped one, yet it must be left alone although the
    // wait has to get past it.
    EXPECT_EQ(g_runs.load(), 1);
    EXPECT_EQ(jqPoll(&group), 0);
    EXPECT_EQ(jqGetQueuedBatchCount(&s_countModule.Group), 2);
    // A batch without a group is waited for through its module's pair.
    jqWait(&s_countModule.Group, 0, 0);
    EXPECT_EQ(g_runs.load(), 3);
}

TEST_F(JqQueue, RequeuedBatchRunsAgainWithItsChangedParameters)
{
    StartWithMask(1);
    jqBatch batch = MakeBatch(&s_requeueModule);
    const uint32_t repeats = 3;
    jqAddBatchParams(&batch, nullptr, &repeats, 4);
    jqWait(nullptr, 0, 0);
    // Three repeats give four runs: the parameter reads 3, 2, 1 and then 0, and the run that reads
    // 0 reports done.
    EXPECT_EQ(g_runs.load(), 4);
    EXPECT_EQ(jqGetQueuedBatchCount(&s_requeueModule.Group), 0);
    EXPECT_EQ(jqGetExecutingBatchCount(&s_requeueModule.Group), 0);
}

int ParamCheckBatch(jqBatch *batch)
{
    static const uint8_t expected[3] = {1, 2, 3};
    EXPECT_EQ(std::memcmp(batch->ParamData, expected, 3), 0);
    // Only three bytes were supplied, so the rest of the parameter area must hold the fill byte
    // and not leftovers from an earlier batch.
    for (size_t i = 3; i < sizeof(batch->ParamData); ++i)
        EXPECT_EQ(batch->ParamData[i], 0xCD) << i;
    g_runs.fetch_add(1);
    return JQ_BATCH_DONE;
}

TEST_F(JqQueue, AddBatchParamsFillsTheTailAndChecksTheSize)
{
    StartWithMask(1);
    jqModule module = {"test_params", 0, ParamCheckBatch, 0, {}};
    jqBatch batch = MakeBatch(&module);
    const uint8_t params[3] = {1, 2, 3};
    jqAddBatchParams(&batch, nullptr, params, 3);
    jqWait(nullptr, 0, 0);
    EXPECT_EQ(g_runs.load(), 1);

    // 221 bytes do not fit the parameter area. The call has to report this and queue nothing,
    // which the poll below confirms.
    uint8_t big[221] = {};
    jqAddBatchParams(&batch, nullptr, big, 221);
    EXPECT_TRUE(capture.AnyFatalContains("ParamSize >= 0 && ParamSize <= (int)sizeof(Batch.ParamData)"));
    EXPECT_EQ(jqPoll(nullptr), 0);
}

// Records the order batches ran in and checks the fill after six parameter bytes.
std::vector<uint32_t> g_order;
std::atomic<int> g_badFill{0};

int OrderBatch(jqBatch *batch)
{
    uint32_t seq;
    std::memcpy(&seq, batch->ParamData, 4);
    // Byte 4 repeats the low byte of the number, for example 0xE8 for 1000, and byte 5 is a fixed
    // mark. A batch that received parts of its neighbour's parameters fails here.
    if (batch->ParamData[4] != static_cast<uint8_t>(seq) || batch->ParamData[5] != 0x5A)
        g_badFill.fetch_add(1);
    for (size_t i = 6; i < sizeof(batch->ParamData); ++i)
        if (batch->ParamData[i] != 0xCD)
            g_badFill.fetch_add(1);
    // The vector has no lock, so this function may only be used with mask 1, where all batches run
    // on the thread that waits.
    g_order.push_back(seq);
    return JQ_BATCH_DONE;
}

// An array of bytes has no padding, so entries in a vector lie exactly 6 bytes apart. That makes
// the add call step by the given size and not by a rounded one.
struct SixBytes {
    uint8_t bytes[6];
};

SixBytes MakeSixBytes(uint32_t seq)
{
    SixBytes p;
    std::memcpy(p.bytes, &seq, 4);
    p.bytes[4] = static_cast<uint8_t>(seq);
    p.bytes[5] = 0x5A;
    return p;
}

TEST_F(JqQueue, BatchesAddedTogetherAreCountedAtOnceAndRunInOrderWithTheirOwnParameters)
{
    StartWithMask(1);
    g_order.clear();
    g_badFill.store(0);
    jqModule module = {"test_order", 0, OrderBatch, 0, {}};
    alignas(8) static jqBatchGroup group;
    jqBatch batch = MakeBatch(&module, &group);
    const SixBytes single = MakeSixBytes(1000);
    jqAddBatchParams(&batch, nullptr, &single, sizeof(single));
    // More than one run of linked nodes, and a count that does not fill the last run.
    std::vector<SixBytes> params;
    for (uint32_t i = 0; i < 101; ++i)
        params.push_back(MakeSixBytes(i));
    jqAddBatchesParams(&batch, nullptr, params.data(), sizeof(SixBytes), static_cast<int>(params.size()));
    const SixBytes after = MakeSixBytes(2000);
    jqAddBatchParams(&batch, nullptr, &after, sizeof(after));
    jqAddBatchesParams(&batch, nullptr, params.data(), sizeof(SixBytes), 0); // adds nothing

    // One single batch, 101 added together and one more make 103; the call with a count of 0 adds
    // nothing. The same total has to show in the group, the module, the pool and the default queue
    // before anything runs.
    EXPECT_EQ(jqGetQueuedBatchCount(&group), 103);
    EXPECT_EQ(jqGetQueuedBatchCount(&module.Group), 103);
    EXPECT_EQ(jqGetQueuedBatchCount(jqGetPool()), 103);
    EXPECT_EQ(jqGetDefaultQueue()->QueuedBatchCount.load(), 103);
    jqWait(&group, 0, 0);

    // The batches added together must keep their place between the single ones: 1000 first, then 0
    // to 100, then 2000.
    std::vector<uint32_t> expected = {1000};
    for (uint32_t i = 0; i < 101; ++i)
        expected.push_back(i);
    expected.push_back(2000);
    EXPECT_EQ(g_order, expected);
    EXPECT_EQ(g_badFill.load(), 0);
    EXPECT_EQ(jqGetExecutingBatchCount(&group), 0);
    EXPECT_EQ(jqGetExecutingBatchCount(&module.Group), 0);

    // The call that adds many batches applies the same size limit and must queue none of them when
    // it fails.
    jqAddBatchesParams(&batch, nullptr, params.data(), 221, 2);
    EXPECT_TRUE(capture.AnyFatalContains("ParamSize >= 0 && ParamSize <= (int)sizeof(Batch.ParamData)"));
    EXPECT_EQ(jqPoll(nullptr), 0);
}

int FullCopyBatch(jqBatch *batch)
{
    // The pattern wraps at 256: byte 36 holds 253 and byte 37 holds 4. As 7 is odd, no value
    // repeats within 256 bytes, so a shifted or partly copied area shows up.
    for (size_t i = 0; i < sizeof(batch->ParamData); ++i)
        if (batch->ParamData[i] != static_cast<uint8_t>(i * 7 + 1))
            g_badFill.fetch_add(1);
    if (batch->Reserved[0] != 0x11111111u || batch->Reserved[1] != 0x22222222u)
        g_badFill.fetch_add(1);
    g_runs.fetch_add(1);
    return JQ_BATCH_DONE;
}

TEST_F(JqQueue, AddedBatchKeepsEveryByteOnEveryQueue)
{
    // Bits 2 and 3 give two worker threads besides the main record, so batches really pass between
    // threads.
    StartWithMask(0xC);
    g_badFill.store(0);
    jqModule module = {"test_full_copy", 0, FullCopyBatch, 0, {}};
    jqBatch batch = MakeBatch(&module);
    batch.Reserved[0] = 0x11111111u;
    batch.Reserved[1] = 0x22222222u;
    for (size_t i = 0; i < sizeof(batch.ParamData); ++i)
        batch.ParamData[i] = static_cast<uint8_t>(i * 7 + 1);
    // Odd rounds go to the queue of the worker on processor bit 4, even rounds to the default
    // queue, giving each 100 batches.
    for (int i = 0; i < 200; ++i)
        jqAddBatch(&batch, i % 2 ? jqGetQueueForProcessor(4) : nullptr);
    jqWait(nullptr, 0, 0);
    EXPECT_EQ(g_runs.load(), 200);
    EXPECT_EQ(g_badFill.load(), 0);
}

TEST_F(JqQueue, MisuseIsReportedThroughTheLibraryAssert)
{
    StartWithMask(1);
    // A zeroed batch has a null Module. It has to be refused when added, because there would be no
    // function to run.
    jqBatch noModule{};
    jqAddBatch(&noModule, nullptr);
    EXPECT_TRUE(capture.AnyFatalContains("\"Batch.Module != NULL\" - Batch has no module assigned."));
    EXPECT_EQ(jqPoll(nullptr), 0);

    alignas(8) static uint8_t raw[16];
    // The array is 8-byte aligned, so 4 bytes into it is certain to fail the alignment check. The
    // poll still returns 0 after reporting it.
    EXPECT_EQ(jqPoll(reinterpret_cast<jqBatchGroup *>(raw + 4)), 0);
    EXPECT_TRUE(capture.AnyFatalContains("\"((u32)BatchCount & 0x7)==0\" - Data not aligned"));

    jqAssistWithBatches(nullptr, nullptr, nullptr, nullptr);
    EXPECT_TRUE(capture.AnyFatalContains("\"callback\" - You must supply a callback function"));

    // The fixture has already started the queue, which is what makes this call invalid.
    jqSetBatchPoolSize(4096, 16);
    EXPECT_TRUE(capture.AnyFatalContains("This function can only be called when the JobQueue is stopped."));
}

// Dependency tests are throttled per worker record; the test drives the tick counter.
uint64_t g_ticks;
uint64_t TestTicks()
{
    // Time stands still until the script moves it, so the retest interval cannot run out by chance
    // on a slow machine. A plain integer is enough because the test runs on one thread.
    return g_ticks;
}

// State for the callback that jqAssistWithBatches asks between its steps. The counter belongs to
// the test; asks selects the next step, and ok collects failures, since the callback's return
// value only says whether to stop.
struct DependencyScript {
    std::atomic<uint32_t> *counter;
    int asks = 0;
    bool ok = true;
};

bool DependencyStep(void *data)
{
    DependencyScript *s = static_cast<DependencyScript *>(data);
    // The increment makes each call take the next case, so a complete run asks four times: cases
    // 0, 1 and 2 return false, and the fourth returns true once the batch has run.
    switch (s->asks++) {
    case 0: // before anything ran
        return false;
    case 1: // tested once: the counter was 0, so it went back untouched
        s->ok &= g_runs.load() == 0 && jqGetQueuedBatchCount(&s_countModule.Group) == 1;
        s->counter->store(1);
        return false;
    case 2: // the counter holds now, but the next test is not due within 50,000 ticks
        s->ok &= g_runs.load() == 0;
        // One tick beyond the interval makes the next test due; the counter was already raised in
        // the step before, so only the clock was holding the batch back.
        g_ticks += JQ_DEPENDENCY_RETEST_TICKS + 1;
        return false;
    default:
        return g_runs.load() == 1;
    }
}

TEST_F(JqQueue, DependentBatchWaitsForItsCounterAndRetestsAtMostOncePerInterval)
{
    StartWithMask(1);
    g_ticks = 1000000;
    zkSetTestTicks(TestTicks);
    std::atomic<uint32_t> counter{0};
    jqBatch batch = MakeBatch(&s_countModule);
    // The batch keeps the address of a local variable, so it has to run before this function
    // returns.
    batch.ConditionalAddress = &counter;
    batch.ConditionalValue = 1;
    jqAddBatch(&batch, nullptr);

    DependencyScript script{&counter};
    jqAssistWithBatches(DependencyStep, &script, nullptr, nullptr);
    EXPECT_TRUE(script.ok);
    // Exactly 4 shows that the batch was held back once by the counter and once by the interval,
    // and then ran in the next step.
    EXPECT_EQ(script.asks, 4);
    EXPECT_EQ(g_runs.load(), 1);
    EXPECT_EQ(jqPoll(nullptr), 0);
}

TEST_F(JqQueue, BatchesOnAWorkersOwnQueueRunOnThatWorker)
{
    StartWithMask(0x1C); // main record plus workers on bits 2, 3 and 4
    ASSERT_EQ(jqNWorkers, 4);
    // The mask asked for was 0x1C; the main record's bit 0 is added to it, giving 0x1D and four
    // records.
    EXPECT_EQ(jqGetProcessorMask(), 0x1Du);
    jqWorker *worker = jqGetWorkerForProcessor(8);
    ASSERT_NE(worker, nullptr);
    // Records follow the mask's bits in rising order after the main one: bits 2, 3 and 4 become
    // indexes 1, 2 and 3, so processor bit 8 has index 2.
    EXPECT_EQ(worker->WorkerIndex, 2);
    jqBatch batch = MakeBatch(&s_countModule);
    jqAddBatch(&batch, jqGetQueueForProcessor(8));
    jqWait(nullptr, 0, 0);
    EXPECT_EQ(g_runs.load(), 1);
    // The main thread helps while it waits, so comparing thread ids shows that it did not take a
    // batch from the worker's own queue.
    EXPECT_EQ(g_lastRunThread.load(), worker->ThreadID.load());
    EXPECT_NE(g_lastRunThread.load(), jqGetMainThreadID());
    for (int i = 1; i < jqNWorkers; ++i) {
        EXPECT_TRUE(jqWorkers[i].HasThread);
        EXPECT_NE(jqWorkers[i].ThreadID.load(), 0u);
    }
    EXPECT_FALSE(jqWorkers[0].HasThread);
}

TEST_F(JqQueue, StartOnAStartedQueueStopsItFirst)
{
    StartWithMask(0x4);
    jqStart();
    // One main record and one worker: the second start must replace the first set, not add to it.
    EXPECT_EQ(jqNWorkers, 2);
    jqBatch batch = MakeBatch(&s_countModule);
    for (int i = 0; i < 50; ++i)
        jqAddBatch(&batch, nullptr);
    // There is no wait before this, so the 50 runs checked below show that stopping finishes the
    // queued work first.
    jqStop();
    EXPECT_EQ(g_runs.load(), 50);
    EXPECT_EQ(jqNWorkers, 0);
}

// ---- Stress: many producers, groups, requeues and dependencies ----------------------------------

constexpr int kProducers = 4;

// The thread checkers run one thread at a time, and a waiter that filters by group cycles the
// other groups' batches through the queue, so they get a shorter run of the same mix.
bool UnderThreadChecker()
{
#if __has_include(<valgrind/valgrind.h>)
    return RUNNING_ON_VALGRIND;
#else
    // Without the header the program cannot tell, so it uses the full batch counts.
    return false;
#endif
}

int BatchesPerProducer()
{
    return UnderThreadChecker() ? 40 : 1500;
}

std::atomic<uint32_t> g_stage{0};     // raised by every "stage" batch
std::atomic<uint64_t> g_checksum{0};  // sum of the payloads of finished batches
std::atomic<int> g_dependentEarly{0}; // dependent batches that ran before their counter held

// Copied as raw bytes into and out of ParamData, so it has to stay trivially copyable and fit the
// parameter area.
struct StressParams {
    uint32_t payload;
    uint32_t requeues; // runs left before the batch reports done
    uint32_t needed;   // for dependent batches: the stage count they waited for
};

int StressBatch(jqBatch *batch)
{
    StressParams p;
    std::memcpy(&p, batch->ParamData, sizeof(p));
    // A count of 3 is stored as 2, 1 and then 0, returning the allow-default code, the plain
    // requeue code and the allow-default code again; the fourth run finishes. Both requeue codes
    // are thus used by one batch.
    if (p.requeues) {
        --p.requeues;
        std::memcpy(batch->ParamData, &p, sizeof(p));
        return p.requeues % 2 ? JQ_BATCH_REQUEUE : JQ_BATCH_REQUEUE_ALLOW_DEFAULT;
    }
    // Added only in the last run, so a requeued batch still counts its payload once.
    g_checksum.fetch_add(p.payload);
    return JQ_BATCH_DONE;
}

int StageBatch(jqBatch *batch)
{
    const int result = StressBatch(batch);
    // Requeued runs must not raise the stage, or dependent batches would be released early and the
    // final count would not match the number of stage batches added.
    if (result == JQ_BATCH_DONE)
        g_stage.fetch_add(1);
    return result;
}

int DependentBatch(jqBatch *batch)
{
    StressParams p;
    std::memcpy(&p, batch->ParamData, sizeof(p));
    // Tested in each run, requeued ones included. The stage only grows during the test, so once
    // the condition holds it stays true.
    if (g_stage.load() < p.needed)
        g_dependentEarly.fetch_add(1);
    return StressBatch(batch);
}

jqModule s_stressModule = {"stress", 0, StressBatch, 0, {}};
jqModule s_stageModule = {"stress_stage", 0, StageBatch, 0, {}};
jqModule s_dependentModule = {"stress_dependent", 0, DependentBatch, 0, {}};

bool AssistOnce(void *data)
{
    int *asks = static_cast<int *>(data);
    // False on the first call and true on the second, so the assisting thread gets one step of
    // work before it stops.
    return ++*asks > 1;
}

TEST_F(JqQueue, StressManyProducersEndWithEveryCounterAtZero)
{
    // Bits 2 to 6 give five workers, plus the main record.
    StartWithMask(0x7C);
    g_stage.store(0);
    g_checksum.store(0);
    g_dependentEarly.store(0);
    alignas(8) static jqBatchGroup groups[kProducers];
    std::atomic<uint64_t> expected{0};
    std::atomic<uint32_t> stagesAdded{0};

    auto producer = [&](int index) {
        uint64_t sum = 0;
        const int count = BatchesPerProducer();
        for (int i = 0; i < count; ++i) {
            // Payloads stay distinct because a producer adds far fewer than 100000 batches:
            // producer 2 uses 200000 upwards. Every fifth batch asks for three requeues.
            StressParams p{static_cast<uint32_t>(index * 100000 + i), static_cast<uint32_t>(i % 5 == 0 ? 3 : 0), 0};
            jqBatch batch{};
            switch (i % 4) {
            case 0:
                batch.Module = &s_stageModule;
                stagesAdded.fetch_add(1);
                break;
            case 1:
                // Depends only on stages already queued, so it can always be satisfied.
                batch.Module = &s_dependentModule;
                // Case 0 comes before case 1 in each producer, so the value is at least 1 and the
                // dependency is a real one.
                p.needed = stagesAdded.load();
                batch.ConditionalAddress = &g_stage;
                batch.ConditionalValue = p.needed;
                break;
            default:
                batch.Module = &s_stressModule;
                batch.GroupID = &groups[index];
                break;
            }
            sum += p.payload;
            // The shift picks processor bits 4, 8, 16, 32 or 64, which are exactly the workers in
            // mask 0x7C. For example i = 7 gives 4 << 2, which is 16.
            jqQueue *queue = i % 7 == 0 ? jqGetQueueForProcessor(4u << (i % 5)) : nullptr;
            jqAddBatchParams(&batch, queue, &p, sizeof(p));
            if (i % 25 == 24) {
                int asks = 0;
                jqAssistWithBatches(AssistOnce, &asks, &groups[index], nullptr);
            }
        }
        expected.fetch_add(sum);
        // Any thread may wait; this one borrows a temporary record to help.
        jqWait(&groups[index], 0, 0);
        EXPECT_EQ(jqPoll(&groups[index]), 0);
    };
    std::vector<std::thread> threads;
    for (int t = 0; t < kProducers; ++t)
        threads.emplace_back(producer, t);
    for (std::thread &t : threads)
        t.join();
    // The producers waited only for their own groups. Stage and dependent batches have no group,
    // so this wait is what finishes them before the totals are compared.
    jqWait(nullptr, 0, 0);

    EXPECT_EQ(g_checksum.load(), expected.load());
    EXPECT_EQ(g_dependentEarly.load(), 0);
    EXPECT_EQ(g_stage.load(), stagesAdded.load());
    for (jqModule *module : {&s_stressModule, &s_stageModule, &s_dependentModule}) {
        EXPECT_EQ(jqGetQueuedBatchCount(&module->Group), 0) << module->Name;
        EXPECT_EQ(jqGetExecutingBatchCount(&module->Group), 0) << module->Name;
    }
    for (jqBatchGroup &group : groups) {
        EXPECT_EQ(jqGetQueuedBatchCount(&group), 0);
        EXPECT_EQ(jqGetExecutingBatchCount(&group), 0);
    }
    EXPECT_EQ(jqGetDefaultQueue()->QueuedBatchCount.load(), 0);
    for (int i = 0; i < jqNWorkers; ++i)
        EXPECT_EQ(jqWorkers[i].Queue.QueuedBatchCount.load(), 0);
    // Producer threads have no record of their own and borrow one to help; zero shows that each
    // was given back.
    EXPECT_EQ(g_jq.NextAvailTempWorker.load(), 0);
    EXPECT_TRUE(capture.fatals.empty());
}

// Producers that add their batches many at a time while workers, the waiters and assisting
// threads take them: every batch runs once, and every counter ends at zero.
std::atomic<uint8_t> g_seen[4 * 40 * 97];
std::atomic<int> g_seenTwice{0};

int SeenBatch(jqBatch *batch)
{
    uint32_t id;
    std::memcpy(&id, batch->ParamData, 4);
    // The range test comes first so that a damaged id cannot index outside the array. fetch_add
    // returns the old count, so anything but 0 means the id has run before.
    if (id >= std::size(g_seen) || g_seen[id].fetch_add(1) != 0)
        g_seenTwice.fetch_add(1);
    return JQ_BATCH_DONE;
}

TEST_F(JqQueue, ManyBatchesAddedTogetherByEveryProducerEachRunOnce)
{
    StartWithMask(0x7C);
    // The array is shared with later tests, so it has to be cleared before the first batch is
    // added.
    for (std::atomic<uint8_t> &seen : g_seen)
        seen.store(0);
    g_seenTwice.store(0);
    jqModule module = {"test_seen", 0, SeenBatch, 0, {}};
    alignas(8) static jqBatchGroup groups[4];
    const int calls = UnderThreadChecker() ? 3 : 40;
    auto producer = [&](int index) {
        jqBatch batch = MakeBatch(&module, &groups[index]);
        uint32_t ids[97];
        for (int call = 0; call < calls; ++call) {
            // Each call owns a block of 97 ids. Producer 1, call 2, i = 5 gives (40 + 2) * 97 + 5
            // = 4079, and the highest possible id is 15519, the last slot of g_seen.
            for (uint32_t i = 0; i < 97; ++i)
                ids[i] = static_cast<uint32_t>((index * 40 + call) * 97) + i;
            jqAddBatchesParams(&batch, nullptr, ids, sizeof(ids[0]), 97);
            if (call % 8 == 7) {
                int asks = 0;
                jqAssistWithBatches(AssistOnce, &asks, &groups[index], nullptr);
            }
        }
        // Returns once this producer's group is finished, even while other producers are still
        // adding to the same queue.
        jqWait(&groups[index], 0, 0);
    };
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back(producer, t);
    for (std::thread &t : threads)
        t.join();
    jqWait(nullptr, 0, 0);

    int ran = 0;
    for (std::atomic<uint8_t> &seen : g_seen)
        ran += seen.load();
    // With 40 calls this is 15520, the whole array; with the shorter run of 3 calls it is 1164.
    // The sum alone could hide one lost and one repeated batch, so repeats are checked separately.
    EXPECT_EQ(ran, 4 * calls * 97);
    EXPECT_EQ(g_seenTwice.load(), 0);
    for (jqBatchGroup &group : groups) {
        EXPECT_EQ(jqGetQueuedBatchCount(&group), 0);
        EXPECT_EQ(jqGetExecutingBatchCount(&group), 0);
    }
    EXPECT_EQ(jqGetQueuedBatchCount(&module.Group), 0);
    EXPECT_EQ(jqGetExecutingBatchCount(&module.Group), 0);
    EXPECT_EQ(jqGetDefaultQueue()->QueuedBatchCount.load(), 0);
}

// Runs until the word after its id reaches 0, then records the id once.
int SeenAfterRequeuesBatch(jqBatch *batch)
{
    uint32_t words[2];
    std::memcpy(words, batch->ParamData, sizeof(words));
    // A second word of 2 means three runs. Only the last one reaches SeenBatch, so requeued runs
    // do not look like repeats.
    if (words[1] != 0) {
        --words[1];
        std::memcpy(batch->ParamData, words, sizeof(words));
        return JQ_BATCH_REQUEUE;
    }
    return SeenBatch(batch);
}

// Queues deep enough that workers take several batches in one step: stretches of two modules,
// with and without a group, some batches requeued, all on the default queue.
TEST_F(JqQueue, DeepQueuesOfMixedBatchesEachRunOnceAndEveryCounterEndsAtZero)
{
    StartWithMask(0x7C);
    for (std::atomic<uint8_t> &seen : g_seen)
        seen.store(0);
    g_seenTwice.store(0);
    jqModule plain = {"test_deep_plain", 0, SeenBatch, 0, {}};
    jqModule requeued = {"test_deep_requeue", 0, SeenAfterRequeuesBatch, 0, {}};
    alignas(8) static jqBatchGroup group;
    const int perCall = UnderThreadChecker() ? 100 : 1000;
    // 15520 slots divided by 1000 gives 15 calls, so ids stop at 14999 and stay inside g_seen.
    const int calls = UnderThreadChecker() ? 8 : static_cast<int>(std::size(g_seen)) / perCall;
    std::vector<uint32_t> params(static_cast<size_t>(perCall) * 2);
    for (int call = 0; call < calls; ++call) {
        // Calls 0 to 3 already cover both modules with and without a group, and each call forms
        // one stretch of equal batches in the queue.
        jqBatch batch = MakeBatch(call % 2 ? &requeued : &plain, call % 3 ? &group : nullptr);
        for (int i = 0; i < perCall; ++i) {
            params[2 * i] = static_cast<uint32_t>(call * perCall + i);
            // The second word asks for two more runs, but only batches of the requeueing module
            // read it; SeenBatch looks at the id alone.
            params[2 * i + 1] = i % 5 == 0 ? 2 : 0;
        }
        // The 8 is the size of one batch's two words, so the call steps through the vector a pair
        // at a time.
        jqAddBatchesParams(&batch, nullptr, params.data(), 8, perCall);
        // A lone batch of a third module after every fourth call breaks up the long stretches.
        if (call % 4 == 3) {
            jqBatch one = MakeBatch(&s_countModule);
            jqAddBatch(&one, nullptr);
        }
    }
    jqWait(nullptr, 0, 0);

    int ran = 0;
    for (int i = 0; i < calls * perCall; ++i)
        ran += g_seen[i].load();
    EXPECT_EQ(ran, calls * perCall);
    EXPECT_EQ(g_seenTwice.load(), 0);
    // One counting batch per four full calls: 15 calls add them after calls 3, 7 and 11, which
    // makes 3.
    EXPECT_EQ(g_runs.load(), calls / 4);
    for (jqBatchGroup *counts : {&plain.Group, &requeued.Group, &group, &s_countModule.Group}) {
        EXPECT_EQ(jqGetQueuedBatchCount(counts), 0);
        EXPECT_EQ(jqGetExecutingBatchCount(counts), 0);
    }
    EXPECT_EQ(jqGetDefaultQueue()->QueuedBatchCount.load(), 0);
}

// A producer that adds its batches one call each, fast enough that the queue stays short: the
// workers wait for a few to gather and take short runs that cross stretches of two modules, with
// and without a group, some batches requeued. Every batch runs once and every counter ends at 0.
TEST_F(JqQueue, BatchesAddedOneByOneAreTakenInShortRunsAndEachRunOnce)
{
    StartWithMask(0x7C);
    for (std::atomic<uint8_t> &seen : g_seen)
        seen.store(0);
    g_seenTwice.store(0);
    jqModule plain = {"test_short_plain", 0, SeenBatch, 0, {}};
    jqModule requeued = {"test_short_requeue", 0, SeenAfterRequeuesBatch, 0, {}};
    alignas(8) static jqBatchGroup group;
    const int count = UnderThreadChecker() ? 600 : static_cast<int>(std::size(g_seen));
    for (int i = 0; i < count; ++i) {
        // The module changes every 3 batches and the group every 5, so the two boundaries mostly
        // fall at different places and the pattern repeats after 30.
        jqBatch batch = MakeBatch(i / 3 % 2 ? &requeued : &plain, i / 5 % 2 ? &group : nullptr);
        const uint32_t params[2] = {static_cast<uint32_t>(i), i % 7 == 0 ? 1u : 0u};
        jqAddBatchParams(&batch, nullptr, params, sizeof(params));
        // Waits for the group alone, so batches without a group may still be queued or running
        // when adding goes on.
        if (i % 1000 == 999)
            jqWait(&group, 0, 0);
    }
    jqWait(nullptr, 0, 0);

    int ran = 0;
    for (int i = 0; i < count; ++i)
        ran += g_seen[i].load();
    EXPECT_EQ(ran, count);
    EXPECT_EQ(g_seenTwice.load(), 0);
    for (jqBatchGroup *counts : {&plain.Group, &requeued.Group, &group}) {
        EXPECT_EQ(jqGetQueuedBatchCount(counts), 0);
        EXPECT_EQ(jqGetExecutingBatchCount(counts), 0);
    }
    EXPECT_EQ(jqGetDefaultQueue()->QueuedBatchCount.load(), 0);
}

// The queue on its own: every pushed batch is popped exactly once, in order per producer.
TEST(JqLockFreeQueue, ConcurrentPushAndPopLoseNothing)
{
    // jqStart is not called, so the threads below are the only ones that touch this queue.
    jqInit();
    jqQueue queue;
    jqQueueInit(&queue, 0);
    constexpr int kThreads = 4;
    const int kPerThread = UnderThreadChecker() ? 500 : 20000;
    std::atomic<int> popped{0};
    std::vector<std::vector<uint32_t>> seen(kThreads);
    std::atomic<bool> outOfOrder{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // The index t is captured by value because the loop changes it while the thread starts.
        // The rest is captured by reference and stays alive until the joins.
        threads.emplace_back([&, t] {
            std::vector<uint32_t> last(kThreads, 0);
            jqBatch batch{};
            // Counts from 1 because 0 in last means that nothing from that producer has been seen
            // yet.
            for (int i = 1; i <= kPerThread; ++i) {
                const uint32_t tag[2] = {static_cast<uint32_t>(t), static_cast<uint32_t>(i)};
                std::memcpy(batch.ParamData, tag, sizeof(tag));
                jqQueuePush(&queue, &batch);
                jqBatch out;
                // A thread pushes before it pops, so finished pushes always outnumber finished
                // pops while someone waits here, and the loop comes to an end.
                while (!jqQueuePop(&queue, &out))
                    ;
                uint32_t got[2];
                std::memcpy(got, out.ParamData, sizeof(got));
                // One consumer sees only some of a producer's batches, but their numbers still
                // have to rise; an equal or lower one means a repeat or a wrong order.
                if (got[1] <= last[got[0]])
                    outOfOrder.store(true);
                last[got[0]] = got[1];
                // Joins producer and number into one value, so producer 2 with item 5 is 2000005.
                // Each thread writes only its own list, so no lock is needed.
                seen[t].push_back(got[0] * 1000000u + got[1]);
                popped.fetch_add(1);
            }
        });
    }
    for (std::thread &t : threads)
        t.join();
    EXPECT_EQ(popped.load(), kThreads * kPerThread);
    EXPECT_FALSE(outOfOrder.load());
    // A set drops repeats, so a size equal to the number of pushes means that nothing was lost or
    // popped twice.
    std::set<uint32_t> all;
    for (auto &list : seen)
        all.insert(list.begin(), list.end());
    EXPECT_EQ(all.size(), static_cast<size_t>(kThreads * kPerThread));
    jqBatch out;
    // With everything popped, the queue has to report that it is empty instead of returning an old
    // batch.
    EXPECT_FALSE(jqQueuePop(&queue, &out));
    jqQueueRelease(&queue);
}

} // namespace
