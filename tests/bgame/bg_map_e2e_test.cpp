// End to end: the server started on the loose-file road registers the shared-game dvars
// when its game starts on the sample map, runs its frames with the players' movement callbacks
// installed and the client fields finalized, and shuts down cleanly.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <string>
#include <vector>

#include "support/e2e_wait.h"
#include "support/server_process.h"

namespace {

TEST(SharedGameEndToEnd, TheGameStartRegistersTheSharedGameDvarsOnTheSampleMap)
{
    TempFolder folder("vrn_bg_e2e");
    ASSERT_FALSE(folder.Path().empty());
    ASSERT_TRUE(CopyGameFiles(VRN_GAME_DIR, folder.Path()));
    std::vector<std::string> args = LooseRoadArguments();
    args.push_back("+set net_port " + std::to_string(FreeLoopbackUdpPort()));
    ServerProcess server(VRN_SERVER_EXE, args, folder.Path(), true);
    ASSERT_TRUE(server.Started());
    ASSERT_TRUE(server.WaitFor("------- Game Initialization -------", E2E_STARTUP_TIMEOUT_MS)) << server.Output();
    const size_t init = server.Output().find("------- Game Initialization -------");

    ASSERT_TRUE(server.Type("bg_gravity"));
    ASSERT_TRUE(server.WaitFor("\"bg_gravity\" is: \"800", E2E_STEP_TIMEOUT_MS, init)) << server.Output();
    ASSERT_TRUE(server.Type("player_sprintSpeedScale"));
    ASSERT_TRUE(server.WaitFor("\"player_sprintSpeedScale\" is: \"1.5", E2E_STEP_TIMEOUT_MS, init)) << server.Output();

    ASSERT_TRUE(server.Type("quit"));
    ASSERT_TRUE(server.WaitForExit(E2E_STEP_TIMEOUT_MS)) << server.Output();
    EXPECT_TRUE(WIFEXITED(server.Status()) && WEXITSTATUS(server.Status()) == 0) << server.Output();
    const std::string &out = server.Output();
    EXPECT_NE(std::string::npos, out.find("==== ShutdownGame (1) ====", init)) << out;
    EXPECT_EQ(std::string::npos, out.find("ASSERTION FAILURE")) << out;
    EXPECT_EQ(std::string::npos, out.find("client field")) << out;
}

} // namespace
