#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Nimbrel/bdLobby/bdLobbyService.h"
#include "Nimbrel/bdLobby/bdMatchMaking/bdMatchMaking.h"
#include "Nimbrel/bdLobby/bdStats/bdStats.h"
#include "Nimbrel/bdLobby/bdTwitch/bdTwitch.h"
#include "support/bd_lobby_client_support.h"
#include "support/bd_lobby_server.h"
#include "support/bd_test_support.h"

namespace {
// Records the events it is given; channel membership arrives by id through the default.
class RecordingHandler : public bdLobbyEventHandler {
public:
    void onUserNotice(uint64_t userID, const char *userName, bool flag) override
    {
        calls.push_back("notice " + std::to_string(userID) + " '" + userName + "' " + (flag ? "on" : "off"));
    }
    void onChannelMembershipByID(uint64_t channelID, uint64_t userID, const char *userName, bool joined) override
    {
        calls.push_back("member " + std::to_string(channelID) + " " + std::to_string(userID) + " '" + userName + "' " +
                        (joined ? "joined" : "left"));
    }
    void onChannelUserKicked(const bdChannelInfo &, const bdChannelMember &, const bdChannelMember &, uint32_t,
                             bool) override
    {
        calls.push_back("kicked");
    }
    void onInstantMessage(uint64_t senderID, const char *senderName, const void *data, uint32_t length) override
    {
        calls.push_back("message " + std::to_string(senderID) + " '" + senderName + "' " + std::to_string(length));
        lastData.assign(static_cast<const uint8_t *>(data), static_cast<const uint8_t *>(data) + length);
    }
    void onFeatureBan(const bdFeatureBanInfo &ban) override { calls.push_back("ban " + std::to_string(ban.m_feature)); }
    void onNewNotification() override { calls.push_back("notification"); }
    void onMultipleLogon(uint64_t userID) override { calls.push_back("logon " + std::to_string(userID)); }

    std::vector<std::string> calls;
    bdTestBytes lastData;
};

class bdLobbyServiceTest : public bdLibraryTest {
protected:
    void SetUp() override
    {
        bdLibraryTest::SetUp();
        bdLobbyConnection::setServerFrameMarker(bdTestKeys::FRAME_MARKER);
    }

    bdTestClock m_clock;
    bdLogCapture m_log;
};
} // namespace

TEST_F(bdLobbyServiceTest, GreetingThenConnectionIDBeforeServicesAreHandedOut)
{
    for (const bool encryption : {false, true}) {
        bdTestLobbyServer server;
        bdLobbyService service;
        const bdLobbyCredentials credentials = bdTest_Credentials();
        ASSERT_TRUE(service.connect(server.address(), &credentials, encryption));
        bdTestLobbyServer::Greeting greeting;
        const auto step = [&] {
            service.pump();
            server.pump();
        };
        ASSERT_TRUE(bdTest_PumpUntil(step, [&] { return server.readGreeting(greeting); }));
        EXPECT_EQ(200u, greeting.preambleValue);
        EXPECT_EQ(65535u, greeting.maxReceiveSize);
        EXPECT_EQ(139u, greeting.size);
        EXPECT_EQ(7, greeting.firstByte);
        EXPECT_TRUE(greeting.typeCheckFlag && greeting.loginBit);
        EXPECT_EQ(bdTestKeys::TITLE_ID, greeting.first);
        EXPECT_EQ(encryption ? bdTestKeys::IV_SEED : 0u, greeting.second);
        EXPECT_EQ(bdTestKeys::LsgTicket(), greeting.tail);

        // Greeted, but the connection id has not come yet.
        EXPECT_EQ(bdLobbyConnection::BD_CONNECTING, service.getStatus());
        m_log.clear();
        EXPECT_EQ(nullptr, service.getMatchMaking());
        EXPECT_EQ(1, m_log.count("Not connected."));
        EXPECT_EQ(nullptr, service.getPooledStorage());
        EXPECT_EQ(1, m_log.count("Not connected to LSG. The Pooled Storage service is therefore inaccessible."));
        EXPECT_NE(nullptr, service.getTwitch());

        server.sendConnectionID(bdTestKeys::CONNECTION_ID, encryption);
        ASSERT_TRUE(bdTest_PumpUntil(step, [&] { return service.getStatus() == bdLobbyConnection::BD_CONNECTED; }));
        EXPECT_EQ(1, m_log.count("Received LSG connection ID:72623859790382856"));
        bdMatchMaking *matchMaking = service.getMatchMaking();
        EXPECT_NE(nullptr, matchMaking);
        EXPECT_EQ(matchMaking, service.getMatchMaking());
    }
}

TEST_F(bdLobbyServiceTest, ConnectWithoutCredentialsAndReconnectStartAfresh)
{
    bdTestConnectedLobby lobby;
    ASSERT_TRUE(lobby.ready());
    EXPECT_FALSE(lobby.service.connect(lobby.server.address(), nullptr, false));
    EXPECT_EQ(1, m_log.count("No authentication info specified"));
    EXPECT_EQ(bdLobbyConnection::BD_CONNECTED, lobby.service.getStatus()) << "nothing changes";

    ASSERT_NE(nullptr, lobby.service.getStats());
    const bdLobbyCredentials credentials = bdTest_Credentials();
    ASSERT_TRUE(lobby.service.connect(lobby.server.address(), &credentials, false));
    EXPECT_EQ(1, m_log.count("Disconnected from MatchMaking Service."));
    EXPECT_NE(bdLobbyConnection::BD_CONNECTED, lobby.service.getStatus());
    EXPECT_EQ(nullptr, lobby.service.getStats());
    bdTestLobbyServer::Greeting greeting;
    ASSERT_TRUE(
        lobby.pumpUntil([&] { return lobby.server.clientCount() == 2 && lobby.server.readGreeting(greeting); }));
    lobby.service.disconnect();
    EXPECT_EQ(bdLobbyConnection::BD_DISCONNECTED, lobby.service.getStatus());
    bdLobbyService idle;
    EXPECT_EQ(bdLobbyConnection::BD_UNINITIALIZED, idle.getStatus());
}

TEST_F(bdLobbyServiceTest, ServerMessagesOfEveryTypeLeaveTheConnectionUp)
{
    bdTestConnectedLobby lobby;
    ASSERT_TRUE(lobby.ready());
    bdTestLobbyServer &server = lobby.server;
    bdTestTypedWriter error;
    error.rawByte(3).u32(1234);
    server.sendMessage(error.bytes(), false);
    server.sendMessage({9}, false);
    server.sendMessage({4, 0x08, 1}, false);
    server.sendMessage({1, 0x0A, 1, 0, 0, 0, 0, 0, 0, 0, 0x08, 0, 0, 0, 0}, false);
    ASSERT_TRUE(lobby.pumpUntil([&] { return m_log.count("m_tasks list is empty") == 1; }));
    EXPECT_EQ(1234u, lobby.service.getLastLSGErrorCode());
    EXPECT_EQ(1, m_log.count("Received LSG error: 1234"));
    EXPECT_EQ(1, m_log.count("Received unknown message type: 9."));
    EXPECT_EQ(1, m_log.count("Received LSG connection ID header, but couldn't read ID."));
    EXPECT_EQ(bdLobbyConnection::BD_CONNECTED, lobby.service.getStatus());
}

TEST_F(bdLobbyServiceTest, AsynchronousResultsReachTheTaskManagerWithoutAHandler)
{
    bdTestConnectedLobby lobby;
    ASSERT_TRUE(lobby.ready());
    bdTestLobbyServer &server = lobby.server;
    bdSessionID session;
    bdReference<bdRemoteTask> task;
    lobby.service.getMatchMaking()->deleteSession(task, &session);
    ASSERT_TRUE(task.notNull());
    bdTestLobbyServer::Request request;
    ASSERT_TRUE(lobby.nextRequest(request));
    server.sendTaskReply(77, BD_ASYNCHRONOUS_ERROR, {}, false);
    bdTestTypedWriter result;
    result.u64(77).u32(0).u32(0);
    server.sendPush(20, result.bytes());
    server.sendPush(1, {});
    ASSERT_TRUE(lobby.pumpUntil([&] { return task->getStatus() != bdRemoteTask::BD_PENDING; }));
    EXPECT_EQ(bdRemoteTask::BD_DONE, task->getStatus());
    EXPECT_EQ(77u, task->getTransactionID());
}

TEST_F(bdLobbyServiceTest, PushMessagesBecomeHandlerCalls)
{
    bdTestConnectedLobby lobby;
    ASSERT_TRUE(lobby.ready());
    bdTestLobbyServer &server = lobby.server;
    RecordingHandler handler;
    lobby.service.setEventHandler(&handler);

    bdTestBytes big(5000);
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<uint8_t>(i);
    bdTestTypedWriter message;
    message.u64(31).string("sender").blob(big);
    server.sendPush(21, message.bytes());
    bdTestTypedWriter unreadableNotice;
    unreadableNotice.string("not an id");
    server.sendPush(4, unreadableNotice.bytes());
    bdTestTypedWriter membership;
    membership.u64(5).string("member").u64(900).u8(1);
    server.sendPush(9, membership.bytes());
    bdTestTypedWriter oldKick;
    oldKick.u8(1);
    server.sendPush(32, oldKick.bytes());
    bdTestTypedWriter bans;
    bans.u8(1).u32(3).u64(1).u32(10).u64(2).string("damaged").u64(3).u32(30);
    server.sendPush(33, bans.bytes());
    bdTestTypedWriter logon;
    logon.u64(8);
    server.sendPush(29, logon.bytes());
    server.sendPush(99, {});
    server.sendPush(1, {});

    ASSERT_TRUE(lobby.pumpUntil([&] { return !handler.calls.empty() && handler.calls.back() == "notification"; }));
    const std::vector<std::string> expected = {
        "message 31 'sender' 4096", "notice 0 '' on", "member 900 5 'member' joined", "ban 10", "logon 8",
        "notification"};
    EXPECT_EQ(expected, handler.calls);
    EXPECT_EQ(bdTestBytes(big.begin(), big.begin() + 4096), handler.lastData);
    EXPECT_EQ(1, m_log.count("Recieved a BD_CHANNEL_USER_KICKED message with an invalid version field."));
    EXPECT_EQ(1, m_log.count("Failed to read feature bans."));
    EXPECT_EQ(bdLobbyConnection::BD_CONNECTED, lobby.service.getStatus());
}
