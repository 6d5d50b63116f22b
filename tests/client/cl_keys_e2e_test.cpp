// End to end: the dedicated server runs a configuration file of "bind" and "bind2" lines, prints
// the refusal of the bad one and lists the others with "bindlist" over the remote console.
#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

#include "qcommon/net_fields.h"
#include "support/e2e_wait.h"
#include "support/engine_test_env.h"
#include "support/server_process.h"
#include "support/test_client.h"
#include "universal/com_endian.h"
#include "win32/win_identity.h"

namespace {

using testclient::TestClient;

// Handed to the shim road as its peer. They are fixed, while the game port is picked free for each
// run.
const std::array<uint8_t, 4> SHIM_PEER_IP = {127, 0, 0, 2};
const uint16_t SHIM_PEER_PORT = 28960;

// Gives the server process its own copy of the game files and switches this process to the other
// platform's message format for the test client.
class KeyBindingsEndToEnd : public testing::Test {
protected:
    void SetUp() override
    {
        EngineEnv_InitMessages();
        // The platform is a global, so it is saved before it changes. The byte order and the field
        // checksum are set up again after each change. The copy, which can fail, comes last:
        // TearDown still runs then and finds the saved value.
        m_platform = sys_clientPlatform;
        sys_clientPlatform = CLIENT_PLATFORM_XENON;
        Endian_Init();
        MSG_InitNetFieldChecksum();
        ASSERT_TRUE(CopyGameFiles(VRN_GAME_DIR, m_folder.Path()));
    }
    void TearDown() override
    {
        sys_clientPlatform = m_platform;
        Endian_Init();
        MSG_InitNetFieldChecksum();
    }

    TempFolder m_folder{"vrn_key_bindings_e2e"};
    int m_platform = CLIENT_PLATFORM_PC;
};

TEST_F(KeyBindingsEndToEnd, ConfigurationBindLinesAreListedOverTheRemoteConsole)
{
    {
        // The inner scope closes the file, so its text is on disk before the server starts.
        std::ofstream config(m_folder.Path() + "/main/vrnbinds.cfg");
        config << "bind x +attack\nbind2 x +melee\nbind ENTER say hello\nbind2 y notacommand\n"
                  "bind2 ENTER chatmodepublic\nbind k +forward\n";
    }
    const int gamePort = FreeLoopbackUdpPort();
    auto road = std::make_unique<testclient::ShimRoad>(static_cast<uint16_t>(gamePort), SHIM_PEER_IP, SHIM_PEER_PORT);
    // Read before the road is moved into the client below, because the pointer is empty
    // afterwards.
    const uint16_t shimPort = road->ShimPort();
    std::vector<std::string> args = ShimServerArguments("e2ebinds", gamePort, shimPort, {"rcon_password opensesame"});
    args.push_back("+exec vrnbinds.cfg");
    ServerProcess server(VRN_SERVER_EXE, args, m_folder.Path(), true);
    ASSERT_TRUE(server.Started());
    // The refusal proves that the file was executed; the second wait makes sure the game is
    // starting before a command is sent.
    ASSERT_TRUE(server.WaitFor("\"notacommand\" isn't a valid command", E2E_STARTUP_TIMEOUT_MS)) << server.Output();
    ASSERT_TRUE(server.WaitFor("------- Game Initialization -------", E2E_STARTUP_TIMEOUT_MS)) << server.Output();
    TestClient client(std::move(road));

    ASSERT_TRUE(client.SendText("rcon opensesame bindlist"));
    const std::optional<std::string> reply = client.ReceiveTextStartingWith("print\n", E2E_REPLY_TIMEOUT_MS);
    ASSERT_TRUE(reply) << server.Output();
    // Key x must appear twice, once for each slot.
    for (const char *line : {"X \"+attack\"\n", "X \"+melee\"\n", "ENTER \"chatmodepublic\"\n", "K \"+forward\"\n"})
        EXPECT_NE(std::string::npos, reply->find(line)) << line << "\n" << *reply;
    // ENTER holds this text in its first slot and a binding in its second, and only the latter is
    // shown.
    EXPECT_EQ(std::string::npos, reply->find("say hello")) << "command texts are not listed";
    EXPECT_EQ(std::string::npos, reply->find("notacommand"));

    ASSERT_TRUE(server.Type("quit"));
    ASSERT_TRUE(server.WaitForExit(E2E_STEP_TIMEOUT_MS)) << server.Output();
}

} // namespace
