// End to end: the server started on the loose-file road answers a client written in test
// code on its game port (status, challenge, connect, the stats upload, the game state and the
// disconnect) and on its query socket, drops hostile and truncated packets with their messages
// and goes on answering. The client's road is the console platform's, with the test as the shim
// relay: the PC road's router lets only peers of a lobby session through, and no lobby runs here.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "qcommon/net_fields.h"
#include "support/e2e_wait.h"
#include "support/engine_test_env.h"
#include "universal/com_endian.h"
#include "support/server_process.h"
#include "support/test_client.h"
#include "win32/win_identity.h"

namespace {

using testclient::Bytes;
using testclient::TestClient;
const char *const QUERY_CHALLENGE = "TESTQRY";
const int MOVE_SECONDS = 10;
const int SNAPSHOT_STEP_MS = 100;
const int SERVER_FRAME_MS = 50;
// The peer the shim speaks for: an address on this machine, only ever written into headers.
const std::array<uint8_t, 4> SHIM_PEER_IP = {127, 0, 0, 2};
const uint16_t SHIM_PEER_PORT = 28960;

// A query request: -1, the type, the challenge with its zero and the payload.
Bytes QueryRequest(int type, const Bytes &payload = {})
{
    Bytes request = {0xFF, 0xFF, 0xFF, 0xFF, static_cast<uint8_t>(type)};
    for (char c : std::string(QUERY_CHALLENGE))
        request.push_back(static_cast<uint8_t>(c));
    request.push_back(0);
    request.insert(request.end(), payload.begin(), payload.end());
    return request;
}

// A plain UDP exchange with the query socket.
Bytes QueryExchange(uint16_t port, const Bytes &request)
{
    const int fd = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    sockaddr_in addr = {};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(port);
    sendto(fd, request.data(), request.size(), 0, reinterpret_cast<sockaddr *>(&addr), sizeof(addr));
    Bytes reply(65536);
    pollfd pfd = {fd, POLLIN, 0};
    const ssize_t got = poll(&pfd, 1, E2E_REPLY_TIMEOUT_MS) == 1 ? recv(fd, reply.data(), reply.size(), 0) : -1;
    close(fd);
    reply.resize(got > 0 ? static_cast<size_t>(got) : 0);
    return reply;
}

class ConnectEndToEnd : public testing::Test {
protected:
    void SetUp() override
    {
        EngineEnv_InitMessages();
        // This process plays the console client: its message coder and net-field checksum take
        // that platform's byte order.
        m_platform = sys_clientPlatform;
        sys_clientPlatform = CLIENT_PLATFORM_XENON;
        Endian_Init();
        MSG_InitNetFieldChecksum();
        ASSERT_FALSE(m_folder.Path().empty());
        ASSERT_TRUE(CopyGameFiles(VRN_GAME_DIR, m_folder.Path()));
    }

    void TearDown() override
    {
        sys_clientPlatform = m_platform;
        Endian_Init();
        MSG_InitNetFieldChecksum();
    }

    // The shim server's command line with the query socket on the test's port.
    static std::vector<std::string> ServerArguments(int gamePort, int queryPort, int shimPort,
                                                    const std::vector<std::string> &extraSets = {})
    {
        std::vector<std::string> sets = {"query_port " + std::to_string(queryPort),
                                         std::string("query_address 127.0.0.1"),
                                         std::string("query_challenge ") + QUERY_CHALLENGE};
        sets.insert(sets.end(), extraSets.begin(), extraSets.end());
        return ShimServerArguments("e2econnect", gamePort, shimPort, sets);
    }

    TempFolder m_folder{"vrn_connect_e2e"};
    int m_platform = CLIENT_PLATFORM_PC;
};

TEST_F(ConnectEndToEnd, StatusQueriesConnectionGameStateAndDisconnectOverLoopback)
{
    const int gamePort = FreeLoopbackUdpPort();
    const int queryPort = FreeLoopbackUdpPort();
    auto road = std::make_unique<testclient::ShimRoad>(static_cast<uint16_t>(gamePort), SHIM_PEER_IP, SHIM_PEER_PORT);
    const uint16_t shimPort = road->ShimPort();
    testclient::ShimRoad *shim = road.get();
    ServerProcess server(VRN_SERVER_EXE, ServerArguments(gamePort, queryPort, shimPort), m_folder.Path(), true);
    ASSERT_TRUE(server.Started());
    ASSERT_TRUE(server.WaitFor("------- Game Initialization -------", E2E_STARTUP_TIMEOUT_MS)) << server.Output();

    TestClient client(std::move(road));
    ASSERT_TRUE(client.SendText("getstatus xyz"));
    const std::optional<std::string> status = client.ReceiveTextStartingWith("statusResponse\n", E2E_REPLY_TIMEOUT_MS);
    ASSERT_TRUE(status) << server.Output();
    EXPECT_NE(std::string::npos, status->find("\\mapname\\mp_room")) << *status;
    EXPECT_NE(std::string::npos, status->find("\\challenge\\xyz")) << *status;

    // The query socket: the information string, and an echo of a request without its value.
    const Bytes info = QueryExchange(static_cast<uint16_t>(queryPort), QueryRequest(0));
    ASSERT_GT(info.size(), 5u) << server.Output();
    EXPECT_EQ(100, info[4]);
    EXPECT_NE(std::string::npos, std::string(info.begin() + 5, info.end()).find("\\mapname\\mp_room"));
    const Bytes echo = QueryExchange(static_cast<uint16_t>(queryPort), QueryRequest(3));
    EXPECT_EQ((Bytes{0xFF, 0xFF, 0xFF, 0xFF, 103, 0xFF, 0xFF, 0xFF, 0xFF}), echo);

    // Hostile and truncated packets are dropped and answered only as the protocol says.
    ASSERT_TRUE(client.SendPayload({0xFF, 0xFF, 0xFF}));
    EXPECT_EQ("disconnect", client.ReceiveText(E2E_REPLY_TIMEOUT_MS).value_or(""));
    ASSERT_TRUE(client.SendPayload({0xFF, 0xFF, 0xFF, 0xFF}));
    ASSERT_TRUE(client.SendText("connect"));
    ASSERT_TRUE(client.SendText("connect \"\\protocol\\2077\""));
    for (int i = 0; i < 2; ++i) {
        const std::optional<std::string> version = client.ReceiveText(E2E_REPLY_TIMEOUT_MS);
        ASSERT_TRUE(version);
        EXPECT_EQ(0u, version->find("error\nEXE_SERVER_IS_DIFFERENT_VER\x15")) << *version;
    }
    // A datagram too short for its handle field and ids, and one from a sender that is not the shim.
    ASSERT_TRUE(shim->SendRaw({SHIM_PEER_IP[0], SHIM_PEER_IP[1], SHIM_PEER_IP[2], SHIM_PEER_IP[3], 0x71, 0x20, 1, 0, 0}));
    EXPECT_TRUE(server.WaitFor("Invalid packet size 1 from ", E2E_REPLY_TIMEOUT_MS)) << server.Output();
    testclient::LoopbackSocket stranger;
    ASSERT_TRUE(stranger.SendTo(static_cast<uint16_t>(gamePort),
                                testclient::FrameShimDatagram(SHIM_PEER_IP, SHIM_PEER_PORT, testclient::OutOfBandText("getstatus"))));
    EXPECT_TRUE(server.WaitFor("Only expecting packets from shim adr 127.0.0.1:" + std::to_string(shimPort), E2E_REPLY_TIMEOUT_MS))
        << server.Output();

    const std::optional<int> challenge = client.GetChallenge(E2E_REPLY_TIMEOUT_MS);
    ASSERT_TRUE(challenge) << server.Output();
    EXPECT_EQ("connectResponse", client.Connect(client.ConnectUserinfo(*challenge), E2E_REPLY_TIMEOUT_MS))
        << server.Output();
    ASSERT_TRUE(client.UploadStats(E2E_REPLY_TIMEOUT_MS)) << server.Output();
    ASSERT_TRUE(client.SendMessage());
    testclient::GameState state;
    ASSERT_TRUE(client.ReceiveGameState(&state, E2E_REPLY_TIMEOUT_MS)) << server.Output();
    EXPECT_EQ("mp_room", state.mapName);
    EXPECT_EQ(0, state.clientNum);
    EXPECT_NE(std::string::npos, state.configStrings[0].find("\\mapname\\mp_room"));

    ASSERT_TRUE(client.Disconnect());
    EXPECT_EQ("disconnect EXE_DISCONNECTED", client.ReceiveTextStartingWith("disconnect", E2E_REPLY_TIMEOUT_MS).value_or(""));
    ASSERT_TRUE(server.WaitFor("0:tester EXE_DISCONNECTED\n", E2E_REPLY_TIMEOUT_MS)) << server.Output();

    // Still answering.
    ASSERT_TRUE(client.SendText("getstatus"));
    EXPECT_TRUE(client.ReceiveTextStartingWith("statusResponse\n", E2E_REPLY_TIMEOUT_MS));

    ASSERT_TRUE(server.Type("quit"));
    ASSERT_TRUE(server.WaitForExit(E2E_STEP_TIMEOUT_MS)) << server.Output();
    EXPECT_TRUE(WIFEXITED(server.Status()) && WEXITSTATUS(server.Status()) == 0) << server.Output();
    EXPECT_EQ(std::string::npos, server.Output().find("ASSERTION FAILURE")) << server.Output();
}

// A player's whole job: moves for ten seconds, every snapshot decoded against the one it names
// as its base (each one the client acknowledged), the server's frames 50 ms apart; then the
// client goes silent and is dropped when its time-out passes.
TEST_F(ConnectEndToEnd, MovesForTenSecondsGetDeltaSnapshotsAndASilentClientIsDropped)
{
    const int gamePort = FreeLoopbackUdpPort();
    const int queryPort = FreeLoopbackUdpPort();
    auto road = std::make_unique<testclient::ShimRoad>(static_cast<uint16_t>(gamePort), SHIM_PEER_IP, SHIM_PEER_PORT);
    const uint16_t shimPort = road->ShimPort();
    ServerProcess server(VRN_SERVER_EXE, ServerArguments(gamePort, queryPort, shimPort, {"sv_timeout 2"}),
                         m_folder.Path(), true);
    ASSERT_TRUE(server.Started());
    ASSERT_TRUE(server.WaitFor("------- Game Initialization -------", E2E_STARTUP_TIMEOUT_MS)) << server.Output();

    TestClient client(std::move(road));
    testclient::GameState state;
    ASSERT_TRUE(client.JoinGame(&state, E2E_REPLY_TIMEOUT_MS)) << server.Output();

    // What the server printed so far, read on a failure (waits only read up to their text).
    const auto serverOutput = [&server] {
        server.WaitFor("\x7f\x7f", 300);
        return server.Output();
    };
    const auto start = std::chrono::steady_clock::now();
    int snapshots = 0;
    int deltas = 0;
    int lastServerTime = 0;
    int serverTime = 1;
    while (std::chrono::steady_clock::now() - start < std::chrono::seconds(MOVE_SECONDS)) {
        serverTime += SNAPSHOT_STEP_MS;
        ASSERT_TRUE(client.SendMoves({serverTime}));
        testclient::Snapshot snapshot;
        ASSERT_TRUE(client.ReceiveSnapshot(&snapshot, E2E_REPLY_TIMEOUT_MS))
            << client.DecodeError() << " after " << snapshots << " snapshots\n" << serverOutput();
        ++snapshots;
        deltas += snapshot.deltaNum != 0;
        EXPECT_EQ(0, snapshot.serverTime % SERVER_FRAME_MS) << snapshot.serverTime;
        EXPECT_GT(snapshot.serverTime, lastServerTime);
        lastServerTime = snapshot.serverTime;
        serverTime = std::max(serverTime, snapshot.serverTime);
    }
    // 10 snapshots a second, nearly all of them deltas.
    EXPECT_GE(snapshots, MOVE_SECONDS * 8);
    EXPECT_GE(deltas, snapshots - 3);

    EXPECT_TRUE(server.WaitFor("0:tester EXE_TIMEDOUT", 3 * E2E_REPLY_TIMEOUT_MS)) << server.Output();
    ASSERT_TRUE(server.Type("quit"));
    ASSERT_TRUE(server.WaitForExit(E2E_STEP_TIMEOUT_MS)) << server.Output();
    EXPECT_TRUE(WIFEXITED(server.Status()) && WEXITSTATUS(server.Status()) == 0) << server.Output();
    EXPECT_EQ(std::string::npos, server.Output().find("ASSERTION FAILURE")) << server.Output();
}

} // namespace
