// End to end: the built PC server started with identity words naming the stand-in online
// services of this test logs in with its key, hosts its session and advertises it with the map
// and the player count; a player who has the session's keys from that advertisement opens a
// secured association with the server's router, joins and plays, a stranger without them is
// refused, and "quit" takes the advertisement down and ends the login before the process exits.
// A wrong key only backs the login off, and the key never reaches the output, the log or a
// crash record.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "Nimbrel/bdLobby/bdLobbyCommon/bdAuthCommon.h"
#include "live/live_base.h"
#include "live/live_matchmaking.h"
#include "support/bd_online_services.h"
#include "support/e2e_wait.h"
#include "support/engine_env.h"
#include "support/live_test_support.h"
#include "support/server_process.h"
#include "support/test_client_peer.h"

namespace {

using testclient::Bytes;
using testclient::TestClient;

constexpr const char *SERVER_KEY = "e2e-dedicated-server-key-7f3a";
constexpr const char *ACCOUNT = "online-e2e-server";

bdTestOnlineServices::Config ServicesConfig()
{
    bdTestOnlineServices::Config config = LiveTest_ServicesConfig(SERVER_KEY);
    config.userName = ACCOUNT;
    // The bandwidth test is left out here: it has tests of its own.
    config.acceptBandwidthTest = false;
    return config;
}

class OnlineEndToEnd : public testing::Test {
protected:
    void SetUp() override
    {
        EngineEnv_InitMessages();
        EngineEnv_InitNetProto();
        ASSERT_FALSE(m_folder.Path().empty());
        ASSERT_TRUE(CopyGameFiles(VRN_GAME_DIR, m_folder.Path()));
    }

    std::vector<std::string> ServerArguments(const std::string &key, const std::vector<std::string> &extra = {})
    {
        std::vector<std::string> args = {"license:" + key,
                                         "env:dev",
                                         "clientPlatform:pc",
                                         "serverid:onlinee2e",
                                         "authAddr:" + m_services.authAddress(),
                                         "lsgAddr:" + m_services.lobbyAddress(),
                                         "+set",
                                         "net_ip",
                                         "127.0.0.1",
                                         "+set",
                                         "net_port",
                                         std::to_string(FreeLoopbackUdpPort()),
                                         "+set",
                                         "logfile",
                                         "2"};
        args.insert(args.end(), extra.begin(), extra.end());
        std::vector<std::string> run = LooseRoadArguments();
        args.insert(args.end(), run.begin() + 1, run.end());
        return args;
    }

    // Runs the stand-ins and reads the server's output until done holds or the time is up.
    bool RunUntil(ServerProcess &server, const std::function<bool()> &done, int timeoutMs)
    {
        const E2eDeadline deadline(timeoutMs);
        while (!done()) {
            if (deadline.Passed())
                return false;
            m_services.pump();
            server.Pump(5);
        }
        return true;
    }

    // The stand-ins answer until the server's output ends, then the process is reaped.
    bool RunUntilExit(ServerProcess &server)
    {
        const E2eDeadline deadline(E2E_STEP_TIMEOUT_MS);
        while (!deadline.Passed()) {
            m_services.pump();
            if (!server.Pump(5))
                return server.WaitForExit(E2E_STEP_TIMEOUT_MS);
        }
        return false;
    }

    TempFolder m_folder{"vrn_online_e2e"};
    bdTestOnlineServices m_services{ServicesConfig()};
};

bdSecurityID SessionIDOf(const bdTestHostedSession &session)
{
    bdSecurityID id;
    std::memcpy(id.ab, &session.gameSecurityID, sizeof(id.ab));
    return id;
}

bdSecurityKey SessionKeyOf(const bdTestHostedSession &session)
{
    bdSecurityKey key;
    std::memcpy(key.ab, session.keyBlock.data(), sizeof(key.ab));
    return key;
}

bool Contains(const std::string &text, const std::string &part)
{
    return text.find(part) != std::string::npos;
}

} // namespace

TEST_F(OnlineEndToEnd, LogsInHostsItsSessionAdmitsAPlayerWithItsKeysAndEndsTheSessionAtQuit)
{
    ServerProcess server(VRN_SERVER_PC_EXE, ServerArguments(SERVER_KEY), m_folder.Path(), true);
    ASSERT_TRUE(server.Started());
    ASSERT_TRUE(RunUntil(server, [&] { return !m_services.sessions().empty(); }, E2E_STARTUP_TIMEOUT_MS))
        << server.Output();
    ASSERT_TRUE(RunUntil(server, [&] { return Contains(server.Output(), "Advertising sessionID "); },
                         E2E_STEP_TIMEOUT_MS))
        << server.Output();

    // Signed in under the ticket's account, and the session the lobby sees is the running map.
    EXPECT_EQ(1, m_services.goodLogins());
    EXPECT_EQ(1, m_services.greetings());
    EXPECT_TRUE(Contains(server.Output(), "\tBD_READY [0]\n")) << server.Output();
    char xuidText[32];
    std::snprintf(xuidText, sizeof(xuidText), "%llx",
                  static_cast<unsigned long long>(bdAuthUtility::getUserID(ACCOUNT)));
    EXPECT_TRUE(Contains(server.Output(), std::string("Signed in to the online services as ") + ACCOUNT + " (" +
                                              xuidText + ") [0]\n"))
        << server.Output();
    const bdTestHostedSession advertised = m_services.sessions()[0];
    EXPECT_TRUE(Contains(server.Output(), "Advertising sessionID " + std::to_string(advertised.sessionID) + "\n"));
    EXPECT_EQ(37u, advertised.hostAddr.size());
    EXPECT_EQ(18u, advertised.maxPlayers);
    EXPECT_NE(0u, advertised.gameSecurityID);
    ASSERT_EQ(16u, advertised.keyBlock.size());
    ASSERT_EQ(10u, advertised.values.size());
    EXPECT_EQ(2078u, advertised.values[0]);
    EXPECT_EQ(MatchMakingInfo_HashName("mp_room"), advertised.values[6]);
    const size_t statusFrom = server.Output().size();
    ASSERT_TRUE(server.Type("status"));
    ASSERT_TRUE(server.WaitFor("Server is signed into NB\n", E2E_STEP_TIMEOUT_MS, statusFrom)) << server.Output();

    // A stranger of another session gets no association; one with the session's id but another
    // key gets one whose datagrams fail the key check, so the game never hears it.
    bdSecurityID otherSession = SessionIDOf(advertised);
    otherSession.ab[7] ^= 0x33;
    testclient::SessionPeerRoad otherSessionRoad(advertised.hostAddr, otherSession, SessionKeyOf(advertised));
    EXPECT_FALSE(otherSessionRoad.Connect(3000, [&] { m_services.pump(); }));
    bdSecurityKey wrongKey = SessionKeyOf(advertised);
    wrongKey.ab[0] ^= 0x5A;
    std::unique_ptr<TestClient> stranger =
        testclient::NewSessionPeerClient(advertised.hostAddr, SessionIDOf(advertised), wrongKey, 0x4444);
    testclient::SessionPeerOf(*stranger).Connect(3000, [&] { m_services.pump(); });
    stranger->SetBeforeReceive([&] { m_services.pump(); });
    EXPECT_FALSE(stranger->GetChallenge(2000)) << server.Output();

    // The player with the advertisement's keys joins through the router and plays.
    std::unique_ptr<TestClient> client =
        testclient::NewSessionPeerClient(advertised.hostAddr, SessionIDOf(advertised), SessionKeyOf(advertised));
    ASSERT_TRUE(testclient::SessionPeerOf(*client).Connect(E2E_REPLY_TIMEOUT_MS, [&] { m_services.pump(); }))
        << server.Output();
    client->SetBeforeReceive([&] { m_services.pump(); });
    const std::optional<int> challenge = client->GetChallenge(E2E_REPLY_TIMEOUT_MS);
    ASSERT_TRUE(challenge) << server.Output();
    ASSERT_EQ("connectResponse", client->Connect(client->ConnectUserinfo(*challenge), E2E_REPLY_TIMEOUT_MS))
        << server.Output();
    ASSERT_TRUE(client->UploadStats(E2E_REPLY_TIMEOUT_MS)) << server.Output();
    ASSERT_TRUE(client->SendMessage());
    testclient::GameState state;
    ASSERT_TRUE(client->ReceiveGameState(&state, E2E_REPLY_TIMEOUT_MS)) << server.Output();
    EXPECT_EQ("mp_room", state.mapName);
    int serverTime = 1;
    int snapshots = 0;
    for (int i = 0; i < 5; ++i) {
        serverTime += 100;
        ASSERT_TRUE(client->SendMoves({serverTime}));
        testclient::Snapshot snapshot;
        if (client->ReceiveSnapshot(&snapshot, E2E_REPLY_TIMEOUT_MS))
            ++snapshots;
        serverTime = std::max(serverTime, snapshot.serverTime);
    }
    EXPECT_GE(snapshots, 4) << client->DecodeError();

    // The advertisement follows the player count.
    EXPECT_TRUE(RunUntil(server, [&] { return m_services.sessions()[0].numPlayers == 1; }, E2E_STEP_TIMEOUT_MS))
        << server.Output();
    EXPECT_EQ(MatchMakingInfo_HashName("mp_room"), m_services.sessions()[0].values[6]);

    // Quit takes the advertisement down, then ends the login, and the process exits cleanly.
    ASSERT_TRUE(server.Type("quit"));
    ASSERT_TRUE(RunUntilExit(server)) << server.Output();
    EXPECT_TRUE(WIFEXITED(server.Status()) && WEXITSTATUS(server.Status()) == 0) << server.Output();
    EXPECT_TRUE(m_services.sessions()[0].deleted) << server.Output();
    EXPECT_EQ("21/3", m_services.tasks().back());
    m_services.pump();
    EXPECT_TRUE(m_services.lobby().clientClosed());
    EXPECT_EQ(std::string::npos, server.Output().find("ASSERTION FAILURE")) << server.Output();
    EXPECT_FALSE(Contains(server.Output(), SERVER_KEY));
}

// A key the authentication server refuses backs the login off with the error's code; the match
// goes on, and neither the console, the log nor a crash record holds the key.
TEST_F(OnlineEndToEnd, AWrongKeyBacksOffAndNeverShowsTheKey)
{
    const std::string wrongKey = "wrong-key-that-must-stay-hidden-91";
    ServerProcess server(VRN_SERVER_PC_EXE, ServerArguments(wrongKey, {"autodump"}), m_folder.Path(), true);
    ASSERT_TRUE(server.Started());
    ASSERT_TRUE(RunUntil(server, [&] { return Contains(server.Output(), "\tRetrying the login in 3 seconds [0]\n"); },
                         E2E_STARTUP_TIMEOUT_MS))
        << server.Output();
    EXPECT_EQ(1, m_services.refusedLogins());
    EXPECT_TRUE(Contains(server.Output(), "\tbdAuthService Error: 716 [0]\n")) << server.Output();
    ASSERT_TRUE(server.WaitFor("------- Game Initialization -------", E2E_STARTUP_TIMEOUT_MS)) << server.Output();
    const size_t statusFrom = server.Output().size();
    ASSERT_TRUE(server.Type("status"));
    ASSERT_TRUE(server.WaitFor("Server is NOT signed into NB\n", E2E_STEP_TIMEOUT_MS, statusFrom)) << server.Output();
    ASSERT_TRUE(server.WaitFor("map: mp_room\n", E2E_STEP_TIMEOUT_MS, statusFrom)) << server.Output();

    // A crash record made after the login tries.
    ASSERT_TRUE(server.Type("crash"));
    ASSERT_TRUE(RunUntilExit(server)) << server.Output();
    EXPECT_FALSE(Contains(server.Output(), wrongKey));
    EXPECT_FALSE(Contains(server.Output(), "ERROR: fatal")) << server.Output();
    const std::string identity = m_folder.Path() + "/identities/onlinee2e";
    const std::string log = FindFileBelow(identity, "console_mp.log");
    ASSERT_FALSE(log.empty());
    const std::string logText = ReadWholeFile(log);
    EXPECT_TRUE(Contains(logText, "\tbdAuthService Error: 716 [0]\n"));
    EXPECT_FALSE(Contains(logText, wrongKey));
    int records = 0;
    for (const auto &entry : std::filesystem::directory_iterator(identity + "/dumps")) {
        ++records;
        EXPECT_FALSE(Contains(ReadWholeFile(entry.path().string()), wrongKey)) << entry.path();
    }
    EXPECT_EQ(1, records);
}
