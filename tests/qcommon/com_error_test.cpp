/*
 * Follows errors from the raise to the clean-up. Com_Error unwinds to Com_RunWithRecovery and
 * leaves a code and a message pending, and Com_ErrorCleanup then prints the report and clears the
 * pending state or ends the process. An error raised while another is pending is fatal, so a test
 * must clear the first before raising the next. Cases that end the process run in death-test
 * children and are judged by exit code and output. The fixture installs a clock the tests can
 * move, because errors that follow each other closely are counted as a chain.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "bgame/bg_state.h"
#include "game/g_dvars.h"
#include "qcommon/cmd.h"
#include "qcommon/com_error.h"
#include "qcommon/com_print.h"
#include "qcommon/common.h"
#include "support/engine_test_env.h"
#include "qcommon/dvar.h"
#include "win32/win_critsect.h"
#include "win32/win_shared.h"
#include "win32/win_threads.h"

namespace {

class ComErrorTest : public testing::Test {
  protected:
    void SetUp() override
    {
        CoreTest_Init();
        CoreTest_InstallFreshClock();
        // In this style the child starts the test binary afresh and runs the test up to the death
        // statement, instead of going on from a bare fork of a process that may have other
        // threads.
        GTEST_FLAG_SET(death_test_style, "threadsafe");
    }
    void TearDown() override
    {
        // An error left pending by one test would make the first error of the next one fatal.
        CoreTest_ClearPendingError();
        CoreTest_RemoveClock();
    }

    // Raises a drop error under a recovery point, then runs the main loop's clean-up.
    static void DropAndCleanUp(const char *text)
    {
        const bool completed = Com_RunWithRecovery([&] { Com_Error(ERR_DROP, "%s", text); });
        // A failed ASSERT returns from this helper only; the calling test goes on.
        ASSERT_FALSE(completed);
        ASSERT_TRUE(com_errorEntered);
        Com_ErrorCleanup();
        ASSERT_FALSE(com_errorEntered);
    }
};

// Set by a statement placed after Com_Error, so it stays false when the error unwinds. It outlives
// a test, which is why the tests reset it first.
bool g_afterErrorRan;

// How a step ended in a child process that this process traced, as a debugger attached to it.
enum class Traced { BROKE, ENDED, NOT_TRACED, OTHER };

// Forks a child that asks to be traced and stops itself, lets it run on into the step, and reads
// what happens next. A breakpoint trap gives BROKE, and an exit with whatever code gives ENDED.
Traced RunUnderDebugger(void (*step)())
{
    // Buffered output would be copied into the child by the fork and could then be written twice.
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        // Where tracing is refused the child exits before its SIGSTOP, so the parent sees an exit
        // instead of a stop and answers NOT_TRACED.
        if (ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0)
            _exit(3);
        raise(SIGSTOP); // traced from here on
        // A step that hangs is interrupted after 5 seconds: the signal stops the traced child, the
        // parent's second wait returns, and the result is OTHER.
        alarm(5);
        step();
        _exit(0);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child)
        return Traced::OTHER;
    if (!WIFSTOPPED(status))
        return Traced::NOT_TRACED;
    // The null last argument resumes the child without delivering the SIGSTOP, which would
    // otherwise stop it again.
    ptrace(PTRACE_CONT, child, nullptr, nullptr);
    if (waitpid(child, &status, 0) != child)
        return Traced::OTHER;
    if (WIFEXITED(status))
        return Traced::ENDED;
    const Traced result = WIFSTOPPED(status) && WSTOPSIG(status) == SIGTRAP ? Traced::BROKE : Traced::OTHER;
    // A child held at its trap does not end by itself. It is killed, and the wait after it
    // collects it so that no zombie is left.
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
    return result;
}

// Runs each error under a debugger and ends with 7 when each stopped, or not, as it should.
[[noreturn]] void ExitWithTheBreaksSeen()
{
    Sys_DebugBreak(); // no debugger: nothing happens
    const struct {
        const char *name;
        void (*step)();
        Traced expected;
    } cases[] = {
        {"fatal", [] { Com_RunWithRecovery([] { Com_Error(ERR_FATAL, "fatal under a debugger"); }); }, Traced::BROKE},
        {"drop", [] { Com_RunWithRecovery([] { Com_Error(ERR_DROP, "drop under a debugger"); }); }, Traced::ENDED},
        {"system", [] { Sys_Error("system error under a debugger"); }, Traced::BROKE},
    };
    int wrong = 0;
    for (const auto &c : cases) {
        if (RunUnderDebugger(c.step) != c.expected) {
            std::fprintf(stderr, "case %s went otherwise\n", c.name);
            ++wrong;
        }
    }
    // The code 7 differs from the 0 of a normal end and the 1 of an error exit, so a child that
    // ends early cannot pass for a success.
    std::_Exit(wrong ? 1 : 7);
}

} // namespace

// A fatal error and a system error stop in an attached debugger; a drop error does not, and
// without a debugger nothing stops. The traced children are made in a death test's own process,
// away from this one's threads.
TEST_F(ComErrorTest, FatalAndSystemErrorsBreakIntoAnAttachedDebugger)
{
    // A trial with an empty step, which must simply end. Where tracing is forbidden the test is
    // skipped instead of failing.
    if (RunUnderDebugger([] {}) != Traced::ENDED)
        GTEST_SKIP() << "this machine does not let a process trace its children";
    EXPECT_EXIT(ExitWithTheBreaksSeen(), testing::ExitedWithCode(7), "");
}

TEST_F(ComErrorTest, DropErrorUnwindsToTheRecoveryPointAndCleansUp)
{
    g_afterErrorRan = false;
    StdoutCapture capture;
    const bool completed = Com_RunWithRecovery([] {
        Com_Error(ERR_DROP, "drop %d", 42);
        g_afterErrorRan = true;
    });
    EXPECT_FALSE(completed);
    EXPECT_FALSE(g_afterErrorRan);
    // The unwind leaves the error pending, with its code and message readable, until
    // Com_ErrorCleanup runs.
    EXPECT_TRUE(com_errorEntered);
    EXPECT_EQ(ERR_DROP, com_errorCode);
    EXPECT_STREQ("drop 42", com_errorMessage);

    Cbuf_AddText(0, "echo queued before the error\n");
    Com_ErrorCleanup();
    EXPECT_FALSE(com_errorEntered);
    const std::string out = capture.Text();
    EXPECT_NE(std::string::npos, out.find("STACKBEGIN ---"));
    EXPECT_NE(std::string::npos, out.find("STACKEND ---"));
    EXPECT_NE(std::string::npos, out.find("Com_ERROR: drop 42"));
    EXPECT_NE(std::string::npos, out.find("********************\nERROR: drop 42\n********************\n"));

    // The clean-up of a drop error empties the command buffer.
    StdoutCapture after;
    Cbuf_Execute(0, 0);
    EXPECT_EQ(std::string::npos, after.Text().find("queued before the error"));
}

TEST_F(ComErrorTest, CleanUpForgetsTheSharedGameStateTheErrorLeft)
{
    static bgs_t s_gameState;
    StdoutCapture quiet;
    // Game code sets the state while it runs; the error unwinds past the code that would clear it.
    EXPECT_FALSE(Com_RunWithRecovery([] {
        BG_SetCurrentState(&s_gameState);
        Com_Error(ERR_DROP, "drop while game code ran");
    }));
    // The unwind does not touch the shared pointer; resetting it to null is the work of the
    // clean-up.
    EXPECT_EQ(&s_gameState, BG_GetCurrentState());
    Com_ErrorCleanup();
    EXPECT_EQ(nullptr, BG_GetCurrentState());
}

TEST_F(ComErrorTest, ScriptAndCompileErrorsBecomeDrops)
{
    for (errorCode_t code : {ERR_SCRIPT, ERR_SCRIPT_COMPILE, ERR_LOCALIZATION}) {
        EXPECT_FALSE(Com_RunWithRecovery([code] { Com_Error(code, "script trouble"); }));
        EXPECT_EQ(ERR_DROP, com_errorCode) << code;
        // The next round raises another error, which would be fatal on top of a pending one.
        CoreTest_ClearPendingError();
    }
}

// A path-connection run writes its drops and compile errors to its output as well, and unwinds
// them like any drop: the code after the error never runs and the run stays up.
TEST_F(ComErrorTest, PathConnectionRunsShowTheirDropsAndUnwindThem)
{
    // The dvar must be registered before its value can be read. The old value is put back at the
    // end, since dvars outlive the test.
    G_RegisterPathDvars();
    const int saved = Dvar_GetInt(g_connectpaths);
    EngineEnv_SetDvar(g_connectpaths, 2);
    for (errorCode_t code : {ERR_DROP, ERR_SCRIPT_COMPILE}) {
        g_afterErrorRan = false;
        StdoutCapture capture;
        EXPECT_FALSE(Com_RunWithRecovery([code] {
            Com_Error(code, "path run trouble %d", code);
            g_afterErrorRan = true;
        }));
        EXPECT_FALSE(g_afterErrorRan) << code;
        EXPECT_TRUE(com_errorEntered) << code;
        EXPECT_EQ(ERR_DROP, com_errorCode) << code;
        Com_ErrorCleanup();
        EXPECT_NE(std::string::npos, capture.Text().find("path run trouble " + std::to_string(code))) << code;
    }
    EngineEnv_SetDvar(g_connectpaths, saved);
}

// This kind does not unwind: Com_Error returns, the recovery call reports completion, and nothing
// is pending. The text goes to the ui_errorMessage dvar and to the output.
TEST_F(ComErrorTest, ShowMenuReturnsToTheCaller)
{
    StdoutCapture capture;
    bool returned = false;
    EXPECT_TRUE(Com_RunWithRecovery([&] {
        Com_Error(ERR_SHOWMENU, "EXE_SERVERISFULL");
        returned = true;
    }));
    EXPECT_TRUE(returned);
    EXPECT_FALSE(com_errorEntered);
    const dvar_t *message = Dvar_FindByName("ui_errorMessage");
    ASSERT_NE(nullptr, message);
    EXPECT_STREQ("EXE_SERVERISFULL", Dvar_GetString(message));
    EXPECT_NE(nullptr, Dvar_FindByName("ui_errorTitle"));
    EXPECT_NE(std::string::npos, capture.Text().find("EXE_SERVERISFULL"));
}

TEST_F(ComErrorTest, NoticeKeys)
{
    EXPECT_TRUE(Com_IsNoticeError("EXE_SERVERISFULL"));
    EXPECT_TRUE(Com_IsNoticeError("xboxlive_netconnection"));
    // The same EXE_ prefix as the accepted key, so the prefix alone does not make a notice.
    EXPECT_FALSE(Com_IsNoticeError("EXE_SOMETHING_ELSE"));
}

TEST_F(ComErrorTest, LongMessagesAreCutTo4095Characters)
{
    const std::string text(5000, 'x');
    EXPECT_FALSE(Com_RunWithRecovery([&] { Com_Error(ERR_DROP, "%s", text.c_str()); }));
    // Of 5000 characters 4095 are kept, which with the terminator makes 4096 bytes.
    EXPECT_EQ(4095u, std::string(com_errorMessage).size());
}

// Counted from the first, the errors come at 0, 99, 198 and 297 ms. The loop leaves the clock at
// 396, and one more millisecond makes the gap to the fourth error exactly 100. The error after the
// pause and the three that follow at gaps of 50 ms form a second chain of four.
TEST_F(ComErrorTest, ErrorsWithinTheChainWindowStayRecoverableUpToFour)
{
    StdoutCapture capture;
    for (int i = 0; i < 4; ++i) {
        DropAndCleanUp("storm");
        CoreTest_SetNow(CoreTest_Now() + 99);
    }
    // A gap of 100 ms starts a new chain: the fifth error is only dropped.
    CoreTest_SetNow(CoreTest_Now() + 1);
    DropAndCleanUp("after a pause");
    for (int i = 0; i < 3; ++i) {
        CoreTest_SetNow(CoreTest_Now() + 50);
        DropAndCleanUp("storm again");
    }
    capture.Text();
}

// Five errors 99 ms apart, with no pause between them. Each is cleaned up, yet the fifth must end
// the process with 1 before the _Exit(0) is reached.
TEST_F(ComErrorTest, FifthErrorOfAChainIsFatal)
{
    EXPECT_EXIT(
        {
            for (int i = 0; i < 5; ++i) {
                DropAndCleanUp("storm");
                CoreTest_SetNow(CoreTest_Now() + 99);
            }
            std::_Exit(0);
        },
        testing::ExitedWithCode(1), "storm");
}

// No clean-up runs between the two errors, so the second one meets the first still pending. The
// output must contain the first error's text.
TEST_F(ComErrorTest, ErrorWhileAnErrorIsPendingIsFatal)
{
    EXPECT_EXIT(
        {
            Com_RunWithRecovery([] { Com_Error(ERR_DROP, "first error"); });
            Com_RunWithRecovery([] { Com_Error(ERR_DROP, "second error"); });
            std::_Exit(0);
        },
        testing::ExitedWithCode(1), "first error");
}

// A fatal error unwinds to the recovery point as well; it is the clean-up that ends the process.
TEST_F(ComErrorTest, FatalErrorEndsTheProcessAtCleanUp)
{
    EXPECT_EXIT(
        {
            Com_RunWithRecovery([] { Com_Error(ERR_FATAL, "fatal text"); });
            Com_ErrorCleanup();
            std::_Exit(0);
        },
        testing::ExitedWithCode(1), "fatal text");
}

TEST_F(ComErrorTest, SysErrorPrintsAndExitsNonZero)
{
    EXPECT_EXIT(Sys_Error("boom %d", 7), testing::ExitedWithCode(1), "boom 7");
}

// The exit code is 255 here, not the 1 of Sys_Error. The pattern allows other text between the
// line naming the site and the two keys of the box.
TEST_F(ComErrorTest, OutOfMemoryNamesTheSiteAndShowsItsBox)
{
    // Without an early localization table the box shows its keys.
    EXPECT_EXIT(Sys_OutOfMemError("zone.cpp", 12), testing::ExitedWithCode(255),
                "Out of memory: filename 'zone.cpp', line 12\n(.|\n)*WIN_OUT_OF_MEM_TITLE\nWIN_OUT_OF_MEM_BODY");
}

// Off the main thread Sys_Error stores its text and raises sys_quitRequested, and
// Sys_CheckErrorQuit on the main thread then ends the process with 1. Exit code 5 marks a wrong
// text and 0 a quit that did not happen. The other thread is detached because the main thread does
// not wait for it to finish.
TEST_F(ComErrorTest, SysErrorOnAnotherThreadIsHandedToTheMainThread)
{
    EXPECT_EXIT(
        {
            std::thread other([] {
                Sys_SetThreadValues(THREAD_CONTEXT_TITLE_SERVER);
                Sys_Error("from the other thread");
            });
            other.detach();
            while (!sys_quitRequested.load())
                std::this_thread::yield();
            if (std::string(sys_errorQuitText) != "from the other thread")
                std::_Exit(5);
            Sys_CheckErrorQuit();
            std::_Exit(0);
        },
        testing::ExitedWithCode(1), "from the other thread");
}

TEST_F(ComErrorTest, ErrorCommandRaisesTheRequestedKind)
{
    Com_RegisterErrorCommands();
    StdoutCapture capture;
    EXPECT_FALSE(Com_RunWithRecovery([] { Cmd_ExecuteLineForClient(0, 0, "error drop", false); }));
    EXPECT_EQ(ERR_DROP, com_errorCode);
    EXPECT_STREQ("\x15" "Testing drop error", com_errorMessage);
    CoreTest_ClearPendingError();

    // The kind is matched in any letter case. Without a clean-up the fatal error merely stays
    // pending, so it can be cleared and the test process lives on.
    EXPECT_FALSE(Com_RunWithRecovery([] { Cmd_ExecuteLineForClient(0, 0, "error FATAL", false); }));
    EXPECT_EQ(ERR_FATAL, com_errorCode);
    CoreTest_ClearPendingError();

    // Without an argument the command raises the drop error.
    EXPECT_FALSE(Com_RunWithRecovery([] { Cmd_ExecuteLineForClient(0, 0, "error", false); }));
    EXPECT_STREQ("\x15" "Testing drop error", com_errorMessage);
    CoreTest_ClearPendingError();

    Cmd_ExecuteLineForClient(0, 0, "freeze", false);
    EXPECT_NE(std::string::npos, capture.Text().find("freeze <seconds>\n"));
}

TEST_F(ComErrorTest, FreezeSpinsUntilTheTimeHasPassed)
{
    Com_RegisterErrorCommands();
    // The clock has to advance by itself here: the command waits for 0.5 s, which is 500 ms of
    // this clock, and would spin forever if it stood still.
    CoreTest_SetStep(10);
    const int before = CoreTest_Now();
    Cmd_ExecuteLineForClient(0, 0, "freeze 0.5", false);
    EXPECT_GT(CoreTest_Now() - before, 500);
}

TEST_F(ComErrorTest, ErrorCommandSysEndsTheProcess)
{
    Com_RegisterErrorCommands();
    EXPECT_EXIT(Cmd_ExecuteLineForClient(0, 0, "error sys", false), testing::ExitedWithCode(1),
                "Testing Sys_Error");
}
