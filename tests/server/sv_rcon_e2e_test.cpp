// End to end: the remote console as the README gives it to the sample's operator. The run
// command's server is started under the relay identity ("id:relay": console clients reach it
// through a relay at shim_addr:shim_port); the README's script, as the relay, sends
// "rcon <password> status" and prints the server's answer: the status table with the right
// password, "Invalid password." with a wrong one. Replies longer than one datagram of the relay's
// framing ("dvarlist", a map change) come whole and in order, and the server goes on; the command
// words make one command line, whether given as one word or several.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <memory>
#include <sstream>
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

// The README's remote-console server: the run command under the relay identity, on free ports.
class RconEndToEnd : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(CopyGameFiles(VRN_GAME_DIR, m_folder.Path()));
        m_gamePort = FreeLoopbackUdpPort();
        m_relayPort = FreeLoopbackUdpPort();
        // The peer stack binds the ports after the game port.
        while (m_relayPort >= m_gamePort && m_relayPort <= m_gamePort + 4)
            m_relayPort = FreeLoopbackUdpPort();
        std::vector<std::string> args = QuietRunScriptArguments();
        ASSERT_EQ("id:local", args[0]);
        args[0] = "id:relay";
        for (const std::string &set : {"net_port " + std::to_string(m_gamePort), std::string("shim_addr 127.0.0.1"),
                                       "shim_port " + std::to_string(m_relayPort), std::string("scr_bots 2"),
                                       std::string("rcon_password ") + kPassword})
            args.push_back("+set " + set);
        m_server = std::make_unique<ServerProcess>(VRN_SERVER_EXE, args, m_folder.Path(), true);
        ASSERT_TRUE(m_server->Started());
        ASSERT_TRUE(m_server->WaitFor("------- Game Initialization -------", E2E_STARTUP_TIMEOUT_MS))
            << m_server->Output();
    }

    // The script's answer once it holds what: a command taken within half a second of another is
    // not answered, and the script is run again. A server that has ended answers no more.
    std::string Await(const std::string &password, const std::string &command, const std::string &what)
    {
        const E2eDeadline deadline(E2E_STARTUP_TIMEOUT_MS);
        std::string answer;
        while (!deadline.Passed() && m_server->Pump(0)) {
            answer = RconScript(password, m_gamePort, m_relayPort, command);
            if (answer.find(what) != std::string::npos)
                break;
        }
        return answer;
    }

    void QuitAndExpectStatusZero()
    {
        ASSERT_TRUE(m_server->Type("quit"));
        ASSERT_TRUE(m_server->WaitForExit(E2E_STEP_TIMEOUT_MS)) << m_server->Output();
        EXPECT_TRUE(WIFEXITED(m_server->Status()) && WEXITSTATUS(m_server->Status()) == 0) << m_server->Output();
    }

    TempFolder m_folder{"vrn_rcon_e2e"};
    int m_gamePort = 0;
    int m_relayPort = 0;
    std::unique_ptr<ServerProcess> m_server;
};

// The dvar names of a "dvarlist" listing, in the order listed: each row is 13 flag columns
// ("X,"), the name and ,"value".
std::vector<std::string> ListedDvarNames(const std::string &listing)
{
    constexpr size_t kNameStart = 26;
    std::vector<std::string> names;
    std::istringstream lines(listing);
    std::string line;
    while (std::getline(lines, line)) {
        const size_t valueStart = line.find(",\"", kNameStart);
        if (line.size() <= kNameStart || line[1] != ',' || line[kNameStart - 1] != ',' || valueStart == std::string::npos)
            continue;
        names.push_back(line.substr(kNameStart, valueStart - kNameStart));
    }
    return names;
}

TEST_F(RconEndToEnd, TheRelayScriptRunsStatusWithTheRightPasswordAndIsRefusedWithAWrongOne)
{
    // The relay identity's platform file is shipped, run after the dedicated settings.
    EXPECT_EQ(std::string::npos, m_server->Output().find("couldn't exec")) << m_server->Output();
    EXPECT_NE(std::string::npos, m_server->Output().find("execing default_dedicated.cfg")) << m_server->Output();

    const std::string status = Await(kPassword, "status", "map: mp_room\n");
    EXPECT_NE(std::string::npos, status.find("map: mp_room\n")) << status;
    EXPECT_NE(std::string::npos, status.find("--- ----- ----")) << status;
    EXPECT_TRUE(m_server->WaitFor("Rcon from 127.0.0.1:", E2E_STEP_TIMEOUT_MS)) << m_server->Output();

    const std::string refused = Await("not-the-password", "status", "Invalid password.\n");
    EXPECT_EQ("Invalid password.\n", refused);
    EXPECT_TRUE(m_server->WaitFor("Bad rcon from 127.0.0.1:", E2E_STEP_TIMEOUT_MS)) << m_server->Output();
    // Neither password is shown on the server's side.
    EXPECT_EQ(std::string::npos, m_server->Output().find(kPassword)) << m_server->Output();
    EXPECT_EQ(std::string::npos, m_server->Output().find("not-the-password")) << m_server->Output();

    QuitAndExpectStatusZero();
}

// Both replies take several datagrams of the relay's framing. The listing is compared with the
// one typed at the server's own console: every dvar, in the server's order, none cut or lost.
TEST_F(RconEndToEnd, LongRepliesComeWholeAndInOrderAndTheServerGoesOn)
{
    const std::string listing = Await(kPassword, "dvarlist", " total dvars\n");
    const std::vector<std::string> names = ListedDvarNames(listing);
    ASSERT_GT(listing.size(), 4000u) << listing << m_server->Output();
    const size_t total = listing.rfind("\n\n");
    ASSERT_NE(std::string::npos, total) << listing;
    EXPECT_EQ(names.size(), static_cast<size_t>(std::atoi(listing.c_str() + total + 2))) << listing;

    const size_t from = m_server->Output().size();
    ASSERT_TRUE(m_server->Type("dvarlist"));
    ASSERT_TRUE(m_server->WaitFor(" total dvars\n", E2E_STEP_TIMEOUT_MS, from)) << m_server->Output();
    EXPECT_EQ(ListedDvarNames(m_server->Output().substr(from)), names);

    // The whole map change: from the old level's end through the new one's load report.
    const std::string change = Await(kPassword, "map mp_yard", "Total Load Time");
    size_t at = 0;
    for (const char *step : {"==== ShutdownGame (1) ====\n", "------ Server Initialization ------\n",
                             "Server: mp_yard\n", "Loaded fastfile 'mp_yard'", "------- Game Initialization -------\n",
                             "Load time hot spots", "Total Load Time"}) {
        at = change.find(step, at);
        ASSERT_NE(std::string::npos, at) << step << " missing or out of order in:\n" << change;
    }
    EXPECT_GT(change.size(), 2000u) << change;
    // A failed send would report on the server's own console; none came.
    EXPECT_EQ(std::string::npos, m_server->Output().find("NET_SendPacket ERROR")) << m_server->Output();

    const std::string status = Await(kPassword, "status", "map: mp_yard\n");
    EXPECT_NE(std::string::npos, status.find("map: mp_yard\n")) << status;

    // The command given as one word, as operators quote it, is the same command line; quotes in
    // it group an argument.
    Await(kPassword, "'map mp_room'", "Total Load Time");
    const std::string back = Await(kPassword, "status", "map: mp_room\n");
    EXPECT_NE(std::string::npos, back.find("map: mp_room\n")) << back << m_server->Output();
    EXPECT_EQ(std::string::npos, m_server->Output().find("contains whitespace")) << m_server->Output();
    // A set is not answered: it is sent again until the query shows it took.
    std::string hostname;
    const E2eDeadline deadline(E2E_STARTUP_TIMEOUT_MS);
    while (hostname.find("two words") == std::string::npos && !deadline.Passed() && m_server->Pump(0)) {
        RconScript(kPassword, m_gamePort, m_relayPort, "'set sv_hostname \"two words\"'");
        hostname = Await(kPassword, "sv_hostname", "sv_hostname");
    }
    EXPECT_NE(std::string::npos, hostname.find("\"sv_hostname\" is: \"two words^7\"")) << hostname;
    QuitAndExpectStatusZero();
}

} // namespace
