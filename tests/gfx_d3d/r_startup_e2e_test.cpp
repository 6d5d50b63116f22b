// End to end: the dedicated server started as the README says registers the renderer's dvars,
// switches loading for the renderer off and loads the start-up zones in their order.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <string>
#include <vector>

#include "support/e2e_wait.h"
#include "support/server_process.h"

namespace {

TEST(RendererStartupEndToEnd, TheServerRegistersTheDvarsAndLoadsTheStartupZones)
{
    TempFolder folder("vrn_renderer_e2e");
    ASSERT_TRUE(CopyGameFiles(VRN_GAME_DIR, folder.Path()));
    std::vector<std::string> args = RunScriptArguments();
    args.push_back("+set net_port " + std::to_string(FreeLoopbackUdpPort()));
    args.push_back("+set query_port " + std::to_string(FreeLoopbackUdpPort()));
    ServerProcess server(VRN_SERVER_EXE, args, folder.Path(), true);
    ASSERT_TRUE(server.Started());
    ASSERT_TRUE(server.WaitFor("--- Common Initialization Complete ---", E2E_STARTUP_TIMEOUT_MS)) << server.Output();
    const std::string startup = server.Output();
    const size_t patch = startup.find("Adding fastfile 'patch_mp' to queue");
    const size_t postGfx = startup.find("Adding fastfile 'code_post_gfx_mp' to queue");
    const size_t dev = startup.find("Adding fastfile 'dev_mp' to queue");
    ASSERT_NE(patch, std::string::npos) << startup;
    // A missing text gives npos, the largest size_t. Without code_post_gfx_mp this line would pass
    // but the next would fail, since npos is less than nothing. Without dev_mp both would pass, so
    // it has a check of its own.
    EXPECT_LT(patch, postGfx);
    EXPECT_LT(postGfx, dev);
    EXPECT_NE(dev, std::string::npos);

    // Both waits below search from this offset, so text printed during start-up can't pass for an
    // answer to the typed commands.
    const size_t at = server.Output().size();
    ASSERT_TRUE(server.Type("r_loadForRenderer"));
    // Value 0 against default 1 shows that the dvar was changed during start-up.
    ASSERT_TRUE(server.WaitFor("\"r_loadForRenderer\" is: \"0^7\" default: \"1^7\"", E2E_STEP_TIMEOUT_MS, at))
        << server.Output().substr(at);
    ASSERT_TRUE(server.Type("r_fontResolution"));
    ASSERT_TRUE(server.WaitFor("\"r_fontResolution\" is: \"720^7\"", E2E_STEP_TIMEOUT_MS, at))
        << server.Output().substr(at);
    ASSERT_TRUE(server.Type("quit"));
    ASSERT_TRUE(server.WaitForExit(E2E_STEP_TIMEOUT_MS)) << server.Output();
    // WEXITSTATUS has a meaning only when WIFEXITED holds, so a server ended by a signal fails
    // here too.
    EXPECT_TRUE(WIFEXITED(server.Status()) && WEXITSTATUS(server.Status()) == 0) << server.Output();
    // These searches come after the exit, so they cover what the server printed while shutting
    // down as well.
    EXPECT_EQ(std::string::npos, server.Output().find("ASSERTION FAILURE")) << server.Output();
    EXPECT_EQ(std::string::npos, server.Output().find("Could not load default asset")) << server.Output();
}

} // namespace
