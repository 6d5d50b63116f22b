// End to end: the dedicated server started as the run command starts it, with developer prints
// on, keeps its client side idle: no local client ever changes its connection state (each change
// would print its developer line), the client start-up announces the renderer's part, the map runs
// with its bots, the operator's status answers, and "quit" (which disconnects local client 0) ends
// the process with status 0.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <regex>
#include <string>
#include <vector>

#include "support/e2e_wait.h"
#include "support/server_process.h"

namespace {

TEST(LocalClientsEndToEnd, TheDedicatedServerRunsWithNoLocalClientConnecting)
{
    TempFolder folder("vrn_local_clients_e2e");
    ASSERT_TRUE(CopyGameFiles(VRN_GAME_DIR, folder.Path()));
    std::vector<std::string> args = RunScriptArguments();
    for (const std::string &set : {"net_port " + std::to_string(FreeLoopbackUdpPort()),
                                   "query_port " + std::to_string(FreeLoopbackUdpPort()), std::string("developer 1"),
                                   std::string("scr_bots 2")})
        args.push_back("+set " + set);
    ServerProcess server(VRN_SERVER_EXE, args, folder.Path(), true);
    ASSERT_TRUE(server.Started());
    ASSERT_TRUE(server.WaitFor("weapons from table", E2E_STARTUP_TIMEOUT_MS)) << server.Output();
    EXPECT_NE(std::string::npos, server.Output().find("----- Initializing Renderer ----\n"));

    // The server thread answers the operator.
    const std::string header = "--- ----- ----";
    const size_t from = server.Output().size();
    ASSERT_TRUE(server.Type("status"));
    ASSERT_TRUE(server.WaitFor(header, E2E_STEP_TIMEOUT_MS, from)) << server.Output();
    ASSERT_TRUE(server.WaitFor("\n\n", E2E_STEP_TIMEOUT_MS, server.Output().find(header, from)));

    ASSERT_TRUE(server.Type("quit"));
    ASSERT_TRUE(server.WaitForExit(E2E_STEP_TIMEOUT_MS)) << server.Output();
    EXPECT_TRUE(WIFEXITED(server.Status()) && WEXITSTATUS(server.Status()) == 0) << server.Status();
    static const std::regex stateLine(R"(\[\d{8}\] \d+: CA_[A-Z]+\n)");
    EXPECT_FALSE(std::regex_search(server.Output(), stateLine)) << server.Output();
}

} // namespace
