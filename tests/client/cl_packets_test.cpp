// Client packets: connectionless lines and reliable bundles with their acknowledgement, the
// dispatch order of the words, and the words a stranger or a dedicated server must not act on.
#include "client/cl_packets.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "cgame/cg_lean.h"
#include "cgame/cg_local.h"
#include "cgame/cg_main.h"
#include "ddl/ddl_runtime.h"
#include "ddl/livestats_storage.h"
#include "ddl/livestats_unlocks.h"
#include "qcommon/com_utils.h"
#include "support/ddl_builder.h"
#include "client/cl_connection.h"
#include "client/cl_input.h"
#include "qcommon/cmd.h"
#include "qcommon/dvar.h"
#include "qcommon/com_error.h"
#include "qcommon/net_chan.h"
#include "qcommon/net_oob_reliable.h"
#include "qcommon/netproto_test_support.h"
#include "support/client_harness.h"
#include "ui/ui_menus.h"
#include "ui/ui_active.h"
#include "support/engine_env.h"

namespace {

// Feeds hand-built datagrams to CL_PacketEvent and checks the connection state, lobby record,
// prints, raised errors and loopback replies that result. The base fixture turns a line or a
// bundle into bytes and passes them through Deliver. The derived fixture adds a local client
// already challenging a known server, so a test can send the same word from that server and from a
// stranger. Connection, lobby, reliable-message and queue state is global, so the fixtures set it
// up before each test, and the tests clear pending errors and put back the pointers they replace.
netadr_t LoopAdr()
{
    return NetProtoTest_ClientLoopAddress();
}

class ClientPacketsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The loopback queues and reliable slots outlive a single test, so they are set up again
        // and emptied here. A packet left over from an earlier test would otherwise turn up in
        // Received().
        NetProtoTest_Init();
        RMsg_Init();
        NetProtoTest_DrainQueues();
    }
    void TearDown() override
    {
        // Messages a test left unacknowledged are dropped here and the queues emptied, so the next
        // test's ids and packet counts start afresh.
        RMsg_Init();
        NetProtoTest_DrainQueues();
    }

    // Delivers the datagram's bytes to the client side.
    static bool Deliver(netadr_t from, std::vector<uint8_t> bytes, bool connectionlessOnly = false)
    {
        msg_t msg;
        MSG_Init(&msg, bytes.data(), static_cast<int>(bytes.size()));
        // MSG_Init readies a buffer for writing and cursize counts what has been written, so the
        // length has to be set by hand before the bytes can be read as a received packet.
        msg.cursize = static_cast<int>(bytes.size());
        return CL_PacketEvent(0, from, &msg, 0, connectionlessOnly);
    }
    static bool DeliverLine(netadr_t from, const std::string &line)
    {
        // Four bytes of 0xFF are the -1 that marks a connectionless packet, and the closing zero
        // ends the line. "RA 1" thus travels as nine bytes: four of header, four of text and the
        // zero.
        std::vector<uint8_t> bytes = {0xFF, 0xFF, 0xFF, 0xFF};
        bytes.insert(bytes.end(), line.begin(), line.end());
        bytes.push_back(0);
        return Deliver(from, bytes);
    }
    static std::vector<uint8_t> Bundle(std::initializer_list<std::pair<int, const char *>> records)
    {
        // A bundle is the -1 header, 'R' and a newline, then the records. A record is a two-byte
        // id, low byte first, and a zero-ended text: {5, "hostquit"} becomes 05 00, the eight
        // letters and 00. The high byte is fixed at 0, so ids must stay below 256.
        std::vector<uint8_t> b = {0xFF, 0xFF, 0xFF, 0xFF, 'R', '\n'};
        for (const auto &[id, text] : records) {
            b.push_back(static_cast<uint8_t>(id));
            b.push_back(0);
            b.insert(b.end(), text, text + strlen(text) + 1);
        }
        return b;
    }
    // Every packet that reached the first local client's loopback end, as text after the -1.
    static std::vector<std::string> Received() { return ClientHarness_LoopPackets(NS_CLIENT1); }

    ClientHarness harness;
};

TEST_F(ClientPacketsTest, ABundleDispatchesEveryLineAndAcknowledgesTheLastId)
{
    // Both records carry the same word, so a count of 2 shows that the reader went on after the
    // first. There is one acknowledgement for the whole bundle, and it names the last id, 6.
    EnginePrintCapture prints;
    EXPECT_FALSE(Deliver(LoopAdr(), Bundle({{5, "hostquit"}, {6, "hostquit"}})));
    EXPECT_EQ(2, prints.Count("Got 'hostquit' from non-host\n"));
    EXPECT_EQ(std::vector<std::string>{"RA 6"}, Received());

    // "hostquit" alone gives false, as the bundle above shows, yet this one gives true. An
    // unaccepted first line therefore does not settle the result for the bundle.
    EXPECT_TRUE(Deliver(LoopAdr(), Bundle({{7, "hostquit"}, {8, "keyAuthorize"}})));
    EXPECT_EQ(std::vector<std::string>{"RA 8"}, Received());

    // A bulletin in a bundle leaves the bundle's reading where it was.
    EXPECT_TRUE(Deliver(LoopAdr(), Bundle({{9, "b"}, {10, "keyAuthorize"}})));
    EXPECT_EQ(std::vector<std::string>{"RA 10"}, Received());

    // An empty bundle acknowledges nothing; four bytes of -1 are an empty line no word takes.
    EXPECT_FALSE(Deliver(LoopAdr(), Bundle({})));
    EXPECT_FALSE(Deliver(LoopAdr(), {0xFF, 0xFF, 0xFF, 0xFF}));
    EXPECT_TRUE(Received().empty());
}

TEST_F(ClientPacketsTest, OnlyTheExactAcknowledgementWordReleasesReliableMessages)
{
    // The peer is the loopback address, the same one the messages are sent to, because outstanding
    // messages are counted in a slot found by address.
    const netadr_t peer = LoopAdr();
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(RMsg_SendReliableText(NS_SERVER, peer, "hello"));
    const int slot = RMsg_GetClientSlot(peer);
    // Lower case must not match. If it did, "ra 2" would release all three messages, whose ids run
    // from 0 to 2, and the count of 3 below would fail.
    EXPECT_FALSE(DeliverLine(peer, "ra 2"));
    EXPECT_EQ(3, RMsg_CountOutstandingMessages(slot));
    // An acknowledgement covers the named id and those before it. "RA 1" releases ids 0 and 1 and
    // leaves one of the three messages outstanding.
    EXPECT_TRUE(DeliverLine(peer, "RA 1"));
    EXPECT_EQ(1, RMsg_CountOutstandingMessages(slot));
}

TEST_F(ClientPacketsTest, WordsOfAConnectionChangeNothingWithoutOne)
{
    const netadr_t stranger = ClientHarness_PeerAddress(9);
    // Member 3 has to exist for "newClientState 3 10" and "relay 3 x" to have a real target. The
    // copy taken next lets the whole record be compared after the loop.
    harness.AddLobbyMember(&g_lobbyData, 3, "Ann", 0x1100000000000003ull);
    const PartyMember before = g_lobbyData.members[3];
    EnginePrintCapture prints;
    for (const char *line : {"print hello", "fastrestart", "loadingnewmap", "error boom", "disconnect",
                             "newClientState 40 3", "newClientState 3 10", "relay -1 x", "relay 3 x",
                             "steamAuthReq", "connectResponse", "connectResponseMigration", "statresponse 0",
                             "requeststats", "lobbyerror", "v", "vt"}) {
        // Several of these words can end a real connection by raising an error. Catching it here
        // makes the test name the guilty word instead of being cut off in the middle of the list.
        const bool raised = EngineEnv_Raises([&] { DeliverLine(stranger, line); });
        EXPECT_FALSE(raised) << line;
        EXPECT_EQ(CA_DISCONNECTED, CL_GetLocalClientConnectionState(0)) << line;
    }
    EXPECT_EQ(0, std::memcmp(&before, &g_lobbyData.members[3], sizeof(before)));
    // "@@@" opens the prints made when a host's newClientState is handled, so its absence shows
    // that the stranger's version was turned away before that point.
    EXPECT_FALSE(prints.Saw("@@@"));
    EXPECT_FALSE(prints.Saw("hello"));

    EXPECT_FALSE(DeliverLine(stranger, "challengeResponse 5"));
    EXPECT_TRUE(prints.Saw("Unwanted challenge response received.  Ignored.\n"));
    // Sequenced packets need a connection.
    EXPECT_FALSE(Deliver(stranger, {1, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_FALSE(Deliver(stranger, {1, 0, 0, 0}, true));
}

// A connecting local client: its records, the state and the server it went to.
class ClientConnectionWordsTest : public ClientPacketsTest {
protected:
    void SetUp() override
    {
        // The base set-up has to come first, since it resets the network queues this client will
        // use. The address members below are built with the fixture object, so server already
        // holds its value here.
        ClientPacketsTest::SetUp();
        harness.AllocateLocalClients();
        harness.ActivateLocalClient(0, CA_CHALLENGING);
        CL_GetLocalClientConnection(0)->serverAddress = server;
    }
    static connstate_t State() { return CL_GetLocalClientConnectionState(0); }
    static const ClientConnection &Connection() { return *CL_GetLocalClientConnection(0); }

    const netadr_t server = ClientHarness_PeerAddress(1);
    const netadr_t stranger = ClientHarness_PeerAddress(9);
};

TEST_F(ClientConnectionWordsTest, TheConnectAndStatsAnswersCountOnlyFromTheServerInTheirState)
{
    EnginePrintCapture prints;
    // The sender's address is checked before anything changes. The print names both addresses, and
    // the state stays at CA_CHALLENGING so that the real answer can still be taken.
    EXPECT_FALSE(DeliverLine(stranger, "connectResponse"));
    EXPECT_TRUE(prints.Saw("connectResponse from a different address.  Ignored.\n"));
    EXPECT_TRUE(prints.Saw("10.0.0.9:28960:0 (4) should have been 10.0.0.1:28960:0 (4)\n")) << prints.Text();
    EXPECT_EQ(CA_CHALLENGING, State());

    EXPECT_TRUE(DeliverLine(server, "connectResponse"));
    EXPECT_EQ(CA_SENDINGSTATS, State());
    // The two words form one mask with a bit for each statistics packet still to be sent: 32 bits
    // in the low word and 9 in the high one (0x1FF), 41 in all.
    EXPECT_EQ(0xFFFFFFFFu, Connection().statPacketsToSend[0]);
    EXPECT_EQ(0x1FFu, Connection().statPacketsToSend[1]);
    // A last-sent time far in the past makes the next send due at once instead of after the usual
    // wait.
    EXPECT_EQ(-9999, Connection().lastPacketSentTime);
    EXPECT_TRUE(NET_CompareAdr(server, Connection().netchan.remoteAddress));
    // The first answer moved the state on from CA_CHALLENGING, so the same word from the same
    // server now counts as a duplicate and starts nothing again.
    EXPECT_FALSE(DeliverLine(server, "connectResponse"));
    EXPECT_TRUE(prints.Saw("Dup connect received.  Ignored.\n"));

    // Bit 40 lives in the high word; the mask of a stranger counts for nothing.
    EXPECT_FALSE(DeliverLine(stranger, "statresponse 0"));
    EXPECT_EQ(CA_SENDINGSTATS, State());
    // The number is 2^40 + 5. Its low word is 5, so bits 0 and 2 are set, and bit 40 is bit 8 of
    // the high word, 0x100. Parsing it as 32 bits would lose that packet.
    EXPECT_TRUE(DeliverLine(server, "statresponse 1099511627781"));
    EXPECT_EQ(CA_SENDINGSTATS, State());
    EXPECT_EQ(5u, Connection().statPacketsToSend[0]);
    EXPECT_EQ(0x100u, Connection().statPacketsToSend[1]);
    // A mask of 0 means no packet is missing any more, and that is what ends the upload and moves
    // the client to CA_CONNECTED.
    EXPECT_TRUE(DeliverLine(server, "statresponse 0"));
    EXPECT_EQ(CA_CONNECTED, State());
    EXPECT_EQ(0u, Connection().statPacketsToSend[0] | Connection().statPacketsToSend[1]);
    EXPECT_FALSE(DeliverLine(server, "statresponse 0"));
    EXPECT_TRUE(prints.Saw("statresponse packet while not syncing stats.  Ignored.\n"));

    EXPECT_FALSE(DeliverLine(stranger, "requeststats"));
    EXPECT_EQ(CA_CONNECTED, State());
    // The request takes effect although the call returns false: the state goes back to
    // CA_SENDINGSTATS and the mask is full again. The return value does not tell whether a word
    // was acted on.
    EXPECT_FALSE(DeliverLine(server, "requeststats"));
    EXPECT_EQ(CA_SENDINGSTATS, State());
    EXPECT_EQ(0x1FFu, Connection().statPacketsToSend[1]);

    // The refusal depends on how far the client has got. CA_CONNECTED gave "not syncing stats"
    // above, while the later CA_LOADING gives the duplicate message.
    CL_GetLocalClientState(0)->connectionState = CA_LOADING;
    EXPECT_FALSE(DeliverLine(server, "statresponse 0"));
    EXPECT_TRUE(prints.Saw("Dup statresponse received.  Ignored.\n"));
}

TEST_F(ClientConnectionWordsTest, EnteringTheGameStartsTheLeanCountAgain)
{
    // cl_leanCountMin is a global pointer shared with other code, so the old one is kept and put
    // back at the end.
    const dvar_t *saved = cl_leanCountMin;
    cl_leanCountMin = Dvar_RegisterInt("cl_leanCountMin", 1, 0, 10, 0x20000, "Keep stats of lean use");
    // With a threshold of 1, the single CG_CountLean call that follows is enough to reach it.
    Dvar_SetInt(cl_leanCountMin, 1);
    CG_CountLean();
    ASSERT_TRUE(CG_LeanCountReached());
    EXPECT_FALSE(DeliverLine(stranger, "connectResponse"));
    EXPECT_TRUE(CG_LeanCountReached()) << "a stranger's answer changes nothing";
    EXPECT_TRUE(DeliverLine(server, "connectResponse"));
    EXPECT_FALSE(CG_LeanCountReached());
    CG_ResetLeanCount();
    cl_leanCountMin = saved;
}

// An accepted connection starts with nobody listened in to, and its upload sends the statistics
// as they stood when the server accepted it, whatever changes the live ones since.
TEST_F(ClientConnectionWordsTest, AnAcceptedConnectionUploadsTheStatisticsAsTheyStoodThen)
{
    // Client game records may already exist. The test allocates them only when they are missing,
    // and frees them at the end only if it did so itself.
    const bool hadRecords = CG_GetLocalClientGlobals(0) != nullptr;
    if (!hadRecords)
        CG_AllocLocalClientRecords();
    // The mask is set to something other than 0 so that the later check for 0 proves the accepted
    // connection cleared it.
    CG_GetLocalClientGlobals(0)->shoutcasterListenMask = 0x5;
    const ddlDef_t *ddl = StatsDdlTest_Install();
    std::vector<uint8_t> stats(static_cast<size_t>(DDL_GetBufferSize(ddl)), 0);
    DDL_InitBuffer(stats.data(), static_cast<int>(stats.size()), ddl);
    ASSERT_TRUE(LiveStorage_SetStats(0, stats.data(), static_cast<int>(stats.size())));
    uint8_t *live = LiveStorage_GetStatsBuffer(0, STATS_LOCATION_NORMAL);
    ASSERT_NE(nullptr, live);
    // This copy of the 50176 live bytes, taken just before the server accepts, is what the upload
    // is measured against.
    std::vector<uint8_t> atAccept(live, live + 50176);
    EnginePrintCapture prints;
    EXPECT_TRUE(DeliverLine(server, "connectResponse"));
    EXPECT_TRUE(prints.Saw("Resetting the shoutcaster listen-in list.\n")) << prints.Text();
    EXPECT_EQ(0u, static_cast<uint32_t>(CG_GetLocalClientGlobals(0)->shoutcasterListenMask));
    // An exclusive or with a value other than 0 changes the byte whatever it held. An upload read
    // from the live buffer would therefore differ from atAccept at index 1000.
    live[1000] ^= 0x5A;

    NetProtoTest_Init();
    NetProtoTest_DrainQueues();
    ClientConnection &clc = *CL_GetLocalClientConnection(0);
    // The connection is pointed at the loopback server after the accept, so the upload lands in a
    // queue the test can read. The accept itself needed the fixture's server address to match.
    clc.serverAddress = ClientHarness_LoopServerAddress();
    clc.qport = 7;
    // The last-sent time is -9999 after the accept, so a clock of 30000 puts the next send well
    // past due.
    cls.realtime = 30000;
    CL_ResendConnectPacket(0);
    const std::vector<std::string> sent = ClientHarness_LoopPackets(NS_SERVER);
    ASSERT_EQ(1u, sent.size());
    // The 0xEE filling makes bytes the decompression did not write show up as a difference. The
    // compressed data starts after a 10-byte header, hence the offset and the shortened length
    // below.
    std::vector<uint8_t> uploaded(50176, 0xEE);
    ASSERT_EQ(50176, Com_ZlibDecompress(reinterpret_cast<const uint8_t *>(sent[0].data()) + 10,
                                        static_cast<int>(sent[0].size()) - 10, uploaded.data(), 50176));
    EXPECT_EQ(atAccept, uploaded);
    NetProtoTest_DrainQueues();
    LiveStorage_ClearStats(0);
    LiveStats_ResetUnlocks();
    if (!hadRecords)
        CG_FreeLocalClientRecords();
}

TEST_F(ClientConnectionWordsTest, ATicketRequestIsAnsweredToTheServerAddress)
{
    netadr_t loopServer{};
    NET_SetLoopbackAddress(&loopServer);
    loopServer.port = NS_SERVER;
    loopServer.localNetID = NS_SERVER;
    CL_GetLocalClientConnection(0)->serverAddress = loopServer;
    std::vector<uint8_t> bytes = {0xFF, 0xFF, 0xFF, 0xFF};
    // The word is zero-ended and followed by eight raw bytes. DeliverLine would end the packet
    // after the text, so the datagram is built by hand.
    for (const char *part : {"steamAuthReq"})
        bytes.insert(bytes.end(), part, part + strlen(part) + 1);
    for (int i = 0; i < 8; ++i)
        bytes.push_back(static_cast<uint8_t>(i + 1));
    // A stranger's request is answered to the server too: the ticket never goes to the sender.
    EXPECT_FALSE(Deliver(stranger, bytes));
    const std::vector<std::string> sent = ClientHarness_LoopPackets(NS_SERVER);
    ASSERT_EQ(1u, sent.size());
    // "steamAuth", the local Steam id (none here: 0) and a ticket of length 0.
    EXPECT_EQ(std::string("steamAuth\0", 10) + std::string(8, '\0') + std::string(2, '\0'), sent[0]);

    // Without a connection there is no server to answer, so the same request must send nothing,
    // even though the record still holds an address.
    CL_GetLocalClientState(0)->connectionState = CA_DISCONNECTED;
    EXPECT_FALSE(Deliver(server, bytes));
    EXPECT_TRUE(ClientHarness_LoopPackets(NS_SERVER).empty());
}

TEST_F(ClientConnectionWordsTest, TheServersNewMapTakesTheConnectionBackToConnected)
{
    // The server's own text (one line each) and the same words ended by zeros.
    for (const char separator : {'\n', '\0'}) {
        // The state is set on each pass because the pass before left the client at CA_CONNECTED.
        CL_GetLocalClientState(0)->connectionState = CA_ACTIVE;
        std::vector<uint8_t> bytes = {0xFF, 0xFF, 0xFF, 0xFF};
        for (const char *part : {"loadingnewmap", "mp_room", "tdm"}) {
            bytes.insert(bytes.end(), part, part + strlen(part));
            bytes.push_back(static_cast<uint8_t>(separator));
        }
        // The last separator becomes the end of the text. With newlines the packet reads
        // "loadingnewmap\nmp_room\ntdm" and one zero; with zeros nothing changes.
        bytes.back() = 0;
        EnginePrintCapture prints;
        UI_GetContext(0)->activeMenu = UIMENU_SCOREBOARD;
        // The stranger's packet returns true as well, so the unchanged state and menu are what
        // show that it was ignored.
        EXPECT_TRUE(Deliver(stranger, bytes));
        EXPECT_EQ(CA_ACTIVE, State());
        EXPECT_EQ(UIMENU_SCOREBOARD, UI_GetActiveMenu(0));
        EXPECT_TRUE(Deliver(server, bytes));
        EXPECT_EQ(CA_CONNECTED, State());
        EXPECT_EQ(UIMENU_NONE, UI_GetActiveMenu(0)) << "the new map closes the menus";
        EXPECT_TRUE(prints.Saw("Server changing map mp_room, gametype tdm\n")) << prints.Text();
        EXPECT_TRUE(CL_IsWaitingForMapLoad()) << static_cast<int>(separator);
        // The queued statistics upload command has no handler here.
        Cbuf_Init();
        // The waiting flag is a global. Clearing it makes the second separator prove that it sets
        // the flag itself.
        cl_waitingForMapLoad = 0;
    }
}

TEST_F(ClientConnectionWordsTest, AMigrationAnswerWithoutAMigrationDropsOnlyWhileChallenging)
{
    EnginePrintCapture prints;
    CL_GetLocalClientState(0)->connectionState = CA_CONNECTING;
    EXPECT_FALSE(EngineEnv_Raises([&] { DeliverLine(server, "connectResponseMigration"); }));
    EXPECT_TRUE(prints.Saw("connectResponse packet while not connecting.  Ignored.\n"));

    CL_GetLocalClientState(0)->connectionState = CA_CHALLENGING;
    EXPECT_TRUE(EngineEnv_Raises([&] { DeliverLine(server, "connectResponseMigration"); }));
    EXPECT_STREQ("EXE_MIGRATIONDROPPED", com_errorMessage);
    EngineEnv_ClearPendingError();

    // With a migration under way the same word is accepted and leads straight to CA_CONNECTED,
    // without the CA_SENDINGSTATS step that "connectResponse" takes.
    CL_SetLocalClientMigrationState(0, 1);
    EXPECT_TRUE(DeliverLine(server, "connectResponseMigration"));
    EXPECT_EQ(CA_CONNECTED, State());
}

TEST_F(ClientConnectionWordsTest, ASequencedPacketAcknowledgingOutOfRangeIsNotParsed)
{
    ClientConnection *clc = CL_GetLocalClientConnection(0);
    // The channel must be set up for the server's address before sequenced packets can be read,
    // since it keeps the last sequence seen and the fragment buffer.
    Netchan_Setup(NS_CLIENT1, &clc->netchan, server, 1, clc->netchanUnsentBuffer, sizeof(clc->netchanUnsentBuffer),
                  clc->netchanFragmentBuffer, sizeof(clc->netchanFragmentBuffer));
    CL_GetLocalClientState(0)->connectionState = CA_CONNECTED;
    clc->reliableSequence = 300;
    clc->reliableAcknowledge = 290;
    // A packet is a four-byte sequence and a four-byte acknowledgement, both low byte first, then
    // the body. An acknowledgement of 300 (0x12C) is written as 2C 01 00 00.
    const auto packet = [](uint8_t sequence, int32_t ack) {
        std::vector<uint8_t> bytes = {sequence, 0, 0, 0};
        for (int shift = 0; shift < 32; shift += 8)
            bytes.push_back(static_cast<uint8_t>(static_cast<uint32_t>(ack) >> shift));
        // An uncompressed body holding only the end of the commands.
        bytes.push_back(0);
        bytes.push_back(14);
        return bytes;
    };
    struct Case {
        uint8_t sequence;
        int32_t ack;
        bool parsed;
        int32_t acknowledged;
    };
    // With 300 commands sent, an acknowledgement may lie at most 128 behind: 172 is the oldest
    // accepted, and 100 is too old. 301 names a command not sent yet. A refused value sets
    // reliableAcknowledge to 300, not back to the 290 it started from.
    for (const Case &c : {Case{1, 100, false, 300}, Case{2, 301, false, 300}, Case{3, 172, true, 172},
                          Case{4, 300, true, 300}}) {
        clc->reliableAcknowledge = 290;
        EXPECT_EQ(c.parsed, Deliver(server, packet(c.sequence, c.ack))) << c.ack;
        EXPECT_EQ(c.acknowledged, clc->reliableAcknowledge) << c.ack;
    }
    // The refused packets went through the channel too, and the last sequence taken is 4. That is
    // why sending 4 again below is turned away.
    EXPECT_EQ(4, clc->serverMessageSequence);
    // The channel refuses what it has seen; a runt is reported.
    EXPECT_FALSE(Deliver(server, packet(4, 300)));
    EnginePrintCapture prints;
    // Two bytes cannot hold the four-byte sequence number, so the packet is reported before any of
    // it is used.
    EXPECT_TRUE(Deliver(server, {1, 0}));
    EXPECT_TRUE(prints.Saw("10.0.0.1:28960:0 (4): Runt packet\n")) << prints.Text();
}

TEST_F(ClientPacketsTest, ALobbyErrorCountsOnlyFromTheLobbyBeingJoined)
{
    const netadr_t lobby = ClientHarness_PeerAddress(4);
    g_lobbyData.joinPending = true;
    g_lobbyData.joinAddress = lobby;
    EXPECT_FALSE(EngineEnv_Raises([&] { DeliverLine(ClientHarness_PeerAddress(9), "lobbyerror"); }));
    EXPECT_TRUE(g_lobbyData.joinPending);

    // The reason is a zero-ended string of its own after the word, so the packet is assembled
    // here. That text becomes the error message.
    std::vector<uint8_t> bytes = {0xFF, 0xFF, 0xFF, 0xFF};
    for (const char *part : {"lobbyerror", "EXE_LOBBYFULL"})
        bytes.insert(bytes.end(), part, part + strlen(part) + 1);
    EXPECT_TRUE(EngineEnv_Raises([&] { Deliver(lobby, bytes); }));
    EXPECT_EQ(ERR_DROP, com_errorCode);
    EXPECT_STREQ("EXE_LOBBYFULL", com_errorMessage);
    EngineEnv_ClearPendingError();
    // The pending join must be over once the error is raised, or a second "lobbyerror" from the
    // same address would still count.
    EXPECT_FALSE(g_lobbyData.joinPending);
}

TEST_F(ClientPacketsTest, TheLobbyHostReportsMembersStatesInRange)
{
    const netadr_t host = ClientHarness_PeerAddress(1);
    harness.HostLobby(&g_lobbyData, host, false);
    harness.AddLobbyMember(&g_lobbyData, 3, "Ann", 0x1100000000000003ull);
    EnginePrintCapture prints;
    // State 10 is CA_ACTIVE, the highest value accepted; the 11 sent further down is refused. The
    // call returns false although the member's state changes.
    EXPECT_FALSE(DeliverLine(host, "newClientState 3 10"));
    EXPECT_TRUE(prints.Saw("@@@Client 3 (Ann) CURRENT connState of CA_DISCONNECTED\n"));
    EXPECT_TRUE(prints.Saw("@@@Client 3 (Ann) reports a new connState of CA_ACTIVE\n"));
    EXPECT_EQ(CA_ACTIVE, g_lobbyData.members[3].connState);

    prints.Clear();
    // Member numbers run from 0 to 17, so 18 is the first past the end. Together with -1 it checks
    // both ends of the index before the member array is touched.
    DeliverLine(host, "newClientState 18 3");
    EXPECT_TRUE(prints.Saw("@@@Server sent us a connState change notification regarding an unknown client 18\n"));
    DeliverLine(host, "newClientState 3 11");
    DeliverLine(host, "newClientState -1 3");
    EXPECT_EQ(CA_ACTIVE, g_lobbyData.members[3].connState);
}

// The lobby controller's leaderboard writes are uploaded first; without an online game the
// upload says why it sends nothing.
TEST_F(ClientPacketsTest, HostQuitFromTheHostEndsTheConnection)
{
    const netadr_t host = ClientHarness_PeerAddress(1);
    harness.HostLobby(&g_lobbyData, host, false);
    EnginePrintCapture prints;
    // From the lobby's host the word raises a disconnect, where another sender only gets the
    // "non-host" print. The error is caught so that its code and text can be read.
    EXPECT_TRUE(EngineEnv_Raises([&] { DeliverLine(host, "hostquit"); }));
    EXPECT_EQ(1, prints.Count("Not uploading leaderboard stats: Not in XBL/online game.\n"));
    EXPECT_EQ(ERR_DISCONNECT, com_errorCode);
    EXPECT_STREQ("EXE_DISCONNECTED", com_errorMessage);
    EngineEnv_ClearPendingError();
}

TEST_F(ClientPacketsTest, EchoSendsItsArgumentBack)
{
    // The reply goes to the sender. Sending from the loopback address brings it back to the queue
    // that Received() reads.
    EXPECT_TRUE(DeliverLine(LoopAdr(), "echo ping"));
    EXPECT_EQ(std::vector<std::string>{"ping"}, Received());
}

} // namespace
