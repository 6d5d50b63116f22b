// End to end: the built server's start-up runs "exec ragdoll.cfg" with the ragdoll commands
// registered, and a refused definition line only prints its refusal; frames keep running and the
// server quits cleanly.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <fstream>
#include <string>
#include <vector>

#include "support/e2e_wait.h"
#include "support/server_process.h"

namespace {

TEST(RagdollStartupEndToEnd, TheServerStartUpExecutesRagdollCfgWithTheDefinitionCommands)
{
    TempFolder folder("vrn_ragdoll_e2e");
    ASSERT_TRUE(CopyGameFiles(VRN_GAME_DIR, folder.Path()));
    std::ofstream(folder.Path() + "/main/ragdoll.cfg")
        << "ragdoll_bone 1 j_mainroot j_spine4 4 0 10000 0.5 -1 0 cap 0\n"
           "ragdoll_bone 1 j_spine4 j_neck 3 0 0 0.5 0 0 cap 0\n"
           "ragdoll_joint 1 7 hinge\n";
    std::vector<std::string> args = LooseRoadArguments();
    args.push_back("+set net_port " + std::to_string(FreeLoopbackUdpPort()));
    ServerProcess server(VRN_SERVER_EXE, args, folder.Path(), true);
    ASSERT_TRUE(server.Started());
    ASSERT_TRUE(server.WaitFor("------- Game Initialization -------", E2E_STARTUP_TIMEOUT_MS)) << server.Output();
    const std::string &out = server.Output();
    EXPECT_NE(out.find("Ragdoll: Bone 1 validation failed\n"), std::string::npos) << out;
    EXPECT_NE(out.find("Ragdoll: Joint referenced nonexistent bone\n"), std::string::npos) << out;
    EXPECT_EQ(out.find("couldn't exec ragdoll.cfg"), std::string::npos) << out;
    // The commands stay for the console.
    const size_t at = out.size();
    ASSERT_TRUE(server.Type("ragdoll_selfpair 1 0 5"));
    ASSERT_TRUE(server.WaitFor("Ragdoll: Bad self collision pair bone 5\n", E2E_STEP_TIMEOUT_MS, at)) << server.Output();
    ASSERT_TRUE(server.Type("quit"));
    ASSERT_TRUE(server.WaitForExit(E2E_STEP_TIMEOUT_MS)) << server.Output();
    EXPECT_TRUE(WIFEXITED(server.Status()) && WEXITSTATUS(server.Status()) == 0) << server.Output();
    EXPECT_EQ(server.Output().find("ASSERTION FAILURE"), std::string::npos) << server.Output();
}

} // namespace
