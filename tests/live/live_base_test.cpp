// The dedicated server's login against the stand-in online services on loopback: the key login,
// the lobby connection with the ticket, the back-off after failures in a row, a refused key and
// a second logon under the same key.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "Nimbrel/bdLobby/bdLobbyCommon/bdAuthCommon.h"
#include "live/live_base.h"
#include "live/live_eventlog.h"
#include "live/live_friends.h"
#include "nb/nb_net.h"
#include "support/bd_online_services.h"
#include "support/bd_test_support.h"
#include "support/engine_env.h"
#include "support/live_test_support.h"
#include "universal/taskmanager2.h"

namespace {

constexpr const char *SERVER_KEY = "dedicated-key-for-the-login-test";

bdTestOnlineServices::Config ServicesConfig()
{
    bdTestOnlineServices::Config config = LiveTest_ServicesConfig(SERVER_KEY);
    config.userName = "login-test-server";
    return config;
}

class LiveLoginTest : public testing::Test {
protected:
    void SetUp() override
    {
        EngineEnv_InitCore();
        Live_Base_Init();
    }
    void TearDown() override
    {
        Live_Base_Shutdown();
        nbNetStop();
    }

    // The identity the server is started with, naming the stand-ins.
    void StartLogin(const std::string &key = SERVER_KEY, const std::string &authAddr = "")
    {
        LiveTest_StartLogin(key, "logintest", authAddr.empty() ? m_services.authAddress() : authAddr,
                            m_services.lobbyAddress());
    }

    bool PumpUntil(const std::function<bool()> &done, int rounds = 3000)
    {
        return LiveTest_PumpUntil(m_services, done, rounds);
    }
    bool PumpUntilState(liveLoginState_t state)
    {
        return PumpUntil([state] { return Live_Base_GetLoginState(0) == state; });
    }

    LiveTestDeploymentGuard m_deployment;
    EngineTestClock m_clock{50000};
    bdTestOnlineServices m_services{ServicesConfig()};
};

} // namespace

TEST_F(LiveLoginTest, LogsInWithTheKeyAndConnectsTheLobbyWithTheTicket)
{
    EnginePrintCapture prints;
    StartLogin();
    EXPECT_EQ(LIVE_LOGIN_BACKOFF, Live_Base_GetLoginState(0));
    EXPECT_FALSE(Live_IsSignedIn(0));
    EXPECT_EQ(LIVE_SIGNIN_NONE, Live_GetSignInState(0));
    ASSERT_TRUE(PumpUntilState(LIVE_LOGIN_CONNECTED)) << prints.Text();

    EXPECT_TRUE(Live_IsSignedIn(0));
    EXPECT_TRUE(Live_IsOnline(0));
    EXPECT_EQ(LIVE_SIGNIN_ONLINE, Live_GetSignInState(0));
    EXPECT_EQ(LIVE_SIGNIN_NONE, Live_GetSignInState(1)) << "another controller";
    EXPECT_EQ(LIVE_SIGNIN_NONE, Live_GetSignInState(-1));
    EXPECT_NE(nullptr, Live_GetLobbyService(0));
    EXPECT_EQ(bdAuthUtility::getUserID("login-test-server"), Live_GetXuid(0));
    EXPECT_EQ(1, m_services.goodLogins());
    EXPECT_EQ(1, m_services.greetings());
    EXPECT_EQ(1, prints.Count("\tBD_READY [0]\n"));
    EXPECT_EQ(1, prints.Count("\tGetting hosts using lsg address '" + m_services.lobbyAddress() + "' [0]\n"));
    EXPECT_FALSE(prints.Saw("bdAuthService Error"));
    EXPECT_FALSE(prints.Saw(SERVER_KEY));
}

// The library's start holds every login, whatever the identity holds, until the start-up arms it.
TEST_F(LiveLoginTest, OnlyTheStartUpArmsTheLogin)
{
    EnginePrintCapture prints;
    StartLogin();
    Live_Base_Init();
    EXPECT_EQ(LIVE_LOGIN_WAIT, Live_Base_GetLoginState(0));
    PumpUntil([] { return false; }, 20);
    EXPECT_EQ(LIVE_LOGIN_WAIT, Live_Base_GetLoginState(0));
    EXPECT_EQ(0, m_services.goodLogins() + m_services.refusedLogins());
}

// A lobby that closes the connection sends the login back to the back-off state; the tries that
// follow wait 3 s, 10 s and then 60 s while each fails in a row, and one that succeeds ends the
// back-off.
TEST_F(LiveLoginTest, BacksOffThreeTenAndSixtySecondsAfterFailuresInARow)
{
    EnginePrintCapture prints;
    StartLogin();
    ASSERT_TRUE(PumpUntilState(LIVE_LOGIN_CONNECTED)) << prints.Text();
    m_services.closeLobby();
    ASSERT_TRUE(PumpUntilState(LIVE_LOGIN_BACKOFF)) << prints.Text();
    EXPECT_FALSE(Live_IsSignedIn(0));
    EXPECT_TRUE(prints.Saw("\tThe lobby service closed the connection [0]\n"));

    m_services.refuseLogins(true);
    const struct {
        int waitMs;
        bool succeeds;
    } tries[] = {{3000, false}, {10000, false}, {60000, false}, {60000, true}};
    for (const auto &attempt : tries) {
        const int refusedBefore = m_services.refusedLogins();
        m_clock.Advance(attempt.waitMs - 1);
        PumpUntil([] { return false; }, 20);
        ASSERT_EQ(LIVE_LOGIN_BACKOFF, Live_Base_GetLoginState(0)) << attempt.waitMs;
        EXPECT_EQ(refusedBefore, m_services.refusedLogins()) << "no try before " << attempt.waitMs << " ms";
        m_services.refuseLogins(!attempt.succeeds);
        m_clock.Advance(1);
        if (attempt.succeeds) {
            ASSERT_TRUE(PumpUntilState(LIVE_LOGIN_CONNECTED)) << prints.Text();
        } else {
            ASSERT_TRUE(PumpUntil([&] { return m_services.refusedLogins() == refusedBefore + 1; })) << attempt.waitMs;
            ASSERT_TRUE(PumpUntilState(LIVE_LOGIN_BACKOFF));
        }
    }
    EXPECT_EQ(2, m_services.goodLogins());
    EXPECT_EQ(1, prints.Count("\tRetrying the login in 3 seconds [0]\n"));
    EXPECT_EQ(1, prints.Count("\tRetrying the login in 10 seconds [0]\n"));
    EXPECT_EQ(2, prints.Count("\tRetrying the login in 60 seconds [0]\n"));
}

// A key the authentication server refuses is a failed try like any other: its error code is
// printed once, the key never.
TEST_F(LiveLoginTest, ARefusedKeyPrintsTheAuthErrorAndBacksOff)
{
    EnginePrintCapture prints;
    StartLogin("not-the-dedicated-key");
    ASSERT_TRUE(PumpUntil([&] { return m_services.refusedLogins() == 1; })) << prints.Text();
    ASSERT_TRUE(PumpUntilState(LIVE_LOGIN_BACKOFF)) << prints.Text();
    EXPECT_EQ(1, prints.Count("\tBD_READY [0]\n"));
    EXPECT_EQ(1, prints.Count("\tbdAuthService Error: 716 [0]\n"));
    EXPECT_EQ(1, prints.Count("\tRetrying the login in 3 seconds [0]\n"));
    EXPECT_FALSE(prints.Saw("Getting hosts"));
    EXPECT_FALSE(prints.Saw("not-the-dedicated-key"));
    EXPECT_EQ(0, m_services.greetings());
}

TEST_F(LiveLoginTest, UnreachableOrMalformedAuthAddressesFailTheTry)
{
    const struct {
        const char *address;
        const char *printed;
    } cases[] = {
        {"auth.example.invalid", "\tNo host found for auth address 'auth.example.invalid' [0]\n"},
        {"127.0.0.1:0", "\tNo host found for auth address '127.0.0.1:0' [0]\n"},
        {"127.0.0.1:99999", "\tNo host found for auth address '127.0.0.1:99999' [0]\n"},
        {"127.0.0.1:-4", "\tNo host found for auth address '127.0.0.1:-4' [0]\n"},
        {":3074", "\tNo host found for auth address ':3074' [0]\n"},
        {"0.0.0.0", "\tNo host found for auth address '0.0.0.0' [0]\n"},
        {"255.255.255.255:3074", "\tNo host found for auth address '255.255.255.255:3074' [0]\n"},
    };
    for (const auto &c : cases) {
        EnginePrintCapture prints;
        Live_Base_Init();
        StartLogin(SERVER_KEY, c.address);
        ASSERT_TRUE(PumpUntil([&] { return prints.Saw("Retrying"); }, 10)) << c.address;
        EXPECT_EQ(LIVE_LOGIN_BACKOFF, Live_Base_GetLoginState(0));
        EXPECT_EQ(1, prints.Count(c.printed)) << prints.Text();
        EXPECT_EQ(1, prints.Count("\tRetrying the login in 3 seconds [0]\n")) << c.address;
    }
}

// A port nobody listens on: the authentication service reports the reset connection.
TEST_F(LiveLoginTest, AClosedAuthPortIsAnAuthErrorOfTheTry)
{
    EnginePrintCapture prints;
    StartLogin(SERVER_KEY, "127.0.0.1:" + std::to_string(bdTest_FreeTcpPort()));
    ASSERT_TRUE(PumpUntil([&] { return prints.Saw("\tRetrying the login in 3 seconds [0]\n"); })) << prints.Text();
    EXPECT_TRUE(prints.Saw("\tBD_READY [0]\n"));
    EXPECT_TRUE(prints.Saw("\tbdAuthService Error: 109 [0]\n")) << prints.Text();
}

// The lobby server's push of a second logon under this key ends the login without ending the
// process; it backs off like any failure.
TEST_F(LiveLoginTest, ASecondLogonUnderTheKeyEndsTheLogin)
{
    EnginePrintCapture prints;
    StartLogin();
    ASSERT_TRUE(PumpUntilState(LIVE_LOGIN_CONNECTED)) << prints.Text();
    m_services.lobby().sendPush(29, bdTestTypedWriter().u64(77).bytes(), true);
    ASSERT_TRUE(PumpUntilState(LIVE_LOGIN_BACKOFF)) << prints.Text();
    EXPECT_TRUE(prints.Saw("PLATFORM_NB_MULTIPLE_LOGON\n"));
    EXPECT_FALSE(Live_IsSignedIn(0));
}

// Binary events reach the online event log only while the lobby connection is up.
TEST_F(LiveLoginTest, BinaryEventsGoToTheEventLogWhileOnline)
{
    const uint8_t data[] = {1, 2, 3, 0, 255};
    EXPECT_TRUE(Live_RecordBinaryEvent(0, 88, data, sizeof(data)).isNull()) << "not signed in";
    EnginePrintCapture prints;
    StartLogin();
    ASSERT_TRUE(PumpUntilState(LIVE_LOGIN_CONNECTED)) << prints.Text();
    const bdReference<bdRemoteTask> task = Live_RecordBinaryEvent(0, 88, data, sizeof(data));
    ASSERT_TRUE(task.notNull());
    ASSERT_TRUE(PumpUntil([&] { return task->getStatus() != bdRemoteTask::BD_PENDING; }));
    EXPECT_EQ(bdRemoteTask::BD_DONE, task->getStatus());
    ASSERT_EQ(1u, m_services.events().size());
    EXPECT_EQ(88u, m_services.events()[0].category);
    EXPECT_EQ(bdTestBytes(data, data + sizeof(data)), m_services.events()[0].data);
    EXPECT_TRUE(Live_RecordBinaryEvent(0, 88, nullptr, 4).isNull());

    // The server's own events (the connection log's) go the same way.
    nbRecordBinaryEvent(52, NB_EVENT_TYPE_BINARY, data, sizeof(data));
    ASSERT_TRUE(PumpUntil([&] { return m_services.events().size() == 2; }));
    EXPECT_EQ(52u, m_services.events()[1].category);
    EXPECT_EQ(bdTestBytes(data, data + sizeof(data)), m_services.events()[1].data);
}

// The server's geographic group asks the group service for the member counts of the groups from
// its own on: answered, the task completes; refused, it fails; offline it cannot start.
TEST(GroupCounts, TheGroupServiceIsAskedForTheCountsFromTheServersGroupOn)
{
    EngineEnv_InitCore();
    {
        EnginePrintCapture quiet;
        TaskManager2_Init();
    }
    LiveTestDeploymentGuard deployment;
    EngineTestClock clock{50000};
    EnginePrintCapture offline;
    SVGetGroupCounts_Start(700, 200);
    EXPECT_TRUE(offline.Saw("Group subsystem failure\n")) << offline.Text();
    for (const bool answered : {true, false}) {
        bdTestOnlineServices::Config config = ServicesConfig();
        if (answered)
            config.groupCounts = {{700, 12}, {701, 3}};
        bdTestOnlineServices services(config);
        Live_Base_Init();
        LiveTest_StartLogin(SERVER_KEY, "grouptest", services.authAddress(), services.lobbyAddress());
        ASSERT_TRUE(LiveTest_PumpUntil(services, [] { return Live_Base_GetLoginState(0) == LIVE_LOGIN_CONNECTED; }));
        EnginePrintCapture prints;
        SVGetGroupCounts_Start(700, 200);
        const char *expected = answered ? "Groups get complete\n" : "Group subsystem failure\n";
        EXPECT_TRUE(LiveTest_PumpUntil(services, [&] {
            TaskManager2_ProcessTasks(0);
            return prints.Saw(expected);
        })) << prints.Text();
        EXPECT_EQ(1, services.count("28/4"));
        Live_Base_Shutdown();
        nbNetStop();
    }
    EnginePrintCapture quiet;
    TaskManager2_Init();
}
