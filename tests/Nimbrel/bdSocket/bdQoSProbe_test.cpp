#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "Nimbrel/bdSocket/bdQoSProbe.h"
#include "support/bd_peer_support.h"
#include "support/bd_test_support.h"

namespace {
class RecordingProbeListener : public bdQoSProbeListener {
public:
    void onQoSProbeSuccess(const bdQoSProbeInfo &info) override
    {
        ++successes;
        addr = info.m_addr;
        realAddr = info.m_realAddr;
        latency = info.m_latency;
        data.assign(info.m_data, info.m_data + info.m_dataSize);
        disabled = info.m_disabled;
    }
    void onQoSProbeFail(bdReference<bdCommonAddr>) override { ++failures; }

    int successes = 0;
    int failures = 0;
    bdReference<bdCommonAddr> addr;
    bdAddr realAddr;
    float latency = -1.0f;
    bdTestBytes data;
    bool disabled = false;
};

// A NAT traversal client and a QoS probe on one loopback socket, as the router holds them.
struct Prober {
    Prober()
    {
        bdArray<bdAddr> own;
        own.pushBack(socket.addr());
        local = bdReference<bdCommonAddr>(new bdCommonAddr(own, bdAddr(), BD_NAT_OPEN));
        natTrav.init(&socket.socket(), &arbitrator, local);
        qos.init(&socket.socket(), &natTrav, &arbitrator);
    }
    // Offers what waits to the client and the probe in turn; the results of the last offer.
    bool read()
    {
        bdTest_WaitReadable({&socket.socket()});
        bool accepted = false;
        bdTestBytes datagram;
        bdAddr from;
        while (socket.hasDatagram() && socket.receive(datagram, &from)) {
            const uint32_t length = static_cast<uint32_t>(datagram.size());
            accepted = natTrav.acceptPacket(&socket.socket(), from, datagram.data(), length, datagram[0]) ||
                       qos.acceptPacket(&socket.socket(), from, datagram.data(), length, datagram[0]);
        }
        return accepted;
    }

    bdTestSocket socket;
    bdServiceBandwidthArbitrator arbitrator;
    bdReference<bdCommonAddr> local;
    bdNATTravClient natTrav;
    bdQoSProbe qos;
};

class bdQoSProbeTest : public bdLibraryTest {
protected:
    void TearDown() override
    {
        bdTest_ClearNATTravSuccessCache();
        bdLibraryTest::TearDown();
    }
    static bdReference<bdCommonAddr> AddrOf(const bdTestSocket &host)
    {
        bdArray<bdAddr> addrs;
        addrs.pushBack(host.addr());
        return bdReference<bdCommonAddr>(new bdCommonAddr(addrs, bdAddr(), BD_NAT_OPEN));
    }
    // The host answers the prober's traversal request.
    static void AnswerTraversal(Prober &prober, bdTestSocket &host)
    {
        bdTestBytes request;
        ASSERT_TRUE(host.receive(request));
        ASSERT_EQ(13, request[0]);
        request[0] = 12;
        host.send(prober.socket.addr(), request);
        prober.read();
    }
    // The requests the host got: probe ids.
    static std::vector<uint32_t> Requests(bdTestSocket &host, uint32_t sessionKey)
    {
        std::vector<uint32_t> ids;
        bdTest_WaitReadable({&host.socket()});
        for (const bdTestBytes &datagram : host.drain()) {
            EXPECT_EQ(17u, datagram.size());
            EXPECT_EQ(40, datagram[0]);
            uint32_t id;
            uint32_t key;
            std::memcpy(&id, datagram.data() + 9, 4);
            std::memcpy(&key, datagram.data() + 13, 4);
            EXPECT_EQ(sessionKey, key);
            ids.push_back(id);
        }
        return ids;
    }

    bdTestClock m_clock{30000};
    bdLogCapture m_log;
    const bdSecurityID m_secID = bdTest_SecurityID(0x21); // prefix 0x24232221
    const bdSecurityKey m_key = bdTest_SecurityKey(2);
    static constexpr uint32_t SESSION_KEY = 0x24232221;
};
} // namespace

TEST_F(bdQoSProbeTest, SilentHostGetsFourProbesThenFails)
{
    Prober prober;
    bdTestSocket host;
    RecordingProbeListener listener;
    const bdReference<bdCommonAddr> addr = AddrOf(host);
    ASSERT_TRUE(prober.qos.probe(addr, m_secID, m_key, &listener));
    AnswerTraversal(prober, host);
    int sent = 0;
    for (int round = 0; round < 6 && listener.failures == 0; ++round) {
        prober.qos.pump();
        if (listener.failures)
            break;
        const std::vector<uint32_t> ids = Requests(host, SESSION_KEY);
        EXPECT_EQ(std::vector<uint32_t>{0}, ids) << round;
        sent += static_cast<int>(ids.size());
        m_clock.advanceMilliseconds(500);
        prober.qos.pump();
        EXPECT_FALSE(host.hasDatagram()) << "nothing before 0.9 s";
        m_clock.advanceMilliseconds(401);
    }
    EXPECT_EQ(4, sent);
    EXPECT_EQ(1, listener.failures);
    EXPECT_EQ(0, listener.successes);
    EXPECT_TRUE(m_log.contains(" QOS retries exceeded: QoS failed to "));
}

TEST_F(bdQoSProbeTest, ReplyFromTheProbedAddressOnlyEndsTheProbe)
{
    Prober prober;
    bdTestSocket host;
    bdTestSocket stranger;
    RecordingProbeListener listener;
    const bdReference<bdCommonAddr> addr = AddrOf(host);
    ASSERT_TRUE(prober.qos.probe(addr, m_secID, m_key, &listener));
    AnswerTraversal(prober, host);
    prober.qos.pump();
    bdTestBytes request;
    ASSERT_TRUE(host.receive(request));
    uint64_t timestamp;
    std::memcpy(&timestamp, request.data() + 1, 8);
    const bdTestBytes data = {'m', 'a', 'p', 0};

    stranger.send(prober.socket.addr(), bdTestPacket::QoSReply(0, timestamp, 1, data, 4));
    EXPECT_FALSE(prober.read());
    EXPECT_EQ(1, m_log.count("Received probe reply with spoofed id?"));
    host.send(prober.socket.addr(), bdTestPacket::QoSReply(7, timestamp, 1, data, 4));
    EXPECT_FALSE(prober.read());
    EXPECT_EQ(1, m_log.count("Received probe reply with invalid id."));
    EXPECT_EQ(0, listener.successes + listener.failures);

    m_clock.advanceMilliseconds(30);
    host.send(prober.socket.addr(), bdTestPacket::QoSReply(0, timestamp, 1, data, 4));
    EXPECT_TRUE(prober.read());
    ASSERT_EQ(1, listener.successes);
    EXPECT_TRUE(listener.addr == addr);
    EXPECT_TRUE(listener.realAddr == host.addr());
    EXPECT_NEAR(0.03f, listener.latency, 1e-4f);
    EXPECT_EQ(data, listener.data);
    EXPECT_FALSE(listener.disabled);
    m_clock.advanceMilliseconds(2000);
    prober.qos.pump();
    EXPECT_FALSE(host.hasDatagram());
    EXPECT_EQ(0, listener.failures);
}

TEST_F(bdQoSProbeTest, ListenerAnswersOnlyItsSessionsAndExactRequests)
{
    Prober listener;
    bdTestSocket requester;
    const auto ask = [&](const bdTestBytes &datagram) {
        requester.send(listener.socket.addr(), datagram);
        return listener.read();
    };
    const bdTestBytes request = bdTestPacket::QoSRequest(123456789, 5, SESSION_KEY);
    EXPECT_TRUE(ask(request)) << "taken silently before any listen";
    EXPECT_FALSE(requester.hasDatagram());

    const bdTestBytes data = {'l', 'o', 'b', 'b', 'y'};
    ASSERT_TRUE(listener.qos.listen(m_secID, data.data(), 5));
    EXPECT_TRUE(ask(request));
    bdTestBytes reply;
    ASSERT_TRUE(requester.receive(reply));
    EXPECT_EQ(bdTestPacket::QoSReply(5, 123456789, 1, data, 5), reply);

    struct Case {
        const char *name;
        bdTestBytes datagram;
        const char *warning;
    };
    bdTestBytes tooLong = request;
    tooLong.push_back(0);
    bdTestBytes type42 = request;
    type42[0] = 42;
    const Case refused[] = {
        {"another session", bdTestPacket::QoSRequest(1, 5, SESSION_KEY + 1),
         "Received a packet with invalid security ID. Dropping."},
        {"one byte too long", tooLong, nullptr},
        {"one byte short", bdTestBytes(request.begin(), request.end() - 1), nullptr},
        {"type 42", type42, "Got packet with invalid type."},
    };
    for (const Case &c : refused) {
        m_log.clear();
        EXPECT_FALSE(ask(c.datagram)) << c.name;
        if (c.warning) {
            EXPECT_EQ(1, m_log.count(c.warning)) << c.name;
        }
        EXPECT_FALSE(requester.hasDatagram()) << c.name;
    }

    listener.qos.stopListening();
    EXPECT_TRUE(ask(request));
    ASSERT_TRUE(requester.receive(reply));
    EXPECT_EQ(bdTestPacket::QoSReply(5, 123456789, 0, data, 5), reply);
    EXPECT_FALSE(listener.qos.listen(m_secID, bdTestBytes(1271).data(), 1271));
}

TEST_F(bdQoSProbeTest, ProbesOfOneAddressShareATraversalAndCancellingFailsOnlyPendingOnes)
{
    Prober prober;
    bdTestSocket host;
    bdTestSocket silent;
    RecordingProbeListener first;
    RecordingProbeListener second;
    RecordingProbeListener waiting;
    const bdReference<bdCommonAddr> addr = AddrOf(host);
    ASSERT_TRUE(prober.qos.probe(addr, m_secID, m_key, &first));
    ASSERT_TRUE(prober.qos.probe(addr, m_secID, m_key, &second));
    EXPECT_EQ(1, m_log.count("Got multiple probes for the same address.\n"));
    // The traversal takes no third listener: that probe does not start and is never reported.
    RecordingProbeListener third;
    EXPECT_FALSE(prober.qos.probe(addr, m_secID, m_key, &third));
    AnswerTraversal(prober, host);
    EXPECT_FALSE(host.hasDatagram()) << "one traversal for both";
    prober.qos.pump();
    std::vector<uint32_t> ids = Requests(host, SESSION_KEY);
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ((std::vector<uint32_t>{0, 1}), ids);

    ASSERT_TRUE(prober.qos.probe(AddrOf(silent), m_secID, m_key, &waiting));
    prober.qos.cancelProbes();
    EXPECT_EQ(1, waiting.failures);
    EXPECT_EQ(0, first.failures + second.failures + third.failures + third.successes);
    m_clock.advanceMilliseconds(1000);
    prober.qos.pump();
    EXPECT_FALSE(host.hasDatagram());
    EXPECT_TRUE(prober.qos.quit());
    EXPECT_FALSE(prober.qos.quit());
    EXPECT_FALSE(prober.qos.probe(addr, m_secID, m_key, &first));
}

TEST_F(bdQoSProbeTest, ArbitratorRefillsOnlyWhatWasUsed)
{
    bdServiceBandwidthArbitrator arbitrator;
    struct Step {
        int32_t sent; // before the refill
        int32_t allowance;
    };
    // Refills of 409: an idle allowance does not grow, a used one grows while below 818.
    const Step steps[] = {{0, 409}, {0, 409}, {45, 773}, {0, 773}, {1, 1181}, {1, 1180}, {1300, 289}};
    for (const Step &step : steps) {
        if (step.sent)
            arbitrator.send(step.sent);
        if (step.sent == 1300) {
            EXPECT_FALSE(arbitrator.canSend());
        }
        arbitrator.refill(409);
        EXPECT_EQ(step.allowance, arbitrator.getAllowance()) << step.sent;
    }
    EXPECT_TRUE(arbitrator.canSend());
}
