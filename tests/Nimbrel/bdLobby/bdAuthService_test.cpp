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
    cases.push_back({"plain-ticket reply", other, BD_AUTH_UNKNOWN_ERROR});
    cases.back().reply.type = 17;
    for (uint8_t type : {11, 15, 29}) {
        cases.push_back({"title-key reply without its key", other, BD_AUTH_UNKNOWN_ERROR});
        cases.back().reply.type = type;
    }
    cases.push_back({"unknown reply type", other, BD_AUTH_UNKNOWN_ERROR});
    cases.back().reply.type = 40;
    cases.push_back({"unreadable ticket", other, BD_AUTH_UNKNOWN_ERROR});
    cases.back().reply.truncateTicket = true;

    m_log.clear();
    for (const Case &c : cases) {
        EXPECT_EQ(c.expected, login(c.reply)) << c.name;
        EXPECT_EQ(0, std::memcmp(&before, m_service->getCredentials(), sizeof(before))) << c.name;
        EXPECT_EQ(0, m_log.count("Task completed successfully\n")) << c.name;
    }
    EXPECT_EQ(1, m_log.count("Failed to read user ticket.\n"));
    EXPECT_EQ(1, m_log.count("A plain user ticket is not taken in answer to a key login."));
    EXPECT_EQ(1, m_log.count("No title key for reply type 29; the reply is refused."));
    EXPECT_EQ(1, m_log.count("Failed to handle reply from Auth Server"));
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

TEST_F(bdAuthServiceTest, TitleKeyRepliesChangeTheCredentialsOnlyWhenTheirTicketChecks)
{
    const bdTestBytes keyA(24, 0xA1);
    const bdTestBytes keyB(24, 0xB2);
    m_service->setTitleKeyA(keyA.data());
    m_service->setTitleKeyB(keyB.data());
    ASSERT_EQ(BD_AUTH_NO_ERROR, login(Reply()));
    const bdLobbyCredentials first = *m_service->getCredentials();

    Reply other;
    other.sessionKey = bdTestBytes(24, 0x11);
    other.lsgTicket = bdTestBytes(128, 0x22);
    other.ivSeed = 99;
    other.userName = "other user";
    const auto credentials = [&] { return m_service->getCredentials(); };

    // Title key B in place of the key's digest, and the code of a ticket that does not check.
    Reply titleB = other;
    titleB.type = 11;
    titleB.ticketKey = keyA;
    EXPECT_EQ(BD_AUTH_INCORRECT_PASSWORD, login(titleB));
    EXPECT_EQ(0, std::memcmp(&first, credentials(), sizeof(first)));
    titleB.ticketKey = keyB;
    EXPECT_EQ(BD_AUTH_NO_ERROR, login(titleB));
    EXPECT_EQ(other.sessionKey, Bytes(credentials()->m_sessionKey, 24));
    EXPECT_EQ(other.lsgTicket, Bytes(credentials()->m_lsgTicket, 128));
    EXPECT_EQ(99u, credentials()->m_IVSeed);
    EXPECT_STREQ("other user", m_service->getUserTicket().m_userName);

    // Title key A: the ticket goes to a scratch record, the service's own stays.
    const bdUserTicket ticketBefore = m_service->getUserTicket();
    Reply titleA = other;
    titleA.type = 29;
    titleA.ticketKey = keyA;
    titleA.sessionKey = bdTestBytes(24, 0x33);
    titleA.ivSeed = 7;
    titleA.userName = "refreshed";
    titleA.ticketMagic = bdTestKeys::TICKET_MAGIC + 1;
    const bdLobbyCredentials beforeA = *credentials();
    EXPECT_EQ(BD_AUTH_BAD_TICKET, login(titleA));
    EXPECT_EQ(0, std::memcmp(&beforeA, credentials(), sizeof(beforeA))) << "nothing of a bad ticket is kept";
    titleA.ticketMagic = bdTestKeys::TICKET_MAGIC;
    EXPECT_EQ(BD_AUTH_NO_ERROR, login(titleA));
    EXPECT_EQ(titleA.sessionKey, Bytes(credentials()->m_sessionKey, 24));
    EXPECT_EQ(7u, credentials()->m_IVSeed);
    EXPECT_EQ(bdTestKeys::TITLE_ID, credentials()->m_titleID);
    EXPECT_STREQ(ticketBefore.m_userName, m_service->getUserTicket().m_userName);

    // Type 15: one ticket under title key B becomes the LSG ticket; the session key stays.
    Reply lsgOnly;
    lsgOnly.type = 15;
    lsgOnly.ticketKey = keyB;
    lsgOnly.ivSeed = 55;
    lsgOnly.lsgTicket = bdTestBytes(128, 0x44);
    EXPECT_EQ(BD_AUTH_NO_ERROR, login(lsgOnly));
    EXPECT_EQ(lsgOnly.lsgTicket, Bytes(credentials()->m_lsgTicket, 128));
    EXPECT_EQ(0u, credentials()->m_titleID);
    EXPECT_EQ(55u, credentials()->m_IVSeed);
    EXPECT_EQ(titleA.sessionKey, Bytes(credentials()->m_sessionKey, 24));
}

TEST_F(bdAuthServiceTest, UserNameRepliesKeepWhatTheReplyHolds)
{
    struct Case {
        std::vector<std::string> names;
        int64_t announced;
        uint32_t expected;
        uint32_t kept;
        const char *warning;
    };
    const std::string longName(70, 'n');
    const Case cases[] = {
        {{"first", longName}, -1, BD_AUTH_NO_ERROR, 2, nullptr},
        {{"first", "second"}, 3, BD_AUTH_UNKNOWN_ERROR, 2, "Failed to read 3 usernames from reply"},
        {{"only"}, 1000000, BD_AUTH_UNKNOWN_ERROR, 1, "Failed to read 1000000 usernames from reply"},
    };
    for (const Case &c : cases) {
        m_log.clear();
        Reply reply;
        reply.type = 21;
        reply.userNames = c.names;
        reply.announcedNames = c.announced;
        EXPECT_EQ(c.expected, login(reply));
        const bdArray<bdAuthService::bdUserName> &names = m_service->getUserNames();
        ASSERT_EQ(c.kept, names.getSize());
        EXPECT_LE(names.getCapacity(), c.kept) << "room only for the names the reply holds";
        EXPECT_STREQ(c.names[0].c_str(), names[0].m_name);
        EXPECT_EQ(1, m_log.count("Task completed successfully\n"));
        if (c.warning) {
            EXPECT_EQ(1, m_log.count(c.warning));
        }
    }
    // A name of 64 bytes without a terminator keeps 63 characters.
    Reply reply;
    reply.type = 21;
    reply.userNames = {longName};
    ASSERT_EQ(BD_AUTH_NO_ERROR, login(reply));
    EXPECT_EQ(longName.substr(0, 63), m_service->getUserNames()[0].m_name);
}
