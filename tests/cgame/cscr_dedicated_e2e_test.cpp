// End to end: the dedicated server of the run command starts its map without ever loading or
// linking a client script, and runs on.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <string>

#include "support/e2e_wait.h"
#include "support/server_process.h"

TEST(CScrDedicatedEndToEnd, TheServerLinksNoClientScriptAndRunsOn)
{
    TempFolder folder("vrn_cscr_e2e");
    ASSERT_FALSE(folder.Path().empty());
    ASSERT_TRUE(CopyGameFiles(VRN_GAME_DIR, folder.Path()));
    ServerProcess server(VRN_SERVER_EXE, QuietRunScriptArguments(), folder.Path(), true);
    ASSERT_TRUE(server.Started());
    ASSERT_TRUE(server.WaitFor("------- Game Initialization -------", E2E_STARTUP_TIMEOUT_MS)) << server.Output();
    // Game frames run: each listing of the entities is a frame's.
    for (int listing = 0; listing < 2; ++listing) {
        const size_t from = server.Output().size();
        ASSERT_TRUE(server.Type("set g_listEntity 1"));
        ASSERT_TRUE(server.WaitFor("1023: (NULL)\n", E2E_STEP_TIMEOUT_MS, from)) << server.Output();
    }
    ASSERT_TRUE(server.Type("quit"));
    ASSERT_TRUE(server.WaitForExit(E2E_STEP_TIMEOUT_MS)) << server.Output();
    EXPECT_TRUE(WIFEXITED(server.Status()) && WEXITSTATUS(server.Status()) == 0) << server.Output();
    const std::string &out = server.Output();
    // No client script file is looked for, and no link report of the client tables is printed.
    for (const char *text : {"clientscripts/", "Dev only calls must be wrapped", "Too many parameters",
                             "ASSERTION FAILURE"})
        EXPECT_EQ(std::string::npos, out.find(text)) << text << "\n" << out;
}
