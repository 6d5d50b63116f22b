#include <gtest/gtest.h>

#include <cstring>

#include "Nimbrel/bdLobby/bdAuthService.h"
#include "support/bd_lobby_server.h"
#include "support/bd_test_support.h"

namespace {
using Reply = bdTestAuthServer::Reply;

class bdAuthServiceTest : public bdLibraryTest {
protected:
    void SetUp() override
    {
        bdLibraryTest::SetUp();
        bdAuthService::setTicketMagic(bdTestKeys::TICKET_MAGIC);
        m_service = new bdAuthService(bdTestKeys::TITLE_ID, m_server.address());
    }
    void TearDown() override
    {
        delete m_service;
        bdLibraryTest::TearDown();
    }

    template <class Done> bool pumpUntil(Done done)
    {
        return bdTest_PumpUntil(
            [&] {
                m_service->pump();
                m_server.pump();
            },
            done);
    }
    // Waits for the login to reach the stand-in.
    bool awaitLogin(bdTestAuthServer::Login &login)
    {
        return pumpUntil([&] { return m_server.readLogin(login); });
    }
    // One whole login answered with the reply; the service's result.
    bdLobbyErrorCode login(const Reply &reply)
    {
        EXPECT_TRUE(m_service->authorizeWithKey(bdTestKeys::SERVER_KEY_TEXT));
        bdTestAuthServer::Login seen;
        EXPECT_TRUE(awaitLogin(seen));
        m_server.sendReply(reply);
        EXPECT_TRUE(pumpUntil([&] { return m_service->getStatus() == bdAuthService::BD_AUTH_IDLE; }));
        return m_service->getErrorCode();
    }

    bdTestClock m_clock;
    bdLogCapture m_log;
    bdTestAuthServer m_server;
    bdAuthService *m_service = nullptr;
};

bdTestBytes Bytes(const uint8_t *data, size_t size)
{
    return bdTestBytes(data, data + size);
}
} // namespace

TEST_F(bdAuthServiceTest, KeyLoginProvesTheKeyAndYieldsTheCredentials)
{
    ASSERT_TRUE(m_service->authorizeWithKey(bdTestKeys::SERVER_KEY_TEXT));
    bdTestAuthServer::Login seen;
    ASSERT_TRUE(awaitLogin(seen));
    EXPECT_EQ(19u, seen.size);
    EXPECT_EQ(12, seen.firstByte);
    EXPECT_FALSE(seen.typeCheckFlag);
    EXPECT_TRUE(seen.loginBit);
    EXPECT_EQ(bdTestKeys::TITLE_ID, seen.second);
    EXPECT_TRUE(bdTestAuthServer::keyHashMatches(seen, bdTestKeys::SERVER_KEY_TEXT));
    EXPECT_EQ(bdAuthService::BD_AUTH_REQUEST_SENT, m_service->getStatus());

    m_server.sendReply(Reply());
    ASSERT_TRUE(pumpUntil([&] { return m_service->getStatus() == bdAuthService::BD_AUTH_IDLE; }));
    EXPECT_EQ(BD_AUTH_NO_ERROR, m_service->getErrorCode());
    EXPECT_EQ(1, m_log.count("Task completed successfully\n"));
    const bdLobbyCredentials *credentials = m_service->getCredentials();
    EXPECT_EQ(bdTestKeys::TITLE_ID, credentials->m_titleID);
    EXPECT_EQ(bdTestKeys::IV_SEED, credentials->m_IVSeed);
    EXPECT_EQ(bdTestKeys::SessionKey(), Bytes(credentials->m_sessionKey, sizeof(credentials->m_sessionKey)));
    EXPECT_EQ(bdTestKeys::LsgTicket(), Bytes(credentials->m_lsgTicket, sizeof(credentials->m_lsgTicket)));
    EXPECT_TRUE(pumpUntil([&] { return m_server.clientClosed(); })) << "the connection ends with the reply";
}

TEST_F(bdAuthServiceTest, FailedLoginsKeepTheCredentialsOfThePreviousOne)
{
    ASSERT_EQ(BD_AUTH_NO_ERROR, login(Reply()));
    const bdLobbyCredentials before = *m_service->getCredentials();

    struct Case {
        const char *name;
        Reply reply;
        uint32_t expected;
    };
    Reply other;
    other.sessionKey = bdTestBytes(24, 0x11);
    other.lsgTicket = bdTestBytes(128, 0x22);
    other.ivSeed = 99;
    std::vector<Case> cases;
    cases.push_back({"wrong magic", other, BD_AUTH_BAD_TICKET});
    cases.back().reply.ticketMagic = bdTestKeys::TICKET_MAGIC + 1;
    cases.push_back({"server error", other, 704});
    cases.back().reply.errorCode = 704;
    cases.push_back({"user-name reply", other, BD_AUTH_UNKNOWN_ERROR});
    cases.back().reply.type = 21;
    cases.push_back({"plain-ticket reply", other, BD_AUTH_UNKNOWN_ERROR});
    cases.back().reply.type = 17;
    cases.push_back({"unreadable ticket", other, BD_AUTH_UNKNOWN_ERROR});
    cases.back().reply.truncateTicket = true;

    for (const Case &c : cases) {
        m_log.clear();
        EXPECT_EQ(c.expected, login(c.reply)) << c.name;
        EXPECT_EQ(0, std::memcmp(&before, m_service->getCredentials(), sizeof(before))) << c.name;
        EXPECT_EQ(0, m_log.count("Task completed successfully\n")) << c.name;
    }
    EXPECT_EQ(1, m_log.count("Failed to read user ticket.\n"));
    m_log.clear();
    Reply refused;
    refused.errorCode = 704;
    login(refused);
    EXPECT_EQ(1, m_log.count("Task returned with error code 704\n"));
}

TEST_F(bdAuthServiceTest, ConnectionClosedAfterTheRequestEndsWithConnectionReset)
{
    ASSERT_TRUE(m_service->authorizeWithKey(bdTestKeys::SERVER_KEY_TEXT));
    bdTestAuthServer::Login seen;
    ASSERT_TRUE(awaitLogin(seen));
    m_server.closeClient();
    ASSERT_TRUE(pumpUntil([&] { return m_service->getStatus() == bdAuthService::BD_AUTH_IDLE; }));
    EXPECT_EQ(BD_CONNECTION_RESET, m_service->getErrorCode());
    EXPECT_EQ(1, m_log.count("Received onDisconnect callback  for connection"));
}

TEST_F(bdAuthServiceTest, LoginUnderWayKeepsItsKeyAndKeyTextIsRequired)
{
    EXPECT_FALSE(m_service->authorizeWithKey(nullptr));
    EXPECT_FALSE(m_service->authorizeWithKey(""));
    EXPECT_EQ(bdAuthService::BD_AUTH_IDLE, m_service->getStatus());

    ASSERT_TRUE(m_service->authorizeWithKey(bdTestKeys::SERVER_KEY_TEXT));
    EXPECT_FALSE(m_service->authorizeWithKey("another key"));
    bdTestAuthServer::Login seen;
    ASSERT_TRUE(awaitLogin(seen));
    m_server.sendReply(Reply());
    ASSERT_TRUE(pumpUntil([&] { return m_service->getStatus() == bdAuthService::BD_AUTH_IDLE; }));
    EXPECT_EQ(BD_AUTH_NO_ERROR, m_service->getErrorCode()) << "the ticket deciphers under the first key";
    EXPECT_EQ(1u, m_server.clientCount());
}
