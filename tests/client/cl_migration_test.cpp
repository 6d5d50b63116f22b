// The client's half of a host migration: the old host's words from the connection's server, the
// hosting rating, the receive buffer filled in checked blocks, peers' pings and the reconnect to
// the new host.
#include "client/cl_migration.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "client/cl_packets.h"
#include "client/client.h"
#include "gfx_d3d/r_extracam.h"
#include "live/live_base.h"
#include "qcommon/com_localclients.h"
#include "qcommon/com_utils.h"
#include "qcommon/crc.h"
#include "qcommon/net_chan.h"
#include "qcommon/netproto_test_support.h"
#include "support/client_harness.h"
#include "support/engine_env.h"
#include "win32/win_critsect.h"
#include "win32/win_net_addr.h"

namespace {

// One client-to-host message as the host reads it: the word, the qport and the body.
struct HostMessage {
    std::string word;
    // Read from the two bytes that follow the word's zero; messages to a peer, such as "pinga", do
    // not carry it.
    int qport = 0;
    // The bytes after the qport, not decoded; `Long` picks values out of them.
    std::vector<uint8_t> body;
};

class ClientMigrationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        NetProtoTest_Init();
        // A datagram left by an earlier test would otherwise turn up in this test's first
        // `SentToHost`.
        NetProtoTest_DrainQueues();
        // The allocation comes first because the connection and globals pointers read below are
        // null without it.
        harness.AllocateLocalClients();
        harness.ActivateLocalClient(0, CA_ACTIVE);
        CL_MigrationInit();
        ClientConnection *clc = CL_GetLocalClientConnection(0);
        clc->serverAddress = ClientHarness_LoopServerAddress();
        // A known value, so that a test can recognise this connection's qport in a reply.
        clc->qport = 777;
        cl = CL_GetLocalClientGlobals(0);
    }
    // The session, the primary mark, the receive buffer and the queues are global and outlive the
    // fixture, so each is put back for the next test.
    void TearDown() override
    {
        CL_SetLocalClientMigrationState(0, 0);
        Com_LocalClients_SetPrimary(0, false);
        g_serverSession.dyn.sessionHandle = false;
        Migration_ClearBuffer();
        NetProtoTest_DrainQueues();
        EngineEnv_ClearPendingError();
        // The new host's UI windows bring the extra camera on the loose road: its block goes.
        R_ExtraCamShutdown();
    }
    // Delivers a connectionless datagram: -1, the word with its zero, then the body.
    static bool Deliver(netadr_t from, const char *word, const std::vector<uint8_t> &body = {})
    {
        // Four 0xFF bytes are the -1 that marks a datagram as connectionless. The `+ 1` below
        // copies the word's closing zero, which separates it from the body.
        std::vector<uint8_t> bytes = {0xFF, 0xFF, 0xFF, 0xFF};
        bytes.insert(bytes.end(), word, word + std::strlen(word) + 1);
        bytes.insert(bytes.end(), body.begin(), body.end());
        msg_t msg;
        MSG_Init(&msg, bytes.data(), static_cast<int>(bytes.size()));
        // The bytes are in the buffer already, so the size is set by hand instead of by writing
        // through the message.
        msg.cursize = static_cast<int>(bytes.size());
        // The result is true even for words that are ignored, such as those from a stranger. The
        // tests therefore judge by replies and state.
        return CL_PacketEvent(0, from, &msg, 0, true);
    }
    // Takes the datagrams out of the server's loopback queue, so a second call sees only what was
    // sent since the first.
    static std::vector<HostMessage> SentToHost()
    {
        std::vector<HostMessage> out;
        for (std::vector<uint8_t> &datagram : ClientHarness_LoopDatagrams(NS_SERVER)) {
            msg_t msg;
            MSG_Init(&msg, datagram.data(), static_cast<int>(datagram.size()));
            msg.cursize = static_cast<int>(datagram.size());
            MSG_BeginReading(&msg);
            MSG_ReadLong(&msg);
            HostMessage m;
            char word[64];
            MSG_ReadString(&msg, word, sizeof(word));
            m.word = word;
            m.qport = MSG_ReadShort(&msg);
            // `readcount` now stands just past the qport. For "mrate" that is 4 + 6 + 2 = 12, and
            // the body is the rest.
            m.body.assign(datagram.begin() + msg.readcount, datagram.end());
            out.push_back(m);
        }
        return out;
    }
    static int Long(const std::vector<uint8_t> &body, size_t at)
    {
        int32_t value = 0;
        // Copied because the offset need not be aligned, as with 10 in a ping answer. There is no
        // range check: the body must hold four bytes from `at` on.
        std::memcpy(&value, body.data() + at, 4);
        return value;
    }
    // Lays out the block number in bytes 0-1, the size in bytes 2-3, then the data and a four-byte
    // checksum of the data alone.
    static std::vector<uint8_t> Block(int number, const std::vector<uint8_t> &bytes, bool goodCrc = true)
    {
        std::vector<uint8_t> body(4);
        const int16_t n = static_cast<int16_t>(number);
        const int16_t size = static_cast<int16_t>(bytes.size());
        std::memcpy(body.data(), &n, 2);
        std::memcpy(body.data() + 2, &size, 2);
        body.insert(body.end(), bytes.begin(), bytes.end());
        // Flipping the lowest bit is enough for a bad checksum, since the result then differs from
        // the right one whatever the data.
        uint32_t crc = CRC32_Update(bytes.data(), static_cast<int>(bytes.size()), 0) ^ (goodCrc ? 0u : 1u);
        const uint8_t *c = reinterpret_cast<const uint8_t *>(&crc);
        body.insert(body.end(), c, c + 4);
        return body;
    }
    // The lobby's session with this controller's user in slot 2.
    void OpenSession()
    {
        // The sign-in comes first because the id put into slot 2 below is read from the signed-in
        // controller.
        harness.SignIn(0, true);
        Com_LocalClients_SetPrimary(0, true);
        g_lobbyData.session = &g_serverSession;
        g_serverSession.dyn.sessionHandle = true;
        harness.SetSessionUser(&g_serverSession, 2, Live_GetXuid(0), true);
    }
    netadr_t Server() const { return ClientHarness_LoopServerAddress(); }

    ClientHarness harness;
    ClientActive *cl = nullptr;
};

TEST_F(ClientMigrationTest, StartRatesOnlyInGameFromTheServerAndSavesTheInputOnce)
{
    OpenSession();
    // Still loading: no reply and no migration.
    CL_GetLocalClientState(0)->connectionState = CA_PRIMED;
    // The word is consumed, hence true, although the client neither replies nor changes its
    // migration state.
    EXPECT_TRUE(Deliver(Server(), "mstart"));
    EXPECT_TRUE(SentToHost().empty());
    EXPECT_EQ(0, CL_GetLocalClientMigrationState(0));
    CL_GetLocalClientState(0)->connectionState = CA_ACTIVE;
    // A stranger's word counts for nothing.
    EXPECT_TRUE(Deliver(ClientHarness_PeerAddress(9), "mstart"));
    EXPECT_TRUE(SentToHost().empty());

    cl->stance = 2;
    EXPECT_TRUE(Deliver(Server(), "MSTART")) << "the word is matched in any case";
    std::vector<HostMessage> sent = SentToHost();
    ASSERT_EQ(1u, sent.size());
    EXPECT_EQ("mrate", sent[0].word);
    EXPECT_EQ(777, sent[0].qport);
    // Two 32-bit values: the rating first, then the one checked against -1.
    ASSERT_EQ(8u, sent[0].body.size());
    // The low 16 bits hold 0xFFFF minus the average ping: 65535 - 999 = 64536, which is 0xFC18. A
    // lower ping gives a higher value.
    EXPECT_EQ(0xFC18, Long(sent[0].body, 0) & 0xFFFF) << "no measured peer: average 999";
    EXPECT_EQ(-1, Long(sent[0].body, 4));
    EXPECT_EQ(1, CL_GetLocalClientMigrationState(0));

    // Again in state 1: rated again, the input is not saved over.
    cl->stance = 0;
    EXPECT_TRUE(Deliver(Server(), "mstart"));
    ASSERT_EQ(1u, SentToHost().size());
    CL_RestoreMigrationInputState(0);
    // The stance was 0 when the second "mstart" came, so a second save would have brought back 0
    // here.
    EXPECT_EQ(2, cl->stance);

    EnginePrintCapture prints;
    // From state 2 on a repeated "mstart" is only reported; no new rating goes out.
    for (int state : {2, 3}) {
        CL_SetLocalClientMigrationState(0, state);
        EXPECT_TRUE(Deliver(Server(), "mstart"));
        EXPECT_TRUE(SentToHost().empty());
    }
    EXPECT_TRUE(prints.Saw("Got stray/dupe 'mstart' message, migration in progress (state 3)\n")) << prints.Text();
}

TEST_F(ClientMigrationTest, BlocksAreStoredInRangeAndAcknowledgedWhenTheirChecksumMatches)
{
    EnginePrintCapture prints;
    const std::vector<uint8_t> header(1152, 0x5C);
    // The migration state is still 0 here, so the header and the block below are both reported as
    // stray and left unanswered.
    EXPECT_TRUE(Deliver(Server(), "mhead", header));
    EXPECT_TRUE(prints.Saw("Got stray 'header' message.\n"));
    EXPECT_TRUE(Deliver(Server(), "mdata", Block(0, std::vector<uint8_t>(1200, 1))));
    EXPECT_TRUE(prints.Saw("Got stray 'mdata' message.\n"));
    EXPECT_TRUE(SentToHost().empty());

    // Set directly rather than through "mstart", so no "mrate" gets in among the replies counted
    // below.
    CL_SetLocalClientMigrationState(0, 1);
    EXPECT_TRUE(Deliver(ClientHarness_PeerAddress(9), "mhead", header));
    EXPECT_EQ(0, Migration_GetBufferSize()) << "only the server's header counts";
    EXPECT_TRUE(Deliver(Server(), "mhead", header));
    // An ASSERT, since the test reads through the buffer's pointer further down.
    ASSERT_EQ(MIGRATION_RECV_BUFFER_SIZE, Migration_GetBufferSize());
    const std::vector<HostMessage> hack = SentToHost();
    ASSERT_EQ(1u, hack.size());
    EXPECT_EQ("mhack", hack[0].word);
    EXPECT_TRUE(hack[0].body.empty());
    EXPECT_TRUE(Deliver(Server(), "mhead", header));
    EXPECT_TRUE(prints.Saw("Got dupe 'header' message.\n"));
    EXPECT_TRUE(SentToHost().empty());

    const uint8_t *buffer = static_cast<const uint8_t *>(Migration_GetBuffer());
    // A block goes to its number times 1200, so block 0 fills bytes 0 to 1199, the last of which
    // is checked below.
    EXPECT_TRUE(Deliver(Server(), "mdata", Block(0, std::vector<uint8_t>(1200, 7))));
    // It would start at 1310 * 1200 = 1,572,000 and end at 1,573,200. Its checksum is right, so
    // the missing acknowledgement comes from the range alone.
    EXPECT_TRUE(Deliver(Server(), "mdata", Block(1310, std::vector<uint8_t>(1200, 8)))) << "ends past the buffer";
    EXPECT_TRUE(Deliver(Server(), "mdata", Block(3, std::vector<uint8_t>(10, 9), false)));
    const std::vector<HostMessage> acks = SentToHost();
    ASSERT_EQ(1u, acks.size());
    EXPECT_EQ("mack", acks[0].word);
    ASSERT_EQ(2u, acks[0].body.size());
    // The acknowledgement's body is the block number, low byte first.
    EXPECT_EQ(0, acks[0].body[0] | acks[0].body[1] << 8);
    EXPECT_EQ(7, buffer[1199]);
    EXPECT_EQ(9, buffer[3 * 1200 + 9]) << "a block with a bad checksum is kept, not acknowledged";
    // The period after the newline belongs to the printed text.
    EXPECT_TRUE(prints.Saw("Checksum mismatch in 'mdata' message, block 3, ignoring\n.")) << prints.Text();
    // "mstate" is taken and ignored.
    EXPECT_TRUE(Deliver(Server(), "mstate"));
    EXPECT_TRUE(SentToHost().empty());
}

TEST_F(ClientMigrationTest, PingsOfMembersAreAnsweredAndAnswersFromTheirSlotSmoothTheRoundTrip)
{
    OpenSession();
    netadr_t peer{};
    peer.type = NA_LOOPBACK;
    // The loopback queue is chosen by these values, so the answers to this peer can be read from
    // the NS_CLIENT2 queue.
    peer.localNetID = NS_CLIENT2;
    peer.port = NS_CLIENT2;
    harness.SetSessionUser(&g_serverSession, 5, 0x1234, true, peer);

    const auto value = [](int v) {
        std::vector<uint8_t> b(4);
        std::memcpy(b.data(), &v, 4);
        return b;
    };
    EXPECT_TRUE(Deliver(ClientHarness_PeerAddress(9), "ping", value(100))) << "not a member";
    EXPECT_TRUE(Deliver(peer, "ping", value(-5))) << "negative";
    EXPECT_TRUE(ClientHarness_LoopDatagrams(NS_CLIENT2).empty());
    EXPECT_TRUE(Deliver(peer, "ping", value(100)));
    const std::vector<std::vector<uint8_t>> answers = ClientHarness_LoopDatagrams(NS_CLIENT2);
    ASSERT_EQ(1u, answers.size());
    const std::vector<uint8_t> &answer = answers[0];
    // The marker takes 4 bytes, "pinga" with its zero 6, and the slot and echoed value 4 each: 18
    // in all. The slot thus starts at 10 and the echo at 14.
    ASSERT_EQ(4u + 6u + 8u, answer.size());
    EXPECT_EQ(0, std::memcmp(answer.data() + 4, "pinga", 6));
    EXPECT_EQ(2, Long(answer, 10)) << "our own slot";
    EXPECT_EQ(100, Long(answer, 14));

    // An answer counts for its slot only from that slot's address.
    const auto ack = [&](int slot, int echoed) {
        std::vector<uint8_t> b = value(slot);
        const std::vector<uint8_t> e = value(echoed);
        b.insert(b.end(), e.begin(), e.end());
        return b;
    };
    const int now = Sys_Milliseconds();
    EXPECT_TRUE(Deliver(ClientHarness_PeerAddress(9), "pinga", ack(5, now - 1000)));
    EXPECT_TRUE(Deliver(peer, "pinga", ack(-1, now - 1000)));
    EXPECT_TRUE(Deliver(peer, "pinga", ack(18, now - 1000)));
    // None of the three counted: the first came from an address that is not slot 5's, and slots -1
    // and 18 lie just outside the range.
    EXPECT_EQ(0, CL_GetMigrationPing(5));
    EXPECT_TRUE(Deliver(peer, "pinga", ack(5, now - 100)));
    const int first = CL_GetMigrationPing(5);
    // The first sample is taken whole; averaging it with the initial 0 would give about 50. The
    // clock may move on between the calls, so only the lower bound is exact.
    EXPECT_GE(first, 100);
    EXPECT_TRUE(Deliver(peer, "pinga", ack(5, Sys_Milliseconds() - 300)));
    // Later samples are averaged with the stored ping: about (100 + 300) / 2 = 200, with 50 ms
    // allowed for the time the test itself takes.
    EXPECT_NEAR((first + 300) / 2, CL_GetMigrationPing(5), 50);
    // The rating now averages the measured peer.
    EXPECT_EQ(0xFFFF - CL_GetMigrationPing(5), CL_GetMigrationRating(0) & 0xFFFF);
}

TEST_F(ClientMigrationTest, TheNewHostBecomesTheConnectionsServer)
{
    // A non-zero value, so that the 0 expected after the migration shows that the field was
    // cleared.
    cl->serverId = 42;
    SessionInfo info{};
    std::memset(&info.sessionID, 2, sizeof(info.sessionID));
    netadr_t host = ClientHarness_PeerAddress(20);
    const XNADDR *own = NET_GetLocalXNAddr(false);
    // The server's name depends on whether the session's host address is this machine's own.
    struct Case {
        bool ownAddress;
        const char *servername;
    } cases[] = {{false, "Remote PC"}, {true, "localhost"}};
    for (const Case &c : cases) {
        std::memset(&info.hostAddress, 0x33, sizeof(info.hostAddress));
        if (c.ownAddress && own)
            info.hostAddress = *own;
        // Without a local address there is nothing to compare with, so this case is skipped
        // instead of failing.
        if (c.ownAddress && !own)
            continue;
        CL_MigrateToHost(0, &info, host);
        const ClientConnection *clc = CL_GetLocalClientConnection(0);
        EXPECT_STREQ(c.servername, cls.servername);
        EXPECT_EQ(CA_CONNECTING, CL_GetLocalClientConnectionState(0));
        // In state 3 a late "mstart" is refused, as the first test shows.
        EXPECT_EQ(3, CL_GetLocalClientMigrationState(0));
        EXPECT_TRUE(NET_CompareAdr(host, clc->serverAddress));
        // The reconnect takes the process-wide qport in place of the 777 set by the fixture.
        EXPECT_EQ(net_qport, clc->qport);
        EXPECT_EQ(-99999, clc->connectTime);
        EXPECT_EQ(0, CL_GetLocalClientGlobals(0)->serverId);
    }
}

} // namespace
