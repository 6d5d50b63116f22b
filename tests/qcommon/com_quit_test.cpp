/*
 * Checks the hand-over from one executable to another: deriving the sibling's file name, queueing
 * its command line together with a quit, and starting it. The cases share one pending-process
 * string and client 0's command buffer, so the case that queues in the test process itself puts
 * the buffer's size back. Cases that start a process run inside EXPECT_EXIT, in a child of their
 * own, because they change the working directory or raise a fatal error. The last two cases check
 * what Com_ShutdownServerAndGame resets and frees.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "client/cl_debug.h"
#include "client/client.h"
#include "qcommon/cmd.h"
#include "qcommon/com_error.h"
#include "qcommon/com_quit.h"
#include "support/engine_test_env.h"
#include "qcommon/dvar.h"
#include "support/files_test_support.h"

namespace {

class ComQuit : public ::testing::Test {
protected:
    void SetUp() override { CoreTest_Init(); }
};

struct SiblingCase {
    const char *exe;
    const char *mode;
    const char *sibling;
};

} // namespace

TEST_F(ComQuit, SiblingNamesSwapTheModeLetters)
{
    // The new letters replace the two just before the underscore or, without one, the two at the
    // end of the name without its extension. VrnMPServer_PC thus loses "er" and becomes
    // VrnMPServsp_PC. The folder is dropped, "zm" maps to the mp executable, and capitals in the
    // mode are kept.
    const SiblingCase cases[] = {
        {"C:/games/q7mp.exe", "sp", "q7sp.exe"},
        {"/opt/q7mp.exe", "zm", "q7mp.exe"},
        {"/opt/q7mp_ship.exe", "sp", "q7sp_ship.exe"},
        {"/opt/q7mp_ship.exe", "MP", "q7MP_ship.exe"},
        // Executables on this platform have no extension.
        {"/opt/q7mp", "sp", "q7sp"},
        {"/opt/VrnMPServer_PC", "sp", "VrnMPServsp_PC"},
    };
    for (const SiblingCase &c : cases)
        EXPECT_STREQ(Sys_BuildSiblingExeNameFromPath(c.exe, c.mode), c.sibling) << c.exe << " " << c.mode;

    // Bad input is reported by an assertion. In "ab_x" only two characters stand before the
    // underscore, and the check demands more than two.
    FilesAssertCapture asserts;
    Sys_BuildSiblingExeNameFromPath("/opt/q7mp", "xx");
    EXPECT_TRUE(asserts.Saw("tolower( mode[0] ) == 's'"));
    Sys_BuildSiblingExeNameFromPath("/opt/ab_x", "sp");
    EXPECT_TRUE(asserts.Saw("(2 < len)"));
}

TEST_F(ComQuit, QueueingAProcessQuotesItAndQueuesTheQuit)
{
    char cwd[512];
    ASSERT_NE(getcwd(cwd, sizeof(cwd)), nullptr);
    const int client = 0;
    // The buffer may already hold text, so only the bytes after this mark are compared. Setting
    // the size back to it later drops the queued quit before another case could run it.
    const int before = cmd_textArray[client].cmdsize;
    Sys_QueueProcessAndQuit("q7mp", "+zm");
    // The quotes enclose the path alone and leave the arguments outside, so a working directory
    // with spaces still reads as one word.
    EXPECT_EQ(std::string(Sys_GetPendingProcess()), "\"" + std::string(cwd) + "/q7mp\" +zm");
    const std::string queued(reinterpret_cast<const char *>(cmd_textArray[client].data) + before,
                             cmd_textArray[client].cmdsize - before);
    EXPECT_EQ(queued, "quit\n");
    cmd_textArray[client].cmdsize = before;

    Sys_QueueProcessAndQuit("q7sp", nullptr);
    EXPECT_EQ(std::string(Sys_GetPendingProcess()), "\"" + std::string(cwd) + "/q7sp\"");
    cmd_textArray[client].cmdsize = before;
}

TEST_F(ComQuit, ThePendingProcessStartsWithItsArguments)
{
    FilesTempDir dir;
    dir.Write("sibling", "#!/bin/sh\necho \"$@\" > started.txt\n");
    ASSERT_EQ(chmod((dir.Path() + "/sibling").c_str(), 0755), 0);
    // The folder change comes before the queueing because the pending path is built from the
    // working directory. The exit code names the step that failed: 2 for chdir, 3 for the wait, 4
    // for wrong arguments.
    EXPECT_EXIT(
        {
            if (chdir(dir.Path().c_str()) != 0)
                std::_Exit(2);
            Sys_QueueProcessAndQuit("sibling", "+zm +set a b");
            Sys_StartPendingProcess();
            int status = 0;
            if (wait(&status) < 0 || !WIFEXITED(status))
                std::_Exit(3);
            std::ifstream in("started.txt");
            std::string line;
            std::getline(in, line);
            std::_Exit(line == "+zm +set a b" ? 0 : 4);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(ComQuit, AProcessThatCannotStartIsFatal)
{
    // Com_RunWithRecovery returns false when the callback raised an error, and the error code and
    // message can then be read.
    EXPECT_EXIT(
        {
            Sys_QueueProcessAndQuit("no_such_sibling", nullptr);
            const bool completed = Com_RunWithRecovery([] { Sys_StartPendingProcess(); });
            const bool ok = !completed && Com_GetErrorCode() == ERR_FATAL &&
                            std::strstr(Com_GetErrorMessage(), "EXE_COULDNT_START_PROCESS '\"") &&
                            std::strstr(Com_GetErrorMessage(), "no_such_sibling\"'");
            std::_Exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(ComQuit, ShuttingTheGameDownResetsGameSettings)
{
    FilesTest_EnsureHunk();
    // Only the dvar flagged DVAR_GAME_INFO returns to its registered value; the unflagged one
    // keeps "b".
    const dvar_t *team = Dvar_RegisterString("quittest_team", "allies", DVAR_GAME_INFO, "test");
    const dvar_t *kept = Dvar_RegisterString("quittest_kept", "a", DVAR_NOFLAG, "test");
    Dvar_SetString(team, "axis");
    Dvar_SetString(kept, "b");
    Com_ShutdownServerAndGame("EXE_SERVERQUIT");
    EXPECT_STREQ(Dvar_GetString(team), "allies");
    EXPECT_STREQ(Dvar_GetString(kept), "b");
}

// The level's reset before a map load lets the old level's debug geometry go.
TEST_F(ComQuit, TheLevelResetDropsTheDebugGeometry)
{
    FilesTest_EnsureHunk();
    const float from[3] = {0, 0, 0}, to[3] = {1, 2, 3}, white[4] = {1, 1, 1, 1};
    // The renderer flag is raised just for adding the line and put back before the shutdown runs.
    const bool started = cls.rendererStarted;
    cls.rendererStarted = true;
    ASSERT_TRUE(CL_AddDebugLine(from, to, white, 0, 100));
    cls.rendererStarted = started;
    ASSERT_EQ(cls.debug.clLines.num, 1);
    Com_ShutdownServerAndGame("EXE_SERVERQUIT");
    EXPECT_EQ(cls.debug.clLines.num, 0);
    EXPECT_EQ(cls.debug.clLines.lines, nullptr);
}
