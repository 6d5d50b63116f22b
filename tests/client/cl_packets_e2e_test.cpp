// End to end: the dedicated server hands the connectionless packets its server thread defers to
// the client side's dispatch on the main thread: a remote-console line with the right password
// runs and its reply comes back, the words of a client's own connection and of the lobby sent by
// a stranger change nothing, and the server goes on answering "getstatus". The client speaks the
// console road with the test as the shim relay (the PC road's router lets only lobby peers in).
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "qcommon/net_fields.h"
#include "support/e2e_wait.h"
#include "support/engine_test_env.h"
#include "support/server_process.h"
#include "support/test_client.h"
#include "universal/com_endian.h"
#include "win32/win_identity.h"

namespace {

using testclient::TestClient;

const std::array<uint8_t, 4> SHIM_PEER_IP = {127, 0, 0, 2};
const uint16_t SHIM_PEER_PORT = 28960;

class DeferredPacketsEndToEnd : public testing::Test {
protected:
    void SetUp() override
    {
        EngineEnv_InitMessages();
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

    TempFolder m_folder{"vrn_deferred_packets_e2e"};
    int m_platform = CLIENT_PLATFORM_PC;
};

TEST_F(DeferredPacketsEndToEnd, RemoteConsoleRunsAndStrangersWordsChangeNothing)
{
    const int gamePort = FreeLoopbackUdpPort();
    auto road = std::make_unique<testclient::ShimRoad>(static_cast<uint16_t>(gamePort), SHIM_PEER_IP, SHIM_PEER_PORT);
    const uint16_t shimPort = road->ShimPort();
    ServerProcess server(VRN_SERVER_EXE,
                         ShimServerArguments("e2edeferred", gamePort, shimPort, {"rcon_password opensesame"}),
                         m_folder.Path(), true);
    ASSERT_TRUE(server.Started());
    ASSERT_TRUE(server.WaitFor("------- Game Initialization -------", E2E_STARTUP_TIMEOUT_MS)) << server.Output();
    TestClient client(std::move(road));

    // The deferred packets reach the main thread in order: the remote console's reply comes after
    // the stranger's words were dispatched.
    for (const char *line : {"print hello", "fastrestart", "loadingnewmap", "steamAuthReq 1", "connectResponse",
                             "connectResponseMigration", "statresponse 0", "requeststats", "lobbyerror x",
                             "newClientState 40 3", "relay -1 x", "hostquit", "error boom"})
        ASSERT_TRUE(client.SendText(line)) << line;
    ASSERT_TRUE(client.SendText("rcon opensesame status"));
    const std::optional<std::string> reply = client.ReceiveTextStartingWith("print\n", E2E_REPLY_TIMEOUT_MS);
    ASSERT_TRUE(reply) << server.Output();
    EXPECT_NE(std::string::npos, reply->find("mp_room")) << *reply;
    EXPECT_TRUE(server.WaitFor("Got 'hostquit' from non-host", E2E_STEP_TIMEOUT_MS)) << server.Output();

    ASSERT_TRUE(client.SendText("getstatus xyz"));
    const std::optional<std::string> status = client.ReceiveTextStartingWith("statusResponse\n", E2E_REPLY_TIMEOUT_MS);
    ASSERT_TRUE(status) << server.Output();
    EXPECT_NE(std::string::npos, status->find("\\mapname\\mp_room")) << *status;
    EXPECT_EQ(std::string::npos, server.Output().find("@@@")) << server.Output();
    EXPECT_EQ(std::string::npos, server.Output().find("ERROR: boom")) << server.Output();
    EXPECT_EQ(std::string::npos, server.Output().find("EXE_MIGRATIONDROPPED")) << server.Output();

    ASSERT_TRUE(server.Type("quit"));
    ASSERT_TRUE(server.WaitForExit(E2E_STEP_TIMEOUT_MS)) << server.Output();
}

} // namespace
