// Packet intake: the datagrams of the game port on the server thread (sequenced packets of
// unknown senders, acknowledgements out of range, the status reply), the port fix-up of a client
// behind a router, and the remote console with its throttle and secret password.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "qcommon/cmd.h"
#include "qcommon/com_dvars.h"
#include "qcommon/com_events.h"
#include "qcommon/com_localclients.h"
#include "qcommon/com_print.h"
#include "qcommon/dvar.h"
#include "qcommon/net_chan.h"
#include "qcommon/net_oob.h"
#include "server/server.h"
#include "server/sv_init.h"
#include "server/sv_net.h"
#include "server/sv_reply_limit.h"
#include "server/sv_thread_test_support.h"
#include "support/e2e_wait.h"
#include "support/engine_test_env.h"
#include "support/files_test_support.h"
#include "support/test_client_peer.h"
#include "universal/info_string.h"
#include "universal/q_shared.h"
#include "win32/win_net.h"

namespace {

using testclient::TestClient;

// The server on the sample map with its router, and a client on the PC road to it.
std::unique_ptr<TestClient> StartServerWithPeerClient(FilesTestFileSystem &fs)
{
    StartServerWithSampleMap(fs, true);
    return testclient::NewPeerClient();
}

TEST(PacketIntake, UnknownSendersAcknowledgementsAndStatusOnTheServerThread)
{
    InChild([] {
        FilesTestFileSystem fs;
        const std::unique_ptr<TestClient> peerClient = StartServerWithPeerClient(fs);
        ASSERT_TRUE(testclient::PeerOf(*peerClient).Connected());
        TestClient &client = *peerClient;
        client.SetBeforeReceive(RunServerFrame);

        // Three bytes of 0xFF are no connectionless packet: a sequenced one of nobody.
        ASSERT_TRUE(client.SendPayload({0xFF, 0xFF, 0xFF}));
        EXPECT_EQ("disconnect", client.ReceiveText(E2E_REPLY_TIMEOUT_MS).value_or(""));

        ASSERT_TRUE(client.SendText("GETSTATUS"));
        const std::string status = client.ReceiveText(E2E_REPLY_TIMEOUT_MS).value_or("");
        ASSERT_EQ(0u, status.find("statusResponse\n")) << status;
        const std::string info = status.substr(std::strlen("statusResponse\n"), status.find('\n', 15) - 15);
        EXPECT_STREQ("", Info_ValueForKey(info.c_str(), "challenge")) << info;
        EXPECT_STREQ("0", Info_ValueForKey(info.c_str(), "pswrd"));

        const std::optional<int> challenge = client.GetChallenge(E2E_REPLY_TIMEOUT_MS);
        ASSERT_TRUE(challenge);
        ASSERT_EQ("connectResponse", client.Connect(client.ConnectUserinfo(*challenge), E2E_REPLY_TIMEOUT_MS));
        ASSERT_TRUE(client.UploadStats(E2E_REPLY_TIMEOUT_MS));
        ASSERT_TRUE(client.SendMessage());
        testclient::GameState state;
        ASSERT_TRUE(client.ReceiveGameState(&state, E2E_REPLY_TIMEOUT_MS));
        server_client_t *cl = &svs.clients[0];
        EXPECT_EQ(CS_CLIENTLOADING, cl->header.state);

        // A difference of 128 is out of range, 127 is not; so is a command never sent.
        EnginePrintCapture prints;
        struct Case {
            int acknowledge;
            int stored;
            bool outOfRange;
        };
        for (const Case &c : {Case{72, 200, true}, Case{73, 73, false}, Case{201, 200, true}}) {
            cl->reliableSequence = 200;
            cl->reliableAcknowledge = 150;
            prints.Clear();
            client.SetReliableAcknowledge(c.acknowledge);
            ASSERT_TRUE(client.SendMessage());
            RunServerFrame();
            EXPECT_EQ(c.stored, cl->reliableAcknowledge) << c.acknowledge;
            const std::string line = "Out of range reliableAcknowledge message from tester - cl->reliableSequence is "
                                     "200, reliableAcknowledge is " +
                                     std::to_string(c.acknowledge) + "\n";
            EXPECT_EQ(c.outOfRange, prints.Saw(line)) << prints.Text();
        }
        cl->reliableSequence = cl->reliableAcknowledge = 0;
        client.SetReliableAcknowledge(0);
        ASSERT_TRUE(client.Disconnect());
        RunServerFrame();
        EXPECT_EQ(CS_ZOMBIE, cl->header.state);
    });
}

// A full server with a long info string: the reply still goes out as one datagram of the road,
// with as many whole player lines as fit.
TEST(PacketIntake, AStatusReplyTooLongForOneDatagramKeepsTheWholePlayerLinesThatFit)
{
    InChild([] {
        FilesTestFileSystem fs;
        const std::unique_ptr<TestClient> peerClient = StartServerWithPeerClient(fs);
        ASSERT_TRUE(testclient::PeerOf(*peerClient).Connected());
        TestClient &client = *peerClient;
        client.SetBeforeReceive(RunServerFrame);
        Dvar_SetString(Dvar_FindVar("sv_keywords"), std::string(600, 'k').c_str());
        Dvar_SetInt(com_maxclients, MAX_CLIENTS);
        for (int i = 0; i < MAX_CLIENTS; ++i) {
            server_client_t *cl = &svs.clients[i];
            // Channels that send nowhere, for the snapshots of connected slots.
            netadr_t nowhere = {};
            nowhere.type = NA_BOT;
            nowhere.port = static_cast<uint16_t>(100 + i);
            Netchan_Setup(NS_SERVER, &cl->netchan, nowhere, 0, cl->netchanOutgoingBuffer,
                          sizeof(cl->netchanOutgoingBuffer), cl->netchanIncomingBuffer,
                          sizeof(cl->netchanIncomingBuffer));
            cl->header.state = CS_CONNECTED;
            cl->ping = 999;
            I_strlcpy(cl->clanAbbrev, "abcd", sizeof(cl->clanAbbrev));
            I_strlcpy(cl->name, ("player" + std::to_string(i) + std::string(30, 'n')).c_str(), sizeof(cl->name));
        }

        ASSERT_TRUE(client.SendText("getstatus"));
        const std::string status = client.ReceiveText(E2E_REPLY_TIMEOUT_MS).value_or("");
        ASSERT_EQ(0u, status.find("statusResponse\n")) << status;
        EXPECT_LE(status.size(), static_cast<size_t>(NET_MaxPayloadLength() - 4));
        const size_t listStart = status.find('\n', 15) + 1;
        EXPECT_NE(std::string::npos, status.find("kkkk")) << status;
        // Every line is "0 999 "[abcd]player.."" cut to 31 characters of name, and one more would
        // not have fit.
        const std::string line = "0 999 \"[abcd]player0" + std::string(31 - 13, 'n') + "\"\n";
        ASSERT_EQ(line, status.substr(listStart, line.size()));
        const size_t lines = (status.size() - listStart) / line.size();
        EXPECT_GT(lines, 0u);
        EXPECT_LT(lines, static_cast<size_t>(MAX_CLIENTS));
        EXPECT_EQ(status.size(), listStart + lines * line.size());
        EXPECT_GT(status.size() + line.size(), static_cast<size_t>(NET_MaxPayloadLength() - 4));
    });
}

TEST(PacketIntake, TheRemoteConsoleIsDeferredToTheMainThread)
{
    InChild([] {
        FilesTestFileSystem fs;
        const std::unique_ptr<TestClient> peerClient = StartServerWithPeerClient(fs);
        ASSERT_TRUE(testclient::PeerOf(*peerClient).Connected());
        TestClient &client = *peerClient;
        Dvar_SetString(Dvar_FindVar("rcon_password"), "sesame");
        EnginePrintCapture prints;
        ASSERT_TRUE(client.SendText("rcon sesame set rconProbe 1"));
        RunServerFrame();
        // The main thread's event loop hands the deferred packet to the client-side dispatch.
        Com_ClientPacketEvent();
        EXPECT_TRUE(prints.Saw("Rcon from ")) << prints.Text();
        EXPECT_FALSE(prints.Saw("sesame"));
        const dvar_t *probe = Dvar_FindVar("rconProbe");
        ASSERT_NE(nullptr, probe);
        EXPECT_STREQ("1", Dvar_DisplayableValue(probe));
    });
}

class RemoteConsoleTest : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        // The replies go out through the loopback queues.
        EngineEnv_InitNetProto();
        if (!Dvar_FindVar("rcon_password"))
            Dvar_RegisterString("rcon_password", "", DVAR_NOFLAG, "test");
        SV_ResetRemoteCommandThrottle();
        m_clock.Set(100000);
        NET_SetLoopbackAddress(&m_from);
        // The remote console runs its line for the primary local client.
        Com_LocalClients_Init();
        Com_LocalClient_SetControllerIndex(0, 0);
        Com_LocalClients_SetPrimary(0, true);
    }
    void TearDown() override
    {
        Replies();
        Com_LocalClients_Init();
        Dvar_SetString(Dvar_FindVar("rcon_password"), "");
        SV_ResetRemoteCommandThrottle();
        EngineTest::TearDown();
    }
    // Runs one remote-console line as the main thread's dispatch does; what it printed.
    std::string Rcon(const std::string &line)
    {
        EnginePrintCapture prints;
        Cmd_PushArgs(line.c_str());
        SV_RemoteCommand(m_from);
        Cmd_PopArgs();
        return prints.Text();
    }

    // The datagrams sent back to the sender since the last call, taken off its loopback queue.
    std::vector<std::string> Replies()
    {
        std::vector<std::string> replies;
        static uint8_t buffer[NET_OOB_BUFFER_SIZE];
        msg_t msg;
        MSG_Init(&msg, buffer, sizeof(buffer));
        netadr_t from;
        while (NET_GetLoopPacket(static_cast<netsrc_t>(m_from.port), &from, &msg))
            replies.emplace_back(reinterpret_cast<const char *>(buffer), static_cast<size_t>(msg.cursize));
        return replies;
    }

    EngineTestClock m_clock{100000};
    netadr_t m_from = {};
};

TEST_F(RemoteConsoleTest, PasswordsAreCheckedWithoutShowingThemAndOnePacketPerHalfSecondIsTaken)
{
    EXPECT_NE(std::string::npos, Rcon("rcon x status").find("Bad rcon from loopback:\nstatus\n"));
    m_clock.Advance(500);
    Dvar_SetString(Dvar_FindVar("rcon_password"), "right");
    const std::string bad = Rcon("rcon wrong status");
    EXPECT_NE(std::string::npos, bad.find("Bad rcon from loopback:\nstatus\n")) << bad;
    EXPECT_EQ(std::string::npos, bad.find("wrong"));
    m_clock.Advance(499);
    EXPECT_EQ("", Rcon("rcon right set rconProbe 2"));
    m_clock.Advance(1);
    const std::string good = Rcon("rcon right set rconProbe 2");
    EXPECT_NE(std::string::npos, good.find("Rcon from loopback:\nset\n")) << good;
    EXPECT_EQ(std::string::npos, good.find("right"));
    ASSERT_NE(nullptr, Dvar_FindVar("rconProbe"));
    EXPECT_STREQ("2", Dvar_DisplayableValue(Dvar_FindVar("rconProbe")));
}

// Forty lines of 60 characters: more than two datagrams hold.
void PrintLongOutput()
{
    for (int i = 0; i < 40; ++i)
        Com_Printf(CON_CHANNEL_DONT_FILTER, "%02d %s\n", i, std::string(56, 'a' + i % 26).c_str());
}

TEST_F(RemoteConsoleTest, TheSenderGetsTheOutputAndTheRefusalsInPrintPacketsThatFitADatagram)
{
    const std::string oob = "\xff\xff\xff\xffprint\n";
    Rcon("rcon x status");
    EXPECT_EQ(std::vector<std::string>{oob + "The server must set 'rcon_password' for clients to use 'rcon'.\n"},
              Replies());
    Dvar_SetString(Dvar_FindVar("rcon_password"), "r1ghtpw");
    const struct {
        const char *line;
        const char *reply;
    } refusals[] = {
        {"rcon wrong status", "Invalid password.\n"},
        {"rcon", "You must log in with 'rcon login <password>' before using 'rcon'.\n"},
    };
    for (const auto &r : refusals) {
        m_clock.Advance(500);
        Rcon(r.line);
        EXPECT_EQ(std::vector<std::string>{oob + r.reply}, Replies()) << r.line;
    }
    // A throttled packet gets nothing back; a command that prints nothing sends nothing.
    Rcon("rcon r1ghtpw set rconProbe 3");
    m_clock.Advance(500);
    Rcon("rcon r1ghtpw set rconProbe 3");
    EXPECT_TRUE(Replies().empty());
    m_clock.Advance(500);
    Rcon("rcon r1ghtpw rcon_password");
    const std::vector<std::string> shown = Replies();
    ASSERT_EQ(1u, shown.size());
    EXPECT_EQ(0u, shown[0].find(oob + "\"rcon_password\" is: \"********^7\"")) << shown[0];

    // Longer output comes in pieces, each a datagram ending at a line end.
    cmd_function_t command = {};
    Cmd_AddCommand("rcon_test_long", PrintLongOutput, &command);
    m_clock.Advance(500);
    Rcon("rcon r1ghtpw rcon_test_long");
    Cmd_RemoveCommand("rcon_test_long");
    const std::vector<std::string> pieces = Replies();
    ASSERT_GT(pieces.size(), 2u);
    std::string output;
    for (const std::string &piece : pieces) {
        EXPECT_LE(piece.size(), static_cast<size_t>(MAX_PACKETLEN));
        ASSERT_EQ(0u, piece.find(oob));
        EXPECT_EQ('\n', piece.back());
        output += piece.substr(oob.size());
    }
    std::string expected;
    for (int i = 0; i < 40; ++i)
        expected += (i < 10 ? "0" : "") + std::to_string(i) + " " + std::string(56, 'a' + i % 26) + "\n";
    EXPECT_EQ(expected, output);
}

TEST(PacketIntake, AClientBehindARouterIsFoundByItsQportAndItsPortTakenOver)
{
    EngineEnv_InitCore();
    if (!com_maxclients)
        com_maxclients = Dvar_RegisterInt("com_maxclients", 18, 1, 18, DVAR_SERVERINFO, "test");
    SV_AllocClientArrays(MAX_CLIENTS);
    server_client_t *cl = &svs.clients[3];
    cl->header.state = CS_ACTIVE;
    cl->netchan.remoteAddress.type = NA_IP;
    cl->netchan.remoteAddress.ip[0] = 10;
    cl->netchan.remoteAddress.port = 1000;
    cl->netchan.remoteAddress.localNetID = NS_SERVER;
    cl->netchan.qport = 0x1234;
    netadr_t from = cl->netchan.remoteAddress;
    from.port = 2000;
    EXPECT_EQ(nullptr, SV_ReadPackets(from, 0x1235));
    EnginePrintCapture prints;
    EXPECT_EQ(cl, SV_ReadPackets(from, 0x1234));
    EXPECT_TRUE(prints.Saw("SV_ReadPackets: fixing up a translated port\n"));
    EXPECT_EQ(2000, cl->netchan.remoteAddress.port);
    SV_FreeClientArrays();
    std::memset(&svs, 0, sizeof(svs));
}

// The status and information replies of the game port are limited per sender like the query
// service's: a flood gets its sender's burst and the rest is dropped without a word.
TEST(PacketIntake, AFloodOfStatusRequestsGetsItsSendersBurstOfReplies)
{
    InChild([] {
        FilesTestFileSystem fs;
        const std::unique_ptr<TestClient> peerClient = StartServerWithPeerClient(fs);
        ASSERT_TRUE(testclient::PeerOf(*peerClient).Connected());
        TestClient &client = *peerClient;
        client.SetBeforeReceive(RunServerFrame);
        for (int i = 0; i < 3 * REPLY_LIMIT_ADDRESS_BURST; ++i)
            ASSERT_TRUE(client.SendText("getstatus"));
        int replies = 0;
        while (client.ReceiveText(replies < REPLY_LIMIT_ADDRESS_BURST ? E2E_REPLY_TIMEOUT_MS : 1000))
            ++replies;
        // The sender's budget refills by one a tenth of a second while the replies are read.
        EXPECT_GE(replies, REPLY_LIMIT_ADDRESS_BURST);
        EXPECT_LE(replies, REPLY_LIMIT_ADDRESS_BURST + 2);
    });
}

} // namespace
