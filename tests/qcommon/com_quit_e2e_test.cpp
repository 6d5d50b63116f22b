// End to end: the switch to a sibling executable that is not there. The server quits in order,
// then fails to start the sibling; that failure ends the process through Sys_Error with the
// start text, with no error clean-up over the shut-down subsystems, no assertion and no dump.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <string>
#include <vector>

#include "support/e2e_wait.h"
#include "support/server_process.h"

TEST(QuitEndToEnd, ASiblingThatCannotStartEndsTheQuitThroughTheSystemError)
{
    TempFolder folder("vrn_quit_e2e");
    ASSERT_FALSE(folder.Path().empty());
    ASSERT_TRUE(CopyGameFiles(VRN_GAME_DIR, folder.Path()));

    const std::vector<std::string> args = {"id:local", "+set", "net_port", std::to_string(FreeLoopbackUdpPort()),
                                           "+startSingleplayer"};
    ServerProcess server(VRN_SERVER_EXE, args, folder.Path());
    ASSERT_TRUE(server.Started());
    ASSERT_TRUE(server.WaitForExit(E2E_STARTUP_TIMEOUT_MS)) << server.Output();
    const std::string &out = server.Output();
    ASSERT_TRUE(WIFEXITED(server.Status())) << server.Status() << "\n" << out;
    EXPECT_EQ(1, WEXITSTATUS(server.Status())) << out;

    const size_t quitting = out.find("quitting...\n");
    ASSERT_NE(std::string::npos, quitting) << out;
    const size_t failure = out.find("Sys_Error: \x15" "EXE_COULDNT_START_PROCESS '\"", quitting);
    ASSERT_NE(std::string::npos, failure) << out;
    EXPECT_NE(std::string::npos, out.find("VrnMPServsp\"'\n", failure)) << out;
    EXPECT_EQ(std::string::npos, out.find("Com_ERROR:", quitting)) << "no error clean-up once quitting:\n" << out;
    EXPECT_EQ(std::string::npos, out.find("ASSERTION FAILURE")) << out;
    EXPECT_EQ(std::string::npos, out.find("mini-dump")) << out;
    EXPECT_EQ("", ShellOutput("find '" + folder.Path() + "' -name '*.dmp'"));
}
