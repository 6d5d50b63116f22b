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
    ServerProcess server(VRN_SERVER_EXE, QuietRunScriptArguments(), folder.Path(), true);
    ASSERT_TRUE(server.Started());
    // The questions below are typed after this line has appeared, so they meet a server whose
    // start-up is done.
    ASSERT_TRUE(server.WaitFor("--- Common Initialization Complete ---", E2E_STARTUP_TIMEOUT_MS)) << server.Output();

    // Each pair is a dvar's name and the answer expected for it. The ^7 sits inside the quotes,
    // directly after the value.
    EXPECT_EQ("", TypeAndAwaitAnswers(server, {
                                                   {"cg_fov", "\"cg_fov\" is: \"65^7\""},
                                                   {"cg_drawFPS", "\"cg_drawFPS\" is: \"Simple^7\""},
                                                   {"cg_killcamdebug", "\"cg_killcamdebug\" is: \"0^7\""},
                                               }));
    ASSERT_TRUE(server.Type("quit"));
    ASSERT_TRUE(server.WaitForExit(E2E_STEP_TIMEOUT_MS)) << server.Output();
    // The exit code has a meaning only after a normal exit, so WIFEXITED comes first; a server
    // killed by a signal fails too.
    EXPECT_TRUE(WIFEXITED(server.Status()) && WEXITSTATUS(server.Status()) == 0) << server.Output();
    EXPECT_EQ(std::string::npos, server.Output().find("ASSERTION FAILURE")) << server.Output();
}
