// End to end: the dedicated server started as the run script starts it registers the demo dvars
// at its client start-up, and the demo system stops with the server at quit.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/e2e_wait.h"
#include "support/server_process.h"

namespace {

const char *const GAME_START = "------- Game Initialization -------";

bool AnyDemoFileBelow(const std::string &folder)
{
    for (const auto &entry : std::filesystem::recursive_directory_iterator(folder)) {
        if (entry.path().extension() == ".demo")
            return true;
    }
    return false;
}

class DemoEndToEnd : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(m_folder.Path().empty());
        ASSERT_TRUE(CopyGameFiles(VRN_GAME_DIR, m_folder.Path()));
    }

    TempFolder m_folder{"vrn_demo_e2e"};
};

TEST_F(DemoEndToEnd, TheServerRegistersTheDemoDvarsStaysIdleWhenDisabledAndStopsTheDemoAtQuit)
{
    std::vector<std::string> args = RunScriptArguments();
    args.insert(args.end(), {"+set", "net_port", std::to_string(FreeLoopbackUdpPort()), "+set", "demo_enabled", "0",
                             "+set", "demo_usefilesystem", "1"});
    ServerProcess server(VRN_SERVER_EXE, args, m_folder.Path(), true);
    ASSERT_TRUE(server.Started());
    ASSERT_TRUE(server.WaitFor(GAME_START, E2E_STARTUP_TIMEOUT_MS)) << server.Output();
    size_t at = server.Output().find(GAME_START);

    ASSERT_TRUE(server.Type("demo_recordingrate"));
    ASSERT_TRUE(server.WaitFor("\"demo_recordingrate\" is: \"100^7\"", E2E_STEP_TIMEOUT_MS, at)) << server.Output();
    ASSERT_TRUE(server.Type("demoRenderSizeX"));
    ASSERT_TRUE(server.WaitFor("\"demoRenderSizeX\" is: \"1280^7\"", E2E_STEP_TIMEOUT_MS, at)) << server.Output();
    ASSERT_TRUE(server.Type("demo_enabled"));
    ASSERT_TRUE(server.WaitFor("\"demo_enabled\" is: \"0^7\" default: \"1^7\"", E2E_STEP_TIMEOUT_MS, at))
        << server.Output();

    // A map restart starts the game again without starting a recording.
    ASSERT_TRUE(server.Type("set demo_debug 2"));
    ASSERT_TRUE(server.Type("map_restart"));
    ASSERT_TRUE(server.WaitFor("------ Server Initialization ------", E2E_STEP_TIMEOUT_MS, at)) << server.Output();
    at = server.Output().find("------ Server Initialization ------", at);
    ASSERT_TRUE(server.WaitFor(GAME_START, E2E_STEP_TIMEOUT_MS, at)) << server.Output();

    ASSERT_TRUE(server.Type("quit"));
    ASSERT_TRUE(server.WaitForExit(E2E_STEP_TIMEOUT_MS)) << server.Output();
    EXPECT_TRUE(WIFEXITED(server.Status()) && WEXITSTATUS(server.Status()) == 0) << server.Output();
    const std::string &out = server.Output();
    // The server's shutdown stops the demo system, which prints its (empty) profile.
    const size_t profile = out.find("Total Demo Filesize: 0 bytes\n", at);
    EXPECT_NE(std::string::npos, profile) << out;
    EXPECT_NE(std::string::npos, out.find("-----------------End of Demo Profile-----------------\n", profile)) << out;
    EXPECT_LT(profile, out.find("----- Server Shutdown -----", at)) << out;
    EXPECT_EQ(std::string::npos, out.find("ASSERTION FAILURE")) << out;
    EXPECT_FALSE(AnyDemoFileBelow(m_folder.Path()));
}

} // namespace
