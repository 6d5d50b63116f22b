// Reliable out-of-band messages: the per-destination store and its limits, acknowledgements
// (across the wrap of the numbers), the bundles the frame sends and resends, the time-out and the
// "RA" packet path.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "client/cl_packets.h"
#include "qcommon/net_oob_reliable.h"
#include "qcommon/netproto_test_support.h"

namespace {

netadr_t LoopAdr()
{
    return NetProtoTest_ClientLoopAddress();
}

// The message store is initialised and the loopback queues are emptied on both sides of a test, so
// each one can count on message numbers starting at 0 and on no slot being held by an earlier
// test.
class ReliableMsgs : public ::testing::Test {
protected:
    void SetUp() override
    {
        NetProtoTest_Init();
        RMsg_Init();
        NetProtoTest_DrainQueues();
    }
    void TearDown() override
    {
        RMsg_Init();
        NetProtoTest_DrainQueues();
    }
    // The length includes the terminator: Send(to, 400) builds 399 fill characters, and the store
    // counts them as 400 bytes. It must be at least 1, since length - 1 is the size of the string.
    static bool Send(netadr_t to, int length, char fill = 'a')
    {
        const std::string text(length - 1, fill);
        return RMsg_SendReliableText(NS_SERVER, to, text.c_str());
    }
    static int Outstanding(netadr_t to) { return RMsg_CountOutstandingMessages(RMsg_GetClientSlot(to)); }
    // The oldest packet that reached the first local client.
    static std::vector<uint8_t> Receive()
    {
        // Static to keep 64 KB off the stack. The bytes are copied into the returned vector, so a
        // later call does not change an earlier result; an empty vector means that nothing was
        // waiting.
        static uint8_t data[0x10000];
        msg_t msg;
        MSG_Init(&msg, data, sizeof(data));
        netadr_t from;
        if (!NET_GetLoopPacket(NS_CLIENT1, &from, &msg))
            return {};
        return std::vector<uint8_t>(data, data + msg.cursize);
    }
    // Builds the expected bytes of a bundle: the out-of-band prefix, 'R' and a newline, then for
    // each record the number, a zero byte and the text with its terminator. {1, "go"} becomes 01
    // 00 'g' 'o' 00. The number is cut to one byte, which is enough for the values used here.
    static std::vector<uint8_t> Bundle(std::initializer_list<std::pair<int, const char *>> records)
    {
        std::vector<uint8_t> b = {0xFF, 0xFF, 0xFF, 0xFF, 'R', '\n'};
        for (const auto &[sequence, text] : records) {
            b.push_back(static_cast<uint8_t>(sequence));
            b.push_back(0);
            b.insert(b.end(), text, text + strlen(text) + 1);
        }
        return b;
    }
};

TEST_F(ReliableMsgs, TwentyMessagesAreKeptAndTheTwentyFirstIsRefused)
{
    const netadr_t to = NetProtoTest_IpAddress(5);
    // Twenty messages of 10 bytes take 200 bytes, far below the 800 that the next test stores, so
    // it is the count and not the space that refuses the next one.
    for (int i = 0; i < MAX_RELIABLE_MSGS; ++i)
        ASSERT_TRUE(Send(to, 10)) << i;
    NetPrintCapture print;
    EXPECT_FALSE(Send(to, 10));
    EXPECT_TRUE(print.Saw("Client at 10.0.0.5 already has 20 pending reliable messages - unable to add another "
                          "message\n"));
    EXPECT_EQ(Outstanding(to), 20);
}

TEST_F(ReliableMsgs, AFullBufferRefusesUntilAcknowledgedBytesAreShiftedOut)
{
    const netadr_t to = LoopAdr();
    ASSERT_TRUE(Send(to, 400, 'a'));
    ASSERT_TRUE(Send(to, 400, 'b'));
    {
        NetPrintCapture print;
        // Only two messages are pending, so the count limit plays no part: 800 bytes are held and
        // another 400 do not fit.
        EXPECT_FALSE(Send(to, 400, 'c'));
        EXPECT_TRUE(print.Saw("Client at 127.0.0.1 already has 800 pending reliable bytes of messages, unable to add "
                              "another 400 bytes\n"));
    }
    // Releasing number 0 frees the 400 bytes at the front. The third message then fits only if the
    // second one has been moved down.
    RMsg_ReceiveAck(to, 0);
    EXPECT_EQ(Outstanding(to), 1);
    ASSERT_TRUE(Send(to, 400, 'c'));
    EXPECT_EQ(Outstanding(to), 2);

    // Both pending messages are whole after the compaction.
    NetTestClock clock(500);
    RMsg_Frame();
    const std::string b(399, 'b');
    const std::string c(399, 'c');
    EXPECT_EQ(Receive(), Bundle({{1, b.c_str()}, {2, c.c_str()}}));
    RMsg_ReceiveAck(to, 2);
    EXPECT_EQ(Outstanding(to), 0);
}

TEST_F(ReliableMsgs, AnAckReleasesEveryMessageUpToItsNumber)
{
    const netadr_t to = NetProtoTest_IpAddress(7);
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(Send(to, 10));
    RMsg_ReceiveAck(to, 7); // matches nothing pending
    EXPECT_EQ(Outstanding(to), 3);
    // Acknowledgements are cumulative: 1 releases both 0 and 1 and leaves 2 pending.
    RMsg_ReceiveAck(to, 1);
    EXPECT_EQ(Outstanding(to), 1);
    RMsg_ReceiveAck(to, 1); // already released
    EXPECT_EQ(Outstanding(to), 1);
    RMsg_ReceiveAck(to, 2);
    EXPECT_EQ(Outstanding(to), 0);

    // A destination with nothing pending is free: the next address takes its slot.
    const int slot = RMsg_GetClientSlot(to);
    EXPECT_EQ(RMsg_GetClientSlot(NetProtoTest_IpAddress(8)), slot);

    // Clearing drops what is pending at once.
    ASSERT_TRUE(Send(NetProtoTest_IpAddress(8), 10));
    RMsg_ClearClient(NetProtoTest_IpAddress(8));
    EXPECT_EQ(Outstanding(NetProtoTest_IpAddress(8)), 0);
}

TEST_F(ReliableMsgs, AcknowledgementsReleaseAcrossTheWrapOfTheNumbers)
{
    const netadr_t to = NetProtoTest_IpAddress(10);
    // Numbers 0..249 come and go.
    for (int i = 0; i < 250; ++i) {
        // Each message is acknowledged before the next is sent, so neither the count nor the byte
        // limit is reached while the numbers advance.
        ASSERT_TRUE(Send(to, 4));
        RMsg_ReceiveAck(to, i);
    }
    for (int i = 0; i < 10; ++i)
        ASSERT_TRUE(Send(to, 10)); // 250..255, then 0..3
    // Number 1 was sent after 255, so this releases 250..255, 0 and 1, eight of the ten. A plain
    // "less than or equal" test would miss 250..255.
    RMsg_ReceiveAck(to, 1);
    EXPECT_EQ(Outstanding(to), 2);
    RMsg_ReceiveAck(to, 3);
    EXPECT_EQ(Outstanding(to), 0);
}

TEST_F(ReliableMsgs, UnknownSendersAreRefusedWhenEverySlotIsTaken)
{
    // Every address keeps one unacknowledged message, which stops its slot from being handed to
    // another address.
    for (int i = 0; i < MAX_DEST_CLIENTS; ++i)
        ASSERT_TRUE(Send(NetProtoTest_IpAddress(static_cast<uint8_t>(100 + i)), 5));
    NetPrintCapture print;
    RMsg_ReceiveAck(NetProtoTest_IpAddress(3), 0);
    EXPECT_TRUE(print.Saw("Received reliable packet ack for sequence 0 from unknown IP 10.0.0.3\n"));
    EXPECT_FALSE(Send(NetProtoTest_IpAddress(4), 5));
    EXPECT_TRUE(print.Saw("Unable to get slot for outbound packet - we either ran out of slots or the destination IP "
                          "is already dead\n"));
}

TEST_F(ReliableMsgs, TheFrameSendsBundlesResendsThemAndGivesUp)
{
    NetTestClock clock(10000);
    const netadr_t to = LoopAdr();
    ASSERT_TRUE(RMsg_SendReliableText(NS_SERVER, to, "hostquit"));
    uint8_t data[8];
    msg_t message;
    MSG_Init(&message, data, sizeof(data));
    // MSG_WriteString also writes the terminator, so the data call stores the same kind of record
    // as the text call and both look alike in the bundle.
    MSG_WriteString(&message, "go");
    ASSERT_TRUE(RMsg_SendReliableData(NS_SERVER, to, &message));

    RMsg_Frame();
    EXPECT_EQ(Receive(), Bundle({{0, "hostquit"}, {1, "go"}}));
    // The resend interval is 300 ms: at 299 ms the frame stays silent, and one more millisecond
    // makes it repeat the whole bundle.
    clock.Advance(299);
    RMsg_Frame();
    EXPECT_TRUE(Receive().empty());
    clock.Advance(1);
    RMsg_Frame();
    EXPECT_EQ(Receive(), Bundle({{0, "hostquit"}, {1, "go"}}));

    // What is acknowledged is no longer sent; a new message goes out at the next frame.
    RMsg_ReceiveAck(to, 0);
    ASSERT_TRUE(RMsg_SendReliableText(NS_SERVER, to, "next"));
    // The clock has not moved since the last bundle, so it is the new message that triggers this
    // one. Number 1 travels along although its own resend is not yet due.
    RMsg_Frame();
    EXPECT_EQ(Receive(), Bundle({{1, "go"}, {2, "next"}}));

    // No acknowledgement for reliableTimeoutTime: the destination is given up.
    clock.Advance(20001);
    NetPrintCapture print;
    RMsg_Frame();
    EXPECT_TRUE(Receive().empty());
    EXPECT_TRUE(print.Saw("did not acknowledge 2 reliable messages in time"));
    EXPECT_EQ(Outstanding(to), 0);
}

TEST_F(ReliableMsgs, RaPacketsReachTheAcknowledgementThroughTheClientPacketPath)
{
    const netadr_t to = LoopAdr();
    // Only the low byte of the number is sent: 257 goes out as "1". The packet ends at the digit,
    // without a terminator.
    RMsg_SendAck(to, 257);
    const std::vector<uint8_t> ack = Receive();
    const std::vector<uint8_t> expect = {0xFF, 0xFF, 0xFF, 0xFF, 'R', 'A', ' ', '1'};
    EXPECT_EQ(ack, expect);

    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(Send(to, 6));
    uint8_t data[64];
    msg_t msg;
    MSG_Init(&msg, data, sizeof(data));
    MSG_WriteLong(&msg, -1);
    MSG_WriteString(&msg, "RA 1");
    // The sender's address selects the store entry, so it must be the address the three messages
    // were sent to. "RA 1" releases 0 and 1 and leaves number 2.
    EXPECT_TRUE(CL_PacketEvent(0, to, &msg, 0, false));
    EXPECT_EQ(Outstanding(to), 1);

    // Only the exact word acknowledges.
    MSG_Init(&msg, data, sizeof(data));
    MSG_WriteLong(&msg, -1);
    MSG_WriteString(&msg, "RAX 2");
    CL_PacketEvent(0, to, &msg, 0, false);
    EXPECT_EQ(Outstanding(to), 1);
}

} // namespace
