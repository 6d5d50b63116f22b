#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "Nimbrel/bdConnection/bdConnectionStore.h"
#include "support/bd_net_support.h"
#include "support/bd_peer_support.h"
#include "support/bd_test_support.h"

namespace {
class RecordingReceiver : public bdConnectionMessageReceiver {
public:
    bool receiveMessage(const bdReference<bdMessage> &message, const bdReference<bdConnection> &from) override
    {
        types.push_back(message->getType());
        connection = from;
        return true;
    }
    std::vector<int> types;
    bdReference<bdConnection> connection;
};

// The store runs on B's router; A opens a connection to it by hand through its own router.
class bdConnectionStoreTest : public bdLibraryTest {
protected:
    void SetUp() override
    {
        bdLibraryTest::SetUp();
        m_store.emplace();
        m_a = new bdTestPeer(m_secID, m_key);
        m_b = new bdTestPeer(m_secID, m_key);
        ASSERT_TRUE(m_a->started() && m_b->started());
        m_toB = m_a->handleFor(m_b->remoteView(m_a->commonAddr()), m_secID);
        ASSERT_TRUE(m_a->router().connect(m_toB));
        const bdReference<bdAddrHandle> toA = m_b->handleFor(m_a->remoteView(m_b->commonAddr()), m_secID);
        ASSERT_TRUE(bdTest_RunUntil({m_a, m_b}, [&] {
            return m_a->router().getStatus(m_toB) == BD_SOCKET_CONNECTED &&
                   m_b->router().getStatus(toA) == BD_SOCKET_CONNECTED;
        }));
        ASSERT_TRUE(m_store->init(&m_b->router(), bdConnectionStoreConfig()));
        m_store->registerReceiver(&m_receiver);
        m_connection = bdReference<bdUnicastConnection>(new bdUnicastConnection(m_a->router().getAddressMap()));
        m_connection->setAddrHandle(m_toB);
        m_log.clear();
    }
    void TearDown() override
    {
        if (m_store && m_store->getState() != bdConnectionStore::BD_CONNECTION_STORE_UNINITIALIZED)
            m_store->startShutdown(bdConnectionStore::BD_CONNECTION_STORE_SHUTDOWN_IMMEDIATE);
        m_store.reset();
        m_receiver.connection.release();
        m_connection.release();
        m_toB.release();
        delete m_a;
        delete m_b;
        bdTest_ClearNATTravSuccessCache();
        bdLibraryTest::TearDown();
    }

    // A sends what its connection has; the store reads it (in one receiveAll).
    void SendToStore()
    {
        ASSERT_LT(0, bdTest_FlushConnection(m_a->router(), *m_connection));
        ASSERT_TRUE(bdTest_WaitReadable({&m_b->socket()}));
        m_store->receiveAll();
    }
    // A reads what came back.
    int ReceiveAtA()
    {
        if (!bdTest_WaitReadable({&m_a->socket()}))
            return 0;
        return bdTest_ReceiveForConnection(m_a->router(), *m_connection);
    }
    void Open()
    {
        ASSERT_TRUE(m_connection->connect());
        SendToStore();
        ASSERT_EQ(1, ReceiveAtA());
        SendToStore();
        m_store->flushAll();
        ASSERT_EQ(1, ReceiveAtA());
        ASSERT_EQ(BD_CONNECTION_CONNECTED, m_connection->getStatus());
    }
    bdReference<bdMessage> Message(uint8_t type)
    {
        const uint8_t bytes[3] = {type, 2, 3};
        return bdReference<bdMessage>(new bdMessage(type, nullptr, 0, false, bytes, sizeof(bytes)));
    }

    bdTestClock m_clock;
    bdLogCapture m_log;
    const bdSecurityID m_secID = bdTest_SecurityID(0x21);
    const bdSecurityKey m_key = bdTest_SecurityKey(4);
    bdTestPeer *m_a = nullptr;
    bdTestPeer *m_b = nullptr;
    bdReference<bdAddrHandle> m_toB;
    // Made once the library's allocator is installed: its map allocates at construction.
    std::optional<bdConnectionStore> m_store;
    RecordingReceiver m_receiver;
    bdReference<bdUnicastConnection> m_connection;
};
} // namespace

// An unknown peer's INIT is answered in the same receiveAll and leaves nothing behind; its
// valid COOKIE-ECHO makes exactly one connection.
TEST_F(bdConnectionStoreTest, AHandshakeFromAnUnknownPeerMakesOneConnection)
{
    ASSERT_TRUE(m_connection->connect());
    SendToStore();
    EXPECT_EQ(0u, m_store->getConnectionCount());
    ASSERT_EQ(1, ReceiveAtA());
    EXPECT_EQ(bdUnicastConnection::BD_UC_COOKIE_ECHOED, m_connection->getState());

    SendToStore();
    EXPECT_EQ(1u, m_store->getConnectionCount());
    EXPECT_EQ(1, m_log.count("New incoming connection created."));
    m_store->flushAll();
    ASSERT_EQ(1, ReceiveAtA());
    EXPECT_EQ(bdUnicastConnection::BD_UC_ESTABLISHED, m_connection->getState());
}

// Messages reach the receivers in order, with the connection they came on.
TEST_F(bdConnectionStoreTest, MessagesReachTheReceivers)
{
    Open();
    for (uint8_t type : {4, 5, 6})
        ASSERT_TRUE(m_connection->send(Message(type), true));
    ASSERT_TRUE(m_connection->send(Message(9), false));
    SendToStore();
    m_store->dispatchAll();
    EXPECT_EQ((std::vector<int>{4, 5, 6, 9}), m_receiver.types);
    ASSERT_TRUE(m_receiver.connection.notNull());
    m_store->flushAll();
    ReceiveAtA();
    EXPECT_TRUE(m_connection->getReliableSendWindow()->isAllAcked());
}

// A graceful shutdown ignores unknown peers and ends once its connections are gone, or after
// 5 s when they never answer.
TEST_F(bdConnectionStoreTest, AGracefulShutdownEndsWhenEmptyOrAfterItsTimeOut)
{
    Open();
    ASSERT_TRUE(m_store->startShutdown(bdConnectionStore::BD_CONNECTION_STORE_SHUTDOWN_GRACEFUL));
    EXPECT_FALSE(m_store->startShutdown(bdConnectionStore::BD_CONNECTION_STORE_SHUTDOWN_GRACEFUL));
    // The first flush queues the SHUTDOWN once all is acknowledged, the second sends it.
    m_store->flushAll();
    m_store->flushAll();
    ASSERT_EQ(1, ReceiveAtA());
    EXPECT_EQ(bdUnicastConnection::BD_UC_SHUTDOWN_RECEIVED, m_connection->getState());
    m_clock.advanceMilliseconds(4000);
    m_store->flushAll();
    EXPECT_EQ(bdConnectionStore::BD_CONNECTION_STORE_SHUTTING_DOWN, m_store->getState());
    m_clock.advanceMilliseconds(1001);
    m_store->flushAll();
    EXPECT_EQ(bdConnectionStore::BD_CONNECTION_STORE_UNINITIALIZED, m_store->getState());
    EXPECT_EQ(0u, m_store->getConnectionCount());

    // Starting again, an empty store shuts down at its next flush, answering nobody before.
    bdTest_ReceiveForConnection(m_a->router(), *m_connection);
    ASSERT_TRUE(m_store->init(&m_b->router(), bdConnectionStoreConfig()));
    ASSERT_TRUE(m_store->startShutdown(bdConnectionStore::BD_CONNECTION_STORE_SHUTDOWN_GRACEFUL));
    m_connection = bdReference<bdUnicastConnection>(new bdUnicastConnection(m_a->router().getAddressMap()));
    m_connection->setAddrHandle(m_toB);
    ASSERT_TRUE(m_connection->connect());
    SendToStore();
    EXPECT_EQ(0, bdTest_ReceiveForConnection(m_a->router(), *m_connection));
    m_store->flushAll();
    EXPECT_EQ(bdConnectionStore::BD_CONNECTION_STORE_UNINITIALIZED, m_store->getState());
}

// A connection whose secured association the router loses is closed and removed; the router
// has already dropped the association, so the store's own disconnect of it fails the flush.
TEST_F(bdConnectionStoreTest, ALostAssociationClosesItsConnection)
{
    Open();
    ASSERT_TRUE(m_connection->send(Message(1), true));
    SendToStore();
    m_store->dispatchAll();
    ASSERT_TRUE(m_receiver.connection.notNull());
    m_receiver.connection->getAddrHandle()->setStatus(BD_ADDR_NOT_CONSTRUCTED);
    EXPECT_FALSE(m_store->flushAll());
    EXPECT_EQ(1, m_log.count("Socket router reports socket lost. Disconnecting not resolved."));
    EXPECT_EQ(1, m_log.count("Failed to disconnect secure association for addr not resolved ."));
    EXPECT_EQ(0u, m_store->getConnectionCount());
    EXPECT_EQ(BD_CONNECTION_DISCONNECTED, m_receiver.connection->getStatus());
}
