// End to end: the remote console as the README gives it to the sample's operator. The run
// command's server is started under the relay identity ("id:relay": console clients reach it
// through a relay at shim_addr:shim_port); the README's script, as the relay, sends
// "rcon <password> status" and prints the server's answer: the status table with the right
// password, "Invalid password." with a wrong one.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <string>
#include <vector>

#include "support/e2e_wait.h"
#include "support/server_process.h"

// The relay tool the build made (its path is compiled into the build paths' source only).
const char *VrnBuildRconRelayExe();

namespace {

constexpr const char *kPassword = "sample-operator";

// What the README's remote-console script prints for the command, with the password given.
std::string RconScript(const std::string &password, int gamePort, int relayPort, const std::string &command)
{
    const std::string line = "VRN_RCON_RELAY_EXE='" + std::string(VrnBuildRconRelayExe()) + "' VRN_RCON_PASSWORD='" +
                             password + "' VRN_RCON_PORT=" + std::to_string(gamePort) +
                             " VRN_RCON_RELAY_PORT=" + std::to_string(relayPort) + " '" + VRN_GAME_DIR +
                             "/../scripts/rcon-server.sh' " + command + " 2>&1";
    return ShellOutput(line);
}

// The script's answer once it holds what: a command taken within half a second of another is
// not answered, and the script is run again.
std::string AwaitRcon(const std::string &password, int gamePort, int relayPort, const std::string &command,
                      const std::string &what)
{
    const E2eDeadline deadline(E2E_STARTUP_TIMEOUT_MS);
    std::string answer;
    while (!deadline.Passed()) {
        answer = RconScript(password, gamePort, relayPort, command);
        if (answer.find(what) != std::string::npos)
            break;
    }
    return answer;
}

TEST(RconEndToEnd, TheRelayScriptRunsStatusWithTheRightPasswordAndIsRefusedWithAWrongOne)
{
    TempFolder folder("vrn_rcon_e2e");
    ASSERT_TRUE(CopyGameFiles(VRN_GAME_DIR, folder.Path()));
    const int gamePort = FreeLoopbackUdpPort();
    int relayPort = FreeLoopbackUdpPort();
    // The peer stack binds the ports after the game port.
    while (relayPort >= gamePort && relayPort <= gamePort + 4)
        relayPort = FreeLoopbackUdpPort();
    std::vector<std::string> args = QuietRunScriptArguments();
    ASSERT_EQ("id:local", args[0]);
    args[0] = "id:relay";
    for (const std::string &set : {"net_port " + std::to_string(gamePort), std::string("shim_addr 127.0.0.1"),
                                   "shim_port " + std::to_string(relayPort), std::string("scr_bots 2"),
                                   std::string("rcon_password ") + kPassword})
        args.push_back("+set " + set);
    ServerProcess server(VRN_SERVER_EXE, args, folder.Path(), true);
    ASSERT_TRUE(server.Started());
    ASSERT_TRUE(server.WaitFor("------- Game Initialization -------", E2E_STARTUP_TIMEOUT_MS)) << server.Output();

    const std::string status = AwaitRcon(kPassword, gamePort, relayPort, "status", "map: mp_room\n");
    EXPECT_NE(std::string::npos, status.find("map: mp_room\n")) << status;
    EXPECT_NE(std::string::npos, status.find("--- ----- ----")) << status;
    EXPECT_TRUE(server.WaitFor("Rcon from 127.0.0.1:", E2E_STEP_TIMEOUT_MS)) << server.Output();

    const std::string refused = AwaitRcon("not-the-password", gamePort, relayPort, "status", "Invalid password.\n");
    EXPECT_EQ("Invalid password.\n", refused);
    EXPECT_TRUE(server.WaitFor("Bad rcon from 127.0.0.1:", E2E_STEP_TIMEOUT_MS)) << server.Output();
    // Neither password is shown on the server's side.
    EXPECT_EQ(std::string::npos, server.Output().find(kPassword)) << server.Output();
    EXPECT_EQ(std::string::npos, server.Output().find("not-the-password")) << server.Output();

    ASSERT_TRUE(server.Type("quit"));
    ASSERT_TRUE(server.WaitForExit(E2E_STEP_TIMEOUT_MS)) << server.Output();
    EXPECT_TRUE(WIFEXITED(server.Status()) && WEXITSTATUS(server.Status()) == 0) << server.Output();
}

} // namespace
