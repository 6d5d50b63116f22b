/*
 * Exercises the packet layer below the channels: payload checksums, address text and comparison,
 * out-of-band sends, the wake-up of the server, identifier text, the deferral queues and the
 * migration buffer. Sends are checked end to end through the loopback queues, where a packet sent
 * to one local network id is read back from the queue of that id. Refusals often return the same
 * value as an ordinary failure, so the tests also capture prints and assertions to tell the cases
 * apart. The queues and the showpackets dvar are global, and the fixture resets them around each
 * test.
 */
#include <poll.h>

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "qcommon/netproto_test_support.h"
#include "win32/win_identity.h"
#include "win32/win_threads.h"

namespace {

// The port is stored exactly as given, with no byte swap, so a test can supply either byte order.
// The source defaults to the server and the handle to 0; comparisons may look at both.
netadr_t IpAdr(uint8_t a, uint8_t b, uint8_t c, uint8_t d, uint16_t port, int localNetID = NS_SERVER,
               uint16_t handle = 0)
{
    netadr_t adr{};
    adr.ip[0] = a;
    adr.ip[1] = b;
    adr.ip[2] = c;
    adr.ip[3] = d;
    adr.port = port;
    adr.type = NA_IP;
    adr.localNetID = static_cast<netsrc_t>(localNetID);
    adr.addrHandleIndex = handle;
    return adr;
}

// The id goes into both the port and the local network id. A packet sent to LoopAdr(NS_CLIENT2) is
// the one that Receive(NS_CLIENT2) returns.
netadr_t LoopAdr(int id)
{
    netadr_t adr{};
    NET_SetLoopbackAddress(&adr);
    adr.port = static_cast<uint16_t>(id);
    adr.localNetID = static_cast<netsrc_t>(id);
    return adr;
}

class NetOobTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        NetProtoTest_Init();
        NetProtoTest_DrainQueues();
    }
    void TearDown() override
    {
        // Packet logging is global and would add prints to the tests that follow.
        NetProtoTest_SetDvar(showpackets, 0);
        NetProtoTest_DrainQueues();
    }
    // The oldest packet waiting for local network id sock.
    std::vector<uint8_t> Receive(netsrc_t sock, netadr_t *from = nullptr)
    {
        static uint8_t data[0x10000];
        msg_t msg;
        MSG_Init(&msg, data, sizeof(data));
        netadr_t adr;
        if (!NET_GetLoopPacket(sock, &adr, &msg))
            return {};
        // The address is handed over only when a packet was found; on an empty queue the caller's
        // address keeps its old contents.
        if (from)
            *from = adr;
        return std::vector<uint8_t>(data, data + msg.cursize);
    }
};

TEST_F(NetOobTest, PayloadChecksum)
{
    const uint8_t one[] = {0x01};
    const uint8_t lowSecond[] = {0x00, 0x01};
    const uint8_t highFirst[] = {0x01, 0x00};
    const uint8_t three[] = {0x01, 0x02, 0x03};
    // The checksum is the complement of a sum of 16-bit words, high byte first. A last odd byte is
    // added as a low byte: 01 02 03 gives 0x0102 + 0x0003 = 0x0105, complemented to 0xFEFA. For
    // the same reason a lone 01 equals 00 01 but not 01 00.
    EXPECT_EQ(NET_ChecksumPayload(one, 1), 0xFFFE);
    EXPECT_EQ(NET_ChecksumPayload(lowSecond, 2), 0xFFFE);
    EXPECT_EQ(NET_ChecksumPayload(highFirst, 2), 0xFEFF);
    EXPECT_EQ(NET_ChecksumPayload(three, 3), 0xFEFA);
    // Carries fold back into the low half.
    const uint8_t carry[] = {0xFF, 0xFF, 0x00, 0x02};
    // 0xFFFF + 0x0002 = 0x10001; the carry is added to the low half, which gives 0x0002 before the
    // complement.
    EXPECT_EQ(NET_ChecksumPayload(carry, 4), static_cast<uint16_t>(~0x0002u));
}

TEST_F(NetOobTest, ChecksumTrailerIsVerified)
{
    uint8_t datagram[8];
    const int sum = NET_CopyPayloadWithChecksum(datagram, reinterpret_cast<const uint8_t *>("abcde"), 5);
    ASSERT_GE(sum, 0);
    const uint16_t stored = static_cast<uint16_t>(sum);
    // The trailer starts at the odd offset 5, so it is copied with memcpy instead of being written
    // through a 16-bit pointer.
    memcpy(datagram + 5, &stored, 2);
    EXPECT_EQ(NET_VerifyChecksum(datagram, 7), 5);
    // One byte is too short to hold the two-byte trailer, so there is no payload length to return.
    EXPECT_EQ(NET_VerifyChecksum(datagram, 1), -1);

    // Only the trailer is changed. The sum computed from the payload is therefore still the
    // original one, and the message must show it beside the altered value.
    datagram[6] ^= 0x40;
    NetPrintCapture print;
    EXPECT_EQ(NET_VerifyChecksum(datagram, 7), -1);
    char expected[128];
    uint16_t bad;
    memcpy(&bad, datagram + 5, 2);
    snprintf(expected, sizeof(expected),
             "Packet checksum failure, packet len (including sum) = 7  sum: 0x%x check: 0x%x\n", sum, bad);
    EXPECT_TRUE(print.Saw(expected)) << print.Text();
    // The failure also dumps the packet in hex; these are the letters "abcde".
    EXPECT_TRUE(print.Saw("61 62 63 64 65 "));
}

TEST_F(NetOobTest, OversizePayloadFailsTheCopy)
{
    NetAssertCapture asserts;
    std::vector<uint8_t> payload(MAX_PACKETLEN + 1, 7);
    std::vector<uint8_t> dest(MAX_PACKETLEN + 2, 0);
    EXPECT_EQ(NET_CopyPayloadWithChecksum(dest.data(), payload.data(), MAX_PACKETLEN + 1), -1);
    EXPECT_TRUE(asserts.Saw("paylen exceeds MAX_PACKETLEN"));
    // The length is checked before anything is copied, so the destination is untouched. -1 cannot
    // be mistaken for a checksum, which is never negative.
    EXPECT_EQ(dest[0], 0);
    EXPECT_GE(NET_CopyPayloadWithChecksum(dest.data(), payload.data(), MAX_PACKETLEN), 0);
}

TEST_F(NetOobTest, AddressText)
{
    netadr_t adr = IpAdr(10, 1, 2, 3, 28960, 4, 7);
    // The long form is address, port, handle index and, in brackets, the local network id. The
    // short form stops after the port.
    EXPECT_STREQ(NET_AdrToString(adr), "10.1.2.3:28960:7 (4)");
    EXPECT_STREQ(NET_AdrToStringShort(adr), "10.1.2.3:28960");
    EXPECT_STREQ(NET_AdrToString(LoopAdr(0)), "loopback");
    netadr_t bot{};
    EXPECT_STREQ(NET_AdrToString(bot), "unknown");
    {
        // The long form shows the port in host order, the short form as stored.
        NetClientPlatform console(CLIENT_PLATFORM_XENON);
        // 28960 is 0x7120, so its swapped form is 0x2071. The long form swaps it back to 28960,
        // while the short form prints the stored value, 8305.
        adr.port = 0x2071; // 28960 stored big-endian
        EXPECT_STREQ(NET_AdrToString(adr), "10.1.2.3:28960:7 (4)");
        EXPECT_STREQ(NET_AdrToStringShort(adr), "10.1.2.3:8305");
    }
}

TEST_F(NetOobTest, AddressOrdering)
{
    const netadr_t a = IpAdr(1, 2, 3, 4, 100, 4);
    // The sources are not compared for plain equality: 4 and 0 match here, while 1 and 2 in the
    // next line do not.
    EXPECT_TRUE(NET_CompareAdr(a, IpAdr(1, 2, 3, 4, 100, 0)));
    EXPECT_FALSE(NET_CompareAdr(IpAdr(1, 2, 3, 4, 100, 1), IpAdr(1, 2, 3, 4, 100, 2)));
    EXPECT_FALSE(NET_CompareAdr(a, IpAdr(1, 2, 3, 4, 101)));
    // The base comparison ignores the port but still looks at the address, the handle index and
    // the source, as the next lines show one at a time.
    EXPECT_TRUE(NET_CompareBaseAdr(a, IpAdr(1, 2, 3, 4, 101)));
    EXPECT_FALSE(NET_CompareBaseAdr(a, IpAdr(1, 2, 3, 5, 100)));
    EXPECT_FALSE(NET_CompareBaseAdr(a, IpAdr(1, 2, 3, 4, 100, 4, 1)));
    EXPECT_FALSE(NET_CompareBaseAdr(IpAdr(1, 2, 3, 4, 1, 1), IpAdr(1, 2, 3, 4, 1, 2)));
    // Both the port and the source differ here, and neither counts.
    EXPECT_TRUE(NET_CompareBaseAdrIgnoringSource(IpAdr(1, 2, 3, 4, 1, 1), IpAdr(1, 2, 3, 4, 9, 2)));
    const netadr_t higherIp = IpAdr(1, 2, 3, 5, 100);
    EXPECT_LT(NET_CompareAdrSigned(&a, &higherIp), 0);
    const netadr_t higherPort = IpAdr(1, 2, 3, 4, 200);
    EXPECT_LT(NET_CompareAdrSigned(&a, &higherPort), 0);
    EXPECT_GT(NET_CompareAdrSigned(&higherPort, &a), 0);
    const netadr_t loop0 = LoopAdr(0);
    const netadr_t loop4 = LoopAdr(4);
    EXPECT_NE(NET_CompareAdrSigned(&a, &loop0), 0);
    // The signed comparison treats all loopback addresses alike, but the base comparison below
    // tells ids 0 and 4 apart. The two cannot be exchanged for loopback clients.
    EXPECT_EQ(NET_CompareAdrSigned(&loop0, &loop4), 0);
    EXPECT_FALSE(NET_CompareBaseAdr(loop0, loop4));

    NetPrintCapture print;
    netadr_t odd = a;
    // A type outside the known ones is reported but still compares as equal, so the result alone
    // does not reveal the bad type.
    odd.type = static_cast<netadrtype_t>(3);
    EXPECT_TRUE(NET_CompareAdr(odd, odd));
    EXPECT_TRUE(NET_CompareBaseAdr(odd, odd));
    EXPECT_TRUE(print.Saw("NET_CompareAdrSigned: bad address type\n"));
    EXPECT_TRUE(print.Saw("NET_CompareBaseAdrSigned: bad address type\n"));

    EXPECT_TRUE(NET_IsLocalAddress(loop0));
    EXPECT_TRUE(NET_IsLocalIP(loop0));
    EXPECT_FALSE(NET_IsLocalAddress(a));
    EXPECT_TRUE(NET_IsNullIP(IpAdr(0, 0, 0, 0, 0)));
}

TEST_F(NetOobTest, StringToAddress)
{
    netadr_t adr;
    ASSERT_TRUE(NET_StringToAdr("192.168.1.20", &adr));
    EXPECT_EQ(adr.type, NA_IP);
    EXPECT_EQ(adr.port, NET_DEFAULT_PORT);
    EXPECT_EQ(adr.ip[0], 192);
    EXPECT_EQ(adr.ip[3], 20);
    ASSERT_TRUE(NET_StringToAdr("192.168.1.20:28960", &adr));
    EXPECT_EQ(adr.port, 28960);
    ASSERT_TRUE(NET_StringToAdr("localhost", &adr));
    EXPECT_EQ(adr.type, NA_LOOPBACK);
    EXPECT_TRUE(NET_IsLocalIP(adr));
    EXPECT_FALSE(NET_StringToAdr("255.255.255.255", &adr));
    // The address still held the loopback from the call before, so this shows that a refused
    // string overwrites the type.
    EXPECT_EQ(adr.type, NA_BAD);

    // Only the exact lower-case word is the loopback: LOCALHOST goes to the host look-up.
    if (NET_StringToAdr("LOCALHOST", &adr))
        EXPECT_EQ(adr.type, NA_IP);
    else
        EXPECT_EQ(adr.type, NA_BAD);
}

TEST_F(NetOobTest, OutOfBandPrintGoesAsMinusOneAndTheText)
{
    ASSERT_TRUE(NET_OutOfBandPrint(NS_CLIENT1, LoopAdr(NS_SERVER), "getchallenge"));
    netadr_t from;
    std::vector<uint8_t> got = Receive(NS_SERVER, &from);
    // Four prefix bytes and the 12 letters of the text: the terminator is not sent.
    ASSERT_EQ(got.size(), 16u);
    EXPECT_EQ(0, memcmp(got.data(), "\xFF\xFF\xFF\xFFgetchallenge", 16));
    EXPECT_EQ(from.type, NA_LOOPBACK);
    // A loopback sender has no IP address; the receiver recognises it by its id, found in both the
    // port and the source.
    EXPECT_EQ(from.port, NS_CLIENT1);
    EXPECT_EQ(from.localNetID, NS_CLIENT1);
    EXPECT_TRUE(NET_IsNullIP(from));

    // The zero in the middle shows that data is sent by its length and does not end at a zero as
    // text does.
    const uint8_t body[] = {1, 2, 0, 3};
    ASSERT_TRUE(NET_OutOfBandData(NS_SERVER, LoopAdr(NS_CLIENT2), body, 4));
    ASSERT_TRUE(NET_OutOfBandVoiceData(NS_SERVER, LoopAdr(NS_CLIENT2), body, 4));
    for (int i = 0; i < 2; ++i) {
        got = Receive(NS_CLIENT2, &from);
        ASSERT_EQ(got.size(), 8u);
        EXPECT_EQ(0, memcmp(got.data() + 4, body, 4));
        EXPECT_EQ(from.localNetID, NS_SERVER);
    }
}

TEST_F(NetOobTest, OutOfBandSizeLimit)
{
    loopbackQueues[NS_SERVER].maxPackets = 32;
    // The loopback queue cannot hold a packet this large, so send to a bot: nothing is queued,
    // the size check alone decides.
    netadr_t bot{};
    // With the four prefix bytes, 65531 characters make 65535 bytes, the largest size accepted.
    // One more character trips the assertion, whose message gives the size without the prefix.
    std::string text(65531, 'x');
    NetAssertCapture asserts;
    EXPECT_FALSE(NET_OutOfBandPrint(NS_SERVER, bot, text.c_str()));
    // A send to a bot returns false in any case, so the number of assertions is what separates an
    // accepted size from a refused one.
    EXPECT_EQ(asserts.Count(), 0);
    text.push_back('x');
    EXPECT_FALSE(NET_OutOfBandPrint(NS_SERVER, bot, text.c_str()));
    EXPECT_TRUE(asserts.Saw("OOB Packet is 65532 bytes - too large to send"));
    std::vector<uint8_t> data(0xFFFC, 1);
    EXPECT_FALSE(NET_OutOfBandData(NS_SERVER, bot, data.data(), 0xFFFC));
    EXPECT_EQ(asserts.Count(), 2);
}

TEST_F(NetOobTest, RoutingByAddressType)
{
    netadr_t bot{};
    netadr_t bad = IpAdr(1, 2, 3, 4, 5);
    bad.type = NA_BAD;
    const uint8_t data[] = {0xFF, 0xFF, 0xFF, 0xFF, 'x'};
    EXPECT_FALSE(NET_SendPacketForSource(NS_SERVER, 5, data, bot));
    EXPECT_FALSE(NET_SendPacketForSource(NS_SERVER, 5, data, bad));
    NetProtoTest_SetDvar(showpackets, 1);
    NetPrintCapture print;
    EXPECT_TRUE(NET_SendPacketForSource(NS_SERVER, 5, data, LoopAdr(NS_CLIENT3)));
    EXPECT_TRUE(print.Saw("[server] send packet    5\n"));
    EXPECT_EQ(Receive(NS_CLIENT3).size(), 5u);
}

// The server thread sleeps on its wake descriptor between frames: only a packet for the server
// makes it readable.
TEST_F(NetOobTest, LoopbackPacketForTheServerWakesItsWait)
{
    auto wakeReadable = [] {
        // A time-out of 0 makes poll return at once, so the lambda only looks at the state and
        // does not consume the wake-up.
        pollfd fd = {Sys_ServerWakeFd(), POLLIN, 0};
        return poll(&fd, 1, 0) == 1;
    };
    ASSERT_GE(Sys_ServerWakeFd(), 0);
    // Earlier packets for the server may have left the descriptor readable, which would hide the
    // result of the first check.
    Sys_DrainServerWakeFd();
    const uint8_t data[] = {0xFF, 0xFF, 0xFF, 0xFF, 'x'};
    NET_SendLoopPacket(NS_SERVER, 5, data, LoopAdr(NS_CLIENT3));
    EXPECT_FALSE(wakeReadable());
    NET_SendLoopPacket(NS_CLIENT3, 5, data, LoopAdr(NS_SERVER));
    EXPECT_TRUE(wakeReadable());
    Sys_DrainServerWakeFd();
    EXPECT_FALSE(wakeReadable());
}

TEST_F(NetOobTest, LoggedConnectTextHidesThePassword)
{
    NetProtoTest_SetDvar(showpackets, 2);
    NetPrintCapture print;
    NET_OutOfBandPrint(NS_CLIENT1, LoopAdr(NS_SERVER),
                       "connect \"\\name\\bob\\password\\hunter2\\rate\\25000\"");
    const std::string text = print.Text();
    EXPECT_EQ(text.find("hunter2"), std::string::npos) << text;
    // Only the value is masked; the keys and the values around it stay readable in the log.
    EXPECT_NE(text.find("\\password\\*******\\rate\\25000"), std::string::npos) << text;
    // What goes on the wire is unchanged.
    std::vector<uint8_t> got = Receive(NS_SERVER);
    EXPECT_NE(std::string(got.begin(), got.end()).find("hunter2"), std::string::npos);
}

TEST_F(NetOobTest, IdentifierText)
{
    char text[80];
    // The low 32-bit word comes first, each word with its highest digit first: 0x00112233'44556677
    // prints as 44556677 followed by 00112233.
    Com_UInt64ToHexWords(0x0011223344556677ull, text);
    EXPECT_STREQ(text, "4455667700112233");
    const uint64_t v = 0xABCDEFull;
    // No leading zeros are written, unlike in the word form above.
    Com_UInt64ToHex(&v, text);
    EXPECT_STREQ(text, "abcdef");
    Com_UInt64ToDecimal(&v, text);
    EXPECT_STREQ(text, "11259375");
    uint64_t out;
    EXPECT_EQ(Com_ParseUInt64Hex("ffffffffffffffff", &out), 0xFFFFFFFFFFFFFFFFull);
    EXPECT_EQ(Com_ParseUInt64Decimal("18446744073709551615", &out), 0xFFFFFFFFFFFFFFFFull);

    const uint8_t bytes[] = {0x00, 0xAB, 0x7F};
    // Three bytes need six digits and a terminator, so 7 just fits. With 6 the last pair is
    // dropped whole and no half byte is written.
    Com_BytesToHex(bytes, 3, text, 7);
    EXPECT_STREQ(text, "00ab7f");
    Com_BytesToHex(bytes, 3, text, 6); // no room for the third pair
    EXPECT_STREQ(text, "00ab");
    uint8_t back[3] = {};
    Com_HexToBytes("00AB7f", 6, back, 3);
    EXPECT_EQ(0, memcmp(back, bytes, 3));

    XNADDR a;
    for (int i = 0; i < XNADDR_SIZE; ++i)
        a.addrBuff[i] = static_cast<uint8_t>(i * 7);
    char xn[2 * XNADDR_SIZE + 1];
    NET_XNAddrToString(&a, xn);
    // Two digits for each byte: 74 digits are 37 bytes.
    EXPECT_EQ(strlen(xn), 74u);
    XNADDR b{};
    EXPECT_TRUE(NET_StringToXNAddr(xn, &b));
    EXPECT_TRUE(NET_CompareXNAddr(&a, &b));
    // A character that is not a hex digit makes the whole text invalid, and so does a text that is
    // too short.
    xn[10] = 'z';
    EXPECT_FALSE(NET_StringToXNAddr(xn, &b));
    EXPECT_FALSE(NET_StringToXNAddr("0011", &b));

    SessionInfo info{};
    info.sessionID.ab[0] = 1;
    info.sessionID.ab[7] = 255;
    info.keyExchangeKey.ab[0] = 0x5E;
    // The id is printed as decimal bytes. The key was given a nonzero byte, yet it does not appear
    // in the text.
    EXPECT_STREQ(NET_SessionInfoToString(&info), "session 1.0.0.0.0.0.0.255 host ");
}

// The deferral queues hand packets between threads with their target local network id; each
// end asserts the thread it belongs to (observed here from the main thread).
TEST_F(NetOobTest, DeferredPacketsKeepTheirTarget)
{
    uint8_t data[32] = "deferred body";
    msg_t msg;
    MSG_Init(&msg, data, sizeof(data));
    // The 13 characters of the text and its terminator.
    msg.cursize = 14;
    msg.targetLocalNet = NS_CLIENT2;
    // The source differs from the target in the message, so a queue that mixed up the two would be
    // noticed.
    const netadr_t from = IpAdr(5, 6, 7, 8, 99, NS_CLIENT3);
    {
        NetAssertCapture asserts;
        NET_DeferPacket(&from, &msg);
        // The capture lets the test go on after the thread assertion; the packet is queued all the
        // same, as the read below shows.
        EXPECT_TRUE(asserts.Saw("(Sys_IsServerThread())"));
    }
    uint8_t back[64] = {};
    msg_t in;
    MSG_Init(&in, back, sizeof(back));
    netadr_t got;
    ASSERT_TRUE(NET_GetDeferredClientPacket(&got, &in));
    EXPECT_EQ(in.cursize, 14);
    EXPECT_STREQ(reinterpret_cast<char *>(back), "deferred body");
    EXPECT_EQ(in.targetLocalNet, NS_CLIENT2);
    EXPECT_TRUE(NET_CompareAdr(got, from));
    // The client packets have a queue of their own: the other one is still empty.
    EXPECT_FALSE(NET_GetDeferredPacket(&got, &in));

    // Packets the client's packet thread passes on come before the socket's.
    msg.targetLocalNet = NS_SERVER;
    {
        NetAssertCapture asserts;
        NET_DeferNonVoicePacket(&from, &msg);
        EXPECT_TRUE(asserts.Saw("(Sys_IsRenderThread())"));
    }
    MSG_Init(&in, back, sizeof(back));
    ASSERT_TRUE(NET_GetClientPacket(&got, &in));
    EXPECT_EQ(in.cursize, 14);
    // The new target tells this packet from the first one, which carries the same body.
    EXPECT_EQ(in.targetLocalNet, NS_SERVER);
}

TEST_F(NetOobTest, MigrationBuffer)
{
    // The buffer is global state, so the test first brings it to the empty state.
    Migration_ClearBuffer();
    EXPECT_EQ(Migration_GetBuffer(), nullptr);
    EXPECT_EQ(Migration_GetBufferSize(), 0);
    uint8_t buffer[16] = {};
    Migration_SetBuffer(buffer, sizeof(buffer));
    // The buffer is kept by pointer and not copied, so it must outlive its registration; the test
    // clears it before the array goes out of scope.
    EXPECT_EQ(Migration_GetBuffer(), buffer);
    EXPECT_EQ(Migration_GetBufferSize(), 16);
    // Setting the buffer writes into its last byte, so the memory must be writable and the size
    // exact.
    EXPECT_EQ(buffer[15], 0xAA);
    Migration_ClearBuffer();
    EXPECT_EQ(Migration_GetBuffer(), nullptr);
}

} // namespace
