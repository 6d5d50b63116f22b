// End to end: the server of the run command has the client game's dvars from start-up, with no
// local client, and runs on.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <string>
#include <vector>

#include "support/e2e_wait.h"
#include "support/server_process.h"

TEST(CgDvarsEndToEnd, TheRunCommandsServerHasTheClientGameDvars)
{
    TempFolder folder("vrn_cg_dvars_e2e");
    ASSERT_FALSE(folder.Path().empty());
    ASSERT_TRUE(CopyGameFiles(VRN_GAME_DIR, folder.Path()));
    std::vector<std::string> args = RunScriptArguments();
    args.push_back("+set net_port " + std::to_string(FreeLoopbackUdpPort()));
    args.push_back("+set query_port 0");
    args.push_back("+set scr_bots 0");
    ServerProcess server(VRN_SERVER_EXE, args, folder.Path(), true);
    ASSERT_TRUE(server.Started());
    ASSERT_TRUE(server.WaitFor("--- Common Initialization Complete ---", E2E_STARTUP_TIMEOUT_MS)) << server.Output();

    struct Case {
        const char *line;
        const char *answer;
    };
    const Case cases[] = {
        {"cg_fov", "\"cg_fov\" is: \"65^7\""},
        {"cg_drawFPS", "\"cg_drawFPS\" is: \"Simple^7\""},
        {"cg_killcamdebug", "\"cg_killcamdebug\" is: \"0^7\""},
    };
    for (const Case &c : cases) {
        const size_t from = server.Output().size();
        ASSERT_TRUE(server.Type(c.line));
        EXPECT_TRUE(server.WaitFor(c.answer, E2E_STEP_TIMEOUT_MS, from)) << c.line << "\n" << server.Output();
    }
    ASSERT_TRUE(server.Type("quit"));
    ASSERT_TRUE(server.WaitForExit(E2E_STEP_TIMEOUT_MS)) << server.Output();
    EXPECT_TRUE(WIFEXITED(server.Status()) && WEXITSTATUS(server.Status()) == 0) << server.Output();
    EXPECT_EQ(std::string::npos, server.Output().find("ASSERTION FAILURE")) << server.Output();
}
