#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <random>
#include <vector>

#include "Nimbrel/bdNet/bdNetImpl.h"
#include "Nimbrel/bdSocket/bdNATTravClient.h"
#include "support/bd_net_support.h"
#include "support/bd_test_support.h"

namespace {
constexpr int RELIABLE_MESSAGES = 500;
constexpr uint32_t MAX_MESSAGE = 1244;
constexpr uint8_t RELIABLE_TYPE = 1;
constexpr uint8_t UNRELIABLE_TYPE = 2;

// The bytes of reliable message k: its length is set by the sender's table, its bytes by k.
bdTestBytes ReliableBytes(int k, uint32_t length)
{
    bdTestBytes bytes(length);
    for (uint32_t i = 0; i < length; ++i)
        bytes[i] = static_cast<uint8_t>(k * 7 + i * 13);
    return bytes;
}

bdReference<bdMessage> Message(uint8_t type, const bdTestBytes &bytes)
{
    return bdReference<bdMessage>(
        new bdMessage(type, nullptr, 0, false, bytes.data(), static_cast<uint32_t>(bytes.size())));
}

// One direction's traffic: the reliable messages in order, then checks of what arrived.
struct Traffic {
    explicit Traffic(uint32_t seed)
    {
        std::mt19937 random(seed);
        lengths.push_back(1);
        lengths.push_back(MAX_MESSAGE);
        while (lengths.size() < RELIABLE_MESSAGES)
            lengths.push_back(1 + random() % MAX_MESSAGE);
    }

    // Hands the connection what it takes of the reliable messages, and one unreliable message.
    void send(bdConnection &connection)
    {
        while (nextToSend < RELIABLE_MESSAGES &&
               connection.send(Message(RELIABLE_TYPE, ReliableBytes(nextToSend, lengths[nextToSend])), true))
            ++nextToSend;
        const uint8_t counter[4] = {static_cast<uint8_t>(unreliableSent), static_cast<uint8_t>(unreliableSent >> 8),
                                    0, 0};
        if (unreliableSent < 1000 && connection.send(Message(UNRELIABLE_TYPE, bdTestBytes(counter, counter + 4)), false))
            ++unreliableSent;
    }

    // A message that came out of the other side's connection.
    void receive(const bdReference<bdMessage> &message)
    {
        const bdReference<bdByteBuffer> buffer = message->getByteBuffer();
        bdTestBytes bytes;
        if (buffer.notNull())
            bytes.assign(buffer->getData(), buffer->getData() + buffer->getDataSize());
        if (message->getType() == UNRELIABLE_TYPE) {
            const int counter = bytes.size() == 4 ? bytes[0] | bytes[1] << 8 : -1;
            unreliableInOrder = unreliableInOrder && counter > lastUnreliable;
            lastUnreliable = counter;
            ++unreliableReceived;
            return;
        }
        reliableIntact = reliableIntact && message->getType() == RELIABLE_TYPE && received < RELIABLE_MESSAGES &&
                         bytes == ReliableBytes(received, lengths[received]);
        ++received;
    }

    bool done() const { return received == RELIABLE_MESSAGES; }

    std::vector<uint32_t> lengths;
    int nextToSend = 0;
    int received = 0;
    bool reliableIntact = true;
    int unreliableSent = 0;
    int unreliableReceived = 0;
    int lastUnreliable = -1;
    bool unreliableInOrder = true;
};

// B's test receiver: keeps the connection the store made and checks what it delivers.
class Receiver : public bdConnectionMessageReceiver {
public:
    explicit Receiver(Traffic &traffic) : m_traffic(traffic) {}
    bool receiveMessage(const bdReference<bdMessage> &message, const bdReference<bdConnection> &from) override
    {
        connection = from;
        m_traffic.receive(message);
        return true;
    }
    bdReference<bdConnection> connection;

private:
    Traffic &m_traffic;
};

// Two stacks on 127.0.0.1 joined by a path that drops a fifth of their datagrams and holds
// others back. A's connection is the test's, moved through A's router by hand; B's is the one
// its connection store makes for the incoming handshake.
class bdNetEndToEndTest : public bdLibraryTest {
protected:
    void SetUp() override
    {
        bdLibraryTest::SetUp();
        m_path = std::make_unique<bdTestLossyPath>(2024, 20, 10);
        m_a = std::make_unique<bdNetImpl>();
        m_b = std::make_unique<bdNetImpl>();
        ASSERT_TRUE(Start(*m_a));
        ASSERT_TRUE(Start(*m_b));
        uint8_t wire[bdCommonAddr::SERIALIZED_SIZE];
        m_b->getLocalCommonAddr()->serialize(wire);
        bdReference<bdCommonAddr> bSeenFromA(new bdCommonAddr());
        bSeenFromA->deserialize(m_a->getLocalCommonAddr(), wire);
        ASSERT_TRUE(RouterA().getAddressMap()->registerAddr(bSeenFromA, m_secID, m_toB));
        m_receiver = std::make_unique<Receiver>(m_aToB);
        ASSERT_TRUE(m_b->getConnectionStore()->registerReceiver(m_receiver.get()));
    }
    void TearDown() override
    {
        if (m_b)
            m_b->getConnectionStore()->unregisterReceiver(m_receiver.get());
        m_connection.release();
        if (m_receiver)
            m_receiver->connection.release();
        m_toB.release();
        m_a.reset();
        m_b.reset();
        m_path.reset();
        bdTest_ClearNATTravSuccessCache();
        bdLibraryTest::TearDown();
    }

    bool Start(bdNetImpl &net)
    {
        bdNetStartParams params;
        params.m_port = bdTest_FreeUdpPort();
        params.m_bindToAnyAddr = false;
        params.m_localAddresses.pushBack(bdInAddr("127.0.0.1"));
        params.m_socket = m_path->createSocket();
        return net.start(params) && net.getSocketRouter()->getSecurityKeyMap()->registerKey(m_secID, m_key);
    }
    bdSocketRouter &RouterA() { return *m_a->getSocketRouter(); }

    // One round of 20 ms: the path moves held datagrams on, A's router and connection read and
    // write, B's stack receives, dispatches and sends.
    void Round()
    {
        m_clock.advanceMilliseconds(20);
        m_path->tick();
        RouterA().pump();
        if (m_connection.notNull()) {
            bdTest_ReceiveForConnection(RouterA(), *m_connection);
            bdReference<bdMessage> message;
            while (m_connection->getMessageToDispatch(message))
                m_bToA.receive(message);
            if (m_sending && m_connection->getStatus() == BD_CONNECTION_CONNECTED)
                m_aToB.send(*m_connection);
            bdTest_FlushConnection(RouterA(), *m_connection);
        } else {
            uint8_t buffer[bdSocketRouter::MAX_DATAGRAM_SIZE];
            bdReference<bdAddrHandle> from;
            while (RouterA().receiveFrom(from, buffer, sizeof(buffer)) != BD_NET_WOULD_BLOCK) {
            }
        }
        m_b->receiveAll();
        m_b->getConnectionStore()->dispatchAll();
        if (m_sending && m_receiver->connection.notNull() &&
            m_receiver->connection->getStatus() == BD_CONNECTION_CONNECTED)
            m_bToA.send(*m_receiver->connection);
        m_b->sendAll();
    }
    bool RunUntil(const std::function<bool()> &done, int rounds)
    {
        for (int i = 0; i < rounds && !done(); ++i)
            Round();
        return done();
    }

    bdTestClock m_clock;
    bdLogCapture m_log;
    const bdSecurityID m_secID = bdTest_SecurityID(0x31);
    const bdSecurityKey m_key = bdTest_SecurityKey(6);
    std::unique_ptr<bdTestLossyPath> m_path;
    std::unique_ptr<bdNetImpl> m_a;
    std::unique_ptr<bdNetImpl> m_b;
    bdReference<bdAddrHandle> m_toB;
    bdReference<bdUnicastConnection> m_connection;
    // A's messages as B's receiver checks them, and B's as A's connection delivers them.
    Traffic m_aToB{17};
    Traffic m_bToA{23};
    std::unique_ptr<Receiver> m_receiver;
    bool m_sending = false;
};
} // namespace

TEST_F(bdNetEndToEndTest, MessagesCrossALossyPathReliablyAndInOrder)
{
    ASSERT_TRUE(RouterA().connect(m_toB));
    ASSERT_TRUE(RunUntil([&] { return RouterA().getStatus(m_toB) == BD_SOCKET_CONNECTED; }, 2000));

    m_connection = bdReference<bdUnicastConnection>(new bdUnicastConnection(RouterA().getAddressMap()));
    m_connection->setAddrHandle(m_toB);
    ASSERT_TRUE(m_connection->connect());
    ASSERT_TRUE(RunUntil([&] { return m_connection->getStatus() == BD_CONNECTION_CONNECTED; }, 2000));
    ASSERT_TRUE(RunUntil([&] { return m_b->getConnectionStore()->getConnectionCount() == 1; }, 2000));
    EXPECT_EQ(1, m_log.count("New incoming connection created."));
    EXPECT_EQ(0u, m_a->getConnectionStore()->getConnectionCount()) << "the store opens no connection";

    m_sending = true;
    ASSERT_TRUE(RunUntil([&] { return m_aToB.done() && m_bToA.done(); }, 20000))
        << "A to B " << m_aToB.received << ", B to A " << m_bToA.received;
    m_sending = false;
    EXPECT_GT(m_path->dropped(), 0u);
    EXPECT_GT(m_path->held(), 0u);
    for (const Traffic *traffic : {&m_aToB, &m_bToA}) {
        EXPECT_TRUE(traffic->reliableIntact) << "each reliable message once and in order";
        EXPECT_TRUE(traffic->unreliableInOrder);
        EXPECT_GT(traffic->unreliableReceived, 0);
    }
    EXPECT_EQ(1, m_log.count("New incoming connection created."));

    // Shutdown once both sides have all their data acknowledged (a SHUTDOWN-SENT side counts
    // every datagram it receives as a SHUTDOWN try) and without losses, so its three chunks
    // go once each.
    ASSERT_TRUE(m_receiver->connection.notNull());
    const auto *connectionOfB = static_cast<const bdUnicastConnection *>(m_receiver->connection.get());
    ASSERT_TRUE(RunUntil([&] {
        return m_connection->getReliableSendWindow()->isAllAcked() &&
               connectionOfB->getReliableSendWindow()->isAllAcked();
    }, 2000));
    m_path->heal();
    m_log.clear();
    m_connection->disconnect();
    ASSERT_TRUE(RunUntil([&] {
        return m_connection->getStatus() == BD_CONNECTION_DISCONNECTED &&
               m_receiver->connection->getStatus() == BD_CONNECTION_DISCONNECTED &&
               m_b->getConnectionStore()->getConnectionCount() == 0;
    }, 2000));
    EXPECT_EQ(1, m_log.count("uc::sending shutdown (1/5)"));
    EXPECT_EQ(1, m_log.count("uc::sending shutdown ack (1/5)"));
    EXPECT_EQ(1, m_log.count("uc::sending shutdown complete"));
    EXPECT_EQ(bdUnicastConnection::BD_UC_CLOSED, m_connection->getState());

    const auto before = std::chrono::steady_clock::now();
    m_b->stop();
    m_a->stop();
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(1100));
    EXPECT_EQ(bdNetImpl::BD_NET_STATUS_UNINITIALIZED, m_a->getStatus());
    EXPECT_EQ(bdNetImpl::BD_NET_STATUS_UNINITIALIZED, m_b->getStatus());
}
