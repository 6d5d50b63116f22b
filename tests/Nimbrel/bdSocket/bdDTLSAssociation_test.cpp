/*
 * Runs two associations against each other over real test sockets, with time moved by a test
 * clock. A Host bundles what one side needs and builds associations for either role; its deliver
 * method takes one datagram off the socket and passes it to the association, so a test decides
 * when each handshake step happens. The path is Init, InitAck, CookieEcho and CookieAck, after
 * which both sides can send data. The remaining tests bend that path with crossing or restarted
 * peers, damaged or late cookies, unknown IDs, replays and silence.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "Nimbrel/bdSocket/bdDTLSAssociation.h"
#include "support/bd_peer_support.h"
#include "support/bd_test_support.h"

namespace {
// One host of an association test: its socket, maps, key pair and common address.
struct Host {
    // The common address is built from the address the socket already has, which works because the
    // members are constructed before this body runs. With knowsKey false the key map stays empty.
    explicit Host(const bdSecurityID &secID, const bdSecurityKey &key, bool knowsKey = true)
    {
        bdArray<bdAddr> localAddrs;
        localAddrs.pushBack(socket.addr());
        commonAddr = bdReference<bdCommonAddr>(new bdCommonAddr(localAddrs, bdAddr(), BD_NAT_OPEN));
        eccKey.init();
        if (knowsKey)
            keyMap.registerKey(secID, key);
    }

    // An association towards the other host, as the router opens one after NAT traversal.
    std::unique_ptr<bdDTLSAssociation> initiator(Host &other, const bdSecurityID &secID)
    {
        bdReference<bdAddrHandle> handle;
        // Registers the peer as this host would know it from the wire, then sets the real address,
        // so the association starts with a resolved handle.
        addressMap.registerAddr(remoteView(other), secID, handle);
        handle->setRealAddr(other.socket.addr());
        // The association gets pointers to this host's socket, maps and key pair, so the host has
        // to outlive its use.
        return std::make_unique<bdDTLSAssociation>(&socket.socket(), &keyMap, &eccKey, other.socket.addr(), handle,
                                                   commonAddr, &addressMap, 120.0f);
    }
    // An association that answers the other host's handshake, as the router makes one.
    std::unique_ptr<bdDTLSAssociation> responder(Host &other)
    {
        // The null handle is what sets a responder apart: it learns who the peer is from the
        // cookie echo and registers the handle then.
        return std::make_unique<bdDTLSAssociation>(&socket.socket(), &keyMap, &eccKey, other.socket.addr(),
                                                   bdReference<bdAddrHandle>(), commonAddr, &addressMap, 120.0f);
    }
    // Passes the other host's common address through its serialized form and reads it back
    // relative to this host's own, as if it had arrived from the network. The result shares no
    // object with the other host.
    bdReference<bdCommonAddr> remoteView(Host &other)
    {
        uint8_t wire[bdCommonAddr::SERIALIZED_SIZE];
        other.commonAddr->serialize(wire);
        bdReference<bdCommonAddr> view(new bdCommonAddr());
        view->deserialize(commonAddr, wire);
        return view;
    }
    // Reads the next datagram (captured when asked) and hands it to the association.
    int32_t deliver(bdDTLSAssociation &association, bdTestBytes *captured = nullptr)
    {
        bdTestBytes datagram;
        bdAddr from;
        if (!socket.receive(datagram, &from))
            return -100;
        if (captured)
            *captured = datagram;
        return feed(association, from, datagram);
    }
    // Uses one buffer for the datagram and for the plaintext, so decoding runs in place. The
    // caller's datagram is copied first and stays intact, which lets a test feed the same bytes
    // again. It must fit into MAX_DATAGRAM_SIZE.
    int32_t feed(bdDTLSAssociation &association, const bdAddr &from, const bdTestBytes &datagram)
    {
        std::memcpy(buffer, datagram.data(), datagram.size());
        // Dropping the previous handle keeps a datagram that sets none from appearing to come from
        // the last sender.
        lastHandle.release();
        return association.receiveFrom(from, buffer, static_cast<uint32_t>(datagram.size()), lastHandle, buffer,
                                       sizeof(buffer));
    }

    bdTestSocket socket;
    bdSecurityKeyMap keyMap;
    bdAddressMap addressMap;
    bdECCKey eccKey;
    bdReference<bdCommonAddr> commonAddr;
    bdReference<bdAddrHandle> lastHandle;
    uint8_t buffer[bdDTLSHeader::MAX_DATAGRAM_SIZE];
};

class bdDTLSAssociationTest : public bdLibraryTest {
protected:
    void SetUp() override
    {
        bdLibraryTest::SetUp();
        m_a = std::make_unique<Host>(m_secID, m_key);
        m_b = std::make_unique<Host>(m_secID, m_key);
    }
    void TearDown() override
    {
        // The hosts were made after the base SetUp and go before the base TearDown, so their
        // sockets and maps live only while the library is set up.
        m_a.reset();
        m_b.reset();
        bdLibraryTest::TearDown();
    }

    // A opens, B answers: Init, InitAck, CookieEcho, CookieAck.
    void handshake(bdDTLSAssociation &initiator, bdDTLSAssociation &responder)
    {
        initiator.connect();
        // Handshake packets are consumed inside the association and carry no user data, so a
        // successful step still reads as would-block. The statuses below are what show success.
        EXPECT_EQ(BD_NET_WOULD_BLOCK, m_b->deliver(responder));
        EXPECT_EQ(BD_NET_WOULD_BLOCK, m_a->deliver(initiator));
        EXPECT_EQ(BD_NET_WOULD_BLOCK, m_b->deliver(responder));
        EXPECT_EQ(BD_NET_WOULD_BLOCK, m_a->deliver(initiator));
        // A failed ASSERT leaves only this helper; the calling test goes on.
        ASSERT_EQ(BD_SOCKET_CONNECTED, initiator.getStatus());
        ASSERT_EQ(BD_SOCKET_CONNECTED, responder.getStatus());
    }

    // As members, the clock and the log capture exist before SetUp runs and last beyond TearDown.
    bdTestClock m_clock{5000};
    bdLogCapture m_log;
    bdSecurityID m_secID = bdTest_SecurityID(0x30);
    bdSecurityKey m_key = bdTest_SecurityKey(3);
    std::unique_ptr<Host> m_a;
    std::unique_ptr<Host> m_b;
};
} // namespace

TEST_F(bdDTLSAssociationTest, HandshakeOpensBothSidesAndCarriesDataBothWays)
{
    auto a = m_a->initiator(*m_b, m_secID);
    auto b = m_b->responder(*m_a);
    // A responder starts out as lost, not pending, because it has nothing under way until a valid
    // cookie comes back.
    EXPECT_EQ(BD_SOCKET_LOST, b->getStatus());
    a->connect();
    EXPECT_EQ(BD_SOCKET_PENDING, a->getStatus());
    bdTestBytes init;
    EXPECT_EQ(BD_NET_WOULD_BLOCK, m_b->deliver(*b, &init));
    EXPECT_EQ(bdDTLSInit::SIZE, init.size());
    EXPECT_EQ(BD_SOCKET_LOST, b->getStatus()) << "a responder keeps no state for an Init";
    bdTestBytes initAck;
    EXPECT_EQ(BD_NET_WOULD_BLOCK, m_a->deliver(*a, &initAck));
    bdTestInitAck cookie;
    ASSERT_TRUE(bdTestPacket::ReadInitAck(initAck, cookie));
    // Bytes 6 and 7 of the Init hold the initiator's tag, low byte first: 0x50 and 0x51 would read
    // as 0x5150. The answer must carry it back as its vtag, so the initiator can match the reply
    // to its own attempt.
    EXPECT_EQ(init[6] | init[7] << 8, cookie.vtag);
    EXPECT_TRUE(cookie.peerAddr == m_a->socket.addr());
    EXPECT_EQ(0, std::memcmp(m_secID.ab, cookie.secID.ab, 8));
    bdTestBytes echo;
    EXPECT_EQ(BD_NET_WOULD_BLOCK, m_b->deliver(*b, &echo));
    EXPECT_EQ(bdDTLSCookieEcho::SIZE, echo.size());
    EXPECT_EQ(1, m_log.count("DTLS established."));
    EXPECT_EQ(BD_NET_WOULD_BLOCK, m_a->deliver(*a));
    EXPECT_EQ(1, m_log.count("handled cookie ack. DTLS established."));
    ASSERT_EQ(BD_SOCKET_CONNECTED, a->getStatus());
    ASSERT_EQ(BD_SOCKET_CONNECTED, b->getStatus());
    // The responder registered the initiator under the echoed common address, resolved.
    ASSERT_TRUE(b->getAddrHandle().notNull());
    EXPECT_EQ(BD_ADDR_RESOLVED, b->getAddrHandle()->getStatus());
    EXPECT_TRUE(b->getAddrHandle()->getRealAddr() == m_a->socket.addr());
    EXPECT_EQ(1u, m_b->addressMap.getSize());

    // The plaintext starts with a two-byte protected length, here 3, followed by the data. Five
    // data bytes make 7 in all, of which a, b and c are protected and d and e travel in the clear.
    const bdTestBytes plaintext = bdTestPacket::Plaintext(3, {'a', 'b', 'c', 'd', 'e'});
    EXPECT_LT(0, a->sendTo(m_b->socket.addr(), plaintext.data(), 7, m_secID));
    ASSERT_EQ(7, m_b->deliver(*b));
    EXPECT_EQ(plaintext, bdTestBytes(m_b->buffer, m_b->buffer + 7));
    // The receiver reports the sender by the very handle that the handshake registered.
    EXPECT_TRUE(m_b->lastHandle == b->getAddrHandle());
    EXPECT_LT(0, b->sendTo(m_a->socket.addr(), plaintext.data(), 7, m_secID));
    ASSERT_EQ(7, m_a->deliver(*a));
    EXPECT_EQ(plaintext, bdTestBytes(m_a->buffer, m_a->buffer + 7));
}

TEST_F(bdDTLSAssociationTest, SendsBeforeTheHandshakeAndOversizedPlaintextsAreRefused)
{
    auto a = m_a->initiator(*m_b, m_secID);
    auto b = m_b->responder(*m_a);
    const bdTestBytes plaintext = bdTestPacket::Plaintext(0, bdTestBytes(1262, 0x5A));
    EXPECT_EQ(BD_NET_ERROR, a->sendTo(m_b->socket.addr(), plaintext.data(), 1263, m_secID));
    EXPECT_EQ(1, m_log.count("not connected. Cannot send."));
    m_b->socket.drain();
    handshake(*a, *b);
    // 1263 bytes, two for the length and 1261 of data, are the most that one send takes. One more
    // is refused with a size error before anything reaches the peer's socket.
    EXPECT_LT(0, a->sendTo(m_b->socket.addr(), plaintext.data(), 1263, m_secID));
    EXPECT_EQ(1263, m_b->deliver(*b));
    EXPECT_EQ(BD_NET_MSG_SIZE, a->sendTo(m_b->socket.addr(), plaintext.data(), 1264, m_secID));
    EXPECT_FALSE(m_b->socket.hasDatagram());
}

TEST_F(bdDTLSAssociationTest, CrossingInitsOpenThroughCaseBOnBothSides)
{
    auto a = m_a->initiator(*m_b, m_secID);
    auto b = m_b->initiator(*m_a, m_secID);
    a->connect();
    b->connect();
    // Inits, InitAcks, CookieEchoes, CookieAcks.
    for (int round = 0; round < 4; ++round) {
        EXPECT_EQ(BD_NET_WOULD_BLOCK, m_b->deliver(*b));
        EXPECT_EQ(BD_NET_WOULD_BLOCK, m_a->deliver(*a));
    }
    EXPECT_EQ(BD_SOCKET_CONNECTED, a->getStatus());
    EXPECT_EQ(BD_SOCKET_CONNECTED, b->getStatus());
    EXPECT_EQ(2, m_log.count("DTLS established."));
    // The acks of the fourth round therefore find both sides already open and must change nothing.
    EXPECT_EQ(2, m_log.count("Received cookie ack for already established DTLS, ignoring."));
    int caseB = 0;
    for (const bdLoggedMessage &message : m_log.messages())
        caseB += message.message.rfind("handling cookie echo (B)", 0) == 0 ? 1 : 0;
    // One for each side: both were waiting on a handshake of their own when the other's echo
    // arrived.
    EXPECT_EQ(2, caseB);
    EXPECT_FALSE(m_log.contains("Invalid addr handle!"));

    const bdTestBytes plaintext = bdTestPacket::Plaintext(2, {1, 2});
    EXPECT_LT(0, a->sendTo(m_b->socket.addr(), plaintext.data(), 4, m_secID));
    EXPECT_EQ(4, m_b->deliver(*b));
    EXPECT_LT(0, b->sendTo(m_a->socket.addr(), plaintext.data(), 4, m_secID));
    EXPECT_EQ(4, m_a->deliver(*a));
}

TEST_F(bdDTLSAssociationTest, RestartedPeerIsTakenThroughCaseAWithFreshTags)
{
    auto a = m_a->initiator(*m_b, m_secID);
    auto b = m_b->responder(*m_a);
    handshake(*a, *b);
    const bdTestBytes plaintext = bdTestPacket::Plaintext(2, {7, 7});

    // The peer comes back with a new association (a new tag) from the same address.
    std::unique_ptr<bdDTLSAssociation> restarted;
    bdTestInitAck offer;
    // Tags are drawn anew per association and may happen to equal the old ones, in which case the
    // echo would not show the restart. Up to four draws are made to get a pair that differs.
    for (int attempt = 0; attempt < 4 && !restarted; ++attempt) {
        restarted = m_a->initiator(*m_b, m_secID);
        restarted->connect();
        EXPECT_EQ(BD_NET_WOULD_BLOCK, m_b->deliver(*b));
        bdTestBytes initAck;
        EXPECT_EQ(BD_NET_WOULD_BLOCK, m_a->deliver(*restarted, &initAck));
        ASSERT_TRUE(bdTestPacket::ReadInitAck(initAck, offer));
        // An open responder offers a tag of its own and names its current tags as tie tags.
        EXPECT_NE(0, offer.localTieTag);
        // The tie tags name the tags now in use, so equality with the offered tags means that a
        // draw repeated an old value.
        if (offer.localTag == offer.localTieTag || offer.peerTag == offer.peerTieTag) {
            restarted.reset(); // a tag drawn equal to an old one: try again
            // The rejected attempt has already sent its cookie echo, which would otherwise be the
            // next datagram read.
            m_b->socket.drain();
        }
    }
    ASSERT_TRUE(restarted);
    // This is the restarted peer's cookie echo. Both tags differ from the current ones, which
    // selects case A and replaces the open association's tags without closing it.
    EXPECT_EQ(BD_NET_WOULD_BLOCK, m_b->deliver(*b));
    EXPECT_TRUE(m_log.contains("handling cookie echo (A)"));
    EXPECT_EQ(BD_SOCKET_CONNECTED, b->getStatus());
    EXPECT_EQ(BD_NET_WOULD_BLOCK, m_a->deliver(*restarted));
    ASSERT_EQ(BD_SOCKET_CONNECTED, restarted->getStatus());

    // The new association speaks with the fresh tags; the old one's tag is gone.
    EXPECT_LT(0, restarted->sendTo(m_b->socket.addr(), plaintext.data(), 4, m_secID));
    EXPECT_EQ(4, m_b->deliver(*b));
    // The old association still believes it is connected, so its send succeeds; the refusal
    // happens at the receiver.
    EXPECT_LT(0, a->sendTo(m_b->socket.addr(), plaintext.data(), 4, m_secID));
    EXPECT_EQ(BD_NET_WOULD_BLOCK, m_b->deliver(*b));
    EXPECT_EQ(1, m_log.count("vtag not the same as local tag."));
}

// Holds each cookie echo back between the sockets, ages or alters it, and then feeds it to a
// responder that has kept no state. The cookie alone must therefore prove its age, its sender and
// its integrity.
TEST_F(bdDTLSAssociationTest, CookieEchoesAreCheckedForAgeSenderAndSignature)
{
    struct Case {
        const char *name;
        uint64_t delayMilliseconds;
        bool fromStranger;
        int flippedByte; // in the datagram, -1 for none
        const char *warning;
    };
    // The limit is exclusive: 59999 ms is accepted and 60000 ms is not. The cookie begins at byte
    // 6 of the echo, hence offsets such as 6 + 10, where the second number is the position inside
    // the cookie.
    const Case cases[] = {
        {"59 s old", 59999, false, -1, nullptr},
        {"60 s old", 60000, false, -1, "Cookie expired. Age: 60s"},
        {"an hour old", 3600000, false, -1, "Cookie expired. Age: 3600s"},
        {"from another address", 0, true, -1, "Wrong peer address"},
        {"echoed tag changed", 0, false, 6 + 16, "HMac Verification failed."},
        {"timestamp changed", 0, false, 6 + 6, "HMac Verification failed."},
        {"signature changed", 0, false, 6 + 10, "HMac Verification failed."},
    };
    bdTestSocket stranger;
    for (const Case &c : cases) {
        m_log.clear();
        // A new pair per case gives each one a new cookie, so the clock advanced by earlier cases
        // does not age it.
        auto a = m_a->initiator(*m_b, m_secID);
        auto b = m_b->responder(*m_a);
        a->connect();
        m_b->deliver(*b);
        m_a->deliver(*a);
        bdTestBytes echo;
        bdAddr from;
        ASSERT_TRUE(m_b->socket.receive(echo, &from)) << c.name;
        m_clock.advanceMilliseconds(c.delayMilliseconds);
        if (c.flippedByte >= 0)
            echo[c.flippedByte] ^= 0x40;
        // The stranger sends nothing itself; only the sender address reported with the unchanged
        // bytes differs.
        m_b->feed(*b, c.fromStranger ? stranger.addr() : from, echo);
        if (!c.warning) {
            EXPECT_EQ(BD_SOCKET_CONNECTED, b->getStatus()) << c.name;
        } else {
            EXPECT_EQ(BD_SOCKET_LOST, b->getStatus()) << c.name;
            EXPECT_EQ(1, m_log.count(c.warning)) << c.name;
            EXPECT_EQ(1, m_log.count("Received bad cookie. Ignoring.")) << c.name;
            // A bad cookie gets no answer at all, not even an error packet.
            EXPECT_FALSE(m_a->socket.hasDatagram()) << c.name;
        }
        // The accepted case leaves a cookie ack unread; emptying both sockets keeps it out of the
        // next case.
        m_a->socket.drain();
        m_b->socket.drain();
    }
}

TEST_F(bdDTLSAssociationTest, UnknownSecurityIDIsAnsweredWithAnErrorThatClosesTheInitiator)
{
    const bdSecurityID unknown = bdTest_SecurityID(0x90);
    // Neither host has a key for this ID. The Init is still answered, and the refusal comes only
    // when the cookie echo is handled.
    auto a = m_a->initiator(*m_b, unknown);
    auto b = m_b->responder(*m_a);
    a->connect();
    m_b->deliver(*b);
    m_a->deliver(*a);
    m_b->deliver(*b);
    EXPECT_EQ(1, m_log.count("secID not in keymap."));
    EXPECT_EQ(BD_SOCKET_LOST, b->getStatus());
    EXPECT_EQ(0u, m_b->addressMap.getSize());
    bdTestBytes error;
    EXPECT_EQ(BD_NET_WOULD_BLOCK, m_a->deliver(*a, &error));
    ASSERT_EQ(bdDTLSError::SIZE, error.size());
    EXPECT_EQ(5, error[0]);
    // The error type follows the six-byte header, and the refused ID follows the type. Type 0 is
    // the one logged as bad_security_id.
    EXPECT_EQ(0, error[6]);
    EXPECT_EQ(0, std::memcmp(unknown.ab, error.data() + 7, 8));
    EXPECT_TRUE(m_log.contains("Received bad_security_id error reset from 127.0.0.1:"));
    EXPECT_EQ(BD_SOCKET_LOST, a->getStatus());
}

TEST_F(bdDTLSAssociationTest, ReplayWindowAcceptsLateAndFarAheadPacketsOnce)
{
    auto a = m_a->initiator(*m_b, m_secID);
    auto b = m_b->responder(*m_a);
    handshake(*a, *b);
    // The empty entry at index 0 makes the index equal the sequence number, as the first packet
    // sent carries 1.
    std::vector<bdTestBytes> sent(1); // sent[n] carries sequence number n
    for (uint8_t n = 1; n <= 43; ++n) {
        const bdTestBytes plaintext = bdTestPacket::Plaintext(1, {n});
        ASSERT_LT(0, a->sendTo(m_b->socket.addr(), plaintext.data(), 3, m_secID));
        bdTestBytes datagram;
        // The datagrams are taken off the socket without being delivered, so they can be fed below
        // in a chosen order and more than once.
        ASSERT_TRUE(m_b->socket.receive(datagram));
        ASSERT_EQ(n, datagram[4] | datagram[5] << 8);
        sent.push_back(datagram);
    }
    struct Step {
        int number;
        bool accepted;
    };
    // 2 after 3 is late but new and passes once; its second copy is refused. The last 43 shows
    // that the newest number is guarded against repeats too.
    const Step steps[] = {{1, true}, {3, true}, {2, true}, {2, false}, {43, true}, {12, true}, {11, false}, {43, false}};
    for (const Step &step : steps) {
        m_log.clear();
        const int32_t result = m_b->feed(*b, m_a->socket.addr(), sent[step.number]);
        // Three bytes are the two-byte length and one data byte; a refused packet reads as
        // would-block, not as an error.
        EXPECT_EQ(step.accepted ? 3 : BD_NET_WOULD_BLOCK, result) << step.number;
        if (step.accepted) {
            EXPECT_EQ(step.number, m_b->buffer[2]);
        }
        EXPECT_EQ(step.accepted ? 0 : 1, m_log.count("invalid seq num.")) << step.number;
    }
    // 43 after 3 moved the window: 12 lies inside it (31 back), 11 just outside.
}

TEST_F(bdDTLSAssociationTest, FarAheadPacketIsLoggedWithBothNumbers)
{
    auto a = m_a->initiator(*m_b, m_secID);
    auto b = m_b->responder(*m_a);
    handshake(*a, *b);
    std::vector<bdTestBytes> sent;
    for (int n = 0; n < 40; ++n) {
        const bdTestBytes plaintext = bdTestPacket::Plaintext(0, {});
        ASSERT_LT(0, a->sendTo(m_b->socket.addr(), plaintext.data(), 2, m_secID));
        bdTestBytes datagram;
        ASSERT_TRUE(m_b->socket.receive(datagram));
        sent.push_back(datagram);
    }
    EXPECT_EQ(2, m_b->feed(*b, m_a->socket.addr(), sent[0]));
    // Here the list starts at index 0, so sent[39] carries number 40. A jump of 39 is logged but
    // still accepted, giving the two bytes of an empty plaintext.
    EXPECT_EQ(2, m_b->feed(*b, m_a->socket.addr(), sent[39]));
    EXPECT_EQ(1, m_log.count("New sequence number (40) much larger than last (1)."));
}

TEST_F(bdDTLSAssociationTest, UnansweredHandshakeRetriesSixTimesThenCloses)
{
    auto a = m_a->initiator(*m_b, m_secID);
    a->connect();
    int inits = 0;
    // connect sends the first Init and five pumps send the others; the sixth pump gives up. The
    // bound of 8 only stops the loop if the association does not close.
    for (int second = 0; second < 8 && a->getStatus() != BD_SOCKET_LOST; ++second) {
        ASSERT_TRUE(bdTest_WaitReadable({&m_b->socket.socket()}));
        inits += static_cast<int>(m_b->socket.drain().size());
        // Just over a second on the test clock makes the next retry due.
        m_clock.advanceMilliseconds(1001);
        a->pump();
    }
    EXPECT_EQ(BD_SOCKET_LOST, a->getStatus());
    EXPECT_EQ(6, inits);
    EXPECT_EQ(1, m_log.count("sending init: too many retries, closing"));
}

TEST_F(bdDTLSAssociationTest, SilentPeerTimesOutEvenWhenOpen)
{
    auto a = m_a->initiator(*m_b, m_secID);
    auto b = m_b->responder(*m_a);
    handshake(*a, *b);
    // The hosts build associations with a 120 s timeout. At 119 s without a datagram the side
    // stays open; another 1001 ms brings the silence to 120.001 s and closes it.
    m_clock.advanceMilliseconds(119000);
    a->pump();
    EXPECT_EQ(BD_SOCKET_CONNECTED, a->getStatus());
    m_clock.advanceMilliseconds(1001);
    a->pump();
    EXPECT_EQ(BD_SOCKET_LOST, a->getStatus());
    EXPECT_TRUE(m_log.contains("DTLS receive timeout. Closing connection to 127.0.0.1:"));
}
