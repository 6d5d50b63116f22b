/*
 * Runs both ends of a sequenced channel in one process and checks what they put on the wire and
 * what they hand back. Messages are transmitted into the loopback queues, pulled out as raw
 * datagrams and then delivered by hand, so a test can drop, repeat, reorder or alter a packet in
 * between. Hand-built fragments with chosen header values cover input an ordinary transmit would
 * not produce. Reading a queue empties it, so datagrams have to be collected before the next send
 * that is to be counted separately.
 */
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "qcommon/com_error.h"
#include "qcommon/net_chan.h"
#include "qcommon/netproto_test_support.h"
#include "support/engine_env.h"
#include "win32/win_identity.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The id serves as both port and local network id, so what is sent to LoopTo(NS_CLIENT1) comes out
// of Datagrams(NS_CLIENT1).
netadr_t LoopTo(netsrc_t id)
{
    netadr_t adr{};
    NET_SetLoopbackAddress(&adr);
    adr.port = static_cast<uint16_t>(id);
    adr.localNetID = id;
    return adr;
}

// The generator is seeded anew on each call, so equal arguments give equal bytes. Varied content
// makes a fragment placed at the wrong offset show up as a mismatch, which a constant fill would
// hide.
Bytes Pattern(int length, int seed)
{
    Bytes b(length);
    std::mt19937 rng(seed);
    for (uint8_t &c : b)
        c = static_cast<uint8_t>(rng());
    return b;
}

// A server end and a client end joined by the loopback queues.
class NetChanTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        NetProtoTest_Init();
        // Packets left in the queues by an earlier test would otherwise be counted as this test's
        // own.
        NetProtoTest_DrainQueues();
        OpenChannels();
    }
    void TearDown() override
    {
        // The dvars outlive the fixture. Resetting them here covers a test that stops early at a
        // failed ASSERT.
        NetProtoTest_SetDvar(showdrop, 0);
        NetProtoTest_SetDvar(showpackets, 0);
        NetProtoTest_DrainQueues();
    }
    void OpenChannels()
    {
        // Each end gets the other's address. The channel keeps the raw buffer pointers, as
        // UnsentBufferIsLentOnlyBetweenTransfers shows, so the vectors must not be resized while a
        // channel is in use. A second call starts both ends afresh.
        Netchan_Setup(NS_SERVER, &server, LoopTo(NS_CLIENT1), net_qport, serverUnsent.data(),
                      static_cast<int>(serverUnsent.size()), serverFragments.data(),
                      static_cast<int>(serverFragments.size()));
        Netchan_Setup(NS_CLIENT1, &client, LoopTo(NS_SERVER), net_qport, clientUnsent.data(),
                      static_cast<int>(clientUnsent.size()), clientFragments.data(),
                      static_cast<int>(clientFragments.size()));
    }
    // Every datagram waiting for a local network id, oldest first.
    static std::vector<Bytes> Datagrams(netsrc_t to)
    {
        std::vector<Bytes> out;
        // Shared by all calls; a packet has to be copied out before the next read overwrites it.
        static uint8_t data[0x10000];
        for (;;) {
            msg_t msg;
            MSG_Init(&msg, data, sizeof(data));
            netadr_t from;
            if (!NET_GetLoopPacket(to, &from, &msg))
                return out;
            out.emplace_back(data, data + msg.cursize);
        }
    }
    // Hands one datagram to a channel; on a complete message returns the bytes after the header.
    bool Deliver(netchan_t *chan, const Bytes &datagram, Bytes *message = nullptr)
    {
        // Room for the largest message, 0x10000 bytes, plus the sequence word. A reassembled
        // message is read back from this buffer and not from the datagram, so it needs that room
        // however short the final fragment is.
        rx.assign(0x10004, 0);
        memcpy(rx.data(), datagram.data(), datagram.size());
        msg_t msg;
        MSG_InitReadOnly(&msg, rx.data(), static_cast<int>(datagram.size()));
        // The read-only set-up knows just the datagram's length. For a 2465-byte message the last
        // fragment is 11 bytes long, and the whole message has to fit where it lay.
        msg.maxsize = static_cast<int>(rx.size());
        if (!Netchan_Process(chan, &msg))
            return false;
        // After a refusal or an incomplete message the output keeps its old contents, so the
        // return value has to be checked first.
        if (message)
            message->assign(rx.begin() + msg.readcount, rx.begin() + msg.cursize);
        return true;
    }
    // Sends a whole message from the server without acknowledgements, one fragment per call.
    std::vector<Bytes> SendAll(const Bytes &message)
    {
        // Collected after every send: a loopback queue holds only 32 packets.
        EXPECT_TRUE(Netchan_Transmit(&server, static_cast<int>(message.size()), message.data(), false));
        std::vector<Bytes> sent = Datagrams(NS_CLIENT1);
        // Netchan_Transmit has already sent the first fragment. For 2465 bytes the loop runs twice
        // more.
        while (server.unsentFragments) {
            Netchan_TransmitNextFragment(&server);
            for (Bytes &b : Datagrams(NS_CLIENT1))
                sent.push_back(std::move(b));
        }
        return sent;
    }
    // Builds the server-to-client layout, which has no qport: sequence 4 bytes, index 1, last
    // index 1, fragment size 2, length 2, then the data. Nothing is checked against anything else,
    // so a caller can make contradictory headers. Flag bits passed in the sequence are kept next
    // to the top bit that marks a fragment.
    static Bytes Fragment(uint32_t sequence, int index, int last, int size, int length, const uint8_t *data)
    {
        Bytes b(12 + (length > 0 ? length : 0));
        msg_t m;
        MSG_Init(&m, b.data(), static_cast<int>(b.size()));
        MSG_WriteLong(&m, static_cast<int>(sequence | 0x80000000u));
        MSG_WriteByte(&m, index);
        MSG_WriteByte(&m, last);
        MSG_WriteShort(&m, size);
        MSG_WriteShort(&m, length);
        if (length > 0)
            MSG_WriteData(&m, data, length);
        // The vector began two bytes larger than the ten-byte header plus data. Cutting it to what
        // was written makes the datagram's length exact, which the length checks on the receiving
        // side depend on.
        b.resize(m.cursize);
        return b;
    }
    // The text goes without its terminator: "seven" gives 4 + 5 = 9 bytes.
    static Bytes Plain(int sequence, const char *text)
    {
        Bytes b(4 + strlen(text));
        memcpy(b.data(), &sequence, 4);
        memcpy(b.data() + 4, text, strlen(text));
        return b;
    }

    netchan_t server;
    netchan_t client;
    Bytes serverUnsent = Bytes(0x10000);
    Bytes serverFragments = Bytes(0x10000);
    Bytes clientUnsent = Bytes(0x10000);
    Bytes clientFragments = Bytes(0x10000);
    Bytes rx;
};

TEST_F(NetChanTest, SmallMessagesGoAsOnePlainPacket)
{
    // The longest message that still travels plain; at 1232 bytes the fragment form begins, as the
    // next test shows.
    const Bytes message = Pattern(1231, 1);
    ASSERT_TRUE(Netchan_Transmit(&server, 1231, message.data(), false));
    // outgoingSequence is the number of the next message. It starts at 1, so one send makes it 2.
    EXPECT_EQ(server.outgoingSequence, 2);
    std::vector<Bytes> sent = Datagrams(NS_CLIENT1);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].size(), 4u + 1231u);
    Bytes got;
    ASSERT_TRUE(Deliver(&client, sent[0], &got));
    EXPECT_EQ(got, message);
    EXPECT_EQ(client.incomingSequence, 1);

    // The client end adds its qport; the server end reads past it.
    ASSERT_TRUE(Netchan_Transmit(&client, 5, reinterpret_cast<const uint8_t *>("hello"), false));
    sent = Datagrams(NS_SERVER);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].size(), 4u + 2u + 5u);
    ASSERT_TRUE(Deliver(&server, sent[0], &got));
    EXPECT_EQ(std::string(got.begin(), got.end()), "hello");
}

TEST_F(NetChanTest, LargeMessagesGoInFragments)
{
    struct Case {
        int length;
        std::vector<size_t> sizes;
    };
    // A message that exactly fills one fragment already carries the ten-byte header, and 2465 is
    // two full fragments and one byte. An empty size list means that just the number of datagrams
    // is checked.
    const Case cases[] = {
        {1232, {10 + 1232}},
        {2465, {10 + 1232, 10 + 1232, 10 + 1}},
        {0x10000, {}},
    };
    int sequence = 1;
    for (const Case &c : cases) {
        const Bytes message = Pattern(c.length, c.length);
        std::vector<Bytes> sent = SendAll(message);
        EXPECT_EQ(server.outgoingSequence, ++sequence);
        if (!c.sizes.empty()) {
            ASSERT_EQ(sent.size(), c.sizes.size());
            for (size_t i = 0; i < sent.size(); ++i)
                EXPECT_EQ(sent[i].size(), c.sizes[i]) << c.length << " fragment " << i;
        } else {
            // Division rounded up: (65536 + 1231) / 1232 = 54 fragments.
            EXPECT_EQ(sent.size(), static_cast<size_t>((c.length + 1231) / 1232));
        }
        Bytes got;
        for (size_t i = 0; i < sent.size(); ++i) {
            const bool complete = Deliver(&client, sent[i], &got);
            EXPECT_EQ(complete, i + 1 == sent.size()) << c.length << " fragment " << i;
        }
        EXPECT_EQ(got, message) << c.length;
        // The receiver holds the number just completed, one behind the sender's next.
        EXPECT_EQ(client.incomingSequence, sequence - 1);
    }
}

TEST_F(NetChanTest, FragmentsReassembleInAnyOrderAndRepeatsCountOnce)
{
    const Bytes message = Pattern(2465, 5);
    std::vector<Bytes> sent = SendAll(message);
    ASSERT_EQ(sent.size(), 3u);
    Bytes got;
    EXPECT_FALSE(Deliver(&client, sent[2]));
    EXPECT_FALSE(Deliver(&client, sent[2]));
    EXPECT_FALSE(Deliver(&client, sent[0]));
    // The last fragment holds one byte and came twice, then the full first one came. Counting the
    // repeat would give 1234.
    EXPECT_EQ(client.fragmentLength, 1232 + 1);
    ASSERT_TRUE(Deliver(&client, sent[1], &got));
    EXPECT_EQ(got, message);
    EXPECT_EQ(client.fragmentLength, 0);
    // The same message again is old.
    EXPECT_FALSE(Deliver(&client, sent[0]));
}

TEST_F(NetChanTest, OldSequencesAreDropped)
{
    Bytes got;
    // The first packet a fresh channel sees is number 7: a gap in the numbers is accepted, while
    // an equal or lower number is not.
    ASSERT_TRUE(Deliver(&client, Plain(7, "seven"), &got));
    NetProtoTest_SetDvar(showdrop, 1);
    NetPrintCapture print;
    EXPECT_FALSE(Deliver(&client, Plain(5, "five")));
    EXPECT_FALSE(Deliver(&client, Plain(7, "seven")));
    EXPECT_TRUE(print.Saw("[client1] loopback: Out of order packet 5 at 7\n"));
    EXPECT_TRUE(print.Saw("[client1] loopback: Out of order packet 7 at 7\n"));
    EXPECT_TRUE(Deliver(&client, Plain(8, "eight"), &got));
    EXPECT_EQ(std::string(got.begin(), got.end()), "eight");
}

TEST_F(NetChanTest, RepeatedFragmentAskingForAckGetsAFullMask)
{
    const Bytes message = Pattern(100, 9);
    // Bit 0x40000000 asks for an answer. Index 0 with last index 0 is a whole message in a single
    // fragment, so it completes at once.
    Bytes f = Fragment(7 | 0x40000000u, 0, 0, 1232, 100, message.data());
    Bytes got;
    ASSERT_TRUE(Deliver(&client, f, &got));
    EXPECT_EQ(got, message);
    std::vector<Bytes> acks = Datagrams(NS_SERVER);
    ASSERT_EQ(acks.size(), 1u);

    // Sequence 7 is already complete, so the repeat yields no message, yet it is still answered.
    // Without that answer a sender whose first acknowledgement got lost would keep resending.
    EXPECT_FALSE(Deliver(&client, f));
    acks = Datagrams(NS_SERVER);
    ASSERT_EQ(acks.size(), 1u);
    // sequence | 0xA0000000, qport, index, last, size, length, four words of -1
    ASSERT_EQ(acks[0].size(), 4u + 2u + 6u + 16u);
    uint32_t header;
    memcpy(&header, acks[0].data(), 4);
    EXPECT_EQ(header, 7u | 0xA0000000u);
    // The mask starts at byte 12, after 4 + 2 + 6 bytes of header. Its 16 bytes are 128 bits, one
    // for each possible fragment.
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(acks[0][12 + i], 0xFF);

    // The same fragment without the request is simply old.
    EXPECT_FALSE(Deliver(&client, Fragment(7, 0, 0, 1232, 100, message.data())));
    EXPECT_TRUE(Datagrams(NS_SERVER).empty());
}

TEST_F(NetChanTest, AcknowledgedFragmentsResendOnlyWhatIsMissing)
{
    const Bytes message = Pattern(3000, 3);
    // With the last argument true the transfer stays open after the final fragment: 3000 bytes go
    // out as 1232, 1232 and 536, and the sequence stays at 1 until the other end has confirmed
    // them all.
    ASSERT_TRUE(Netchan_Transmit(&server, 3000, message.data(), true));
    ASSERT_TRUE(Netchan_TransmitNextFragment(&server));
    ASSERT_TRUE(Netchan_TransmitNextFragment(&server));
    std::vector<Bytes> round1 = Datagrams(NS_CLIENT1);
    ASSERT_EQ(round1.size(), 3u);
    EXPECT_TRUE(server.unsentFragments);
    EXPECT_EQ(server.outgoingSequence, 1);

    // Fragment 1 is lost; the others are answered.
    EXPECT_FALSE(Deliver(&client, round1[0]));
    EXPECT_FALSE(Deliver(&client, round1[2]));
    std::vector<Bytes> acks = Datagrams(NS_SERVER);
    ASSERT_EQ(acks.size(), 2u);
    // An answer for another sequence changes nothing.
    Bytes stale = acks[1];
    uint32_t header;
    memcpy(&header, stale.data(), 4);
    // Keeps the three flag bits at the top and replaces the 29-bit sequence below them, turning 1
    // into 9.
    header = (header & ~0x1FFFFFFFu) | 9;
    memcpy(stale.data(), &header, 4);
    EXPECT_FALSE(Deliver(&server, stale));
    EXPECT_EQ(server.fragmentBits[0], 0u);
    for (const Bytes &ack : acks)
        EXPECT_FALSE(Deliver(&server, ack));
    // Bits 0 and 2 are set, for the fragments that arrived: 1 + 4 = 5.
    EXPECT_EQ(server.fragmentBits[0], 0x5u);

    // The round ends without a send; the next call resends fragment 1 alone.
    ASSERT_TRUE(Netchan_TransmitNextFragment(&server));
    EXPECT_TRUE(Datagrams(NS_CLIENT1).empty());
    ASSERT_TRUE(Netchan_TransmitNextFragment(&server));
    std::vector<Bytes> round2 = Datagrams(NS_CLIENT1);
    ASSERT_EQ(round2.size(), 1u);
    // A resent fragment is byte for byte the first one, sequence included, so the receiver can fit
    // it into the reassembly it already holds.
    EXPECT_EQ(round2[0], round1[1]);
    Bytes got;
    ASSERT_TRUE(Deliver(&client, round2[0], &got));
    EXPECT_EQ(got, message);
    for (const Bytes &ack : Datagrams(NS_SERVER))
        EXPECT_FALSE(Deliver(&server, ack));

    // Everything acknowledged: the transfer ends without sending.
    ASSERT_TRUE(Netchan_TransmitNextFragment(&server));
    EXPECT_FALSE(server.unsentFragments);
    EXPECT_EQ(server.outgoingSequence, 2);
    EXPECT_TRUE(Datagrams(NS_CLIENT1).empty());
}

TEST_F(NetChanTest, BadFragmentsAreDroppedWithoutTouchingTheReassembly)
{
    NetAssertCapture asserts;
    const Bytes data = Pattern(2000, 4);
    // Fragment 0 of two leaves a partial reassembly behind. Its sequence, bits and length are
    // compared again after the bad input.
    ASSERT_FALSE(Deliver(&client, Fragment(3, 0, 1, 1232, 1232, data.data())));
    ASSERT_EQ(client.fragmentSequence, 3);
    const uint32_t bits = client.fragmentBits[0];

    // The buffer case in numbers: fragment 60 would start at 60 * 1232 = 73920, past the 65536
    // bytes of the reassembly buffer. The loop below leaves out the last entry, which is altered
    // first.
    const Bytes bad[] = {
        Fragment(3, 1, 1, 1000, 10, data.data()),       // fragment size other than 1232
        Fragment(3, 1, 2, 1232, 10, data.data()),       // last index changed within the sequence
        Fragment(2, 1, 1, 1232, 10, data.data()),       // older than the reassembly
        Fragment(3, 128, 128, 1232, 10, data.data()),   // index beyond the 128 fragments
        Fragment(3, 2, 1, 1232, 10, data.data()),       // index past the last one
        Fragment(3, 1, 1, 1232, 1233, data.data()),     // longer than a fragment
        Fragment(3, 60, 60, 1232, 100, data.data()),    // ends beyond the reassembly buffer
        Fragment(3, 1, 1, 1232, 0, data.data()),        // header only ...
    };
    for (size_t i = 0; i + 1 < std::size(bad); ++i)
        EXPECT_FALSE(Deliver(&client, bad[i])) << i;
    Bytes claimsMore = bad[std::size(bad) - 1];
    // Byte 8 is the low byte of the length, after sequence, index, last index and fragment size (4
    // + 1 + 1 + 2).
    claimsMore[8] = 50; // ... claiming 50 bytes the packet does not hold
    EXPECT_FALSE(Deliver(&client, claimsMore));
    // A fragment of sequence 3 that breaks off after its index, five bytes into a ten-byte header.
    // The two-byte datagram after it cannot even fill the sequence word.
    const Bytes truncated = {0x03, 0x00, 0x00, 0x80, 0x01};
    EXPECT_FALSE(Deliver(&client, truncated));
    EXPECT_FALSE(Deliver(&client, Bytes{0x01, 0x02}));

    EXPECT_EQ(client.fragmentSequence, 3);
    EXPECT_EQ(client.fragmentBits[0], bits);
    EXPECT_EQ(client.fragmentLength, 1232);
    EXPECT_EQ(asserts.Count(), 0);

    // The genuine last fragment still completes the message.
    Bytes got;
    // 1232 bytes kept from the start plus these 5 make 1237.
    ASSERT_TRUE(Deliver(&client, Fragment(3, 1, 1, 1232, 5, data.data()), &got));
    EXPECT_EQ(got.size(), 1237u);
}

TEST_F(NetChanTest, ShortFragmentBeforeTheLastIsDropped)
{
    const Bytes data = Pattern(2000, 6);
    // A short first fragment would leave a hole that the assembled message reads as data.
    EXPECT_FALSE(Deliver(&client, Fragment(5, 0, 1, 1232, 10, data.data())));
    // The refused fragment must leave its bit clear, or the full copy sent later would count as a
    // repeat and the message would never complete.
    EXPECT_EQ(client.fragmentBits[0], 0u);
    EXPECT_FALSE(Deliver(&client, Fragment(5, 1, 1, 1232, 5, data.data() + 1232)));

    Bytes got;
    ASSERT_TRUE(Deliver(&client, Fragment(5, 0, 1, 1232, 1232, data.data()), &got));
    ASSERT_EQ(got.size(), 1237u);
    EXPECT_TRUE(std::equal(got.begin(), got.end(), data.begin()));
}

TEST_F(NetChanTest, NewerFragmentSequenceReplacesThePartialReassembly)
{
    const Bytes old = Pattern(1300, 6);
    const Bytes fresh = Pattern(1240, 7);
    ASSERT_FALSE(Deliver(&client, Fragment(3, 0, 1, 1232, 1232, old.data())));
    ASSERT_EQ(client.fragmentSequence, 3);

    // A newer message starts over; the rest of the older one is then stale.
    ASSERT_FALSE(Deliver(&client, Fragment(4, 1, 1, 1232, 8, fresh.data() + 1232)));
    EXPECT_EQ(client.fragmentSequence, 4);
    EXPECT_FALSE(Deliver(&client, Fragment(3, 1, 1, 1232, 68, old.data() + 1232)));
    EXPECT_EQ(client.fragmentSequence, 4);

    Bytes got;
    ASSERT_TRUE(Deliver(&client, Fragment(4, 0, 1, 1232, 1232, fresh.data()), &got));
    EXPECT_EQ(got, fresh);
    EXPECT_EQ(client.incomingSequence, 4);
}

TEST_F(NetChanTest, ABotEndNeverSends)
{
    netadr_t bot{};
    Netchan_Setup(NS_SERVER, &server, bot, 0, serverUnsent.data(), 0x10000, serverFragments.data(), 2048);
    const Bytes message = Pattern(5000, 1);
    EXPECT_TRUE(Netchan_Transmit(&server, 10, message.data(), false));
    EXPECT_TRUE(Netchan_Transmit(&server, 5000, message.data(), false));
    // Both messages use up a number although nothing is sent, 1 to 3. The 5000 bytes would
    // otherwise take five fragments, yet none is left pending.
    EXPECT_EQ(server.outgoingSequence, 3);
    EXPECT_FALSE(server.unsentFragments);
    EXPECT_TRUE(Datagrams(NS_CLIENT1).empty());
}

TEST_F(NetChanTest, XenonServerEndKeepsTheQport)
{
    NetClientPlatform xenon(CLIENT_PLATFORM_XENON);
    // The channels from SetUp were opened under the default platform, so they are opened again
    // while the guard is in force.
    OpenChannels();
    EXPECT_EQ(client.qport, 0);
    ASSERT_TRUE(Netchan_Transmit(&client, 3, reinterpret_cast<const uint8_t *>("abc"), false));
    std::vector<Bytes> sent = Datagrams(NS_SERVER);
    ASSERT_EQ(sent.size(), 1u);
    Bytes got;
    ASSERT_TRUE(Deliver(&server, sent[0], &got));
    // The two zero qport bytes stay in front of "abc", since this server end does not read past
    // them: 2 + 3 = 5.
    ASSERT_EQ(got.size(), 5u);
    EXPECT_EQ(got[0], 0);
    EXPECT_EQ(got[1], 0);
    EXPECT_EQ(got[2], 'a');
}

TEST_F(NetChanTest, TooLongAMessageDropsTheConnection)
{
    NetAssertCapture asserts;
    // One byte more than the channel's 0x10000-byte unsent buffer.
    const Bytes message = Pattern(0x10001, 2);
    bool raised = false;
    try {
        Netchan_Transmit(&server, 0x10001, message.data(), false);
    } catch (const ComErrorUnwind &) {
        raised = true;
    }
    EXPECT_TRUE(raised);
    // The clean-up takes errors in quick succession for a storm: on a fresh clock no chain of
    // earlier tests' errors carries over.
    EngineEnv_InstallFreshClock();
    Com_ErrorCleanup();
    EngineEnv_RemoveClock();
    EXPECT_TRUE(Datagrams(NS_CLIENT1).empty());
}

TEST_F(NetChanTest, UnsentBufferIsLentOnlyBetweenTransfers)
{
    uint8_t *lent = Netchan_GetUnsentBuffer(&server, 0x10000);
    ASSERT_EQ(lent, serverUnsent.data());
    EXPECT_TRUE(server.unsentOnLoan);
    // Handing back null does not end the loan; the pointer that was lent does.
    Netchan_ReturnUnsentBuffer(&server, nullptr);
    EXPECT_TRUE(server.unsentOnLoan);
    Netchan_ReturnUnsentBuffer(&server, lent);
    EXPECT_FALSE(server.unsentOnLoan);

    const Bytes message = Pattern(3000, 8);
    ASSERT_TRUE(Netchan_Transmit(&server, 3000, message.data(), false));
    // Two of the three fragments are still waiting, so the buffer is refused, and a refusal must
    // not be recorded as a loan.
    EXPECT_EQ(Netchan_GetUnsentBuffer(&server, 0x10000), nullptr);
    EXPECT_FALSE(server.unsentOnLoan);
}

TEST_F(NetChanTest, QportCommands)
{
    const int saved = net_qport;
    {
        NetPrintCapture print;
        // The value is cut to 16 bits: 70000 - 65536 = 4464. By the same rule 65536 comes out as 0
        // further down and is refused.
        NetProtoTest_Command("setqport 70000");
        NetProtoTest_Command("getqport");
        EXPECT_TRUE(print.Saw("qport = 4464\n"));
    }
    // No qport, or one that comes out 0, keeps the one there is: no channel is set up with 0.
    for (const char *line : {"setqport", "setqport 0", "setqport 65536", "setqport x"}) {
        NetPrintCapture print;
        NetProtoTest_Command(line);
        EXPECT_TRUE(print.Saw("setqport usage: setqport <qport>\n")) << line;
        EXPECT_EQ(net_qport, 4464) << line;
    }
    NetProtoTest_Command("setqport -5");
    // The 16 bits are read as signed, so -5 stays -5 and does not become 65531.
    EXPECT_EQ(net_qport, -5);
    // net_qport is global and later channels are set up with it. An ASSERT above would return
    // before this line.
    net_qport = saved;
}

TEST_F(NetChanTest, ShowPacketsLogsSends)
{
    NetProtoTest_SetDvar(showpackets, 2);
    NetPrintCapture print;
    // The logged sizes include the headers: 4 + 10 = 14, 10 + 1232 = 1242 and 10 + 68 = 78. The
    // fragment pair is the offset in the message and the data length.
    const Bytes message = Pattern(1300, 6);
    Netchan_Transmit(&server, 10, message.data(), false);
    Netchan_Transmit(&server, 1300, message.data(), false);
    Netchan_TransmitNextFragment(&server);
    EXPECT_TRUE(print.Saw("[server] send->127.0.0.1 (  14 bytes) : s=1 ack=0\n")) << print.Text();
    EXPECT_TRUE(print.Saw("[server] send 1242 : s=1 fragment=0,1232\n")) << print.Text();
    EXPECT_TRUE(print.Saw("[server] send   78 : s=1 fragment=1232,68\n")) << print.Text();
}

} // namespace
