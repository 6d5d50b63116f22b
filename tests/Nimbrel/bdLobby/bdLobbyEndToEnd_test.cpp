#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Nimbrel/bdCore/bdUtilities.h"
#include "Nimbrel/bdLobby/bdAuthService.h"
#include "Nimbrel/bdLobby/bdLobbyService.h"
#include "Nimbrel/bdLobby/bdMatchMaking/bdMatchMaking.h"
#include "Nimbrel/bdLobby/bdStats/bdStats.h"
#include "support/bd_lobby_client_support.h"
#include "support/bd_lobby_server.h"
#include "support/bd_test_support.h"

namespace {
class MessageHandler : public bdLobbyEventHandler {
public:
    void onInstantMessage(uint64_t senderID, const char *senderName, const void *data, uint32_t length) override
    {
        sender = senderName;
        text.assign(static_cast<const char *>(data), length);
    }
    std::string sender;
    std::string text;
};

// Ways a secret could show in a log line: its raw bytes, hex in either case (plain or in the
// library's spaced groups) and Base64, each of a prefix long enough to be unmistakable.
std::vector<std::string> LeakForms(const bdTestBytes &secret)
{
    const bdTestBytes prefix(secret.begin(), secret.begin() + 8);
    std::vector<std::string> forms = {std::string(prefix.begin(), prefix.end()), bdTest_Hex(prefix.data(), 8)};
    std::string upper = forms[1];
    for (char &c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    forms.push_back(upper);
    char spaced[32];
    bdBytesToHexString(prefix.data(), 8, spaced, sizeof(spaced));
    forms.push_back(spaced);
    char base64[16];
    bdBase64::encode(prefix.data(), 6, base64);
    forms.push_back(base64);
    return forms;
}

class bdLobbyEndToEndTest : public bdLibraryTest {
protected:
    void SetUp() override
    {
        bdLibraryTest::SetUp();
        bdAuthService::setTicketMagic(bdTestKeys::TICKET_MAGIC);
        bdLobbyConnection::setServerFrameMarker(bdTestKeys::FRAME_MARKER);
    }

    // One remote task from call to reply: the stand-in checks the enciphered frame and answers
    // with an enciphered reply.
    void runTask(bdTestLobbyServer &server, bdLobbyService &service, bdReference<bdRemoteTask> &task,
                 const std::string &expected, uint32_t counter, const bdTestBytes &results)
    {
        ASSERT_TRUE(task.notNull()) << expected;
        bdTestLobbyServer::Request request;
        const auto step = [&] {
            service.pump();
            server.pump();
        };
        ASSERT_TRUE(bdTest_PumpUntil(step, [&] { return server.readRequest(request); })) << expected;
        EXPECT_TRUE(request.enciphered) << expected;
        EXPECT_TRUE(request.integrityOk) << expected;
        EXPECT_TRUE(request.paddingOk) << expected;
        EXPECT_EQ(counter, request.counter) << expected;
        EXPECT_EQ(expected, bdTest_DescribeRequest(request));
        server.sendTaskReply(1000 + counter, 0, results, true);
        ASSERT_TRUE(bdTest_PumpUntil(step, [&] { return task->getStatus() != bdRemoteTask::BD_PENDING; }));
        EXPECT_EQ(bdRemoteTask::BD_DONE, task->getStatus()) << expected;
        EXPECT_EQ(1000u + counter, task->getTransactionID());
    }

    bdTestClock m_clock;
};
} // namespace

TEST_F(bdLobbyEndToEndTest, LogsInConnectsRunsEncipheredTasksAndKeepsSecretsOutOfTheLog)
{
    bdLogCapture log;
    testing::internal::CaptureStdout();
    bdTestAuthServer authServer;
    bdTestLobbyServer lobbyServer;
    bdAuthService *auth = new bdAuthService(bdTestKeys::TITLE_ID, authServer.address());
    bdLobbyService *lobby = new bdLobbyService();
    MessageHandler handler;
    lobby->setEventHandler(&handler);

    // Log in with the server's key.
    ASSERT_TRUE(auth->authorizeWithKey(bdTestKeys::SERVER_KEY_TEXT));
    bdTestAuthServer::Login login;
    const auto authStep = [&] {
        auth->pump();
        authServer.pump();
    };
    ASSERT_TRUE(bdTest_PumpUntil(authStep, [&] { return authServer.readLogin(login); }));
    EXPECT_TRUE(bdTestAuthServer::keyHashMatches(login, bdTestKeys::SERVER_KEY_TEXT));
    authServer.sendReply(bdTestAuthServer::Reply());
    ASSERT_TRUE(bdTest_PumpUntil(authStep, [&] { return auth->getStatus() == bdAuthService::BD_AUTH_IDLE; }));
    ASSERT_EQ(BD_AUTH_NO_ERROR, auth->getErrorCode());

    // Greet the lobby server with the credentials, encryption on.
    const auto step = [&] {
        lobby->pump();
        lobbyServer.pump();
    };
    ASSERT_TRUE(lobby->connect(lobbyServer.address(), auth->getCredentials(), true));
    bdTestLobbyServer::Greeting greeting;
    ASSERT_TRUE(bdTest_PumpUntil(step, [&] { return lobbyServer.readGreeting(greeting); }));
    EXPECT_EQ(bdTestKeys::IV_SEED, greeting.second);
    EXPECT_EQ(bdTestKeys::LsgTicket(), greeting.tail);
    EXPECT_EQ(bdLobbyConnection::BD_CONNECTING, lobby->getStatus());
    lobbyServer.sendConnectionID(bdTestKeys::CONNECTION_ID, true);
    ASSERT_TRUE(bdTest_PumpUntil(step, [&] { return lobby->getStatus() == bdLobbyConnection::BD_CONNECTED; }));

    // Create, update and delete the session and write stats, all enciphered.
    bdMatchMaking *matchMaking = lobby->getMatchMaking();
    bdTestGameSession session;
    session.gameSecurityID = 0x5EC0;
    session.setHostAddr(bdReference<bdCommonAddr>(new bdCommonAddr(bdAddr(bdInAddr("10.0.0.9"), 3074))));
    session.m_maxPlayers = 18;
    session.m_numPlayers = 1;
    bdSessionID sessionID;
    bdReference<bdRemoteTask> task;
    matchMaking->createSession(task, &session, &sessionID);
    bdTestTypedWriter newID;
    newID.blob(bdTestBytes{9, 8, 7, 6, 5, 4, 3, 2});
    runTask(lobbyServer, *lobby, task, "21: u8=1 blob37 u32=0 u32=18 u64=24256 end", 0,
            bdTest_ResultSection(1, 1, newID.bytes()));
    EXPECT_EQ(9, sessionID.m_sessionID.ab[0]);
    matchMaking->updateSessionPlayers(task, &sessionID, &session, 2);
    runTask(lobbyServer, *lobby, task, "21: u8=12 blob8 u32=2 blob37 u32=0 u32=18 u64=24256 end", 1, {});
    bdStatsInfo row;
    row.m_leaderboardID = 7;
    row.m_entityID = 42;
    row.m_value = 1000;
    bdStatsInfo *rows[] = {&row};
    lobby->getStats()->writeStats(task, rows, 1);
    runTask(lobbyServer, *lobby, task, "4: u8=1 u32=7 u64=42 u8=1 i64=1000 end", 2, {});
    matchMaking->deleteSession(task, &sessionID);
    runTask(lobbyServer, *lobby, task, "21: u8=3 blob8 end", 3, {});

    // A pushed instant message reaches the handler.
    bdTestTypedWriter message;
    message.u64(77).string("friend").blob("hello", 5);
    lobbyServer.sendPush(21, message.bytes(), true);
    ASSERT_TRUE(bdTest_PumpUntil(step, [&] { return !handler.text.empty(); }));
    EXPECT_EQ("friend", handler.sender);
    EXPECT_EQ("hello", handler.text);

    lobby->disconnect();
    EXPECT_EQ(bdLobbyConnection::BD_DISCONNECTED, lobby->getStatus());
    ASSERT_TRUE(bdTest_PumpUntil([&] { lobbyServer.pump(); }, [&] { return lobbyServer.clientClosed(); }));
    EXPECT_EQ(std::vector<uint32_t>({0, 1, 2, 3}), lobbyServer.clientCounters());
    delete lobby;
    delete auth;
    const std::string printed = testing::internal::GetCapturedStdout();

    // Nothing logged or printed holds the key text, the user key, the session key or a ticket.
    const std::string keyText = bdTestKeys::SERVER_KEY_TEXT;
    const bdTestBytes userKey = bdTest_Tiger(keyText.data(), keyText.size());
    std::vector<std::string> secrets = {keyText};
    for (const bdTestBytes &secret : {userKey, bdTestKeys::SessionKey(), bdTestKeys::LsgTicket()}) {
        const std::vector<std::string> forms = LeakForms(secret);
        secrets.insert(secrets.end(), forms.begin(), forms.end());
    }
    ASSERT_FALSE(log.messages().empty());
    for (const std::string &secret : secrets) {
        EXPECT_EQ(std::string::npos, printed.find(secret));
        for (const bdLoggedMessage &logged : log.messages())
            EXPECT_EQ(std::string::npos, logged.message.find(secret)) << logged.channel << ": " << logged.message;
    }
}
