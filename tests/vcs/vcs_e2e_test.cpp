// End to end: the executable with the console emulator, started as the run script starts it,
// takes "vcs_start" with a rawfile of its sample content (a size outside the table, so it runs
// as 4K and stays at reset without a client frame) and "vcs_stop".
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <string>
#include <vector>

#include "support/e2e_wait.h"
#include "support/server_process.h"

namespace {

TEST(VcsEndToEnd, StartsAndStopsACartridgeFromARawfile)
{
    TempFolder folder("vrn_vcs_e2e");
    ASSERT_FALSE(folder.Path().empty());
    ASSERT_TRUE(CopyGameFiles(VRN_GAME_DIR, folder.Path()));
    std::vector<std::string> args = RunScriptArguments();
    args.push_back("+set net_port " + std::to_string(FreeLoopbackUdpPort()));
    ServerProcess server(VRN_SERVER_PC_EXE, args, folder.Path(), true);
    ASSERT_TRUE(server.Started());
    ASSERT_TRUE(server.WaitFor("--- Common Initialization Complete ---", E2E_STARTUP_TIMEOUT_MS)) << server.Output();

    const size_t from = server.Output().size();
    ASSERT_TRUE(server.Type("vcs_start level_dependencies.csv"));
    ASSERT_TRUE(server.WaitFor("Unrecognised rom size 0x002e for rom level_dependencies.csv, forcing 4k\n",
                               E2E_STEP_TIMEOUT_MS, from))
        << server.Output();
    ASSERT_TRUE(server.Type("vcs_stop"));
    ASSERT_TRUE(server.Type("quit"));
    ASSERT_TRUE(server.WaitForExit(E2E_STEP_TIMEOUT_MS)) << server.Output();
    EXPECT_TRUE(WIFEXITED(server.Status()) && WEXITSTATUS(server.Status()) == 0) << server.Output();
    EXPECT_EQ(server.Output().find("Unknown command \"vcs_"), std::string::npos) << server.Output();
}

} // namespace
