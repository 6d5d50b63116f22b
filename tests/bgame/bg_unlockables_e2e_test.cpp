// End to end: the server started as the run command starts it reads the stats definition of the
// sample fast files, so the unlockables start and their console commands answer at the console.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <string>
#include <vector>

#include "support/e2e_wait.h"
#include "support/server_process.h"

namespace {

TEST(UnlockablesEndToEnd, TheStatsDefinitionOfTheFastFilesStartsTheUnlockableCommands)
{
    TempFolder folder("vrn_unlockables_e2e");
    ASSERT_FALSE(folder.Path().empty());
    ASSERT_TRUE(CopyGameFiles(VRN_GAME_DIR, folder.Path()));
    ServerProcess server(VRN_SERVER_EXE, QuietRunScriptArguments(), folder.Path(), true);
    ASSERT_TRUE(server.Started());
    ASSERT_TRUE(server.WaitFor("weapons from table", E2E_STARTUP_TIMEOUT_MS)) << server.Output();

    EXPECT_EQ("", TypeAndAwaitAnswers(server, {
                                                   {"purchaseItem", "purchaseitem usage: purchaseitem <itemindex>\n"},
                                                   {"setAllGunXPToMax 1", "usage: setAllGunXPToMax\n"},
                                                   {"validateClass", "usage: validateClass <customclassname>\n"},
                                               }));

    ASSERT_TRUE(server.Type("quit"));
    ASSERT_TRUE(server.WaitForExit(E2E_STEP_TIMEOUT_MS)) << server.Output();
    EXPECT_TRUE(WIFEXITED(server.Status()) && WEXITSTATUS(server.Status()) == 0) << server.Output();
    EXPECT_EQ(std::string::npos, server.Output().find("Unknown command \"purchaseItem\"")) << server.Output();
}

} // namespace
