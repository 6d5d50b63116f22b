#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "Nimbrel/bdNet/bdNetImpl.h"
#include "Nimbrel/bdSocket/bdNATTravClient.h"
#include "support/bd_net_support.h"
#include "support/bd_test_support.h"
#include "support/bd_upnp_gateway.h"

namespace {
class bdNetImplTest : public bdLibraryTest {
protected:
    void TearDown() override
    {
        if (HasFailure()) {
            for (const bdLoggedMessage &m : m_log.messages())
                printf("log: %s\n", m.message.c_str());
        }
        m_net.reset();
        m_busy.clear();
        bdTest_ClearNATTravSuccessCache();
        bdLibraryTest::TearDown();
    }

    // A stack of its own, made once the library's allocator is installed.
    bdNetImpl &Net()
    {
        if (!m_net)
            m_net = std::make_unique<bdNetImpl>();
        return *m_net;
    }

    // Loopback only, at a free port, without UPnP.
    static bdNetStartParams Params()
    {
        bdNetStartParams params;
        params.m_port = bdTest_FreeUdpPort();
        params.m_bindToAnyAddr = false;
        params.m_localAddresses.pushBack(bdInAddr("127.0.0.1"));
        params.m_upnpConfig.m_disabled = true;
        return params;
    }

    // Discovery against the servers named (dotted addresses, resolved on the lookup thread) at
    // the stand-in's port.
    bdNetStartParams DiscoveryParams(std::initializer_list<const char *> servers) const
    {
        bdNetStartParams params = Params();
        params.m_useDiscovery = true;
        params.m_natDiscoveryServers.clear();
        for (const char *server : servers)
            params.m_natDiscoveryServers.pushBack(bdString(server));
        params.m_natDiscoveryPort = m_server.port();
        return params;
    }

    // Host names looked up so far (each of the tests' names gives one line).
    int HostsLookedUp() const
    {
        int hosts = 0;
        for (const bdLoggedMessage &message : m_log.messages()) {
            for (const char *start : {"Adding IP ", "Duplicate IP ", "No IP found for Host: "})
                hosts += message.message.rfind(start, 0) == 0 ? 1 : 0;
        }
        return hosts;
    }

    // Pumps the stack while it starts, the stand-in answering; once every name is looked up
    // the clock moves by step each round. False when it was still starting after the rounds
    // (or two real seconds).
    bool PumpUntilStarted(uint32_t stepMilliseconds, int rounds)
    {
        const int hosts = static_cast<int>(Net().getParams().m_natDiscoveryServers.getSize());
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (rounds > 0 && std::chrono::steady_clock::now() < giveUp) {
            Net().pump();
            if (Net().getStatus() != bdNetImpl::BD_NET_STATUS_STARTING)
                return true;
            m_server.serve();
            std::this_thread::yield();
            if (HostsLookedUp() >= hosts) {
                m_clock.advanceMilliseconds(stepMilliseconds);
                --rounds;
            }
        }
        return false;
    }

    // The test clock moves faster than the gateway's threads answer: its waits must not run out.
    static void GatewayTimeouts(bdUPnPConfig &config)
    {
        config.m_discoveryTimeout = 600.0f;
        config.m_responseTimeout = 600.0f;
        config.m_connectTimeout = 600.0f;
    }

    // Pumps the starting stack while the stand-ins answer on their threads (bounded in real
    // time); the clock moves 10 ms a round once a name was looked up.
    void PumpWithGateway()
    {
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (Net().getStatus() == bdNetImpl::BD_NET_STATUS_STARTING && std::chrono::steady_clock::now() < giveUp) {
            Net().pump();
            m_server.serve();
            std::this_thread::yield();
            if (HostsLookedUp() > 0)
                m_clock.advanceMilliseconds(10);
        }
    }

    // Binds sockets on 127.0.0.1 at count consecutive ports; the first port, or 0.
    uint16_t BindConsecutivePorts(int count)
    {
        for (int attempt = 0; attempt < 20; ++attempt) {
            m_busy.clear();
            const uint16_t first = bdTest_FreeUdpPort();
            if (first > 65535 - count)
                continue;
            for (int i = 0; i < count; ++i) {
                auto socket = std::make_unique<bdSocket>();
                if (!socket->create(false, true, true) ||
                    socket->bind(bdAddr(bdInAddr("127.0.0.1"), static_cast<uint16_t>(first + i))) != BD_NET_SUCCESS)
                    break;
                m_busy.push_back(std::move(socket));
            }
            if (static_cast<int>(m_busy.size()) == count)
                return first;
        }
        return 0;
    }

    bdTestClock m_clock;
    bdLogCapture m_log;
    bdTestDiscoveryServer m_server;
    std::unique_ptr<bdNetImpl> m_net;
    std::vector<std::unique_ptr<bdSocket>> m_busy;
};
} // namespace

// Without discovery the stack is ready at once with its local addresses; it starts once until
// stopped.
TEST_F(bdNetImplTest, WithoutDiscoveryTheStackIsReadyAtOnce)
{
    const bdNetStartParams params = Params();
    ASSERT_TRUE(Net().start(params));
    EXPECT_EQ(bdNetImpl::BD_NET_STATUS_READY, Net().getStatus());
    ASSERT_NE(nullptr, Net().getSocketRouter());
    EXPECT_EQ(bdSocketRouter::BD_SOCKET_ROUTER_INITIALIZED, Net().getSocketRouter()->getState());
    EXPECT_EQ(bdConnectionStore::BD_CONNECTION_STORE_INITIALIZED, Net().getConnectionStore()->getState());
    const bdReference<bdCommonAddr> local = Net().getLocalCommonAddr();
    ASSERT_TRUE(local.notNull());
    EXPECT_TRUE(local->getLocalAddrs()[0] == bdAddr(bdInAddr("127.0.0.1"), params.m_port));

    EXPECT_FALSE(Net().start(params));
    EXPECT_EQ(1, m_log.count("bdNet can only be started when in the uninitialized state. Call stop() to reset"));
    EXPECT_EQ(bdNetImpl::BD_NET_STATUS_READY, Net().getStatus());

    Net().stop();
    EXPECT_EQ(bdNetImpl::BD_NET_STATUS_UNINITIALIZED, Net().getStatus());
    EXPECT_EQ(nullptr, Net().getSocketRouter());
    EXPECT_TRUE(Net().getLocalCommonAddr().isNull());
    EXPECT_TRUE(Net().start(params)) << "the port is free again";
}

// A busy port moves the stack to the next free one; with a hundred busy ports it fails.
TEST_F(bdNetImplTest, BusyPortsAreSkipped)
{
    const uint16_t first = BindConsecutivePorts(bdNetImpl::FREE_PORT_SEARCH_COUNT);
    ASSERT_NE(0, first);
    bdNetStartParams params = Params();
    params.m_port = first;
    EXPECT_FALSE(Net().start(params));
    EXPECT_EQ(bdNetImpl::BD_NET_STATUS_SOCKET_FAILED, Net().getStatus());
    EXPECT_EQ(1, m_log.count("Failed to find a free port"));
    Net().stop();

    m_busy.pop_back();
    m_log.clear();
    params.m_port = static_cast<uint16_t>(first + 98);
    ASSERT_TRUE(Net().start(params));
    EXPECT_EQ(first + 99, Net().getParams().m_port);
    const std::string expected = "Requested port " + std::to_string(first + 98) + ", using port " +
                                 std::to_string(first + 99);
    EXPECT_EQ(1, m_log.count(expected));
}

// Binding to a given address needs one; discovery needs a server name.
TEST_F(bdNetImplTest, StartRefusesWhatItCannotUse)
{
    bdNetStartParams params = Params();
    params.m_localAddresses.clear();
    EXPECT_FALSE(Net().start(params));
    EXPECT_EQ(bdNetImpl::BD_NET_STATUS_BIND_ADDR_FAILED, Net().getStatus());
    EXPECT_EQ(1, m_log.count("When binding to a specific IP, m_localAddresses should not be empty"));
    Net().stop();

    params = DiscoveryParams({});
    EXPECT_FALSE(Net().start(params));
    EXPECT_EQ(bdNetImpl::BD_NET_STATUS_LOOKUP_FAILED, Net().getStatus());
    EXPECT_EQ(1, m_log.count("Failed to start DNS lookup task."));
    Net().stop();

    params = Params();
    params.m_bindToAnyAddr = true;
    params.m_localAddresses.clear();
    EXPECT_FALSE(Net().start(params));
    EXPECT_EQ(1, m_log.count("No local address specified when starting bdNet. See bdNetStartParams."));
    EXPECT_EQ(bdNetImpl::BD_NET_STATUS_READY, Net().getStatus());
}

// Lookups, then public address and NAT type from the stand-in; a name found twice is kept once.
TEST_F(bdNetImplTest, DiscoveryLearnsThePublicAddressAndNATType)
{
    ASSERT_TRUE(m_server.started());
    const bdNetStartParams params = DiscoveryParams({"127.0.0.1", "127.0.0.1"});
    ASSERT_TRUE(Net().start(params));
    EXPECT_EQ(bdNetImpl::BD_NET_STATUS_STARTING, Net().getStatus());
    ASSERT_TRUE(PumpUntilStarted(10, 200));
    ASSERT_EQ(bdNetImpl::BD_NET_STATUS_READY, Net().getStatus());

    const std::string server = "127.0.0.1:" + std::to_string(m_server.port());
    EXPECT_EQ(1, m_log.count("Adding IP " + server + " for Host: 127.0.0.1 "));
    EXPECT_EQ(1, m_log.count("Duplicate IP " + server + " for Host: 127.0.0.1 ignored"));
    const bdReference<bdCommonAddr> local = Net().getLocalCommonAddr();
    ASSERT_TRUE(local.notNull());
    EXPECT_TRUE(local->getPublicAddr() == bdAddr(bdInAddr("127.0.0.1"), params.m_port));
    EXPECT_EQ(BD_NAT_OPEN, local->getNATType());
    ASSERT_EQ(1u, Net().getSocketRouter()->getIntroducers().getSize());
    EXPECT_EQ(bdConnectionStore::BD_CONNECTION_STORE_INITIALIZED, Net().getConnectionStore()->getState());
}

// A first server that never answers: the next resolved one is used and goes first among the
// introducers.
TEST_F(bdNetImplTest, ASilentFirstServerGivesWayToTheNext)
{
    ASSERT_TRUE(m_server.started());
    bdTestSilentServer silent("127.0.0.3", m_server.port());
    ASSERT_TRUE(silent.started());
    ASSERT_TRUE(Net().start(DiscoveryParams({"127.0.0.3", "127.0.0.1"})));
    ASSERT_TRUE(PumpUntilStarted(100, 200));
    ASSERT_EQ(bdNetImpl::BD_NET_STATUS_READY, Net().getStatus());
    EXPECT_EQ(1, m_log.count("Trying next IP address for IP and NAT discovery."));
    EXPECT_EQ(12, silent.drain()) << "six public-address requests and six of NAT-type test 1";

    const bdArray<bdAddr> &introducers = Net().getSocketRouter()->getIntroducers();
    ASSERT_EQ(2u, introducers.getSize());
    EXPECT_TRUE(introducers[0] == m_server.primaryAddr());
    EXPECT_TRUE(introducers[1] == bdAddr(bdInAddr("127.0.0.3"), m_server.port()));
}

// No server resolves, or none answers: discovery fails, naming every host.
TEST_F(bdNetImplTest, DiscoveryFailsWhenNoServerHelps)
{
    ASSERT_TRUE(Net().start(DiscoveryParams({"1.2.3.4.5", "-"})));
    ASSERT_TRUE(PumpUntilStarted(10, 200));
    EXPECT_EQ(bdNetImpl::BD_NET_STATUS_DISCOVERY_FAILED, Net().getStatus());
    EXPECT_EQ(1, m_log.count("No IP found for Host: 1.2.3.4.5 "));
    EXPECT_EQ(1, m_log.count("Failed to lookup address 1.2.3.4.5"));
    EXPECT_EQ(1, m_log.count("Failed to lookup address -"));
    Net().stop();
    m_log.clear();

    m_server.answers.ip = false;
    ASSERT_TRUE(Net().start(DiscoveryParams({"127.0.0.1"})));
    ASSERT_TRUE(PumpUntilStarted(100, 200));
    EXPECT_EQ(bdNetImpl::BD_NET_STATUS_DISCOVERY_FAILED, Net().getStatus());
    EXPECT_EQ(1, m_log.count("Failed to do IP and NAT discovery using 127.0.0.1"));
}

// A public address given in the parameters skips discovery: no discovery packet is sent.
TEST_F(bdNetImplTest, AnOverriddenPublicAddressSkipsDiscovery)
{
    bdNetStartParams params = DiscoveryParams({"127.0.0.1"});
    params.m_publicAddr = bdAddr(bdInAddr("10.20.30.40"), 5000);
    params.m_publicAddrNATType = BD_NAT_MODERATE;
    ASSERT_TRUE(Net().start(params));
    ASSERT_TRUE(PumpUntilStarted(10, 200));
    ASSERT_EQ(bdNetImpl::BD_NET_STATUS_READY, Net().getStatus());
    m_server.serve();
    EXPECT_EQ(0, m_server.ipRequests + m_server.testRequests[1]);
    EXPECT_TRUE(Net().getLocalCommonAddr()->getPublicAddr() == params.m_publicAddr);
    EXPECT_EQ(BD_NAT_MODERATE, Net().getLocalCommonAddr()->getNATType());
    EXPECT_EQ(1, m_log.count("Public IP overriding specified. Disabling STUN. Public address: 10.20.30.40:5000."));
}

// With UPnP against the gateway stand-in: the port is mapped before the stack is ready, and the
// mapping goes on stop.
TEST_F(bdNetImplTest, DiscoveryMapsThePortOnTheGatewayAndUnmapsItOnStop)
{
    ASSERT_TRUE(m_server.started());
    bdTestUPnPGateway gateway;
    ASSERT_TRUE(gateway.ready());
    bdNetStartParams params = DiscoveryParams({"127.0.0.1"});
    params.m_upnpConfig.m_disabled = false;
    params.m_upnpConfig.m_discoveryAddr = gateway.discoveryAddr();
    params.m_upnpConfig.m_gatewayAddr = bdInAddr("127.0.0.1");
    GatewayTimeouts(params.m_upnpConfig);
    ASSERT_TRUE(Net().start(params));
    PumpWithGateway();
    ASSERT_EQ(bdNetImpl::BD_NET_STATUS_READY, Net().getStatus());
    EXPECT_EQ(1, m_log.count("Port successfully mapped. UPnP device configuration complete"));
    const uint16_t port = Net().getParams().m_port;
    EXPECT_TRUE(gateway.hasMapping(port));

    Net().stop();
    EXPECT_FALSE(gateway.hasMapping(port));
    EXPECT_EQ("DeletePortMapping", gateway.actions().back());
}

// Every port forwarded to another host: the stack restarts on the next port each time, and after
// the 20th restart starts once more on 3074 learning only the external address.
TEST_F(bdNetImplTest, PortCollisionsRestartOnTheNextPortUntilTheLimit)
{
    ASSERT_TRUE(m_server.started());
    bdTestUPnPGateway gateway;
    ASSERT_TRUE(gateway.ready());
    gateway.setAllPortsTaken(true);
    bdNetStartParams params = DiscoveryParams({"127.0.0.1"});
    params.m_upnpConfig.m_disabled = false;
    params.m_upnpConfig.m_discoveryAddr = gateway.discoveryAddr();
    params.m_upnpConfig.m_gatewayAddr = bdInAddr("127.0.0.1");
    GatewayTimeouts(params.m_upnpConfig);
    const uint16_t first = params.m_port;
    ASSERT_TRUE(Net().start(params));
    PumpWithGateway();
    ASSERT_EQ(bdNetImpl::BD_NET_STATUS_READY, Net().getStatus());
    EXPECT_EQ(1, m_log.count("UPnP Mapping collision found. New port Selected: " + std::to_string(first + 1)));
    EXPECT_EQ(1, m_log.count("UPnP Mapping collision found. New port Selected: " + std::to_string(first + 20)));
    EXPECT_EQ(1, m_log.count("UPnP stopping after 21 port collisions. "));
    EXPECT_EQ(1, Net().getParams().m_upnpConfig.m_runMode);
    EXPECT_GE(Net().getParams().m_port, 3074);
}
