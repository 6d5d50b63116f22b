#include <gtest/gtest.h>

#include "Nimbrel/bdSocket/bdDiscoveryPackets.h"
#include "Nimbrel/bdSocket/bdIPDiscoveryClient.h"
#include "Nimbrel/bdSocket/bdNATTypeDiscoveryClient.h"
#include "support/bd_net_support.h"
#include "support/bd_peer_support.h"
#include "support/bd_test_support.h"

namespace {
// A client's socket on loopback against the discovery stand-in, on the test clock.
class bdDiscoveryClientsTest : public bdLibraryTest {
protected:
    void SetUp() override
    {
        bdLibraryTest::SetUp();
        ASSERT_TRUE(m_server.started());
        m_log.clear();
    }

    // The server answers what it was sent; the next datagram of the client's socket, if one
    // came, goes to the pump (length 0 otherwise).
    template <class Client> void ServeAndPump(Client &client, bool waitForReply = true)
    {
        m_server.serveWaiting();
        if (waitForReply)
            bdTest_WaitReadable({&m_socket.socket()});
        uint8_t buffer[1288];
        bdAddr sender;
        const int32_t received = m_socket.socket().receiveFrom(sender, buffer, sizeof(buffer));
        client.pump(sender, buffer, received > 0 ? static_cast<uint32_t>(received) : 0);
    }
    template <class Client> void PumpNothing(Client &client) { client.pump(bdAddr(), nullptr, 0); }

    bdTestClock m_clock;
    bdLogCapture m_log;
    bdTestDiscoveryServer m_server;
    bdTestSocket m_socket;
};
} // namespace

TEST_F(bdDiscoveryClientsTest, TheServerEchoesThePublicAddress)
{
    bdIPDiscoveryClient client;
    ASSERT_TRUE(client.init(&m_socket.socket(), m_server.primaryAddr(), bdIPDiscoveryConfig()));
    EXPECT_FALSE(client.init(&m_socket.socket(), m_server.primaryAddr(), bdIPDiscoveryConfig()));
    EXPECT_EQ(1, m_log.count("init() called multiple times."));
    ServeAndPump(client);
    ASSERT_EQ(bdIPDiscoveryClient::BD_IP_DISC_SUCCESS, client.getStatus());
    EXPECT_TRUE(client.getPublicAddress() == m_socket.addr());
    EXPECT_EQ(1, m_server.ipRequests);
}

// Six requests half a second apart, then the pump after the sixth gives up.
TEST_F(bdDiscoveryClientsTest, AnUnansweredRequestIsSentSixTimesThenGivenUp)
{
    m_server.answers.ip = false;
    bdIPDiscoveryClient client;
    ASSERT_TRUE(client.init(&m_socket.socket(), m_server.primaryAddr(), bdIPDiscoveryConfig()));
    for (int resend = 1; resend <= 5; ++resend) {
        PumpNothing(client);
        m_clock.advanceMilliseconds(501);
        PumpNothing(client);
        ASSERT_EQ(bdIPDiscoveryClient::BD_IP_DISC_RUNNING, client.getStatus());
    }
    m_server.serveWaiting();
    EXPECT_EQ(6, m_server.ipRequests);
    EXPECT_EQ(1, m_log.count("IP Discovery failed. Retrying. (5/5)"));
    PumpNothing(client);
    EXPECT_EQ(bdIPDiscoveryClient::BD_IP_DISC_FAILED, client.getStatus());
    EXPECT_EQ(1, m_log.count("IP Discovery failed with 5 retries, giving up. "));
    EXPECT_FALSE(client.getPublicAddress().getAddress().isValid());
}

// Replies count only from the server asked.
TEST_F(bdDiscoveryClientsTest, AReplyFromAnotherAddressIsIgnored)
{
    bdIPDiscoveryClient client;
    ASSERT_TRUE(client.init(&m_socket.socket(), m_server.primaryAddr(), bdIPDiscoveryConfig()));
    const bdTestBytes reply = bdTestPacket::IPDiscoveryReply(31, m_socket.addr());
    client.pump(m_server.secondaryAddr(), reply.data(), static_cast<uint32_t>(reply.size()));
    EXPECT_EQ(bdIPDiscoveryClient::BD_IP_DISC_RUNNING, client.getStatus());
    client.pump(m_server.primaryAddr(), reply.data(), static_cast<uint32_t>(reply.size()));
    EXPECT_EQ(bdIPDiscoveryClient::BD_IP_DISC_SUCCESS, client.getStatus());
}

// The older layout (version 1 at offset 2, padding after the first address) is read; other
// versions and short replies are not.
TEST_F(bdDiscoveryClientsTest, RepliesAreReadInBothLayouts)
{
    const bdAddr addr(bdInAddr("10.1.2.3"), 4567);
    const bdAddr secondary(bdInAddr("10.9.8.7"), 3075);
    struct Case {
        bdTestBytes bytes;
        bool reads;
    };
    const Case ipCases[] = {
        {bdTestPacket::IPDiscoveryReply(31, addr), true},
        {bdTestPacket::IPDiscoveryReply(31, addr, true, 1), true},
        {bdTestPacket::IPDiscoveryReply(31, addr, true, 3), false},
        {bdTestPacket::IPDiscoveryReply(31, addr, false, 3), false},
        {bdTestBytes{31, 2, 0, 10, 1}, false},
    };
    for (const Case &c : ipCases) {
        bdIPDiscoveryPacketReply reply;
        uint32_t end = 7;
        EXPECT_EQ(c.reads, reply.deserialize(c.bytes.data(), static_cast<uint32_t>(c.bytes.size()), 0, &end));
        EXPECT_EQ(c.reads ? c.bytes.size() : 0u, end) << "a failed read leaves the position";
        if (c.reads) {
            EXPECT_TRUE(reply.getAddr() == addr);
        }
    }
    const Case natCases[] = {
        {bdTestPacket::NATTypeReply(21, addr, secondary), true},
        {bdTestPacket::NATTypeReply(21, addr, secondary, true, 1), true},
        {bdTestPacket::NATTypeReply(21, addr, secondary, true, 3), false},
        {bdTestBytes{21, 2, 0, 10, 1, 2, 3, 0, 0, 1}, false},
    };
    for (const Case &c : natCases) {
        bdNATTypeDiscoveryPacketReply reply;
        uint32_t end = 7;
        EXPECT_EQ(c.reads, reply.deserialize(c.bytes.data(), static_cast<uint32_t>(c.bytes.size()), 0, &end));
        EXPECT_EQ(c.reads ? c.bytes.size() : 0u, end);
        if (c.reads) {
            EXPECT_TRUE(reply.getMappedAddr() == addr);
            EXPECT_TRUE(reply.getSecondaryAddr() == secondary);
        }
    }
}

// Test 2 answered from the secondary address on another port: open.
TEST_F(bdDiscoveryClientsTest, ATest2ReplyFromTheSecondaryAddressMeansOpen)
{
    bdNATTypeDiscoveryClient client;
    EXPECT_FALSE(client.quit());
    ASSERT_TRUE(client.init(&m_socket.socket(), m_server.primaryAddr(), bdNATTypeDiscoveryConfig()));
    EXPECT_EQ(BD_NAT_UNKNOWN, client.getNATType());
    EXPECT_EQ(1, m_log.count("Can only return a meaningful result once NAT type detection is complete"));
    ServeAndPump(client);
    ASSERT_EQ(bdNATTypeDiscoveryClient::BD_NAT_DISC_RUNNING_TEST_2, client.getStatus());
    ServeAndPump(client);
    ASSERT_EQ(bdNATTypeDiscoveryClient::BD_NAT_DISC_FINISHED, client.getStatus());
    EXPECT_EQ(BD_NAT_OPEN, client.getNATType());
    EXPECT_EQ(1, m_log.count("Reply for test 2. Open NAT (or no NAT)."));
    EXPECT_TRUE(client.quit());
}

// Without a test-2 answer, test 3 tells moderate (same mapped address) from strict.
TEST_F(bdDiscoveryClientsTest, Test3TellsModerateFromStrict)
{
    for (const bool strict : {false, true}) {
        m_server.answers.test2 = false;
        m_server.answers.strict = strict;
        bdNATTypeDiscoveryClient client;
        ASSERT_TRUE(client.init(&m_socket.socket(), m_server.primaryAddr(), bdNATTypeDiscoveryConfig()));
        ServeAndPump(client);
        ASSERT_EQ(bdNATTypeDiscoveryClient::BD_NAT_DISC_RUNNING_TEST_2, client.getStatus());
        for (int i = 0; i < 6; ++i) {
            m_clock.advanceMilliseconds(501);
            PumpNothing(client);
        }
        ASSERT_EQ(bdNATTypeDiscoveryClient::BD_NAT_DISC_RUNNING_TEST_3, client.getStatus());
        m_server.serveWaiting();
        EXPECT_EQ(6, m_server.testRequests[2]);
        m_server.testRequests[2] = 0;
        PumpNothing(client);
        // A stranger's answer naming another mapped address decides nothing.
        const bdTestBytes forged = bdTestPacket::NATTypeReply(21, bdAddr("10.0.0.9:4000"), m_server.secondaryAddr());
        client.pump(bdAddr("10.0.0.9:3478"), forged.data(), static_cast<uint32_t>(forged.size()));
        ASSERT_EQ(bdNATTypeDiscoveryClient::BD_NAT_DISC_RUNNING_TEST_3, client.getStatus());
        ServeAndPump(client);
        ASSERT_EQ(bdNATTypeDiscoveryClient::BD_NAT_DISC_FINISHED, client.getStatus());
        EXPECT_EQ(strict ? BD_NAT_STRICT : BD_NAT_MODERATE, client.getNATType());
    }
}

// A test-1 reply counts only from the primary server; a test-2 reply from elsewhere is logged
// and the test goes on.
TEST_F(bdDiscoveryClientsTest, RepliesFromTheWrongServerDoNotCount)
{
    bdNATTypeDiscoveryClient client;
    ASSERT_TRUE(client.init(&m_socket.socket(), m_server.primaryAddr(), bdNATTypeDiscoveryConfig()));
    const bdTestBytes reply = bdTestPacket::NATTypeReply(21, m_socket.addr(), m_server.secondaryAddr());
    const auto len = static_cast<uint32_t>(reply.size());
    client.pump(m_server.secondaryAddr(), reply.data(), len);
    EXPECT_EQ(bdNATTypeDiscoveryClient::BD_NAT_DISC_RUNNING_TEST_1, client.getStatus());
    for (uint8_t type : {20, 22}) {
        const bdTestBytes other = bdTestPacket::NATTypeReply(type, m_socket.addr(), m_server.secondaryAddr());
        client.pump(m_server.primaryAddr(), other.data(), static_cast<uint32_t>(other.size()));
        EXPECT_EQ(bdNATTypeDiscoveryClient::BD_NAT_DISC_RUNNING_TEST_1, client.getStatus());
    }
    client.pump(m_server.primaryAddr(), reply.data(), len);
    ASSERT_EQ(bdNATTypeDiscoveryClient::BD_NAT_DISC_RUNNING_TEST_2, client.getStatus());

    // Each test-2 oddity has its own warning; another address on the secondary's port has both.
    struct Test2Case {
        bdAddr sender;
        bool unexpectedAddress;
        bool primaryPort;
    };
    const Test2Case cases[] = {
        {m_server.primaryAddr(), true, false},
        {m_server.secondaryAddr(), false, true},
        {bdAddr(m_server.primaryAddr().getAddress(), m_server.secondaryAddr().getPort()), true, true},
    };
    for (const Test2Case &c : cases) {
        m_log.clear();
        client.pump(c.sender, reply.data(), len);
        EXPECT_EQ(c.unexpectedAddress, m_log.contains("Received test 2 response from unexpected address"))
            << bdAddrText(c.sender).text;
        EXPECT_EQ(c.primaryPort ? 1 : 0, m_log.count("Received test 2 response from primary port"))
            << bdAddrText(c.sender).text;
        EXPECT_EQ(bdNATTypeDiscoveryClient::BD_NAT_DISC_RUNNING_TEST_2, client.getStatus());
    }
}

// No answer to test 1: not online.
TEST_F(bdDiscoveryClientsTest, AnUnansweredTest1FailsTheDetection)
{
    m_server.answers.test1 = false;
    bdNATTypeDiscoveryClient client;
    ASSERT_TRUE(client.init(&m_socket.socket(), m_server.primaryAddr(), bdNATTypeDiscoveryConfig()));
    for (int i = 0; i < 6; ++i) {
        m_clock.advanceMilliseconds(501);
        PumpNothing(client);
    }
    m_server.serveWaiting();
    EXPECT_EQ(6, m_server.testRequests[1]);
    EXPECT_EQ(bdNATTypeDiscoveryClient::BD_NAT_DISC_ERROR, client.getStatus());
    EXPECT_EQ(1, m_log.count("Test 1 failed. Not online."));
}
