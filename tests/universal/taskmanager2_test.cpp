// The task manager on the test clock: remote, local and nested tasks, their outcomes, vetoes
// and time-outs, the payload pool, the clean-up passes and "dumpTasks".
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "live/live_base.h"
#include "qcommon/cmd.h"
#include "qcommon/com_error.h"
#include "support/bbox_reader.h"
#include "support/bd_test_support.h"
#include "support/blackbox_reset.h"
#include "support/engine_env.h"
#include "support/live_test_support.h"
#include "universal/blackbox.h"
#include "universal/taskmanager2.h"

namespace {

// The definitions below take plain function pointers, which cannot carry state, so the callbacks
// report through these globals. SetUp clears them before each test.
int g_completions;
int g_failures;
int g_vetoes; // callbacks still to refuse their result
int g_polls;
// What Poll hands back to the manager. SetUp makes it "running", so a local task goes on until a
// test changes this.
int g_pollResult;

// Returning false refuses the result: the task stays in progress and is offered again in the next
// pass. With one veto a single completion therefore counts as two calls.
bool Completed(TaskRecord *)
{
    ++g_completions;
    if (g_vetoes > 0) {
        --g_vetoes;
        return false;
    }
    return true;
}

bool Failed(TaskRecord *)
{
    ++g_failures;
    return true;
}

// Called once per pass for a running local task, so g_polls tells how many passes have handled it.
int Poll(TaskRecord *)
{
    ++g_polls;
    return g_pollResult;
}

// After the flags and the name come the payload size, the callbacks for success and failure, and
// the poll function. Remote and nested tasks have no poll function, as their outcome comes from
// the remote call or from the child.
const TaskDefinition task_TestRemote = {TASK_FLAG_REMOTE, "task_TestRemote", 0, Completed, Failed, nullptr};
// The extra bit 0x100 is a category, which the query test uses to count these tasks apart from
// others.
const TaskDefinition task_TestLocal = {TASK_FLAG_LOCAL | 0x100, "task_TestLocal", 0, Completed, Failed, Poll};
const TaskDefinition task_TestNested = {TASK_FLAG_NESTED, "task_TestNested", 0, Completed, Failed, nullptr};
// 9 bytes is one more than a pool block of 8, so the payload needs two blocks.
const TaskDefinition task_TestPayload = {TASK_FLAG_LOCAL, "task_TestPayload", 9, nullptr, nullptr, Poll};
const TaskDefinition task_TestHuge = {TASK_FLAG_LOCAL, "task_TestHuge", 65536, nullptr, nullptr, Poll};
const TaskDefinition task_TestOverlapped = {TASK_FLAG_OVERLAPPED, "task_TestOverlapped", 0, nullptr, nullptr, nullptr};

// The start-up links every record back on the free list and clears the pool; again, it only
// notes that the command is already there.
void ResetTasks()
{
    // Keeps the notice about the existing command out of the prints that the tests search.
    EnginePrintCapture quiet;
    TaskManager2_Init();
}

// The clock and the print capture are members, so both are in place before SetUp runs. Tasks
// started before a test moves the clock begin at 100000, the number that shows up in the expected
// prints.
class TaskManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The online library's allocator makes the remote tasks.
        EngineEnv_InitNetProto();
        ResetTasks();
        g_completions = g_failures = g_vetoes = g_polls = 0;
        g_pollResult = TASK_LOCAL_RUNNING;
        m_signIn = std::make_unique<LiveTestSignIn>();
    }
    void TearDown() override
    {
        // Any tasks a test left behind go first, while the sign-in they were started under still
        // exists.
        ResetTasks();
        m_signIn.reset();
    }
    // Makes a remote call that stays pending until a test gives it an outcome. The returned
    // reference counts as one, so a count of 2 means that the manager holds the call too, and 1
    // that it has let go.
    static bdReference<bdRemoteTask> Pending()
    {
        bdReference<bdRemoteTask> task(new bdRemoteTask());
        task->start(0.0f);
        return task;
    }
    // One frame: the pass and its clean-up.
    void Frame(int advanceMs = 0)
    {
        // Time moves before the pass, so the pass already sees the new elapsed time. Without an
        // argument a pass runs in which no time has gone by.
        m_clock.Advance(advanceMs);
        TaskManager2_ProcessTasks(0);
    }

    EngineTestClock m_clock{100000};
    EnginePrintCapture m_prints;
    std::unique_ptr<LiveTestSignIn> m_signIn;
};

} // namespace

TEST_F(TaskManagerTest, RemoteTimeOutsByWhatCreationGives)
{
    struct Case {
        int given;
        // A given 0 selects the default of five minutes for remote tasks, -1 switches the time-out
        // off, and other values are used as they are.
        int effective; // -1: never
    } cases[] = {{0, 300000}, {-1, -1}, {5000, 5000}};
    for (const Case &c : cases) {
        ResetTasks();
        g_failures = 0;
        const bdReference<bdRemoteTask> remote = Pending();
        TaskRecord *task = TaskManager2_CreateTask(&task_TestRemote, 0, nullptr, c.given);
        // Creating and starting are separate steps here because the time-out is an argument of the
        // creation. The remote call has to be attached in between.
        task->remoteTask = remote;
        TaskManager2_StartTask(task);
        EXPECT_EQ(task->timeOut, c.effective) << c.given;
        const int limit = c.effective < 0 ? 10000000 : c.effective;
        // Frames at most 10 s apart, up to the limit: still running.
        for (int elapsed = 0; elapsed < limit;) {
            // The last step is cut short so that the time lands exactly on the limit: 33 steps of
            // 9000 and one of 3000 make 300000.
            const int step = std::min(9000, limit - elapsed);
            Frame(step);
            elapsed += step;
        }
        EXPECT_EQ(task->state, TASK_STATE_INPROGRESS) << c.given;
        // The limit itself still belongs to the allowed time; one millisecond more ends the task,
        // so the print below gives the limit plus 1.
        Frame(1);
        if (c.effective < 0) {
            EXPECT_EQ(task->state, TASK_STATE_INPROGRESS);
            EXPECT_EQ(g_failures, 0);
            EXPECT_EQ(TaskManager2_CountTasksInProgress(nullptr), 1);
            continue;
        }
        EXPECT_EQ(task->state, TASK_STATE_FAILED) << c.given;
        EXPECT_EQ(g_failures, 1);
        EXPECT_EQ(remote->getStatus(), bdRemoteTask::BD_CANCELLED) << "the remote call is cancelled";
        EXPECT_TRUE(m_prints.Saw("Task task_TestRemote timed out after " + std::to_string(c.effective + 1) + "ms\n"));
        Frame();
        EXPECT_EQ(remote->getRefCount(), 1) << "freed at the next clean-up";
    }
}

TEST_F(TaskManagerTest, LocalTaskTimeOutDefaultsToTenMinutes)
{
    TaskRecord *task = TaskManager2_CreateTask(&task_TestLocal, 0, nullptr, 0);
    TaskManager2_StartTask(task);
    // Twice the default of a remote task, with the same edge: still running at 600000 ms, failed
    // at 600001.
    EXPECT_EQ(task->timeOut, 600000);
    Frame(600000);
    EXPECT_EQ(task->state, TASK_STATE_INPROGRESS);
    Frame(1);
    EXPECT_EQ(task->state, TASK_STATE_FAILED);
    EXPECT_EQ(g_failures, 1);
}

TEST_F(TaskManagerTest, RemoteOutcomesCallBackPrintAndRecord)
{
    {
        EnginePrintCapture quiet;
        // Starts the blackbox from an empty state, so that the events read at the end are those of
        // the cases below.
        Blackbox_RegisterCommands();
        BlackboxTest_Reset();
        Blackbox_Init();
    }
    // The outcomes as the lobby's task manager leaves them on the remote task.
    struct Case {
        bdRemoteTask::bdStatus status;
        void (*outcome)(bdRemoteTask *task);
        int vetoes;
        const char *print;
    } cases[] = {
        {bdRemoteTask::BD_DONE, [](bdRemoteTask *t) { t->setReply(bdReference<bdByteBuffer>(), 77); }, 1,
         "Nimbrel task 'task_TestRemote'(100000) for controller 0 completed in 20ms (transaction ID: 77)\n"},
        {bdRemoteTask::BD_FAILED,
         [](bdRemoteTask *t) {
             // The reply comes first because it brings the transaction ID, which the failure then
             // keeps: the print shows 77 together with the error.
             t->setReply(bdReference<bdByteBuffer>(), 77);
             t->fail(BD_SEND_FAILED);
         },
         0,
         "Nimbrel task 'task_TestRemote'(100000) for controller 0 failed [BD_SEND_FAILED (3)] after 10ms "
         "(transaction ID: 77)\n"},
        {bdRemoteTask::BD_TIMED_OUT, [](bdRemoteTask *t) { t->start(0.001f); }, 0,
         "Nimbrel task 'task_TestRemote' for controller 0 timed out after 10ms (transaction ID: 0)\n"},
        {bdRemoteTask::BD_CANCELLED,
         [](bdRemoteTask *t) {
             t->setReply(bdReference<bdByteBuffer>(), 77);
             t->cancel();
         },
         0, "Nimbrel task 'task_TestRemote' for controller 0 cancelled after 10ms (transaction ID: 77)\n"},
    };
    // The remote task's own time-out runs on the performance counter.
    bdTestClock remoteClock;
    for (const Case &c : cases) {
        ResetTasks();
        // Puts the clock back for each case, so that the start time in the prints is 100000 again.
        m_clock.Set(100000);
        m_prints.Clear();
        g_completions = g_failures = 0;
        g_vetoes = c.vetoes;
        const bdReference<bdRemoteTask> remote = Pending();
        TaskRecord *task = TaskManager2_StartRemoteTask(&task_TestRemote, 0, remote, nullptr);
        ASSERT_NE(task, nullptr);
        c.outcome(remote.get());
        // Both clocks have to move. This one takes the third case past its own time-out of 0.001
        // s, while the manager's clock supplies the 10 ms in the print.
        remoteClock.advanceMilliseconds(10);
        Frame(10);
        // The refused completion at 10 ms leaves the task running; the second offer is accepted at
        // 20 ms, which is the duration printed.
        if (c.vetoes) {
            EXPECT_EQ(task->state, TASK_STATE_INPROGRESS) << "a refused result is offered again";
            Frame(10);
        }
        EXPECT_TRUE(m_prints.Saw(c.print)) << m_prints.Text();
        EXPECT_EQ(g_completions, c.status == bdRemoteTask::BD_DONE ? 2 : 0);
        EXPECT_EQ(g_failures, c.status == bdRemoteTask::BD_DONE ? 0 : 1);
        EXPECT_EQ(remote->getRefCount(), 1) << "the manager's reference is dropped";
        Frame();
        EXPECT_EQ(TaskManager2_CountTasksInProgress(nullptr), 0);
    }
    // Without a remote call there is nothing to start, and the result is null. No start event is
    // recorded for it either, as the count of four below shows.
    EXPECT_EQ(TaskManager2_StartRemoteTask(&task_TestRemote, 0, bdReference<bdRemoteTask>(), nullptr), nullptr);

    Blackbox_Print(0, "mpxp", "x %d", 1);
    Blackbox_Send(0, true, false);
    const std::vector<bdTestOnlineServices::Event> sent = m_signIn->takeEvents();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].category, static_cast<uint32_t>(BLACKBOX_EVENT_CATEGORY));
    const BboxStream stream = Bbox_Read(sent[0].data.data(), sent[0].data.size());
    ASSERT_TRUE(stream.ok) << stream.error;
    ASSERT_EQ(stream.EventsNamed("task_start").size(), 4u);
    EXPECT_EQ(stream.EventsNamed("task_start")[0]->values[4].s, "nimbrel");
    const auto ends = stream.EventsNamed("task_end");
    // Four are needed before the loop and the checks below may index them. They come in the order
    // of the cases.
    ASSERT_EQ(ends.size(), 4u);
    const char *reasons[] = {"completed", "failed", "timeout", "cancelled"};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(ends[i]->values[2].s, reasons[i]);
    EXPECT_EQ(ends[0]->values[1].i, 1);
    // The vetoed case took two frames of 10 ms, so the recorded duration includes the wait for
    // acceptance.
    EXPECT_EQ(ends[0]->values[4].u, 20u) << "totalms";
    EXPECT_EQ(ends[0]->values[5].u, 77u) << "transactionid";
    EXPECT_EQ(ends[1]->values[3].u, 3u) << "errorcode";
    EXPECT_EQ(ends[2]->values[4].u, 10u);
    BlackboxTest_Reset();
}

TEST_F(TaskManagerTest, WrappedRemoteTaskWaitsForItsNestedTask)
{
    const bdReference<bdRemoteTask> remote = Pending();
    TaskRecord *child = TaskManager2_StartRemoteTask(&task_TestRemote, 0, remote, nullptr);
    // Passing a task as the third argument makes it the child of the new one, and the manager
    // marks it as such.
    TaskRecord *nested = TaskManager2_CreateAndStartTask(&task_TestNested, 0, child, nullptr);
    EXPECT_TRUE(child->isChildTask);
    Frame(5);
    EXPECT_EQ(nested->state, TASK_STATE_INPROGRESS);
    remote->setReply(bdReference<bdByteBuffer>(), 1);
    // The nested task is first in the list: it sees the child complete one pass later.
    Frame(5);
    EXPECT_EQ(child->state, TASK_STATE_CHILDCOMPLETE);
    EXPECT_EQ(remote->getRefCount(), 2) << "kept until the nested task completes";
    (void)nested;
    // The nested task started at 100000 and has now seen three frames of 5 ms: reply pending,
    // child complete, own completion. The count of 2 is one callback for each of the two tasks.
    Frame(5);
    EXPECT_EQ(g_completions, 2);
    EXPECT_EQ(remote->getRefCount(), 1);
    EXPECT_TRUE(m_prints.Saw("Nested task 'task_TestNested'(startms 100000) for controller 0 completed in 15ms\n"));
    EXPECT_FALSE(TaskManager2_TaskNameIsActive("task_TestRemote", 0)) << "both are freed";
    EXPECT_FALSE(TaskManager2_TaskNameIsActive("task_TestNested", 0));
}

TEST_F(TaskManagerTest, FreedChildIsForgottenByItsNestedTask)
{
    TaskRecord *child = TaskManager2_CreateAndStartTask(&task_TestLocal, 0, nullptr, nullptr);
    TaskRecord *nested = TaskManager2_CreateAndStartTask(&task_TestNested, 0, child, nullptr);
    // Clearing only marks the child. The pass in the next frame frees its record and removes the
    // pointer to it from the nested task.
    TaskManager2_ClearTask(child);
    Frame();
    EXPECT_EQ(nested->nestTask, nullptr);
    // The record the child had may serve another task now; the nested task fails instead.
    TaskManager2_CreateAndStartTask(&task_TestLocal, 0, nullptr, nullptr);
    Frame();
    EXPECT_EQ(g_failures, 1);
    EXPECT_TRUE(m_prints.Saw("Nested task 'task_TestNested'(100000) for controller 0 failed in 0ms\n"));
}

TEST_F(TaskManagerTest, TaskStartedInACallbackWaitsForTheNextPass)
{
    // Static, because the callbacks are lambdas turned into plain function pointers and so cannot
    // capture a local variable.
    static TaskRecord *s_started;
    static const TaskDefinition starter = {TASK_FLAG_LOCAL, "task_TestStarter", 0,
                                           [](TaskRecord *) {
                                               s_started = TaskManager2_CreateAndStartTask(&task_TestLocal, 0,
                                                                                          nullptr, nullptr);
                                               return true;
                                           },
                                           nullptr, [](TaskRecord *) -> int { return TASK_LOCAL_SUCCEEDED; }};
    s_started = nullptr;
    TaskManager2_CreateAndStartTask(&starter, 0, nullptr, nullptr);
    // The starter succeeds at its first poll, so its callback adds the new task in the middle of
    // this pass. The pass does not go on to poll it.
    Frame();
    ASSERT_NE(s_started, nullptr);
    EXPECT_EQ(g_polls, 0);
    Frame();
    EXPECT_EQ(g_polls, 1);
}

TEST_F(TaskManagerTest, PayloadChunksTakeAHeaderBlock)
{
    TaskRecord *first = TaskManager2_CreateAndStartTask(&task_TestPayload, 0, nullptr, nullptr);
    TaskRecord *second = TaskManager2_CreateAndStartTask(&task_TestPayload, 0, nullptr, nullptr);
    void *const firstPayload = first->payload;
    ASSERT_NE(firstPayload, nullptr);
    // 9 bytes: 2 data blocks of 8 and the next chunk's header block.
    EXPECT_EQ(static_cast<uint8_t *>(second->payload) - static_cast<uint8_t *>(firstPayload), 24);

    // Freed chunks merge with the free rest behind them, so the whole pool serves again.
    g_pollResult = TASK_LOCAL_SUCCEEDED;
    // Two passes, so that both the success and the clean-up that returns the chunks are done.
    Frame();
    Frame();
    // 65512 bytes, or 8189 blocks in one piece. This cannot be served while either small chunk is
    // still taken or the free space remains split.
    const TaskDefinition task_TestAlmostAll = {TASK_FLAG_LOCAL, "task_TestAlmostAll", 8191 * 8 - 16, nullptr,
                                               nullptr, Poll};
    TaskRecord *big = TaskManager2_CreateTask(&task_TestAlmostAll, 0, nullptr, 0);
    ASSERT_NE(big, nullptr);
    // Gives back a task that was never started, and its payload with it, so that the pool is free
    // for the steps below.
    TaskManager2_RevertTask(big);

    // Too much for the pool: a drop error, and no record is taken.
    const int before = TaskManager2_CountTasksInProgress(nullptr);
    // The request is refused before a record is used up, so the number of tasks stays the same.
    // The raised error has to be cleared before the test can go on.
    EXPECT_TRUE(EngineEnv_Raises([] { TaskManager2_CreateTask(&task_TestHuge, 0, nullptr, 0); }));
    EXPECT_NE(m_prints.Text().find("Could not allocate 65536 bytes from task memory pool\n"), std::string::npos);
    EngineEnv_ClearPendingError();
    EXPECT_EQ(TaskManager2_CountTasksInProgress(nullptr), before);

    // A payload the caller hands in replaces the pool's, which goes back at once.
    int own = 0;
    TaskRecord *handed = TaskManager2_CreateAndStartTask(&task_TestPayload, 0, nullptr, &own);
    EXPECT_EQ(handed->payload, &own);
    TaskRecord *next = TaskManager2_CreateAndStartTask(&task_TestPayload, 0, nullptr, nullptr);
    // Getting the very first address again shows that the chunk set aside for the previous task
    // was returned; otherwise this payload would lie further back.
    EXPECT_EQ(next->payload, firstPayload);
}

TEST_F(TaskManagerTest, DumpTasksNamesStatesAndNotCancelled)
{
    // Runs the command from inside a poll, so the dump shows the task list in the middle of a
    // pass.
    static const TaskDefinition dumper = {TASK_FLAG_LOCAL, "task_TestDumper", 0, nullptr, nullptr, [](TaskRecord *) -> int {
                                              Cmd_ExecuteLineNoItem(0, 0, "dumpTasks");
                                              return TASK_LOCAL_RUNNING;
                                          }};
    // Processed front to back: the cleared task is cancelled before the dump runs.
    TaskManager2_CreateAndStartTask(&dumper, 0, nullptr, nullptr);
    // Gives the second task the start time 100001, which tells the two apart in the dump.
    m_clock.Advance(1);
    TaskRecord *cleared = TaskManager2_CreateAndStartTask(&task_TestLocal, 0, nullptr, nullptr);
    TaskManager2_ClearTask(cleared);
    m_prints.Clear();
    Frame();
    EXPECT_TRUE(m_prints.Saw("Task name\tState\n")) << m_prints.Text();
    // The dump has no name for the cancelled state, so the cleared task gets the fallback text.
    EXPECT_TRUE(m_prints.Saw("task_TestLocal(100001)\tUnknown state!!\n")) << m_prints.Text();
    EXPECT_TRUE(m_prints.Saw("task_TestDumper(100000)\tTASK_STATE_INPROGRESS\n"));
    EXPECT_FALSE(TaskManager2_TaskNameIsActive("task_TestLocal", 0)) << "freed by the same pass's clean-up";
}

TEST_F(TaskManagerTest, DisconnectedControllerCancelsRemoteAndNestedTasks)
{
    const bdReference<bdRemoteTask> remote = Pending();
    TaskRecord *child = TaskManager2_StartRemoteTask(&task_TestRemote, 0, remote, nullptr);
    TaskManager2_CreateAndStartTask(&task_TestNested, 0, child, nullptr);
    TaskRecord *local = TaskManager2_CreateAndStartTask(&task_TestLocal, 0, nullptr, nullptr);
    // Signing out ends the tasks that depend on the online service. The remote task and the nested
    // one waiting for it both get their failure callback, hence the count of 2, while the local
    // task carries on.
    m_signIn->signOut();
    Frame();
    EXPECT_TRUE(m_prints.Saw("TASK: 1 total NB tasks while disconnected from NB for controlleridx 0\n"));
    EXPECT_TRUE(m_prints.Saw("is set to cancelled and freed: nimbrel fully disconnected\n"));
    EXPECT_EQ(g_failures, 2);
    EXPECT_EQ(remote->getRefCount(), 1);
    EXPECT_EQ(TaskManager2_CountTasksInProgress(nullptr), 1);
    EXPECT_EQ(TaskManager2_FindTask(&task_TestLocal, 0), local);
}

TEST_F(TaskManagerTest, ErrorCleanupCancelsRemoteTasksWithoutATimeOut)
{
    const bdReference<bdRemoteTask> endless = Pending();
    // A time-out of -1 means that nothing would ever end this task by itself, which is why the
    // clean-up after an error has to cancel it. The second task will still time out and is left
    // pending.
    TaskRecord *task = TaskManager2_CreateTask(&task_TestRemote, 0, nullptr, -1);
    task->remoteTask = endless;
    TaskManager2_StartTask(task);
    const bdReference<bdRemoteTask> timed = Pending();
    TaskManager2_StartRemoteTask(&task_TestRemote, 0, timed, nullptr);
    TaskManager2_ComErrorCleanup();
    EXPECT_TRUE(m_prints.Saw("Cancelling task task_TestRemote for controlleridx 0\n"));
    EXPECT_EQ(endless->getStatus(), bdRemoteTask::BD_CANCELLED);
    // The reference is gone straight after the call, without a further pass.
    EXPECT_EQ(endless->getRefCount(), 1);
    EXPECT_EQ(timed->getStatus(), bdRemoteTask::BD_PENDING);
    EXPECT_EQ(TaskManager2_CountTasksInProgress(&task_TestRemote), 1);
}

TEST_F(TaskManagerTest, QueriesSeeActiveTasksThatAreNotCleared)
{
    TaskRecord *local = TaskManager2_CreateAndStartTask(&task_TestLocal, 0, nullptr, nullptr);
    TaskRecord *other = TaskManager2_CreateAndStartTask(&task_TestLocal, 1, nullptr, nullptr);
    // The temporary reference ends with this statement, so from here on the manager's own one
    // keeps the remote call alive.
    TaskRecord *remote = TaskManager2_StartRemoteTask(&task_TestRemote, 0, Pending(), nullptr);
    EXPECT_EQ(TaskManager2_FindTask(&task_TestLocal, 1), other);
    EXPECT_TRUE(TaskManager2_TaskIsInProgressForController(&task_TestRemote, 0));
    EXPECT_FALSE(TaskManager2_TaskIsInProgressForController(&task_TestRemote, 1));
    EXPECT_EQ(TaskManager2_CountTasksInProgress(&task_TestLocal), 2);
    // One task and not two, since the other local task belongs to controller 1. In the next line a
    // task counts if it has either of the two bits.
    EXPECT_EQ(TaskManager2_CountTasksForController(0, 0x100), 1) << "category bits";
    EXPECT_EQ(TaskManager2_CountTasksForController(0, TASK_FLAG_REMOTE | TASK_FLAG_LOCAL), 2);
    EXPECT_TRUE(TaskManager2_TaskNameIsActive("TASK_TESTREMOTE", 0));
    TaskManager2_SuppressCallbacks(local);
    // The first task is still active but no longer calls back, so the search passes over it.
    EXPECT_EQ(TaskManager2_FindTaskWithCallbacks(&task_TestLocal), other);
    TaskManager2_ClearTasksOfDefinition(&task_TestLocal);
    // The queries leave out cleared tasks at once, although no pass has freed them yet. Only the
    // remote task remains to be visited below.
    EXPECT_FALSE(TaskManager2_TaskIsInProgress(&task_TestLocal));
    int visited = 0;
    TaskManager2_ForEachActiveTask([](TaskRecord *, void *data) { ++*static_cast<int *>(data); }, &visited);
    EXPECT_EQ(visited, 1);
    (void)remote;

    TaskRecord *reverted = TaskManager2_CreateTask(&task_TestPayload, 0, nullptr, 0);
    TaskManager2_RevertTask(reverted);
    EXPECT_TRUE(m_prints.Saw("Task 'task_TestPayload' reverted for local controller 0\n"));

    EngineAssertCapture asserts;
    // Joined on the spot, so the assertion raised on the other thread has been captured before it
    // is looked for.
    std::thread([] { TaskManager2_CountTasksInProgress(nullptr); }).join();
    EXPECT_TRUE(asserts.Saw("(Sys_IsMainThread()) TaskManager2 is not threadsafe."));
}

TEST_F(TaskManagerTest, OverlappedTaskIsFatalOnceAndLeavesThePassUsable)
{
    TaskManager2_CreateAndStartTask(&task_TestOverlapped, 0, nullptr, nullptr);
    // Starting the task is accepted; it is the pass that raises the error. The pass is called
    // directly here, not through Frame, so that the error can be caught.
    EXPECT_TRUE(EngineEnv_Raises([] { TaskManager2_ProcessTasks(0); }));
    EXPECT_STREQ(Com_GetErrorMessage(), "XOverlapped task (task_TestOverlapped) created on unsupported platform\n");
    // The pending error has to go before the next pass is run.
    EngineEnv_ClearPendingError();
    // The unwound pass gave its level back: clean-up runs, and the failed task is freed.
    Frame();
    EXPECT_FALSE(TaskManager2_TaskNameIsActive("task_TestOverlapped", 0));
}
