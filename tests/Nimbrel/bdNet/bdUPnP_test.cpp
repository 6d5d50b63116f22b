#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Nimbrel/bdNet/bdUPnP.h"
#include "support/bd_test_support.h"
#include "support/bd_upnp_gateway.h"

namespace {
class bdUPnPTest : public bdLibraryTest {
protected:
    void SetUp() override
    {
        bdLibraryTest::SetUp();
        m_locals = std::make_unique<bdArray<bdInAddr>>();
        m_locals->pushBack(bdInAddr("127.0.0.1"));
    }

    bdUPnPConfig Config() const
    {
        bdUPnPConfig config;
        config.m_discoveryAddr = m_gateway.discoveryAddr();
        config.m_gatewayAddr = bdInAddr("127.0.0.1");
        return config;
    }

    // Pumps until the module leaves its busy states (bounded; the gateway answers on its threads).
    template <class Done> bool pumpUntil(bdUPnP &upnp, Done done)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (std::chrono::steady_clock::now() < deadline) {
            upnp.pump();
            if (done())
                return true;
            std::this_thread::yield();
        }
        return false;
    }
    bool finish(bdUPnP &upnp)
    {
        return pumpUntil(upnp, [&] { return !upnp.isRunning(); });
    }
    bool stop(bdUPnP &upnp)
    {
        upnp.quit(false);
        return pumpUntil(upnp, [&] { return upnp.getState() == bdUPnP::BD_UPNP_UNINITIALIZED; });
    }

    void TearDown() override
    {
        if (HasFailure()) {
            for (const bdLoggedMessage &m : m_log.messages())
                printf("log: %s\n", m.message.c_str());
        }
        m_locals.reset();
        bdLibraryTest::TearDown();
    }

    static constexpr uint16_t PORT = 3074;
    bdTestClock m_clock;
    bdTestUPnPGateway m_gateway;
    std::unique_ptr<bdArray<bdInAddr>> m_locals;
    bdLogCapture m_log;
};
} // namespace

TEST_F(bdUPnPTest, AMappingHereIsUsedAndDeletedOnQuit)
{
    ASSERT_TRUE(m_gateway.ready());
    m_gateway.setMapping(PORT, "127.0.0.1");
    bdUPnP upnp;
    ASSERT_TRUE(upnp.init(PORT, m_locals.get(), Config()));
    ASSERT_TRUE(finish(upnp));
    EXPECT_EQ(bdUPnP::BD_UPNP_FINISHED, upnp.getState());
    EXPECT_EQ(1, m_log.count("Usable Port Mapping found. UPnP device configuration complete."));
    EXPECT_EQ(1, m_log.count("UPnP capable device discovered which matches gateway. Finished Discovery."));
    bdAddr external;
    ASSERT_TRUE(upnp.getExternalAddr(external));
    EXPECT_EQ(bdAddr(bdInAddr(bdTestUPnPGateway::EXTERNAL_ADDRESS), PORT), external);

    ASSERT_TRUE(stop(upnp));
    EXPECT_EQ((std::vector<std::string>{"GetExternalIPAddress", "GetSpecificPortMappingEntry", "DeletePortMapping"}),
              m_gateway.actions());
    EXPECT_FALSE(m_gateway.hasMapping(PORT));
    EXPECT_EQ(1, m_log.count("Port unmapping successful on port 3074"));
}

TEST_F(bdUPnPTest, AMissingMappingIsCreatedAndAForeignOneIsACollision)
{
    ASSERT_TRUE(m_gateway.ready());
    bdUPnP upnp;
    ASSERT_TRUE(upnp.init(PORT, m_locals.get(), Config()));
    ASSERT_TRUE(finish(upnp));
    EXPECT_EQ(1, m_log.count("No port mappings found. Creating one on port 3074."));
    EXPECT_EQ(1, m_log.count("Port successfully mapped. UPnP device configuration complete"));
    EXPECT_TRUE(m_gateway.hasMapping(PORT));
    ASSERT_TRUE(stop(upnp));
    EXPECT_FALSE(m_gateway.hasMapping(PORT));

    m_gateway.setMapping(PORT, "10.9.8.7");
    ASSERT_TRUE(upnp.init(PORT, m_locals.get(), Config()));
    ASSERT_TRUE(finish(upnp));
    EXPECT_EQ(bdUPnP::BD_UPNP_PORT_COLLISION, upnp.getPortStatus());
    EXPECT_EQ(1, m_log.count("Port Mapping collision found, owned by 10.9.8.7."));
    // Another host's mapping is left alone.
    ASSERT_TRUE(stop(upnp));
    EXPECT_TRUE(m_gateway.hasMapping(PORT));
}

TEST_F(bdUPnPTest, RunModeOneOnlyLearnsTheExternalAddress)
{
    ASSERT_TRUE(m_gateway.ready());
    bdUPnPConfig config = Config();
    config.m_runMode = 1;
    bdUPnP upnp;
    ASSERT_TRUE(upnp.init(PORT, m_locals.get(), config));
    ASSERT_TRUE(finish(upnp));
    EXPECT_EQ(1, m_log.count("UPnP device configuration complete"));
    ASSERT_TRUE(stop(upnp));
    EXPECT_EQ(std::vector<std::string>{"GetExternalIPAddress"}, m_gateway.actions());
}

TEST_F(bdUPnPTest, WithoutAGatewayTheFirstDeviceIsUsedAfterThePass)
{
    ASSERT_TRUE(m_gateway.ready());
    bdUPnPConfig config = Config();
    config.m_gatewayAddr = bdInAddr();
    bdUPnP upnp;
    ASSERT_TRUE(upnp.init(PORT, m_locals.get(), config));
    ASSERT_TRUE(pumpUntil(upnp, [&] { return m_gateway.searches() == 2 && m_log.contains("Ignoring."); }));
    m_clock.advanceMilliseconds(3001);
    ASSERT_TRUE(finish(upnp));
    EXPECT_EQ(1, m_log.count("UPnP capable device discovered which does not match gateway. Setting as cached device."));
    EXPECT_EQ(1, m_log.count("Device discovery timed out after 3.000000s. Using cached device"));
    EXPECT_EQ(bdUPnP::BD_UPNP_FINISHED, upnp.getState());
    ASSERT_TRUE(stop(upnp));
}

TEST_F(bdUPnPTest, WithNoDeviceAnsweringDiscoveryEndsAfterItsRetries)
{
    // A loopback socket that never answers stands where the gateway would be.
    const uint16_t silentPort = bdTest_FreeUdpPort();
    bdSocket silent;
    ASSERT_TRUE(silent.create(false, false, false));
    ASSERT_EQ(1, silent.bind(bdAddr(bdInAddr("127.0.0.1"), silentPort)));
    bdAddr silentAddr;
    char buffer[1024];
    bdUPnPConfig config = Config();
    bdUPnP upnp;
    config.m_discoveryAddr = bdAddr(bdInAddr("127.0.0.1"), silentPort);
    ASSERT_TRUE(upnp.init(PORT, m_locals.get(), config));
    for (int pass = 0; pass < 2; ++pass) {
        upnp.pump();
        upnp.pump();
        EXPECT_EQ(bdUPnP::BD_UPNP_DISCOVERING, upnp.getState());
        m_clock.advanceMilliseconds(3000);
        upnp.pump();
    }
    EXPECT_EQ(bdUPnP::BD_UPNP_FINISHED, upnp.getState());
    EXPECT_EQ(1, m_log.count("Discovery timed out. Retrying."));
    EXPECT_EQ(1, m_log.count("Discovery timed out. Max retries reached. Stopping"));
    EXPECT_GT(silent.receiveFrom(silentAddr, buffer, sizeof(buffer)), 0);
    silent.close();
    upnp.quit(true);
}

TEST_F(bdUPnPTest, ADescriptionPathThatDoesNotFitIsRefused)
{
    ASSERT_TRUE(m_gateway.ready());
    m_gateway.setDescriptionPath("/" + std::string(63, 'p'));
    bdUPnP upnp;
    ASSERT_TRUE(upnp.init(PORT, m_locals.get(), Config()));
    ASSERT_TRUE(finish(upnp));
    EXPECT_EQ(bdUPnP::BD_UPNP_ERROR, upnp.getState());
    EXPECT_EQ(1, m_log.count("UPnP error discovering devices"));
    EXPECT_TRUE(m_gateway.actions().empty());
    upnp.quit(true);
}

TEST_F(bdUPnPTest, ADescriptionWithoutHttpInItsURLBaseFailsTheDevice)
{
    ASSERT_TRUE(m_gateway.ready());
    m_gateway.setURLBase("ftp://127.0.0.1:80/");
    bdUPnP upnp;
    ASSERT_TRUE(upnp.init(PORT, m_locals.get(), Config()));
    ASSERT_TRUE(finish(upnp));
    EXPECT_EQ(bdUPnP::BD_UPNP_ERROR, upnp.getState());
    EXPECT_EQ(1, m_log.count("Description [URLBase tag] is improperly formatted. Missing http://"));
    EXPECT_EQ(1, m_log.count("UPnP failed to configure device"));
    upnp.quit(true);
    EXPECT_EQ(bdUPnP::BD_UPNP_UNINITIALIZED, upnp.getState());
}

TEST_F(bdUPnPTest, EndpointsAreDottedAddressesWithinTheirLength)
{
    struct Case {
        const char *text;
        bool ok;
        uint16_t port;
    };
    const Case cases[] = {{"192.168.1.1:5000", true, 5000}, {"10.0.0.1", true, 0},     {"256.1.1.1", false, 0},
                          {"host:80", false, 0},            {"1.2.3.4:99999", false, 0}, {"1.2.3.4\r", false, 0}};
    for (const Case &c : cases) {
        bdAddr out;
        EXPECT_EQ(c.ok, bdUPnPDevice::parseEndpoint(c.text, static_cast<uint32_t>(strlen(c.text)), out)) << c.text;
        if (c.ok) {
            EXPECT_EQ(c.port, out.getPort()) << c.text;
        }
    }
    const std::string tooLong = "100.100.100.100:65535x";
    bdAddr out;
    EXPECT_FALSE(bdUPnPDevice::parseEndpoint(tooLong.c_str(), static_cast<uint32_t>(tooLong.size()), out));
}
