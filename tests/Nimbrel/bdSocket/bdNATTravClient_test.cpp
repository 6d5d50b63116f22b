#include <gtest/gtest.h>

#include <cstring>

#include "Nimbrel/bdSocket/bdNATTravClient.h"
#include "support/bd_peer_support.h"
#include "support/bd_test_support.h"

namespace {
class CountingListener : public bdNATTravListener {
public:
    void onNATAddrDiscovery(bdReference<bdCommonAddr> remote, const bdAddr &realAddr) override
    {
        ++successes;
        lastRemote = remote;
        lastAddr = realAddr;
    }
    void onNATAddrDiscoveryFailed(bdReference<bdCommonAddr>) override { ++failures; }

    int successes = 0;
    int failures = 0;
    bdReference<bdCommonAddr> lastRemote;
    bdAddr lastAddr;
};

// One NAT traversal client on its own loopback socket, its public address that same socket.
struct Client {
    explicit Client(const bdAddr *publicAddr = nullptr)
    {
        bdArray<bdAddr> own;
        own.pushBack(socket.addr());
        local = bdReference<bdCommonAddr>(new bdCommonAddr(own, publicAddr ? *publicAddr : socket.addr(), BD_NAT_OPEN));
        client.init(&socket.socket(), &arbitrator, local);
    }
    // Hands the datagrams on the socket to the client, waiting for the first when asked; how
    // many it accepted.
    int read(bool wait = true)
    {
        int accepted = 0;
        if (wait)
            bdTest_WaitReadable({&socket.socket()});
        bdTestBytes datagram;
        bdAddr from;
        while (socket.hasDatagram() && socket.receive(datagram, &from))
            accepted += client.acceptPacket(&socket.socket(), from, datagram.data(),
                                            static_cast<uint32_t>(datagram.size()), datagram[0])
                            ? 1
                            : 0;
        return accepted;
    }

    bdTestSocket socket;
    bdServiceBandwidthArbitrator arbitrator;
    bdReference<bdCommonAddr> local;
    bdNATTravClient client;
};

class bdNATTravClientTest : public bdLibraryTest {
protected:
    void TearDown() override
    {
        bdTest_ClearNATTravSuccessCache();
        bdLibraryTest::TearDown();
    }
    static bdReference<bdCommonAddr> Remote(const bdAddr &local, const bdAddr &publicAddr = bdAddr())
    {
        bdArray<bdAddr> addrs;
        addrs.pushBack(local);
        return bdReference<bdCommonAddr>(new bdCommonAddr(addrs, publicAddr, BD_NAT_MODERATE));
    }
    // Sends a datagram to the client and lets it read it.
    static bool Deliver(Client &client, bdTestSocket &from, const bdTestBytes &datagram)
    {
        from.send(client.socket.addr(), datagram);
        bdTest_WaitReadable({&client.socket.socket()});
        bdTestBytes got;
        bdAddr sender;
        client.socket.receive(got, &sender);
        return client.client.acceptPacket(&client.socket.socket(), sender, got.data(), static_cast<uint32_t>(got.size()),
                                          got[0]);
    }

    bdTestClock m_clock{20000};
    bdLogCapture m_log;
};
} // namespace

TEST_F(bdNATTravClientTest, UnansweredTraversalRunsThreeStagesThenFailsOncePerListener)
{
    Client a;
    bdTestSocket localOfB;
    bdTestSocket publicOfB;
    bdTestSocket introducer;
    bdArray<bdAddr> introducers;
    introducers.pushBack(introducer.addr());
    a.client.setupIntroducers(introducers);
    const bdReference<bdCommonAddr> remote = Remote(localOfB.addr(), publicOfB.addr());
    CountingListener first;
    CountingListener second;
    ASSERT_TRUE(a.client.connect(remote, &first));
    ASSERT_TRUE(a.client.connect(remote, &second));
    EXPECT_EQ(bdNATTravClient::BD_NAT_TRAV_RUNNING, a.client.getState());

    struct Sends {
        size_t local;
        size_t publicAddr;
        size_t introducer;
        bool operator==(const Sends &o) const
        {
            return local == o.local && publicAddr == o.publicAddr && introducer == o.introducer;
        }
    };
    const auto take = [&] {
        bdTest_WaitReadable({&localOfB.socket(), &introducer.socket()});
        const std::vector<bdTestBytes> toIntroducer = introducer.drain();
        for (const bdTestBytes &datagram : toIntroducer) {
            bdTestNATTrav packet;
            EXPECT_TRUE(bdTestPacket::ReadNATTrav(datagram, packet));
            EXPECT_EQ(10, packet.type);
            EXPECT_TRUE(packet.addr1 == a.socket.addr());
            EXPECT_TRUE(packet.addr2 == publicOfB.addr());
        }
        return Sends{localOfB.drain().size(), publicOfB.drain().size(), toIntroducer.size()};
    };
    std::vector<Sends> rounds = {take()};
    m_clock.advanceMilliseconds(500);
    a.client.pump();
    EXPECT_FALSE(localOfB.hasDatagram()) << "nothing before 0.9 s";
    m_clock.advanceMilliseconds(401);
    for (int pump = 0; pump < 11 && first.failures == 0; ++pump) {
        a.client.pump();
        if (first.failures == 0)
            rounds.push_back(take());
        m_clock.advanceMilliseconds(901);
    }
    const Sends direct = {1, 1, 0};
    const Sends introduced = {0, 0, 1};
    const std::vector<Sends> expected = {direct,     direct,     direct, direct, introduced, introduced,
                                         introduced, direct,     direct, direct, direct};
    EXPECT_TRUE(rounds == expected) << rounds.size();
    EXPECT_EQ(1, first.failures);
    EXPECT_EQ(1, second.failures);
    EXPECT_EQ(0, first.successes + second.successes);
    EXPECT_EQ(1, m_log.count("NAT traversal failed. (Stage 3 failed)"));
    EXPECT_FALSE(a.client.isConnecting(remote));
    EXPECT_EQ(bdNATTravClient::BD_NAT_TRAV_IDLE, a.client.getState());
}

TEST_F(bdNATTravClientTest, ReplyEndsTheTraversalAndIsCached)
{
    Client a;
    bdTestSocket peer;
    const bdReference<bdCommonAddr> remote = Remote(peer.addr());
    CountingListener first;
    CountingListener second;
    ASSERT_TRUE(a.client.connect(remote, &first));
    ASSERT_TRUE(a.client.connect(remote, &second));
    CountingListener third;
    EXPECT_FALSE(a.client.connect(remote, &third));
    EXPECT_TRUE(m_log.contains("Third connect request to "));
    bdTestBytes request;
    ASSERT_TRUE(peer.receive(request));
    bdTestNATTrav packet;
    ASSERT_TRUE(bdTestPacket::ReadNATTrav(request, packet));
    EXPECT_EQ(13, packet.type);
    EXPECT_EQ(remote->getHash(), packet.id);
    EXPECT_TRUE(packet.addr1 == a.socket.addr());
    EXPECT_TRUE(packet.addr2 == peer.addr());

    bdTestBytes reply = request;
    reply[0] = 12;
    ASSERT_TRUE(Deliver(a, peer, reply));
    EXPECT_EQ(1, first.successes);
    EXPECT_EQ(1, second.successes);
    EXPECT_TRUE(first.lastRemote == remote);
    EXPECT_TRUE(first.lastAddr == peer.addr());
    EXPECT_FALSE(a.client.isConnecting(remote));
    // A second reply (from another candidate) finds nothing to do.
    ASSERT_TRUE(Deliver(a, peer, reply));
    EXPECT_EQ(1, m_log.count("Failed to find identifier in callback table. This is ok if we have already received "
                             "a reply for this search."));
    EXPECT_EQ(1, first.successes);

    // The same peer again, even through a client not yet started, succeeds at once and sends nothing.
    bdNATTravClient idle;
    CountingListener cached;
    EXPECT_TRUE(idle.connect(Remote(peer.addr()), &cached));
    EXPECT_TRUE(a.client.connect(Remote(peer.addr()), &cached));
    EXPECT_EQ(2, cached.successes);
    EXPECT_TRUE(cached.lastAddr == peer.addr());
    EXPECT_EQ(2, m_log.count("Cached Nat traversal - skipping 2nd attempt (1st attempt worked)"));
    EXPECT_FALSE(peer.hasDatagram());
}

TEST_F(bdNATTravClientTest, TamperedRepliesAreDiscarded)
{
    Client a;
    bdTestSocket peer;
    const bdReference<bdCommonAddr> remote = Remote(peer.addr());
    CountingListener listener;
    ASSERT_TRUE(a.client.connect(remote, &listener));
    bdTestBytes request;
    ASSERT_TRUE(peer.receive(request));
    request[0] = 12;
    for (int offset : {3, 12, 13, 17, 26}) { // HMAC first and last byte, id, address 1, address 2
        m_log.clear();
        bdTestBytes tampered = request;
        tampered[offset] ^= 0x01;
        ASSERT_TRUE(Deliver(a, peer, tampered)) << offset;
        EXPECT_EQ(1, m_log.count("Packet was tampered with, discarding.")) << offset;
        EXPECT_EQ(0, listener.successes) << offset;
        EXPECT_TRUE(a.client.isConnecting(remote)) << offset;
    }
    ASSERT_TRUE(Deliver(a, peer, request));
    EXPECT_EQ(1, listener.successes);
}

TEST_F(bdNATTravClientTest, RequestsAreAnsweredOnlyForUsAndIntroductionsOnlyFromIntroducers)
{
    Client b;
    bdTestSocket stranger;
    bdTestSocket requester;
    bdTestSocket introducer;
    bdTestNATTrav request;
    request.type = 13;
    request.id = b.local->getHash();
    request.addr1 = requester.addr();
    request.addr2 = b.socket.addr();
    request.hmac[0] = 0x5A;
    ASSERT_TRUE(Deliver(b, stranger, bdTestPacket::NATTrav(request)));
    bdTestBytes answer;
    ASSERT_TRUE(stranger.receive(answer));
    bdTestNATTrav expected = request;
    expected.type = 12;
    EXPECT_EQ(bdTestPacket::NATTrav(expected), answer);

    request.id ^= 1;
    ASSERT_TRUE(Deliver(b, stranger, bdTestPacket::NATTrav(request)));
    EXPECT_EQ(1, m_log.count("ignored request from 127.0.0.1:" + std::to_string(stranger.port())));

    // A forwarded request is answered towards its first address only when an introducer sent it.
    bdTestNATTrav forwarded = request;
    forwarded.type = 11;
    ASSERT_TRUE(Deliver(b, stranger, bdTestPacket::NATTrav(forwarded)));
    bdArray<bdAddr> introducers;
    introducers.pushBack(introducer.addr());
    b.client.setupIntroducers(introducers);
    ASSERT_TRUE(Deliver(b, introducer, bdTestPacket::NATTrav(forwarded)));
    ASSERT_TRUE(requester.receive(answer));
    EXPECT_EQ(12, answer[0]);
    EXPECT_FALSE(requester.hasDatagram()) << "the stranger's forward was not answered";
    EXPECT_FALSE(stranger.hasDatagram());
    b.client.setupIntroducers(introducers);
    EXPECT_EQ(1, m_log.count("Overwriting existing introducer entries."));

    struct Case {
        const char *name;
        bdTestBytes datagram;
        bool accepted;
    };
    bdTestNATTrav old = request;
    old.version = 1;
    bdTestNATTrav server = request;
    server.type = 10;
    bdTestNATTrav other = request;
    other.type = 15;
    bdTestBytes shortPacket = bdTestPacket::NATTrav(request);
    shortPacket.pop_back();
    bdTestNATTrav notOurs = request;
    notOurs.type = 20;
    const Case cases[] = {
        {"version 1", bdTestPacket::NATTrav(old), false},  {"28 bytes", shortPacket, false},
        {"type 20", bdTestPacket::NATTrav(notOurs), false}, {"type 10", bdTestPacket::NATTrav(server), true},
        {"type 15", bdTestPacket::NATTrav(other), true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.accepted, Deliver(b, stranger, c.datagram)) << c.name;
    EXPECT_EQ(1, m_log.count("Received server packet in client code."));
    EXPECT_FALSE(stranger.hasDatagram());
}

TEST_F(bdNATTravClientTest, StageTwoReachesThePeerThroughALoopbackIntroducer)
{
    bdTestIntroducer introducer;
    bdArray<bdAddr> introducers;
    introducers.pushBack(introducer.addr());
    Client a;
    // b names itself with another public address, so it does not answer the direct requests.
    const bdAddr elsewhere(bdInAddr("127.0.0.1"), 1);
    Client b(&elsewhere);
    a.client.setupIntroducers(introducers);
    b.client.setupIntroducers(introducers);
    bdTestSocket deadLocal;
    const bdReference<bdCommonAddr> remote = Remote(deadLocal.addr(), b.socket.addr());
    CountingListener listener;
    ASSERT_TRUE(a.client.connect(remote, &listener));
    for (int send = 0; send < 4; ++send) {
        EXPECT_EQ(1, b.read()) << send;
        m_clock.advanceMilliseconds(901);
        a.client.pump();
    }
    EXPECT_EQ(4, m_log.count("ignored request from 127.0.0.1:" + std::to_string(a.socket.port())));
    ASSERT_TRUE(bdTest_WaitReadable({&introducer.socket().socket()}));
    EXPECT_EQ(1, introducer.relay());
    EXPECT_EQ(1, b.read());
    EXPECT_EQ(1, a.read());
    EXPECT_EQ(1, listener.successes);
    EXPECT_TRUE(listener.lastAddr == b.socket.addr());
}

TEST_F(bdNATTravClientTest, QuitDropsPendingTraversalsSilentlyAndDestructionReportsThem)
{
    bdTestSocket peer;
    CountingListener listener;
    {
        Client a;
        ASSERT_TRUE(a.client.connect(Remote(peer.addr()), &listener));
        EXPECT_TRUE(a.client.quit());
        EXPECT_FALSE(a.client.quit());
        EXPECT_TRUE(m_log.contains("NAT traversal to "));
        EXPECT_FALSE(a.client.isConnecting(Remote(peer.addr())));
        EXPECT_FALSE(a.client.connect(Remote(peer.addr()), &listener));
        EXPECT_EQ(1, m_log.count("Cannot call connect until this class has been initialized."));
    }
    EXPECT_EQ(0, listener.failures);
    {
        Client a;
        ASSERT_TRUE(a.client.connect(Remote(peer.addr()), &listener));
        a.client.cancelConnect(Remote(peer.addr()));
        EXPECT_EQ(1, listener.failures);
        a.client.cancelConnect(Remote(peer.addr()));
        EXPECT_TRUE(m_log.contains("Connect canceled to unknown remote host "));
        ASSERT_TRUE(a.client.connect(Remote(peer.addr()), &listener));
    }
    EXPECT_EQ(2, listener.failures);
}

TEST_F(bdNATTravClientTest, SimulationSendsOnlyWhereTheNATTypesAllowIt)
{
    struct Case {
        bdNATType local;
        bdNATType remote;
        bool sent;
    };
    const Case cases[] = {{BD_NAT_OPEN, BD_NAT_STRICT, true},        {BD_NAT_STRICT, BD_NAT_OPEN, true},
                          {BD_NAT_MODERATE, BD_NAT_MODERATE, true},  {BD_NAT_MODERATE, BD_NAT_STRICT, false},
                          {BD_NAT_STRICT, BD_NAT_STRICT, false}};
    for (const Case &c : cases) {
        m_log.clear();
        bdTestSocket own;
        bdTestSocket peer;
        bdArray<bdAddr> ownAddrs;
        ownAddrs.pushBack(own.addr());
        bdServiceBandwidthArbitrator arbitrator;
        // Outlives the client, whose destruction reports the traversals still pending.
        CountingListener listener;
        bdNATTravClient client;
        ASSERT_TRUE(client.init(&own.socket(), &arbitrator,
                                bdReference<bdCommonAddr>(new bdCommonAddr(ownAddrs, own.addr(), c.local))));
        client.enableNATSimulation(true);
        bdArray<bdAddr> peerAddrs;
        peerAddrs.pushBack(peer.addr());
        ASSERT_TRUE(client.connect(bdReference<bdCommonAddr>(new bdCommonAddr(peerAddrs, bdAddr(), c.remote)), &listener));
        if (c.sent) {
            EXPECT_TRUE(bdTest_WaitReadable({&peer.socket()})) << c.local << c.remote;
        } else {
            EXPECT_FALSE(peer.hasDatagram()) << c.local << c.remote;
        }
        EXPECT_EQ(c.sent ? 0 : 1, m_log.count(std::string("SIMULATED set INTRO REQ to ") + bdAddrText(peer.addr()).text))
            << c.local << c.remote;
        EXPECT_TRUE(m_log.contains("Using NAT simulation to determine connectivity."));
    }
}

TEST_F(bdNATTravClientTest, InitRefusesMissingPartsAndASecondCall)
{
    bdTestSocket own;
    bdServiceBandwidthArbitrator arbitrator;
    bdArray<bdAddr> ownAddrs;
    ownAddrs.pushBack(own.addr());
    const bdReference<bdCommonAddr> local(new bdCommonAddr(ownAddrs, bdAddr(), BD_NAT_OPEN));
    bdNATTravClient client;
    EXPECT_FALSE(client.init(nullptr, &arbitrator, local));
    EXPECT_FALSE(client.init(&own.socket(), nullptr, local));
    EXPECT_FALSE(client.init(&own.socket(), &arbitrator, bdReference<bdCommonAddr>()));
    EXPECT_EQ(1, m_log.count("A valid socket pointer is required by this class"));
    EXPECT_EQ(1, m_log.count("A valid service bandwidth arbitrator pointer is required by this class"));
    EXPECT_EQ(1, m_log.count("A valid local common addr ref is required by this class"));
    ASSERT_TRUE(client.init(&own.socket(), &arbitrator, local));
    EXPECT_FALSE(client.init(&own.socket(), &arbitrator, local));
    EXPECT_EQ(1, m_log.count("Cannot call init multiple times."));
}
