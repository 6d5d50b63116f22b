// The lobby host of an in-process server signed in to the stand-in online services: it hosts the
// session, gives its key to the router, advertises it with the map and the player count, keeps
// the advertisement current, withdraws and renews it, and takes it down at the end.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "client_mp/party_client.h"
#include "client_mp/party_data.h"
#include "client_mp/party_host.h"
#include "client_mp/party_members.h"
#include "live/live_base.h"
#include "live/live_matchmaking.h"
#include "live/live_session.h"
#include "nb/nb_net.h"
#include "qcommon/com_dvars.h"
#include "qcommon/com_print.h"
#include "qcommon/com_sessionmode.h"
#include "server/sv_client_msg.h"
#include "server/sv_client_test_support.h"
#include "server/sv_init.h"
#include "support/bd_online_services.h"
#include "support/bd_test_support.h"
#include "support/engine_env.h"
#include "support/live_test_support.h"
#include "win32/win_net_addr.h"

namespace {

constexpr const char *SERVER_KEY = "party-host-test-key";

bdTestOnlineServices::Config ServicesConfig()
{
    bdTestOnlineServices::Config config = LiveTest_ServicesConfig(SERVER_KEY);
    config.acceptBandwidthTest = false;
    return config;
}

class PartyHostTest : public ServerClientTest {
protected:
    void SetUp() override
    {
        ServerClientTest::SetUp();
        m_running = Dvar_GetBool(sv_running);
        EngineEnv_SetDvar(sv_running, 1);
        Live_Base_Init();
        LiveTest_StartLogin(SERVER_KEY, "partyhost", m_services.authAddress(), m_services.lobbyAddress());
    }
    void TearDown() override
    {
        Live_EndSessions();
        EngineEnv_SetDvar(sv_running, m_running);
        ServerClientTest::TearDown();
    }

    // One round of the online layer's frame (without the query socket) and of the stand-ins.
    void Frame()
    {
        // The online start's gateway search waits on the library's clock: its seconds pass here.
        if (nbGetNetStartState() == NB_NET_STARTED_ONLINE)
            m_libraryClock.advanceMilliseconds(100);
        nbNetPump();
        Live_Base_PumpForController(0);
        PartyHost_Frame();
        m_services.pump();
    }
    bool FrameUntil(const std::function<bool()> &done, int rounds = 4000)
    {
        for (int round = 0; round < rounds; ++round) {
            Frame();
            if (done())
                return true;
        }
        return false;
    }
    // Signed in, the stack's router up again after the online start and the session advertised.
    const bdTestHostedSession *Advertise()
    {
        if (!FrameUntil([&] { return PartyHost_GetAdvertisedSessionID() != 0; }))
            return nullptr;
        return &m_services.sessions().back();
    }
    // The player's client on a road keyed by what the advertisement carries.
    std::unique_ptr<testclient::TestClient> SessionClient(const bdTestHostedSession &session)
    {
        bdSecurityID id;
        std::memcpy(id.ab, &session.gameSecurityID, sizeof(id.ab));
        bdSecurityKey key;
        std::memcpy(key.ab, session.keyBlock.data(), sizeof(key.ab));
        std::unique_ptr<testclient::TestClient> client = testclient::NewSessionPeerClient(session.hostAddr, id, key);
        client->SetBeforeReceive([this] {
            Frame();
            Pump();
        });
        EXPECT_TRUE(testclient::SessionPeerOf(*client).Connect(kReplyTimeoutMs, [this] {
            nbNetPump();
            Pump();
        }));
        return client;
    }

    LiveTestDeploymentGuard m_deployment;
    bdTestClock m_libraryClock;
    EngineTestClock m_clock{200000};
    bdTestOnlineServices m_services{ServicesConfig()};

private:
    bool m_running = false;
};

} // namespace

TEST_F(PartyHostTest, AdvertisesTheSessionWithItsKeyAddressAndMap)
{
    EnginePrintCapture prints;
    const bdTestHostedSession *session = Advertise();
    ASSERT_NE(nullptr, session) << prints.Text();
    ASSERT_EQ(1u, m_services.sessions().size());
    EXPECT_EQ(session->sessionID, PartyHost_GetAdvertisedSessionID());
    EXPECT_TRUE(prints.Saw("Advertising playlist 0 version 0\n"));
    EXPECT_TRUE(prints.Saw("Advertising sessionID " + std::to_string(session->sessionID) + "\n"));

    XNKID id;
    XNKEY key;
    Session_GetKeys(&id, &key);
    EXPECT_TRUE(g_serverSession.dyn.sessionHandle);
    EXPECT_TRUE(nbHasSessionKey(id));
    EXPECT_EQ(0, std::memcmp(&session->gameSecurityID, id.ab, sizeof(id.ab)));
    ASSERT_EQ(sizeof(key.ab), session->keyBlock.size());
    EXPECT_EQ(0, std::memcmp(session->keyBlock.data(), key.ab, sizeof(key.ab)));
    const XNADDR *local = NET_GetLocalXNAddr(true);
    ASSERT_EQ(37u, session->hostAddr.size());
    EXPECT_EQ(0, std::memcmp(session->hostAddr.data(), local->addrBuff, 37));
    EXPECT_EQ(18u, session->maxPlayers);
    ASSERT_EQ(10u, session->values.size());
    EXPECT_EQ(MatchMakingInfo_HashName("mp_room"), session->values[6]);
    EXPECT_EQ(MatchMakingInfo_HashName("mp_room"), MatchMakingInfo_HashName("MP_Room"));
    EXPECT_EQ(18u, session->values[8] + session->values[9]);
}

// A player of the session registers with it and the advertisement follows the player count and
// the map; the script's withdrawal takes it down and its renewal puts it up again.
TEST_F(PartyHostTest, KeepsTheAdvertisementCurrentAndWithdrawsIt)
{
    const bdTestHostedSession *session = Advertise();
    ASSERT_NE(nullptr, session);
    const uint64_t firstID = session->sessionID;
    std::unique_ptr<testclient::TestClient> client = SessionClient(*session);
    ASSERT_EQ("connectResponse", ChallengeAndConnect(*client, "\\xuid\\1234abcd\\natType\\1", "sessionplayer"));
    SV_SyncSessionPlayers();
    EXPECT_EQ(1, Session_CountRegisteredUsers());
    ASSERT_TRUE(FrameUntil([&] { return m_services.sessions()[0].numPlayers == 1; }));

    const int updates = m_services.sessions()[0].updates;
    Dvar_SetString(sv_mapname, "mp_other");
    ASSERT_TRUE(FrameUntil([&] { return m_services.sessions()[0].updates > updates; }));
    EXPECT_EQ(MatchMakingInfo_HashName("mp_other"), m_services.sessions()[0].values[6]);
    Dvar_SetString(sv_mapname, "mp_room");

    Session_SetAdvertised(false);
    ASSERT_TRUE(FrameUntil([&] { return m_services.sessions()[0].deleted; }));
    EXPECT_EQ(0u, PartyHost_GetAdvertisedSessionID());
    Session_SetAdvertised(true);
    ASSERT_TRUE(FrameUntil([&] { return PartyHost_GetAdvertisedSessionID() != 0; }));
    ASSERT_EQ(2u, m_services.sessions().size());
    EXPECT_NE(firstID, m_services.sessions()[1].sessionID);
    EXPECT_EQ(m_services.sessions()[0].gameSecurityID, m_services.sessions()[1].gameSecurityID)
        << "the session itself stays";
}

// The connected slot of a player's name, -1 none.
static int SlotNamed(const char *name)
{
    for (int i = 0; i < svs.clientCount; ++i) {
        if (svs.clients[i].header.state >= CS_CONNECTED && !std::strcmp(svs.clients[i].name, name))
            return i;
    }
    return -1;
}

// In an online session with the hosted lobby running, a registered player joins the lobby in the
// member slot of its client number; a player the lobby already holds at its address is not added
// again; an id another slot holds in the session is not registered a second time.
TEST_F(PartyHostTest, RegisteredPlayersJoinTheLobbyAndAnIdInUseIsNotRegisteredTwice)
{
    const bdTestHostedSession *session = Advertise();
    ASSERT_NE(nullptr, session);
    const bool online = Com_SessionMode_IsOnlineGame();
    Com_SessionMode_SetOnlineGame(true);
    ASSERT_TRUE(PartyHost_Start(&g_lobbyData, 0, 0, 0, MAX_CLIENTS, 0));
    std::unique_ptr<testclient::TestClient> first = SessionClient(*session);
    ASSERT_EQ("connectResponse", ChallengeAndConnect(*first, "\\xuid\\1234abcd\\natType\\1", "lobbyplayer"));
    const int clientNum = SlotNamed("lobbyplayer");
    ASSERT_GE(clientNum, 0);
    server_client_t *cl = &svs.clients[clientNum];
    SV_SyncSessionPlayers();
    ASSERT_EQ(clientNum, Session_FindRegisteredUser(0x1234abcd));
    const PartyMember &member = g_lobbyData.members[clientNum];
    EXPECT_EQ(PARTY_MEMBER_PRESENT, member.status);
    EXPECT_EQ(0x1234abcdu, member.xuid);
    EXPECT_STREQ("lobbyplayer", member.name);
    EXPECT_EQ(clientNum, Party_FindMember(cl->netchan.remoteAddress));
    EXPECT_EQ(clientNum, Party_FindMemberByXuid(0x1234abcd));
    EXPECT_EQ(1, Party_CountMembersEvenIfInactive(PARTY_GAME));

    // Registered again (the session lost the user): the lobby already has the player.
    Session_UnregisterUser(clientNum);
    SV_UserinfoChanged(cl);
    EnginePrintCapture rejoin;
    SV_SyncSessionPlayers();
    EXPECT_TRUE(rejoin.Saw("Player lobbyplayer joined from party, party slot was " + std::to_string(clientNum) +
                           ", clientNum is " + std::to_string(clientNum) + "\n"))
        << rejoin.Text();
    EXPECT_EQ(1, Party_CountMembersEvenIfInactive(PARTY_GAME));

    // A second player claims the first one's id from another address.
    std::unique_ptr<testclient::TestClient> second = SessionClient(*session);
    ASSERT_EQ("connectResponse", ChallengeAndConnect(*second, "\\xuid\\1234abcd\\natType\\1", "impostor"));
    const int secondNum = SlotNamed("impostor");
    ASSERT_GE(secondNum, 0);
    ASSERT_NE(clientNum, secondNum);
    EnginePrintCapture claim;
    SV_SyncSessionPlayers();
    EXPECT_TRUE(claim.Saw("xuid 1234abcd is registered for client " + std::to_string(clientNum))) << claim.Text();
    EXPECT_EQ(clientNum, Session_FindRegisteredUser(0x1234abcd));
    EXPECT_EQ(1, Session_CountRegisteredUsers());
    EXPECT_EQ(PARTY_MEMBER_FREE, g_lobbyData.members[secondNum].status);

    // Leaving the session takes the player out of the lobby.
    PartyHost_RemoveMembersAtAddress(cl->netchan.remoteAddress, "EXE_DISCONNECTED");
    EXPECT_EQ(-1, Party_FindMember(cl->netchan.remoteAddress));
    Party_StopParty(&g_lobbyData, false);
    Com_SessionMode_SetOnlineGame(online);
}

// A lobby connection that closes forgets the advertisement; the next login advertises the same
// session again.
TEST_F(PartyHostTest, ALostLobbyConnectionIsAdvertisedAgainAfterTheNextLogin)
{
    ASSERT_NE(nullptr, Advertise());
    m_services.closeLobby();
    ASSERT_TRUE(FrameUntil([] { return Live_Base_GetLoginState(0) == LIVE_LOGIN_BACKOFF; }));
    EXPECT_EQ(0u, PartyHost_GetAdvertisedSessionID());
    m_clock.Advance(LIVE_LOGIN_BACKOFF_MSEC[0]);
    ASSERT_TRUE(FrameUntil([&] { return PartyHost_GetAdvertisedSessionID() != 0; }));
    EXPECT_EQ(2, m_services.goodLogins());
    ASSERT_EQ(2u, m_services.sessions().size());
    EXPECT_EQ(m_services.sessions()[0].gameSecurityID, m_services.sessions()[1].gameSecurityID);
}

TEST_F(PartyHostTest, TheEndTakesTheAdvertisementDownAndEndsTheLogin)
{
    ASSERT_NE(nullptr, Advertise());
    XNKID id;
    XNKEY key;
    Session_GetKeys(&id, &key);
    Live_EndSessions();
    FrameUntil([] { return false; }, 10);
    EXPECT_TRUE(m_services.sessions()[0].deleted);
    EXPECT_EQ("21/3", m_services.tasks().back());
    EXPECT_TRUE(m_services.lobby().clientClosed());
    EXPECT_FALSE(Live_IsSignedIn(0));
    EXPECT_EQ(LIVE_LOGIN_WAIT, Live_Base_GetLoginState(0));
    EXPECT_FALSE(g_serverSession.dyn.sessionHandle);
    EXPECT_FALSE(nbHasSessionKey(id));
}

TEST_F(PartyHostTest, AServerThatStopsTakesItsAdvertisementDown)
{
    ASSERT_NE(nullptr, Advertise());
    EngineEnv_SetDvar(sv_running, 0);
    ASSERT_TRUE(FrameUntil([&] { return m_services.sessions()[0].deleted; }));
    EXPECT_EQ(0u, PartyHost_GetAdvertisedSessionID());
    FrameUntil([] { return false; }, 20);
    EXPECT_EQ(1u, m_services.sessions().size()) << "nothing is advertised while no map runs";
}

// A system-link session's players have its keys from the server's info reply: the key is in the
// router without a login.
TEST_F(PartyHostTest, ASessionsKeyIsInTheRouterWithoutALogin)
{
    Live_Base_Shutdown();
    ASSERT_TRUE(Session_CreateHostSession(0, 0, 18));
    XNKID id;
    XNKEY key;
    Session_GetKeys(&id, &key);
    ASSERT_TRUE(FrameUntil([&] { return nbHasSessionKey(id); }));
    EXPECT_TRUE(m_services.sessions().empty());
    Session_Delete();
    EXPECT_FALSE(nbHasSessionKey(id));
}
