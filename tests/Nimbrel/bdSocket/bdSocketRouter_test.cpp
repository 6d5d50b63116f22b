#include <gtest/gtest.h>

#include <cstring>
#include <deque>

#include "Nimbrel/bdSocket/bdSocketRouter.h"
#include "support/bd_peer_support.h"
#include "support/bd_test_support.h"

namespace {
// A socket whose receive results come from a script; sends are taken whole.
class ScriptedSocket : public bdSocket {
public:
    int32_t sendTo(const bdAddr &, const void *, uint32_t length) override { return static_cast<int32_t>(length); }
    int32_t receiveFrom(bdAddr &address, void *, uint32_t) override
    {
        ++reads;
        address = from;
        if (script.empty())
            return BD_NET_WOULD_BLOCK;
        const int32_t result = script.front();
        script.pop_front();
        return result;
    }
    std::deque<int32_t> script;
    bdAddr from = bdAddr(bdInAddr("10.9.9.9"), 999);
    int reads = 0;
};

class bdSocketRouterTest : public bdLibraryTest {
protected:
    void TearDown() override
    {
        bdTest_ClearNATTravSuccessCache();
        bdLibraryTest::TearDown();
    }

    static bdReference<bdCommonAddr> LocalAddr()
    {
        bdArray<bdAddr> own;
        own.pushBack(bdAddr(bdInAddr("127.0.0.1"), 3074));
        return bdReference<bdCommonAddr>(new bdCommonAddr(own, bdAddr(), BD_NAT_OPEN));
    }
    // A handle of peer under the session, registered in router's map.
    static bdReference<bdAddrHandle> HandleFor(bdSocketRouter &router, bdTestPeer &peer, const bdSecurityID &secID)
    {
        bdReference<bdAddrHandle> handle;
        router.getAddressMap()->registerAddr(peer.remoteView(router.getLocalCommonAddr()), secID, handle);
        return handle;
    }
    // a connects to b's handle and both run until the association is open on both sides.
    bdReference<bdAddrHandle> Connect(bdTestPeer &a, bdTestPeer &b, const bdSecurityID &secID)
    {
        const bdReference<bdAddrHandle> handle = HandleFor(a.router(), b, secID);
        EXPECT_TRUE(a.router().connect(handle));
        const bdReference<bdAddrHandle> back = HandleFor(b.router(), a, secID);
        EXPECT_TRUE(bdTest_RunUntil({&a, &b}, [&] {
            return a.router().getStatus(handle) == BD_SOCKET_CONNECTED &&
                   b.router().getStatus(back) == BD_SOCKET_CONNECTED;
        }));
        return handle;
    }

    bdTestClock m_clock{10000};
    bdLogCapture m_log;
    const bdSecurityID m_secID = bdTest_SecurityID(0x70);
    const bdSecurityKey m_key = bdTest_SecurityKey(7);
};
} // namespace

TEST_F(bdSocketRouterTest, CallsOutsideTheInitialisedStateAreRefused)
{
    bdSocketRouter router;
    bdReference<bdAddrHandle> handle(new bdAddrHandle(LocalAddr(), m_secID));
    bdReference<bdAddrHandle> out;
    uint8_t buffer[16];
    EXPECT_FALSE(router.connect(handle));
    EXPECT_FALSE(router.disconnect(handle));
    EXPECT_EQ(BD_NET_ERROR, router.sendTo(handle, buffer, 1));
    EXPECT_EQ(BD_NET_WOULD_BLOCK, router.receiveFrom(out, buffer, sizeof(buffer)));
    EXPECT_FALSE(router.registerInterceptor(nullptr));
    EXPECT_FALSE(router.quit());
    EXPECT_FALSE(router.setupIntroducers(bdArray<bdAddr>()));
    for (const char *warning : {"Cannot connect before class has been initialized",
                                "Cannot disconnect unless class is initialized",
                                "Cannot send data before class has been initialized",
                                "Cannot receive data before class has been initialized",
                                "Cannot register interceptors until this class is initialized", "quit() called multiple times."})
        EXPECT_EQ(1, m_log.count(warning)) << warning;

    ScriptedSocket socket;
    EXPECT_FALSE(router.init(nullptr, LocalAddr(), bdSocketRouterConfig()));
    EXPECT_FALSE(router.init(&socket, bdReference<bdCommonAddr>(), bdSocketRouterConfig()));
    EXPECT_EQ(1, m_log.count("A valid socket pointer is required by this class"));
    bdSocketRouterConfig odd;
    odd.ignoreConnectionReset = false;
    odd.receiveTimeout = 5.0f;
    odd.maxConnectionResets = 0;
    ASSERT_TRUE(router.init(&socket, LocalAddr(), odd));
    EXPECT_EQ(1, m_log.count("Ignore connection reset differs from recommended setting of True"));
    EXPECT_TRUE(m_log.contains("Receive timeout configured to 5.000000."));
    EXPECT_TRUE(m_log.contains("Max connection resets to ignore configured to 0."));
    EXPECT_FALSE(router.init(&socket, LocalAddr(), odd));
    EXPECT_EQ(1, m_log.count("init() called multiple times."));

    const bdReference<bdAddrHandle> none;
    EXPECT_FALSE(router.connect(none));
    EXPECT_EQ(BD_NET_ERROR, router.sendTo(none, buffer, 1));
    EXPECT_EQ(BD_SOCKET_LOST, router.getStatus(none));
    EXPECT_EQ(BD_NET_ERROR, router.sendTo(handle, buffer, 1));
    EXPECT_EQ(1, m_log.count("Not established! Call connect() first."));

    // quit, then init again.
    EXPECT_TRUE(router.quit());
    EXPECT_FALSE(router.quit());
    EXPECT_EQ(2, m_log.count("quit() called multiple times."));
    EXPECT_TRUE(router.init(&socket, LocalAddr(), bdSocketRouterConfig()));
    EXPECT_TRUE(router.quit());
}

TEST_F(bdSocketRouterTest, ConnectionResetsAreToleratedUpToTheLimitPerReceive)
{
    struct Case {
        int resets;
        bool ignore;
        int32_t result;
        bool warned;
    };
    const Case cases[] = {{10, true, BD_NET_WOULD_BLOCK, false}, {11, true, BD_NET_CONNECTION_RESET, true},
                          {11, false, BD_NET_CONNECTION_RESET, true}};
    for (const Case &c : cases) {
        m_log.clear();
        ScriptedSocket socket;
        bdSocketRouter router;
        bdSocketRouterConfig config;
        config.ignoreConnectionReset = c.ignore;
        ASSERT_TRUE(router.init(&socket, LocalAddr(), config));
        bdReference<bdAddrHandle> handle;
        router.getAddressMap()->registerAddr(LocalAddr(), m_secID, handle);
        handle->setRealAddr(socket.from);
        socket.script.assign(c.resets, BD_NET_CONNECTION_RESET);
        socket.script.push_back(BD_NET_WOULD_BLOCK);
        socket.script.push_back(BD_NET_WOULD_BLOCK);
        bdReference<bdAddrHandle> out;
        uint8_t buffer[64];
        EXPECT_EQ(c.result, router.receiveFrom(out, buffer, sizeof(buffer))) << c.resets;
        EXPECT_EQ(c.warned ? c.resets : c.resets + 1, socket.reads) << c.resets;
        EXPECT_EQ(c.warned ? 1 : 0, m_log.count("Exiting receiveAll loop after receiving 11 connection resets."));
        EXPECT_EQ(c.warned ? 1 : 0, m_log.count("Last reset was received for addr 10.9.9.9:999 "));
        // Not ignored, a reset marks the handles reached at its address; they stay in the map.
        EXPECT_EQ(c.ignore ? BD_ADDR_RESOLVED : BD_ADDR_UNREGISTERED, handle->getStatus());
        EXPECT_EQ(1u, router.getAddressMap()->getSize());
        router.quit();
    }
    ScriptedSocket socket;
    bdSocketRouter router;
    ASSERT_TRUE(router.init(&socket, LocalAddr(), bdSocketRouterConfig()));
    bdReference<bdAddrHandle> out;
    uint8_t buffer[64];
    for (int32_t code : {int32_t{BD_NET_MSG_SIZE}, int32_t{BD_NET_ERROR}, int32_t{BD_NET_INVALID_HANDLE}, int32_t{0}}) {
        socket.script = {code, BD_NET_WOULD_BLOCK};
        EXPECT_EQ(code, router.receiveFrom(out, buffer, sizeof(buffer))) << code;
    }
    EXPECT_EQ(1, m_log.count("Couldn't receive message. Buffer too small?"));
    EXPECT_EQ(1, m_log.count("Encountered error: -1 while receiving from the socket router "));
    EXPECT_EQ(1, m_log.count("Encountered error: -10 while receiving from the socket router "));
    EXPECT_EQ(1, m_log.count("socket receiveFrom returned 0 "));
    router.quit();
}

TEST_F(bdSocketRouterTest, UnknownSendersGetAnInitAckAndLeaveNoState)
{
    bdTestPeer router(m_secID, m_key);
    ASSERT_TRUE(router.started());
    bdTestSocket stranger;
    ASSERT_TRUE(stranger.send(router.addr(), bdTestPacket::Init(0x4242, m_secID)));
    // Data from an address with no association is dropped and reading goes on.
    const uint8_t keyCheck[8] = {};
    ASSERT_TRUE(stranger.send(router.addr(),
                              bdTestPacket::Data(1, 1, keyCheck, bdTestPacket::Plaintext(0, {1}), m_secID.ab)));
    ASSERT_TRUE(stranger.send(router.addr(), {0x7F, 1, 2})); // no interceptor takes it
    ASSERT_TRUE(bdTest_WaitReadable({&router.socket()}));
    bdReference<bdAddrHandle> from;
    bdTestBytes plaintext;
    EXPECT_FALSE(router.receive(from, plaintext));
    EXPECT_TRUE(from.isNull());
    bdTestBytes initAck;
    ASSERT_TRUE(stranger.receive(initAck));
    bdTestInitAck cookie;
    ASSERT_TRUE(bdTestPacket::ReadInitAck(initAck, cookie));
    EXPECT_EQ(0x4242, cookie.vtag);
    EXPECT_TRUE(cookie.peerAddr == stranger.addr());
    EXPECT_FALSE(stranger.hasDatagram());
    EXPECT_EQ(0u, router.router().getAddressMap()->getSize());
}

TEST_F(bdSocketRouterTest, ConnectResolvesThroughNATTraversalAndOpensTheAssociation)
{
    bdTestPeer a(m_secID, m_key);
    bdTestPeer b(m_secID, m_key);
    const bdReference<bdAddrHandle> handle = HandleFor(a.router(), b, m_secID);
    EXPECT_EQ(BD_SOCKET_LOST, a.router().getStatus(handle));
    ASSERT_TRUE(a.router().connect(handle));
    EXPECT_EQ(BD_SOCKET_PENDING, a.router().getStatus(handle));
    const bdReference<bdAddrHandle> back = HandleFor(b.router(), a, m_secID);
    ASSERT_TRUE(bdTest_RunUntil({&a, &b}, [&] {
        return a.router().getStatus(handle) == BD_SOCKET_CONNECTED && b.router().getStatus(back) == BD_SOCKET_CONNECTED;
    }));
    EXPECT_EQ(BD_ADDR_RESOLVED, handle->getStatus());
    EXPECT_TRUE(handle->getRealAddr() == b.addr());
    EXPECT_TRUE(m_log.contains("New incoming DTLS connection from 127.0.0.1:"));

    m_log.clear();
    EXPECT_FALSE(a.router().connect(handle));
    EXPECT_EQ(1, m_log.count("Address already resolved. Nothing to do."));

    bdReference<bdAddrHandle> dropped = handle;
    EXPECT_TRUE(a.router().disconnect(dropped));
    EXPECT_EQ(BD_ADDR_UNREGISTERED, handle->getStatus());
    EXPECT_EQ(BD_SOCKET_LOST, a.router().getStatus(handle));
    EXPECT_EQ(1, m_log.count("Address handle unresolved. Socket lost. not resolved"));
}

TEST_F(bdSocketRouterTest, ConnectingTwiceCancelsAndRestartsTheTraversal)
{
    bdTestPeer a(m_secID, m_key);
    bdTestSocket silent;
    bdArray<bdAddr> addrs;
    addrs.pushBack(silent.addr());
    bdReference<bdCommonAddr> remote(new bdCommonAddr(addrs, bdAddr(), BD_NAT_OPEN));
    bdReference<bdAddrHandle> handle;
    a.router().getAddressMap()->registerAddr(remote, m_secID, handle);
    ASSERT_TRUE(a.router().connect(handle));
    ASSERT_TRUE(a.router().connect(handle));
    EXPECT_EQ(1, m_log.count("Remote addr already exists in map"));
    // The cancellation came back as a failure: the handle reads as an error until a success.
    EXPECT_EQ(BD_ADDR_ERROR, handle->getStatus());
    EXPECT_EQ(BD_SOCKET_LOST, a.router().getStatus(handle));
    EXPECT_EQ(2u, silent.drain().size());
    // The silent peer's traversal runs out: the handle stays in error.
    for (int i = 0; i < 5; ++i) {
        m_clock.advanceMilliseconds(901);
        a.router().pump();
    }
    EXPECT_EQ(BD_ADDR_ERROR, handle->getStatus());
    EXPECT_TRUE(m_log.contains("Address lookup failed. (Stage 1 failed. No public address so finished.)"));
}

TEST_F(bdSocketRouterTest, RemovingAKeyClosesExactlyTheAssociationsOfItsSession)
{
    const bdSecurityID otherID = bdTest_SecurityID(0x80);
    bdTestPeer a(m_secID, m_key);
    bdTestPeer b(m_secID, m_key);
    bdTestPeer c(otherID, m_key);
    ASSERT_TRUE(a.router().getSecurityKeyMap()->registerKey(otherID, m_key));
    const bdReference<bdAddrHandle> toB = Connect(a, b, m_secID);
    const bdReference<bdAddrHandle> toC = Connect(a, c, otherID);
    const bdTestBytes plaintext = bdTestPacket::Plaintext(0, {1, 2, 3});

    ASSERT_TRUE(a.router().getSecurityKeyMap()->unregisterKey(m_secID));
    EXPECT_EQ(BD_ADDR_UNREGISTERED, toB->getStatus());
    EXPECT_EQ(BD_SOCKET_LOST, a.router().getStatus(toB));
    EXPECT_EQ(BD_NET_ERROR, a.send(toB, plaintext));
    EXPECT_EQ(BD_SOCKET_CONNECTED, a.router().getStatus(toC));
    EXPECT_LT(0, a.send(toC, plaintext));
    ASSERT_TRUE(bdTest_WaitReadable({&c.socket()}));
    bdReference<bdAddrHandle> from;
    bdTestBytes received;
    ASSERT_TRUE(c.receive(from, received));
    EXPECT_EQ(plaintext, received);
    EXPECT_EQ(1u, a.router().getAddressMap()->getSize());
}

TEST_F(bdSocketRouterTest, ClosedAssociationsAreRemovedByThePump)
{
    bdTestPeer a(m_secID, m_key);
    bdTestPeer b(m_secID, m_key);
    const bdReference<bdAddrHandle> toB = Connect(a, b, m_secID);
    m_clock.advanceMilliseconds(121000);
    a.router().pump();
    EXPECT_TRUE(m_log.contains("DTLS closed. Removing address 127.0.0.1:"));
    EXPECT_EQ(BD_ADDR_UNREGISTERED, toB->getStatus());
    EXPECT_EQ(0u, a.router().getAddressMap()->getSize());
    // A later connect starts again.
    m_log.clear();
    EXPECT_TRUE(a.router().connect(toB));
    EXPECT_EQ(1, m_log.count("Address has been unregistered. Starting again."));
}

// A stranger gets a valid cookie from target for its own address and echoes it naming victim's
// common address; target reads both datagrams.
static void EchoCookieNaming(bdTestPeer &target, bdTestPeer &victim, bdTestSocket &stranger, const bdSecurityID &secID)
{
    ASSERT_TRUE(stranger.send(target.addr(), bdTestPacket::Init(0x0101, secID)));
    ASSERT_TRUE(bdTest_WaitReadable({&target.socket()}));
    bdReference<bdAddrHandle> from;
    bdTestBytes plaintext;
    target.receive(from, plaintext);
    bdTestBytes initAck;
    ASSERT_TRUE(stranger.receive(initAck));
    bdTestInitAck cookie;
    ASSERT_TRUE(bdTestPacket::ReadInitAck(initAck, cookie));
    uint8_t named[37];
    victim.serializeAddr(named);
    uint8_t publicKey[100];
    uint32_t keyLength = sizeof(publicKey);
    bdECCKey key;
    ASSERT_TRUE(key.init());
    ASSERT_TRUE(key.exportKey(publicKey, &keyLength));
    ASSERT_TRUE(stranger.send(target.addr(), bdTestPacket::CookieEcho(cookie.localTag, initAck, named, secID, publicKey)));
    ASSERT_TRUE(bdTest_WaitReadable({&target.socket()}));
    target.receive(from, plaintext);
}

// An association, open or still in its handshake, keeps its peer's handle: a CookieEcho naming the
// peer from another address is refused and answered with nothing.
TEST_F(bdSocketRouterTest, CookieEchoNamingAPeerReachedElsewhereIsRefused)
{
    bdTestPeer a(m_secID, m_key);
    bdTestPeer b(m_secID, m_key);
    Connect(a, b, m_secID);
    const bdReference<bdAddrHandle> bHandleOfA = HandleFor(b.router(), a, m_secID);
    ASSERT_TRUE(bHandleOfA->getRealAddr() == a.addr());
    const std::string refusal = "names a peer reached at 127.0.0.1:" + std::to_string(a.port()) + ". Ignoring.";
    bdTestSocket stranger;
    EchoCookieNaming(b, a, stranger, m_secID);
    EXPECT_TRUE(m_log.contains(refusal));
    EXPECT_FALSE(stranger.hasDatagram());
    EXPECT_TRUE(bHandleOfA->getRealAddr() == a.addr());
    EXPECT_EQ(BD_SOCKET_CONNECTED, b.router().getStatus(bHandleOfA));

    // d's traversal to c has resolved c and sent the first Init, which c has not read yet.
    bdTestPeer c(m_secID, m_key);
    bdTestPeer d(m_secID, m_key);
    const bdReference<bdAddrHandle> dHandleOfC = HandleFor(d.router(), c, m_secID);
    ASSERT_TRUE(d.router().connect(dHandleOfC));
    bdReference<bdAddrHandle> from;
    bdTestBytes plaintext;
    ASSERT_TRUE(bdTest_WaitReadable({&c.socket()}));
    c.receive(from, plaintext);
    ASSERT_TRUE(bdTest_WaitReadable({&d.socket()}));
    d.receive(from, plaintext);
    ASSERT_EQ(BD_SOCKET_PENDING, d.router().getStatus(dHandleOfC));
    m_log.clear();
    EchoCookieNaming(d, c, stranger, m_secID);
    EXPECT_TRUE(m_log.contains("names a peer reached at 127.0.0.1:" + std::to_string(c.port()) + ". Ignoring."));
    EXPECT_FALSE(m_log.contains("NOT added to the list."));
    EXPECT_FALSE(stranger.hasDatagram());
    EXPECT_TRUE(dHandleOfC->getRealAddr() == c.addr());
    // The handshake with the real peer goes on.
    const bdReference<bdAddrHandle> cHandleOfD = HandleFor(c.router(), d, m_secID);
    EXPECT_TRUE(bdTest_RunUntil({&c, &d}, [&] {
        return d.router().getStatus(dHandleOfC) == BD_SOCKET_CONNECTED &&
               c.router().getStatus(cHandleOfD) == BD_SOCKET_CONNECTED;
    }));
}

TEST_F(bdSocketRouterTest, OneDiscoveryResolvesEveryPendingHandleOfTheAddress)
{
    const bdSecurityID otherID = bdTest_SecurityID(0x90);
    bdTestPeer a(m_secID, m_key);
    bdTestSocket peer;
    bdArray<bdAddr> addrs;
    addrs.pushBack(peer.addr());
    bdReference<bdCommonAddr> remote(new bdCommonAddr(addrs, bdAddr(), BD_NAT_OPEN));
    bdReference<bdAddrHandle> first;
    bdReference<bdAddrHandle> second;
    a.router().getAddressMap()->registerAddr(remote, m_secID, first);
    a.router().getAddressMap()->registerAddr(remote, otherID, second);
    ASSERT_TRUE(a.router().connect(first));
    ASSERT_TRUE(a.router().connect(second)); // joins the running traversal as its second listener
    bdTestBytes request;
    ASSERT_TRUE(peer.receive(request));
    EXPECT_FALSE(peer.hasDatagram());
    request[0] = 12;
    peer.send(a.addr(), request);
    ASSERT_TRUE(bdTest_WaitReadable({&a.socket()}));
    bdReference<bdAddrHandle> from;
    bdTestBytes plaintext;
    a.receive(from, plaintext);
    EXPECT_EQ(BD_ADDR_RESOLVED, first->getStatus());
    EXPECT_EQ(BD_ADDR_RESOLVED, second->getStatus());
    EXPECT_EQ(BD_SOCKET_PENDING, a.router().getStatus(first));
    EXPECT_EQ(BD_SOCKET_PENDING, a.router().getStatus(second));
    EXPECT_EQ(1, m_log.count("address lookup failed."));
    // One Init for each session.
    int inits = 0;
    for (const bdTestBytes &datagram : peer.drain())
        inits += datagram[0] == 1 ? 1 : 0;
    EXPECT_EQ(2, inits);
}
