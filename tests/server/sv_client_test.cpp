// Challenges and connection over real sockets: a challenge stays with its address until a
// connect uses it, connects are refused with their replies, slots are chosen by invitation and
// identity, and the connect password is kept nowhere.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "game/g_local.h"
#include "qcommon/cmd.h"
#include "qcommon/com_buildinfo.h"
#include "qcommon/com_dvars.h"
#include "qcommon/com_sessionmode.h"
#include "qcommon/msg.h"
#include "qcommon/net_oob.h"
#include "server/server.h"
#include "server/sv_client.h"
#include "server/sv_client_test_support.h"
#include "server/sv_init.h"
#include "server/sv_net.h"
#include "support/engine_test_env.h"
#include "universal/info_string.h"
#include "universal/q_shared.h"

namespace {

using testclient::TestClient;

// On top of the base fixture's running level, developer is 1 during each test and then gets its
// earlier value back. com_maxclients is put back to 18, so a test may lower it without restoring
// it. Any other dvar a test changes, such as g_password, it has to reset itself.
class ConnectTest : public ServerClientTest {
protected:
    void SetUp() override
    {
        ServerClientTest::SetUp();
        // The old value is read before it is overwritten; a dvar that does not exist counts as 0.
        const dvar_t *developer = Dvar_FindVar("developer");
        m_developer = developer ? Dvar_GetInt(developer) : 0;
        EngineEnv_SetInt("developer", 1);
    }
    void TearDown() override
    {
        EngineEnv_SetInt("developer", m_developer);
        EngineEnv_SetDvar(com_maxclients, 18);
        ServerClientTest::TearDown();
    }
    int m_developer = 0;

    // A reply that was not sent is seen as the probe's challenge coming first.
    bool NothingCameBefore(TestClient &client)
    {
        // Exchange returns the oldest reply waiting at the client. Had the packet before this
        // probe been answered, that answer would be read here and the prefix test would fail, so
        // silence is proved without waiting for a time-out.
        return Exchange(client, "getchallenge").rfind("challengeResponse ", 0) == 0;
    }
};

TEST_F(ConnectTest, AChallengeStaysWithItsAddressUntilAConnectUsesIt)
{
    TestClient &client = NewClient();
    TestClient &other = NewClient();
    const std::string first = Exchange(client, "getchallenge");
    ASSERT_EQ(0u, first.find("challengeResponse "));
    // Asking again from the same address does not renew the challenge, while another address gets
    // a different one.
    EXPECT_EQ(first, Exchange(client, "getchallenge"));
    EXPECT_NE(first, Exchange(other, "getchallenge"));

    const int challenge = std::atoi(first.c_str() + std::strlen("challengeResponse "));
    EXPECT_EQ("connectResponse", Exchange(client, "connect \"" + client.ConnectUserinfo(challenge) + "\""));
    // The accepted connect used the challenge up, so the same address is now given a new one.
    EXPECT_NE(first, Exchange(client, "getchallenge"));
    // The game client came with the connection.
    server_client_t *cl = SlotOf(client);
    ASSERT_NE(nullptr, cl);
    EXPECT_EQ(CS_CONNECTED, cl->header.state);
    // level.clients runs parallel to svs.clients, so the slot's offset also finds its game client.
    EXPECT_EQ(CON_CONNECTING, level.clients[cl - svs.clients].sess.connected);
    EXPECT_STREQ("tester", level.clients[cl - svs.clients].sess.cs.name);
}

TEST_F(ConnectTest, RefusedConnectsGetTheirReply)
{
    const dvar_t *password = Dvar_FindVar("g_password");
    // With a password set, each connect below starts out with the right one and the case then
    // spoils a single key, so the reply can be traced to that key.
    Dvar_SetString(password, "open sesame");
    TestClient &client = NewClient();
    struct Case {
        const char *change;
        std::string reply;
    };
    const std::string differentVersion = std::string("error\nEXE_SERVER_IS_DIFFERENT_VER\x15") + Com_GetBuildName() + "\n";
    const Case cases[] = {
        {"\\protocol\\2077", differentVersion},
        {"\\netfieldchk\\1", differentVersion},
        {"\\sessionmode\\1", differentVersion},
        {"\\challenge\\12345", "error\nEXE_BAD_CHALLENGE"},
        {"\\qport\\0", ""},
        {"\\password\\wrong", "error\nGAME_INVALIDPASSWORD"},
    };
    for (const Case &c : cases) {
        const std::string reply = Exchange(client, "getchallenge");
        const int challenge = std::atoi(reply.c_str() + std::strlen("challengeResponse "));
        char info[1024];
        I_strlcpy(info, (client.ConnectUserinfo(challenge) + "\\password\\open sesame").c_str(), sizeof(info));
        // Splits the change at its second backslash: \protocol\2077 gives the key protocol and the
        // value 2077, which takes the place of the good value already in the userinfo.
        const char *key = c.change + 1;
        const char *value = std::strchr(key, '\\') + 1;
        Info_SetValueForKey(info, std::string(key, value - 1).c_str(), value);
        const std::string connect = std::string("connect \"") + info + "\"";
        // An empty reply stands for a connect that is dropped silently. Exchange would sit out its
        // whole time-out here, so the text is sent alone and the probe shows that nothing came
        // back.
        if (c.reply.empty()) {
            client.SendText(connect);
            Pump();
            EXPECT_TRUE(NothingCameBefore(client)) << c.change;
        } else {
            EXPECT_EQ(c.reply, Exchange(client, connect)) << c.change;
        }
        // Puts ten seconds of server time between one attempt and the next.
        svs.time += 10000;
    }
    // None of the refusals may leave the client holding a slot.
    EXPECT_EQ(nullptr, SlotOf(client));
    // The dvar outlives the test, and a password left set would make later connects fail.
    Dvar_SetString(password, "");
}

TEST_F(ConnectTest, AFullServerListsItsSlotsAndAnInvitedRemoteNeverTakesSlotZero)
{
    EngineEnv_SetDvar(com_maxclients, 2);
    TestClient &first = NewClient();
    TestClient &second = NewClient();
    TestClient &third = NewClient();
    EXPECT_EQ("connectResponse", ChallengeAndConnect(first, "\\invited\\1", "first"));
    // Slot 0 is free at this point, yet the invited client is put in slot 1.
    EXPECT_EQ(&svs.clients[1], SlotOf(first));
    // Only slot 0 is left, and an invited remote may not have it, so the server counts as full for
    // this client. The same client gets in below once it drops the invited key.
    EXPECT_EQ("error\nEXE_SERVERISFULL", ChallengeAndConnect(second, "\\invited\\1", "second"));

    // The capture starts after the first refusal, so the slot list checked below comes from the
    // third client's refusal, when both slots are taken.
    EnginePrintCapture prints;
    EXPECT_EQ("connectResponse", ChallengeAndConnect(second, "", "second"));
    EXPECT_TRUE(prints.Saw("Not invited (invited is '')\n"));
    EXPECT_EQ(&svs.clients[0], SlotOf(second));
    EXPECT_EQ("error\nEXE_SERVERISFULL", ChallengeAndConnect(third, "", "third"));
    EXPECT_TRUE(prints.Saw("#0: second, state is 3\n")) << prints.Text();
    EXPECT_TRUE(prints.Saw("#1: first, state is 3\n"));
}

TEST_F(ConnectTest, AReconnectTooSoonIsIgnoredAndASlotInUseRefusesTheSameQport)
{
    TestClient &client = NewClient();
    ASSERT_EQ("connectResponse", ChallengeAndConnect(client));
    EnginePrintCapture prints;
    const std::string reply = Exchange(client, "getchallenge");
    const int challenge = std::atoi(reply.c_str() + std::strlen("challengeResponse "));
    // Sent without Exchange because no reply is expected: the server clock has not moved since the
    // first connect.
    client.SendText("connect \"" + client.ConnectUserinfo(challenge) + "\"");
    Pump();
    EXPECT_TRUE(NothingCameBefore(client));
    EXPECT_TRUE(prints.Saw(":reconnect rejected : too soon\n"));

    // Five seconds on, the attempt is no longer too soon. It now gets an answer, but a refusal,
    // because the slot is still held under the same qport.
    svs.time += 5000;
    EXPECT_EQ("error\nEXE_ERR_QPORT", ChallengeAndConnect(client));
    EXPECT_TRUE(prints.Saw(":reconnect. same qport: 1, same port: 1\n")) << prints.Text();
}

TEST_F(ConnectTest, AnIdentityInUseIsTakenOverOnlyFromItsOwnAddress)
{
    TestClient &owner = NewClient();
    TestClient &stranger = NewClient();
    ASSERT_EQ("connectResponse", ChallengeAndConnect(owner, "\\xuid\\1234abcd"));
    server_client_t *ownerSlot = SlotOf(owner);
    ASSERT_NE(nullptr, ownerSlot);
    // The test records the identity for the slot itself; the number equals the hexadecimal text
    // sent as xuid.
    svs.sessionXuids[ownerSlot - svs.clients] = 0x1234abcd;

    // The same identity from another address gets a slot of its own, and the owner's slot keeps
    // its state and name.
    EXPECT_EQ("connectResponse", ChallengeAndConnect(stranger, "\\xuid\\1234abcd", "stranger"));
    EXPECT_EQ(CS_CONNECTED, ownerSlot->header.state);
    EXPECT_STREQ("tester", ownerSlot->name);
    ASSERT_NE(nullptr, SlotOf(stranger));
    EXPECT_NE(ownerSlot, SlotOf(stranger));

    // Gets past the too-soon check, so that the owner's second connect is judged by its identity.
    svs.time += 5000;
    EnginePrintCapture prints;
    EXPECT_EQ("connectResponse", ChallengeAndConnect(owner, "\\xuid\\1234abcd", "again"));
    EXPECT_TRUE(prints.Saw(":reconnect\n")) << prints.Text();
    EXPECT_EQ(ownerSlot, SlotOf(owner));
    // The new name shows that the old slot was filled again from the new userinfo.
    EXPECT_STREQ("again", ownerSlot->name);
}

TEST_F(ConnectTest, ThePasswordIsNotKeptNorPrinted)
{
    Dvar_SetString(Dvar_FindVar("g_password"), "hunter2");
    TestClient &client = NewClient();
    // Opened before the handshake, so that whatever the connect prints is covered.
    EnginePrintCapture prints;
    ASSERT_EQ("connectResponse", ChallengeAndConnect(client, "\\password\\hunter2"));
    const server_client_t *cl = SlotOf(client);
    ASSERT_NE(nullptr, cl);
    EXPECT_STREQ("", Info_ValueForKey(cl->userinfo, "password"));
    // Shows that the userinfo was stored; otherwise the empty password above would prove nothing.
    EXPECT_STREQ("tester", Info_ValueForKey(cl->userinfo, "name"));
    EXPECT_FALSE(prints.Saw("hunter2"));
    Dvar_SetString(Dvar_FindVar("g_password"), "");
}

TEST_F(ConnectTest, ALocalConnectNeedsNoChallenge)
{
    netadr_t local = {};
    NET_SetLoopbackAddress(&local);
    local.port = NS_CLIENT1;
    local.localNetID = NS_CLIENT1;
    // Tokenizing strips the quotes and makes the userinfo argument 1. It is copied out before the
    // tokenized string is ended, so that the checksum can be added.
    SV_Cmd_TokenizeString("connect \"\\name\\host\\protocol\\2078\\qport\\7\"");
    // The net-field checksum of the local client is the server's own.
    char userinfo[1024];
    I_strlcpy(userinfo, SV_Cmd_Argv(1), sizeof(userinfo));
    SV_Cmd_EndTokenizedString();
    Info_SetValueForKey(userinfo, "netfieldchk", std::to_string(testclient::NetFieldChecksum()).c_str());
    // SV_DirectConnect is handed only the address, so the connect text must be the current
    // tokenized command while it runs. The userinfo has no challenge key.
    SV_Cmd_TokenizeString((std::string("connect \"") + userinfo + "\"").c_str());
    SV_DirectConnect(local);
    SV_Cmd_EndTokenizedString();
    EXPECT_EQ(CS_CONNECTED, svs.clients[0].header.state);
    EXPECT_STREQ("host", svs.clients[0].name);
    uint8_t data[256];
    msg_t msg;
    MSG_Init(&msg, data, sizeof(data));
    netadr_t from;
    // The answer to a local client waits in the loopback queue, not at a socket.
    ASSERT_TRUE(NET_GetLoopPacket(NS_CLIENT1, &from, &msg));
    // The text starts after the four bytes that mark a connectionless packet.
    EXPECT_EQ("connectResponse", std::string(reinterpret_cast<char *>(data + 4), msg.cursize - 4));
}

TEST_F(ConnectTest, ASteamTicketLongerThanWhatThePacketHoldsIsRefused)
{
    const netadr_t from = AddressOf(NewClient());
    struct Case {
        int claimed;
        int sent;
        bool refused;
    };
    // The first ticket fits. The second claims 100 bytes where 10 follow. The third is sent in
    // full and is still refused, so a claimed length must stay below MAX_STEAM_TICKET_LENGTH.
    const Case cases[] = {{10, 10, false}, {100, 10, true}, {MAX_STEAM_TICKET_LENGTH, MAX_STEAM_TICKET_LENGTH, true}};
    for (const Case &c : cases) {
        // Room for the 8-byte id, the 2-byte length and the longest ticket sent here.
        std::vector<uint8_t> data(8 + 2 + MAX_STEAM_TICKET_LENGTH, 0);
        msg_t msg;
        MSG_Init(&msg, data.data(), static_cast<int>(data.size()));
        MSG_WriteInt64(&msg, 0x1100001DEADBEEFll);
        MSG_WriteShort(&msg, c.claimed);
        for (int i = 0; i < c.sent; ++i)
            MSG_WriteByte(&msg, i);
        MSG_BeginReading(&msg);
        EnginePrintCapture prints;
        SV_SteamAuth(from, &msg);
        EXPECT_EQ(c.refused, prints.Saw("Refusing steamAuth")) << c.claimed;
    }
}

TEST_F(ConnectTest, GetinfoIsAnsweredOnlineOrOnASystemLinkAndCarriesTheSessionKeysOnlyThere)
{
    TestClient &client = NewClient();
    // Neither online nor on a system link, the server leaves the request unanswered.
    client.SendText("getinfo abc");
    Pump();
    EXPECT_TRUE(NothingCameBefore(client));

    Com_SessionMode_SetMode(SESSIONMODE_SYSTEMLINK, true);
    const std::string link = Exchange(client, "getinfo abc");
    // Switched off before the checks, since a failing ASSERT leaves the test at once and would
    // keep the mode set for later tests.
    Com_SessionMode_SetMode(SESSIONMODE_SYSTEMLINK, false);
    ASSERT_EQ(0u, link.find("infoResponse\n")) << link;
    const std::string info = link.substr(std::strlen("infoResponse\n"));
    EXPECT_STREQ("abc", Info_ValueForKey(info.c_str(), "challenge"));
    EXPECT_STREQ("2078", Info_ValueForKey(info.c_str(), "protocol"));
    EXPECT_STREQ("mp_room", Info_ValueForKey(info.c_str(), "mapname")) << info;
    EXPECT_EQ(24u, std::strlen(Info_ValueForKey(info.c_str(), "seckey")));
    EXPECT_EQ(12u, std::strlen(Info_ValueForKey(info.c_str(), "secid")));
    EXPECT_EQ(52u, std::strlen(Info_ValueForKey(info.c_str(), "hostaddr")));

    Com_SessionMode_SetOnlineGame(true);
    const std::string online = Exchange(client, "getinfo abc");
    Com_SessionMode_SetOnlineGame(false);
    ASSERT_EQ(0u, online.find("infoResponse\n")) << online;
    const std::string onlineInfo = online.substr(std::strlen("infoResponse\n"));
    EXPECT_STREQ("abc", Info_ValueForKey(onlineInfo.c_str(), "challenge"));
    // A missing key reads as an empty string. Online, only seckey and secid disappear; hostaddr is
    // still sent at the same length.
    EXPECT_STREQ("", Info_ValueForKey(onlineInfo.c_str(), "seckey"));
    EXPECT_STREQ("", Info_ValueForKey(onlineInfo.c_str(), "secid"));
    EXPECT_EQ(52u, std::strlen(Info_ValueForKey(onlineInfo.c_str(), "hostaddr")));
}

} // namespace

namespace {

// A talk packet from a player's own connection stamps the player's talk time, which "istalking"
// compares; one naming another player's slot, a free slot or no slot changes nothing.
TEST_F(ConnectTest, ATalkPacketFromThePlayersConnectionMarksThePlayerTalking)
{
    TestClient &alpha = NewClient();
    const server_client_t *a = ActivateClient(alpha, "alpha");
    ASSERT_TRUE(a);
    const int alphaNum = static_cast<int>(a - svs.clients);
    TestClient &beta = NewClient();
    const server_client_t *b = ActivateClient(beta, "beta");
    ASSERT_TRUE(b);
    const int betaNum = static_cast<int>(b - svs.clients);
    const auto talk = [](netadr_t from, int talker) {
        uint8_t bytes[1] = {static_cast<uint8_t>(talker)};
        msg_t msg;
        MSG_Init(&msg, bytes, sizeof(bytes));
        // MSG_Init leaves the message empty, so the length of the byte already in the buffer is
        // set by hand.
        msg.cursize = sizeof(bytes);
        SV_NoteTalkPacket(from, &msg);
    };
    // A time other than 0, so that a stamp can be told from the cleared fields.
    level.time = 4000;
    g_clients[alphaNum].lastTalkTime = 0;
    g_clients[betaNum].lastTalkTime = 0;
    // Beta's connection names alpha's slot, then a free one, then a number that is no slot; the
    // sender's address decides, not the byte alone.
    talk(AddressOf(beta), alphaNum);
    talk(AddressOf(beta), MAX_CLIENTS - 1);
    talk(AddressOf(beta), 255);
    EXPECT_EQ(0, g_clients[alphaNum].lastTalkTime);
    talk(AddressOf(alpha), alphaNum);
    EXPECT_EQ(4000, g_clients[alphaNum].lastTalkTime);
    EXPECT_EQ(0, g_clients[betaNum].lastTalkTime);
}

} // namespace
