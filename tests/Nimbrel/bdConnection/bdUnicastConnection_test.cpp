/*
 * Drives two bdUnicastConnection objects against each other without sockets: the bytes one returns
 * from getDataToSend are handed to the other's receive. Tests either let the datagrams flow
 * through Deliver and Exchange or hold one back with Take, to replay it, alter it or let it get
 * lost. Time moves only when a test advances the clock, and a connection acts on resends,
 * heartbeats and time-outs when it is next asked for data. Outcomes are read from the state, the
 * listener counts, the log and the messages ready to dispatch.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Nimbrel/bdConnection/bdUnicastConnection.h"
#include "support/bd_peer_packets.h"
#include "support/bd_test_support.h"

namespace {
// Counts each event instead of setting a flag, so that a test can tell one notification from a
// repeated one.
class RecordingListener : public bdConnectionListener {
public:
    void onConnect(bdReference<bdConnection>) override { ++connects; }
    void onConnectFailed(bdReference<bdConnection>) override { ++connectFailures; }
    void onDisconnect(bdReference<bdConnection>) override { ++disconnects; }
    void onReconnect(bdReference<bdConnection>) override { ++reconnects; }
    int connects = 0;
    int connectFailures = 0;
    int disconnects = 0;
    int reconnects = 0;
};

// Two connections joined directly: what one sends is what the other receives.
class bdUnicastConnectionTest : public bdLibraryTest {
protected:
    void SetUp() override
    {
        // The library has to be up before connections, addresses and messages are created, and
        // TearDown releases them in the opposite order.
        bdLibraryTest::SetUp();
        // Each connection is registered under the address of its peer, so m_a holds the address of
        // side B and m_b that of side A.
        m_a = makeConnection("10.0.0.2:4000", m_listenerA);
        m_b = makeConnection("10.0.0.1:4000", m_listenerB);
    }
    void TearDown() override
    {
        // The connections were built with a pointer to the address map, so they go before it is
        // cleared, and both before the library shuts down.
        m_a.release();
        m_b.release();
        m_addressMap.clear();
        bdLibraryTest::TearDown();
    }

    // A connection to the peer at the address, as its address map knows it.
    bdReference<bdUnicastConnection> makeConnection(const char *peer, RecordingListener &listener)
    {
        bdReference<bdCommonAddr> commonAddr(new bdCommonAddr(bdAddr(peer)));
        bdReference<bdAddrHandle> handle;
        EXPECT_TRUE(m_addressMap.registerAddr(commonAddr, bdTest_SecurityID(1), handle));
        bdReference<bdUnicastConnection> connection(new bdUnicastConnection(&m_addressMap));
        connection->setAddrHandle(handle);
        // The connection gets a plain pointer, so the listener has to outlive it. The members are
        // declared in that order, and a test with its own listener must do the same.
        connection->addListener(&listener);
        return connection;
    }
    static bdTestBytes Take(bdUnicastConnection &from)
    {
        // Asking for data is also the connection's turn to run its timers: a call can return
        // nothing and still close a connection that has timed out.
        uint8_t buffer[1264];
        const uint32_t length = from.getDataToSend(buffer, sizeof(buffer));
        return bdTestBytes(buffer, buffer + length);
    }
    // One datagram from one to the other; its length (0 when there was none).
    static size_t Deliver(bdUnicastConnection &from, bdUnicastConnection &to)
    {
        const bdTestBytes datagram = Take(from);
        if (!datagram.empty())
            to.receive(datagram.data(), static_cast<uint32_t>(datagram.size()));
        // The length tells that something was sent, not that the receiver accepted it.
        return datagram.size();
    }
    // Both ways until neither has sent anything for two rounds (a connection may queue a chunk
    // in a turn that sends nothing).
    void Exchange()
    {
        // Adding the two lengths makes both sides take their turn in each round; C++ doesn't fix
        // which goes first. Any datagram resets the count of quiet rounds, and the limit of 40
        // ends an exchange that never settles. The clock stands still here, so nothing is resent
        // for being late.
        for (int round = 0, quiet = 0; round < 40 && quiet < 2; ++round)
            quiet = Deliver(*m_a, *m_b) + Deliver(*m_b, *m_a) == 0 ? quiet + 1 : 0;
    }
    void Open()
    {
        // Only A connects; B opens by answering the handshake. A failed ASSERT leaves just this
        // helper, and the test body goes on.
        ASSERT_TRUE(m_a->connect());
        Exchange();
        ASSERT_EQ(bdUnicastConnection::BD_UC_ESTABLISHED, m_a->getState());
        ASSERT_EQ(bdUnicastConnection::BD_UC_ESTABLISHED, m_b->getState());
    }
    static bdReference<bdMessage> Message(uint32_t size, uint8_t type = 1)
    {
        std::vector<uint8_t> bytes(size);
        // The content follows from size and type alone, so a test can build the same message again
        // to compare it with what arrived.
        for (uint32_t i = 0; i < size; ++i)
            bytes[i] = static_cast<uint8_t>(i ^ type);
        return bdReference<bdMessage>(new bdMessage(type, nullptr, 0, false, bytes.data(), size));
    }

    bdTestClock m_clock;
    bdLogCapture m_log;
    bdAddressMap m_addressMap;
    RecordingListener m_listenerA;
    RecordingListener m_listenerB;
    bdReference<bdUnicastConnection> m_a;
    bdReference<bdUnicastConnection> m_b;
};
} // namespace

// INIT, INIT-ACK (the responder keeps no state), COOKIE-ECHO, COOKIE-ACK; a repeated COOKIE-ECHO
// is acknowledged again without a second open, and a late INIT-ACK is ignored.
TEST_F(bdUnicastConnectionTest, TheHandshakeOpensBothSides)
{
    ASSERT_TRUE(m_a->connect());
    EXPECT_EQ(BD_CONNECTION_CONNECTING, m_a->getStatus());
    // The handshake is stepped by hand, keeping each datagram, so that the INIT-ACK and the
    // COOKIE-ECHO can be delivered a second time. An INIT is 2 bytes of length, 4 of tag and an
    // 8-byte chunk.
    const bdTestBytes init = Take(*m_a);
    EXPECT_EQ(14u, init.size());
    ASSERT_TRUE(m_b->receive(init.data(), static_cast<uint32_t>(init.size())));
    EXPECT_EQ(bdUnicastConnection::BD_UC_CLOSED, m_b->getState());
    const bdTestBytes initAck = Take(*m_b);
    ASSERT_EQ(54u, initAck.size());
    // Skips the section length (2), the packet's tag (4) and the first 4 bytes of the INIT chunk
    // to reach the tag that A chose. B must put it in the header of its answer, right after the
    // length.
    EXPECT_EQ(0, std::memcmp(init.data() + 2 + 4 + 4, initAck.data() + 2, 4)) << "tagged with the INIT's tag";
    ASSERT_TRUE(m_a->receive(initAck.data(), static_cast<uint32_t>(initAck.size())));
    EXPECT_EQ(bdUnicastConnection::BD_UC_COOKIE_ECHOED, m_a->getState());
    const bdTestBytes echo = Take(*m_a);
    EXPECT_EQ(50u, echo.size());
    ASSERT_TRUE(m_b->receive(echo.data(), static_cast<uint32_t>(echo.size())));
    EXPECT_EQ(BD_CONNECTION_CONNECTED, m_b->getStatus());
    EXPECT_EQ(1, m_listenerB.connects);
    // A has already moved on to COOKIE_ECHOED, so the repeated INIT-ACK is refused and must not
    // disturb the COOKIE-ACK that follows.
    EXPECT_FALSE(m_a->receive(initAck.data(), static_cast<uint32_t>(initAck.size())));
    ASSERT_EQ(10u, Deliver(*m_b, *m_a));
    EXPECT_EQ(BD_CONNECTION_CONNECTED, m_a->getStatus());
    EXPECT_EQ(1, m_listenerA.connects);

    // As if the COOKIE-ACK had been lost: B, already open, must send another 10 bytes, or A could
    // never finish, but must not report a second connect.
    ASSERT_TRUE(m_b->receive(echo.data(), static_cast<uint32_t>(echo.size())));
    EXPECT_EQ(10u, Take(*m_b).size());
    EXPECT_EQ(1, m_listenerB.connects);
}

// A refused INIT is also left unanswered: B queues no INIT-ACK for it.
TEST_F(bdUnicastConnectionTest, AnInitWithTagZeroIsRefused)
{
    const bdTestBytes init = bdTestPacket::Connection(0, bdTestPacket::InitChunk(0));
    EXPECT_FALSE(m_b->receive(init.data(), static_cast<uint32_t>(init.size())));
    EXPECT_TRUE(m_log.contains("handleInit: invalid init tag (0)"));
    EXPECT_TRUE(Take(*m_b).empty());
}

// Five INITs 0.5 s apart, then the connection gives up and says so.
TEST_F(bdUnicastConnectionTest, AnUnansweredInitGivesUp)
{
    ASSERT_TRUE(m_a->connect());
    int sent = 0;
    // Each pass gives A one turn and then moves just past the 0.5 s interval. The bound of 8
    // leaves turns after the fifth INIT in which A can give up, and would expose a sixth.
    for (int attempt = 0; attempt < 8 && m_a->getState() != bdUnicastConnection::BD_UC_CLOSED; ++attempt) {
        sent += Take(*m_a).empty() ? 0 : 1;
        m_clock.advanceMilliseconds(501);
    }
    EXPECT_EQ(5, sent);
    EXPECT_EQ(bdUnicastConnection::BD_UC_CLOSED, m_a->getState());
    EXPECT_EQ(1, m_listenerA.connectFailures);
    EXPECT_TRUE(Take(*m_a).empty());
}

// A restarted peer's handshake is recognised by the tie tags and reopens the connection.
TEST_F(bdUnicastConnectionTest, ARestartedPeerReconnects)
{
    Open();
    // Declared before the connection that points to it, so it is destroyed after it.
    RecordingListener restartedListener;
    // Uses the same peer address as m_a but is a new connection with no memory of the old one, as
    // after a restart of side A. m_a itself takes no further part.
    bdReference<bdUnicastConnection> restarted = makeConnection("10.0.0.2:4000", restartedListener);
    ASSERT_TRUE(restarted->connect());
    // Exchange would drive m_a, so the rounds are run here between the new connection and B.
    for (int round = 0; round < 5; ++round) {
        Deliver(*restarted, *m_b);
        Deliver(*m_b, *restarted);
    }
    EXPECT_EQ(bdUnicastConnection::BD_UC_ESTABLISHED, restarted->getState());
    EXPECT_EQ(1, restartedListener.connects);
    // B reports the new handshake as a reconnect; its single connect is still the one from Open.
    EXPECT_EQ(1, m_listenerB.reconnects);
    EXPECT_EQ(1, m_listenerB.connects);
}

// Messages of at most 1,244 bytes are taken; the largest goes in one datagram.
TEST_F(bdUnicastConnectionTest, MessagesAreLimitedTo1244Bytes)
{
    EXPECT_FALSE(m_a->send(Message(10), true));
    EXPECT_TRUE(m_log.contains("connection not established."));
    Open();
    EXPECT_FALSE(m_a->send(Message(1245), true));
    EXPECT_TRUE(m_log.contains("Message size > BD_MAX_MESSAGE_SIZE (1245 > 1244)."));
    ASSERT_TRUE(m_a->send(Message(1244, 7), true));
    const bdTestBytes datagram = Take(*m_a);
    // 6 bytes of packet header, 7 of DATA header and the 1,244 of payload.
    EXPECT_EQ(1257u, datagram.size());
    ASSERT_TRUE(m_b->receive(datagram.data(), static_cast<uint32_t>(datagram.size())));
    bdReference<bdMessage> message;
    ASSERT_TRUE(m_b->getMessageToDispatch(message));
    EXPECT_EQ(7, message->getType());
    ASSERT_EQ(1244u, message->getBytePayloadSize());
    const bdReference<bdMessage> sent = Message(1244, 7);
    EXPECT_EQ(0, std::memcmp(sent->getBytePayload(), message->getBytePayload(), 1244));
    EXPECT_FALSE(m_b->getMessageToDispatch(message));
}

// Chunks after a handshake chunk count only under the receiver's tag: DATA that comes with a
// COOKIE-ECHO under tag 0 is ignored, though the echo opens the connection.
TEST_F(bdUnicastConnectionTest, DataUnderAnotherTagIsIgnored)
{
    ASSERT_TRUE(m_a->connect());
    Deliver(*m_a, *m_b);
    Deliver(*m_b, *m_a);
    const bdTestBytes echo = Take(*m_a);
    ASSERT_EQ(50u, echo.size());
    // Drops the 6-byte header and keeps the 44-byte COOKIE-ECHO chunk, whose cookie stays valid
    // because its bytes are unchanged. The packet is then rebuilt under tag 0 with a DATA chunk
    // behind the echo.
    bdTestBytes chunks(echo.begin() + 6, echo.end());
    const bdTestBytes data = bdTestPacket::DataChunk(0x04, 3, 0, 0, 2);
    chunks.insert(chunks.end(), data.begin(), data.end());
    const bdTestBytes packet = bdTestPacket::Connection(0, chunks, {0xAA, 0xBB});
    // The packet as a whole still counts as received; only the DATA in it is dropped.
    EXPECT_TRUE(m_b->receive(packet.data(), static_cast<uint32_t>(packet.size())));
    EXPECT_EQ(bdUnicastConnection::BD_UC_ESTABLISHED, m_b->getState());
    bdReference<bdMessage> message;
    EXPECT_FALSE(m_b->getMessageToDispatch(message));
}

// A quiet connection sends heartbeats, which the peer answers; 9 s without anything received
// close it.
TEST_F(bdUnicastConnectionTest, HeartbeatsKeepAQuietConnectionAndSilenceClosesIt)
{
    Open();
    m_clock.advanceMilliseconds(1801);
    ASSERT_EQ(10u, Deliver(*m_a, *m_b));
    EXPECT_TRUE(m_log.contains("Sending Heartbeat. Last send"));
    // The answer restarts A's silence timer at 1,801 ms. After the next 8,000 ms, 9,801 ms have
    // passed since the connection opened but only 8,000 since A last heard from B, so A must still
    // be open.
    ASSERT_EQ(10u, Deliver(*m_b, *m_a));
    m_clock.advanceMilliseconds(8000);
    // Whatever A sends here is thrown away, so B has nothing to answer and the silence goes on.
    Take(*m_a);
    EXPECT_EQ(bdUnicastConnection::BD_UC_ESTABLISHED, m_a->getState());

    // Now 9,001 ms since the last datagram received. A notices this in the Take that follows,
    // which closes it and sends nothing.
    m_clock.advanceMilliseconds(1001);
    EXPECT_TRUE(Take(*m_a).empty());
    EXPECT_EQ(1, m_log.count("bdUnicastConnection: Connection timed out."));
    EXPECT_EQ(bdUnicastConnection::BD_UC_CLOSED, m_a->getState());
    EXPECT_EQ(1, m_listenerA.disconnects);
}

// SHUTDOWN, SHUTDOWN-ACK, SHUTDOWN-COMPLETE once all data is acknowledged.
TEST_F(bdUnicastConnectionTest, ShutdownRunsItsThreeWayExchange)
{
    Open();
    // The message is still unacknowledged when disconnect is called, so A can't start with its
    // SHUTDOWN at once and stays in DISCONNECTING until the data has been confirmed.
    ASSERT_TRUE(m_a->send(Message(100), true));
    m_a->disconnect();
    EXPECT_EQ(BD_CONNECTION_DISCONNECTING, m_a->getStatus());
    Exchange();
    EXPECT_EQ(bdUnicastConnection::BD_UC_CLOSED, m_a->getState());
    EXPECT_EQ(bdUnicastConnection::BD_UC_CLOSED, m_b->getState());
    // Each step must be logged exactly once: a resend would show up as a missing or a doubled
    // line.
    for (const char *line : {"uc::sending shutdown (1/5)", "uc::handling shutdown (a)", "uc::sending shutdown ack (1/5)",
                             "uc::handling shutdown ack (a)", "uc::sending shutdown complete",
                             "uc::handling shutdown complete (a)"})
        EXPECT_EQ(1, m_log.count(line)) << line;
    EXPECT_EQ(1, m_listenerA.disconnects);
    EXPECT_EQ(1, m_listenerB.disconnects);
    bdReference<bdMessage> message;
    // Data that arrived before the shutdown can still be fetched after the connection has closed.
    EXPECT_TRUE(m_b->getMessageToDispatch(message));
}

// The first round-trip sample r gives a smoothed time r, a variance r / 2 and a time-out 2r.
TEST_F(bdUnicastConnectionTest, TheFirstRoundTripSetsTheTimeOut)
{
    Open();
    ASSERT_TRUE(m_a->send(Message(20), true));
    // The whole delay lies between sending and delivery; B answers without further delay, so the
    // sample is r = 0.03 s. That gives a variance of 0.015 s and a time-out of 0.06 s, with small
    // tolerances for float rounding.
    const bdTestBytes data = Take(*m_a);
    m_clock.advanceMilliseconds(30);
    ASSERT_TRUE(m_b->receive(data.data(), static_cast<uint32_t>(data.size())));
    ASSERT_LT(0u, Deliver(*m_b, *m_a));
    EXPECT_NEAR(0.03f, m_a->getSmoothedRoundTrip(), 0.0005f);
    EXPECT_NEAR(0.015f, m_a->getRoundTripVariance(), 0.0005f);
    ASSERT_NE(nullptr, m_a->getReliableSendWindow());
    EXPECT_NEAR(0.06f, m_a->getReliableSendWindow()->getRetransmitTimeout(), 0.001f);
    EXPECT_TRUE(m_a->getReliableSendWindow()->isAllAcked());
}
