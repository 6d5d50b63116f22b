/*
 * Checks the thread table, the processor and worker counts, affinity masks, events, and the
 * hand-offs between the main, server and database threads. Tests on the first fixture run in the
 * test process, while the spawn tests run their bodies in a child process through WithThreads.
 * Functions run by the spawned threads report through atomics, which a test body polls before it
 * reads them. Most waits use a timeout of 0, which makes them probes of an event's state at that
 * moment.
 */
#include <poll.h>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "ddl/ddl_runtime.h"
#include "support/child_process.h"
#include "support/engine_test_env.h"
#include "support/processors_test_support.h"
#include "universal/assertive.h"
#include "win32/win_threads.h"

namespace {

// Some tests replace the processor count through ProcessorsTest_Use, so the teardown initialises
// the processors again and the next test does not inherit a made-up count.
class WinThreadsTest : public EngineTest {
  protected:
    void TearDown() override
    {
        EngineTest::TearDown();
        Sys_InitProcessors();
    }
};

} // namespace

TEST_F(WinThreadsTest, SeventeenContextsWithTheirNames)
{
    // The blank at the start of " Sound Decode" is part of the name, as the comparison is exact.
    const char *const expected[THREAD_CONTEXT_COUNT] = {
        "Main",    "Backend", "Worker0",     "Worker1",  "Worker2", "Worker3",   "Worker4",       "Worker5",
        "Worker6", "Worker7", "Server",      "TitleServer", "Database", "Stream", "Sound Mix", " Sound Decode",
        "WebM Decode",
    };
    // With a larger count the array's tail would be null pointers, so the test ends here before
    // the loop compares them.
    ASSERT_EQ(17, THREAD_CONTEXT_COUNT);
    for (int context = 0; context < THREAD_CONTEXT_COUNT; ++context)
        EXPECT_STREQ(expected[context], s_threadNames[context]) << context;
    // These values are also indexes into the name table: after Main, Backend and eight workers (0
    // to 9), Server comes at 10.
    EXPECT_EQ(10, THREAD_CONTEXT_SERVER);
    EXPECT_EQ(12, THREAD_CONTEXT_DATABASE);
    EXPECT_EQ(13, THREAD_CONTEXT_STREAM);
}

TEST_F(WinThreadsTest, MainThreadIsContextZero)
{
    EXPECT_TRUE(Sys_IsMainThread());
    EXPECT_FALSE(Sys_IsServerThread());
    EXPECT_EQ(THREAD_CONTEXT_MAIN, Sys_GetCurrentThreadContext());
    EXPECT_STREQ("Main", Sys_GetCurrentThreadName());
}

TEST_F(WinThreadsTest, ForeignThreadIsNotInTheTable)
{
    // The counting handler lets the lookup return after its assert, so that its result can be
    // checked.
    Assert_SetHandler(CountingAssertHandler);
    // Both start with the wrong answer, so a lambda that failed to write them could not pass.
    threadContext_t context = THREAD_CONTEXT_MAIN;
    bool isMain = true;
    std::string printed;
    std::thread foreign([&] {
        // Setting the thread values does not enter the thread in the table: the lookup below still
        // gives THREAD_CONTEXT_COUNT, the value past the last context.
        Sys_SetThreadValues(THREAD_CONTEXT_TITLE_SERVER);
        isMain = Sys_IsMainThread();
        StdoutCapture capture;
        context = Sys_GetCurrentThreadContext();
        printed = capture.Text();
    });
    // The captured variables are not atomic. Joining first makes the thread's writes visible here
    // and ends its use of them.
    foreign.join();
    EXPECT_FALSE(isMain);
    EXPECT_EQ(THREAD_CONTEXT_COUNT, context);
    EXPECT_EQ(1, g_assertCount);
    EXPECT_NE(std::string::npos, printed.find("Current thread is not in thread table\n"));
}

TEST_F(WinThreadsTest, WorkerCountByLogicalProcessors)
{
    // The count is capped at 8. Up to 2 processors give one worker, 3 or 4 give two, and more give
    // the count less two: 5 gives 3, and 12 is cut to 8 and gives 6.
    const struct {
        int logical;
        int cpuCount;
        int workers;
    } cases[] = {{1, 1, 1}, {2, 2, 1}, {3, 3, 2}, {4, 4, 2}, {5, 5, 3}, {6, 6, 4}, {8, 8, 6}, {12, 8, 6}, {32, 8, 6}};
    for (const auto &c : cases) {
        ProcessorsTest_Use(c.logical);
        EXPECT_EQ(c.cpuCount, Sys_GetCpuCount()) << c.logical;
        EXPECT_EQ(c.workers, Sys_GetWorkerCount()) << c.logical;
    }
}

TEST_F(WinThreadsTest, AffinityMasksByProcessorCount)
{
    // A mask of -1 has every bit set, so the slot is not tied to a single processor.
    ProcessorsTest_Use(1);
    EXPECT_EQ(-1, Sys_GetAffinityMask(0));

    ProcessorsTest_Use(2);
    EXPECT_EQ(0x1, Sys_GetAffinityMask(0));
    EXPECT_EQ(0x2, Sys_GetAffinityMask(1));

    // Slot 1 gets the highest processor and the later slots fill up from bit 1: with three
    // processors, slots 0, 1 and 2 get bits 0, 2 and 1.
    ProcessorsTest_Use(3);
    EXPECT_EQ(0x1, Sys_GetAffinityMask(0));
    EXPECT_EQ(0x4, Sys_GetAffinityMask(1));
    EXPECT_EQ(0x2, Sys_GetAffinityMask(2));

    ProcessorsTest_Use(4);
    EXPECT_EQ(0x1, Sys_GetAffinityMask(0));
    EXPECT_EQ(0x8, Sys_GetAffinityMask(1));
    EXPECT_EQ(0x2, Sys_GetAffinityMask(2));
    EXPECT_EQ(0x4, Sys_GetAffinityMask(3));

    ProcessorsTest_Use(12);
    for (int slot = 0; slot < 8; ++slot)
        EXPECT_EQ(-1, Sys_GetAffinityMask(slot)) << slot;
}

TEST_F(WinThreadsTest, ManualResetEventStaysSignalled)
{
    ThreadEventHandle event = nullptr;
    Sys_CreateEvent(true, false, &event);
    ASSERT_NE(nullptr, event);
    EXPECT_FALSE(Sys_WaitForSingleObjectTimeout(event, 0));
    Sys_SetEvent(event);
    EXPECT_TRUE(Sys_WaitForSingleObjectTimeout(event, 0));
    // The second probe succeeds because a wait does not consume a manual-reset event; only
    // Sys_ResetEvent clears it.
    EXPECT_TRUE(Sys_WaitForSingleObjectTimeout(event, 0));
    Sys_WaitForSingleObject(event);
    Sys_ResetEvent(event);
    EXPECT_FALSE(Sys_WaitForSingleObjectTimeout(event, 0));

    ThreadEventHandle initiallySet = nullptr;
    Sys_CreateEvent(true, true, &initiallySet);
    EXPECT_TRUE(Sys_IsEventSet(initiallySet));
    Sys_DestroyEvent(&event);
    Sys_DestroyEvent(&initiallySet);
    EXPECT_EQ(nullptr, event);
    EXPECT_EQ(nullptr, initiallySet);
    // A destroyed handle reads as no event.
    EXPECT_FALSE(Sys_IsEventSet(event));
    // The first destroy set the handle to null, so this one checks that destroying it again is
    // accepted.
    Sys_DestroyEvent(&event);
}

TEST_F(WinThreadsTest, AutoResetEventReleasesOneWait)
{
    ThreadEventHandle event = nullptr;
    Sys_CreateEvent(false, false, &event);
    Sys_SetEvent(event);
    // An auto-reset event is a flag and not a counter: two sets before a wait release one wait,
    // and the second probe below fails.
    Sys_SetEvent(event);
    // Looking at the event must not consume it, or the wait on the next line would fail.
    EXPECT_TRUE(Sys_IsEventSet(event));
    EXPECT_TRUE(Sys_WaitForSingleObjectTimeout(event, 0));
    EXPECT_FALSE(Sys_WaitForSingleObjectTimeout(event, 0));
    Sys_DestroyEvent(&event);
}

TEST_F(WinThreadsTest, DemoWriteEventIsMadeOnceAndConsumedPerWrite)
{
    // The stats layer's start-up makes it; running the start-up again keeps the same event.
    DDL_Init();
    const ThreadEventHandle first = Sys_GetSecondDemoEvent();
    DDL_Init();
    EXPECT_EQ(first, Sys_GetSecondDemoEvent());
    // Two null handles would also compare equal above, so the handle itself has to be checked.
    ASSERT_NE(nullptr, first);
    Sys_SetDemoWriteEvent();
    EXPECT_TRUE(Sys_WaitDemoWriteEventTimeout(0));
    EXPECT_FALSE(Sys_WaitDemoWriteEventTimeout(0));
}

TEST_F(WinThreadsTest, EventWakesAWaitingThread)
{
    ThreadEventHandle event = nullptr;
    Sys_CreateEvent(false, false, &event);
    std::atomic<bool> woke{false};
    std::thread waiter([&] {
        Sys_WaitForSingleObject(event);
        woke = true;
    });
    // This may run before the waiter reaches its wait. The event stays set until a wait takes it,
    // so the wake is not lost and the join ends.
    Sys_SetEvent(event);
    waiter.join();
    EXPECT_TRUE(woke);
    EXPECT_FALSE(Sys_IsEventSet(event));
    Sys_DestroyEvent(&event);
}

namespace {

std::atomic<bool> g_serverRan{false};
std::atomic<bool> g_serverKnewItself{false};
std::atomic<unsigned int> g_serverArgument{0};
std::atomic<bool> g_databaseRan{false};

// Sets g_serverRan last, so a body that sees it true also sees the argument and the result of the
// identity checks.
void ServerThreadMain(unsigned int context)
{
    g_serverArgument = context;
    g_serverKnewItself = Sys_IsServerThread() && !Sys_IsMainThread() &&
                         Sys_GetCurrentThreadContext() == THREAD_CONTEXT_SERVER && Sys_GetValue(THREAD_VALUE_VA) &&
                         std::string(Sys_GetCurrentThreadName()) == "Server";
    g_serverRan = true;
}

void DatabaseThreadMain(unsigned int)
{
    g_databaseRan = Sys_IsDatabaseThread();
}

// The server and database threads can be created once per process: each test spawns them in a
// child process of its own, so that this one never has them.
class WinThreadsSpawnTest : public testing::Test {
  protected:
    // Clears the assert count after the set-up, so a body counts its own asserts only. A failed
    // spawn returns from the lambda before the body runs. The body may start before either thread
    // has run its function, which is why bodies poll first.
    static void WithThreads(const std::function<void()> &body)
    {
        InChild([&] {
            CoreTest_Init();
            g_assertCount = 0;
            ASSERT_TRUE(Sys_SpawnServerThread(ServerThreadMain));
            ASSERT_TRUE(Sys_SpawnDatabaseThread(DatabaseThreadMain));
            body();
        });
    }
};

} // namespace

TEST_F(WinThreadsSpawnTest, ServerThreadRunsInItsContext)
{
    WithThreads([] {
        // The loop gives up after 5000 yields; the checks below read the thread's id and none of
        // the flags it writes.
        for (int i = 0; i < 5000 && !g_serverRan; ++i)
            std::this_thread::yield();
        const uint32_t serverId = Sys_GetThreadIdForContext(THREAD_CONTEXT_SERVER);
        EXPECT_NE(0u, serverId);
        EXPECT_NE(Sys_GetCurrentThreadId(), serverId);
    });
}

TEST_F(WinThreadsSpawnTest, ServerFunctionSeesItsContext)
{
    WithThreads([] {
        // No limit here, because the flags checked below have no meaning until the server function
        // has finished writing them.
        while (!g_serverRan)
            std::this_thread::yield();
        EXPECT_TRUE(g_serverKnewItself);
        EXPECT_EQ(static_cast<unsigned int>(THREAD_CONTEXT_SERVER), g_serverArgument.load());
    });
}

TEST_F(WinThreadsSpawnTest, ServerHandOff)
{
    WithThreads([] {
        EXPECT_FALSE(Sys_WaitStartServer(0));
        Sys_WakeServer();
        // Done is set before the start is taken, so the failing Sys_WaitServer below shows a reset
        // and not an event that was never set.
        Sys_ServerCompleted();
        EXPECT_TRUE(Sys_WaitStartServer(0));
        // A started frame resets the done event.
        EXPECT_FALSE(Sys_WaitServer(0));
        Sys_ServerCompleted();
        EXPECT_TRUE(Sys_WaitServer(0));
        Sys_ClearServerStart();
        EXPECT_FALSE(Sys_WaitStartServer(0));
    });
}

// The server thread sleeps on this descriptor beside its socket: a wake makes it readable until
// drained.
TEST_F(WinThreadsSpawnTest, ServerWakeMakesTheWakeDescriptorReadable)
{
    WithThreads([] {
        auto readable = [] {
            // With a timeout of 0, poll returns at once with the number of ready descriptors, so 1
            // means readable.
            pollfd fd = {Sys_ServerWakeFd(), POLLIN, 0};
            return poll(&fd, 1, 0) == 1;
        };
        ASSERT_GE(Sys_ServerWakeFd(), 0);
        // Removes any earlier wake, so that the change seen below comes from the Sys_WakeServer
        // call.
        Sys_DrainServerWakeFd();
        EXPECT_FALSE(readable());
        Sys_WakeServer();
        EXPECT_TRUE(readable());
        Sys_DrainServerWakeFd();
        EXPECT_FALSE(readable());
        // Draining the descriptor does not take the start: the start event is still there for the
        // server to wait on.
        EXPECT_TRUE(Sys_WaitStartServer(0));
        Sys_ServerCompleted();
    });
}

TEST_F(WinThreadsSpawnTest, ServerHoldBlocksNewFramesButStillResetsDone)
{
    WithThreads([] {
        Sys_ServerCompleted();
        Sys_DatabaseIdle();
        EXPECT_TRUE(Sys_IsServerHeld());
        EXPECT_TRUE(Sys_IsDatabaseIdle());
        // The wake comes during the hold. Its start is refused, yet the done event set on the next
        // line is found reset after the refused wait.
        Sys_WakeServer();
        Sys_ServerCompleted();
        EXPECT_FALSE(Sys_WaitStartServer(0));
        EXPECT_FALSE(Sys_WaitServer(0));

        Sys_DatabaseResume();
        EXPECT_FALSE(Sys_IsServerHeld());
        EXPECT_TRUE(Sys_IsDatabaseResumed());
        // The wake made during the hold was kept: the start succeeds after the resume without
        // another Sys_WakeServer.
        EXPECT_TRUE(Sys_WaitStartServer(0));
        Sys_DatabasePause();
        EXPECT_FALSE(Sys_IsDatabaseResumed());
    });
}

TEST_F(WinThreadsSpawnTest, NetworkHasOneOwner)
{
    WithThreads([] {
        Assert_SetHandler(CountingAssertHandler);
        // The thread ends without ending its turn, so the network stays owned by a thread other
        // than this one.
        std::thread owner([] { Sys_BeginServerNetwork(); });
        owner.join();
        EXPECT_EQ(0, g_assertCount);
        // Taking the network while another thread owns it, or ending someone else's turn, asserts.
        Sys_EndServerNetwork();
        EXPECT_EQ(1, g_assertCount);
        // The mismatched end above asserted but still released the network, so this new turn adds
        // no assert and the count stays at 1.
        Sys_BeginServerNetwork();
        Sys_EndServerNetwork();
        EXPECT_EQ(1, g_assertCount);
        Sys_WaitServerNetworkIdle();
    });
}

TEST_F(WinThreadsSpawnTest, GumpNotificationsAreConsumedOnce)
{
    WithThreads([] {
        Sys_BeginGumpLoad();
        EXPECT_TRUE(Sys_IsGumpLoadPending());
        EXPECT_TRUE(Sys_IsGumpLoadPending2());
        EXPECT_FALSE(Sys_WaitGumpLoaded(0));
        // One call clears both pending flags and leaves one notification, which the first wait
        // takes and the second no longer finds.
        Sys_GumpLoaded();
        EXPECT_FALSE(Sys_IsGumpLoadPending());
        EXPECT_FALSE(Sys_IsGumpLoadPending2());
        EXPECT_TRUE(Sys_WaitGumpLoaded(0));
        EXPECT_FALSE(Sys_WaitGumpLoaded(0));

        Sys_GumpFlushed();
        EXPECT_TRUE(Sys_WaitGumpFlushed(0));
        EXPECT_FALSE(Sys_WaitGumpFlushed(0));
    });
}

TEST_F(WinThreadsSpawnTest, DatabaseWorkWakesOnce)
{
    WithThreads([] {
        while (!Sys_GetThreadIdForContext(THREAD_CONTEXT_DATABASE))
            std::this_thread::yield();
        // The wake comes before the wait and is kept, so the wait without a timeout returns. This
        // thread plays the database's part itself, from the wait through busy and idle to the
        // resume.
        Sys_WakeDatabase();
        Sys_WaitDatabaseWork();
        Sys_DatabaseBusy();
        EXPECT_FALSE(Sys_IsDatabaseIdle());
        Sys_ServerCompleted();
        Sys_DatabaseIdle();
        Sys_SyncDatabase();
        EXPECT_TRUE(Sys_IsDatabaseIdle());
        Sys_DatabaseResume();
    });
}
