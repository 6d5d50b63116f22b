/*
 * Tests the NTP client against a fake server on the loopback address, and its reply parser alone.
 * Each fake server builds its reply from the request it receives, so the expected offset is known
 * exactly. SyncWith points the port dvar at that server and runs one sync. The offset is ((T2 -
 * T1) + (T3 - T4)) / 2 and outlives a sync, so tests that rely on an earlier value sync with a
 * good server first.
 */
#include <gtest/gtest.h>

#include <string>

#include "qcommon/com_ntp.h"
#include "support/engine_test_env.h"
#include "support/ntp_fake.h"

namespace {

// Byte positions of three 64-bit timestamps in the 48-byte packet.
enum : size_t {
    ORIGINATE_OFFSET = 24,
    RECEIVE_OFFSET = 32,
    TRANSMIT_OFFSET = 40,
};

// NTP timestamps hold whole seconds in the upper 32 bits and the fraction in the lower 32, so one
// second is 4294967296 units.
const unsigned long long ONE_SECOND = 1ull << 32;

// A server whose clock runs `seconds` ahead: it received and answered at the client's T1 plus
// that many seconds.
std::string AheadBy(const std::string &request, unsigned long long seconds)
{
    std::string reply(NTP_PACKET_SIZE, '\0');
    reply[0] = 0x1C; // version 3, server mode
    // The parser gets T1 from the reply's originate field, so the server has to echo the client's
    // transmit time there.
    const unsigned long long t1 = NtpWireTimestamp(request, TRANSMIT_OFFSET);
    NtpSetWireTimestamp(reply, ORIGINATE_OFFSET, t1);
    NtpSetWireTimestamp(reply, RECEIVE_OFFSET, t1 + seconds * ONE_SECOND);
    NtpSetWireTimestamp(reply, TRANSMIT_OFFSET, t1 + seconds * ONE_SECOND);
    return reply;
}

// The clock stands still, so the reply arrives at the request's own local time (T4 = T1).
class NtpTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        EngineEnv_InitCore();
        NTP_RegisterDvars();
        m_clock.Set(1000);
    }
    // The dvar outlives the fixture, so the default port is put back and later code does not send
    // to a fake server that is gone.
    void TearDown() override { EngineEnv_SetInt("ntp_serverPort", NTP_DEFAULT_PORT); }
    bool SyncWith(NtpFakeServer &server)
    {
        EngineEnv_SetInt("ntp_serverPort", server.Port());
        return NTP_Sync("127.0.0.1");
    }

    EngineTestClock m_clock{1000};
};

} // namespace

TEST_F(NtpTest, OneSecondAheadSetsTheOffset)
{
    NtpFakeServer server([](const std::string &request) { return AheadBy(request, 1); });
    EnginePrintCapture prints;
    ASSERT_TRUE(SyncWith(server));
    EXPECT_TRUE(prints.Saw("Sending request to NTP server 127.0.0.1\n"));
    EXPECT_TRUE(prints.Saw("NTP offset set to: 4294967296 1.000000\n")) << prints.Text();
    // With T4 = T1 both differences are one second, and (1 + 1) / 2 gives 1 s.
    EXPECT_EQ(static_cast<long long>(ONE_SECOND), NTP_GetOffset());

    // The request is a bare client-mode packet carrying only its transmit time.
    const std::vector<std::string> requests = server.Requests();
    ASSERT_EQ(1u, requests.size());
    ASSERT_EQ(static_cast<size_t>(NTP_PACKET_SIZE), requests[0].size());
    // 0x1B is 00 011 011 in bits: no leap warning, version 3, mode 3 for a client.
    EXPECT_EQ(0x1B, static_cast<unsigned char>(requests[0][0]));
    EXPECT_EQ(std::string(TRANSMIT_OFFSET - 1, '\0'), requests[0].substr(1, TRANSMIT_OFFSET - 1));
}

TEST_F(NtpTest, TheCorrectedTimeFollowsTheLatestOffset)
{
    NtpFakeServer oneAhead([](const std::string &request) { return AheadBy(request, 1); });
    ASSERT_TRUE(SyncWith(oneAhead));
    const unsigned long long before = NTP_GetTimeMs();
    NtpFakeServer threeAhead([](const std::string &request) { return AheadBy(request, 3); });
    ASSERT_TRUE(SyncWith(threeAhead));
    // The second offset replaces the first: 3 s - 1 s = 2000 ms. Offsets that added up would give
    // 3000.
    EXPECT_EQ(before + 2000, NTP_GetTimeMs());
    m_clock.Advance(250);
    EXPECT_EQ(before + 2250, NTP_GetTimeMs()) << "the local clock still runs under the offset";
}

TEST_F(NtpTest, AShortReplyIsRefusedAndKeepsTheOffset)
{
    NtpFakeServer good([](const std::string &request) { return AheadBy(request, 1); });
    ASSERT_TRUE(SyncWith(good));
    // 40 bytes end just before the transmit time. The 5 s lead would show in the offset if any of
    // this reply were used.
    NtpFakeServer shortReply([](const std::string &request) { return AheadBy(request, 5).substr(0, 40); });
    EnginePrintCapture prints;
    EXPECT_FALSE(SyncWith(shortReply));
    EXPECT_TRUE(prints.Saw("Got malformed NTP response packet (40)\n")) << prints.Text();
    EXPECT_EQ(static_cast<long long>(ONE_SECOND), NTP_GetOffset());
}

TEST_F(NtpTest, ReplyParserTakesOnlyWholePackets)
{
    NtpPacket reply = {};
    reply.originateTime = 10 * ONE_SECOND;
    reply.receiveTime = 13 * ONE_SECOND;
    reply.transmitTime = 13 * ONE_SECOND;
    NtpPacket wire;
    NTP_SwapPacket(&reply, &wire);
    int64_t offset = 0;
    // Received at T4 = 12 s: ((13 - 10) + (13 - 12)) / 2 = 2 s.
    ASSERT_TRUE(NTP_ReadResponse(reinterpret_cast<const uint8_t *>(&wire), NTP_PACKET_SIZE, 12 * ONE_SECOND, &offset));
    EXPECT_EQ(static_cast<int64_t>(2 * ONE_SECOND), offset);
    // A server behind the client gives a negative offset, truncated toward zero.
    reply.receiveTime = 9 * ONE_SECOND + 1;
    reply.transmitTime = 9 * ONE_SECOND;
    NTP_SwapPacket(&reply, &wire);
    ASSERT_TRUE(NTP_ReadResponse(reinterpret_cast<const uint8_t *>(&wire), NTP_PACKET_SIZE, 10 * ONE_SECOND, &offset));
    // The differences are -1 s + 1 unit and -1 s. Half their sum is -1 s + 0.5 unit, which
    // truncates to -1 s + 1 unit; a right shift would round down to -1 s.
    EXPECT_EQ(-static_cast<int64_t>(ONE_SECOND) + 1, offset);

    EnginePrintCapture prints;
    // 47 and 49 lie one byte either side of the packet size, so a longer packet is refused too,
    // not cut down. -1 is what a failed socket receive returns.
    for (int length : {-1, 0, 47, 49}) {
        EXPECT_FALSE(NTP_ReadResponse(reinterpret_cast<const uint8_t *>(&wire), length, 0, &offset)) << length;
        EXPECT_TRUE(prints.Saw("Got malformed NTP response packet (" + std::to_string(length) + ")\n")) << length;
    }
}

TEST_F(NtpTest, AnUnusableServerAddressIsAWarning)
{
    EnginePrintCapture prints;
    EXPECT_FALSE(NTP_Sync("not an address"));
    EXPECT_TRUE(prints.Saw("Could not connect NTP client socket (")) << prints.Text();
}
