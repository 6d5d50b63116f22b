#include "Nimbrel/bdSocket/bdNATTypeDiscoveryClient.h"

#include "Nimbrel/bdPlatform/bdPlatformLog.h"
#include "Nimbrel/bdSocket/bdAddrHandle.h"
#include "Nimbrel/bdSocket/bdDiscoveryPackets.h"

static constexpr const char *LOG_CHANNEL = "bdSocket/nat";

void bdNATTypeDiscoveryConfig::sanityCheckConfig() const
{
    static constexpr const char *CONFIG_CHANNEL = "NATTypeDiscoveryConfig";
    if (maxResends > 10 || maxResends < 2)
        bdLogWarn(CONFIG_CHANNEL, "Max resends configured to %u. This is outside the normal recommended range",
                  maxResends);
    if (sendTimeout > 2.0f || sendTimeout < 0.05f)
        bdLogWarn(CONFIG_CHANNEL, "Send timeout configured to %f. This is outside the normal recommended range",
                  static_cast<double>(sendTimeout));
}

bool bdNATTypeDiscoveryClient::init(bdSocket *socket, const bdAddr &primaryServer,
                                    const bdNATTypeDiscoveryConfig &config)
{
    if (m_state != BD_NAT_DISC_UNINITIALIZED) {
        bdLogWarn(LOG_CHANNEL, "Cannot initialize already initialized class.");
        return false;
    }
    if (!socket) {
        bdLogWarn(LOG_CHANNEL, "Must initialize NAT Discovery Client with a valid socket");
        m_state = BD_NAT_DISC_ERROR;
        return false;
    }
    m_socket = socket;
    m_primaryServer = primaryServer;
    m_config = config;
    bdLogInfo(LOG_CHANNEL, "NAT discovery client initialized");
    m_config.sanityCheckConfig();
    if (sendForTest1()) {
        m_state = BD_NAT_DISC_RUNNING_TEST_1;
        m_timer.start();
    } else {
        m_state = BD_NAT_DISC_ERROR;
    }
    return true;
}

bool bdNATTypeDiscoveryClient::sendNATTypeDiscoveryPacket(uint8_t test, const bdAddr &to)
{
    uint8_t buffer[bdNATTypeDiscoveryPacket::SIZE];
    uint32_t length = 0;
    if (!bdNATTypeDiscoveryPacket(test).serialize(buffer, sizeof(buffer), 0, &length)) {
        bdLogError(LOG_CHANNEL, "Failed to serialize NTDC packet.");
        return false;
    }
    const int32_t sent = m_socket->sendTo(to, buffer, length);
    if (sent < 1) {
        bdLogError(LOG_CHANNEL, "Failed to send NTDC packet");
        return false;
    }
    if (static_cast<uint32_t>(sent) != length) {
        bdLogError(LOG_CHANNEL, "Sent packet length does not match packet length !");
        return false;
    }
    return true;
}

bool bdNATTypeDiscoveryClient::sendForTest1()
{
    const bool sent = sendNATTypeDiscoveryPacket(BD_NAT_TEST_1, m_primaryServer);
    if (sent)
        bdLogInfo(LOG_CHANNEL, "Sent packet for NTDC test 1");
    return sent;
}

bool bdNATTypeDiscoveryClient::sendForTest2()
{
    const bool sent = sendNATTypeDiscoveryPacket(BD_NAT_TEST_2, m_primaryServer);
    if (sent)
        bdLogInfo(LOG_CHANNEL, "Sent packet for NTDC test 2");
    return sent;
}

bool bdNATTypeDiscoveryClient::sendForTest3()
{
    const bool sent = sendNATTypeDiscoveryPacket(BD_NAT_TEST_3, m_secondaryServer);
    if (sent)
        bdLogInfo(LOG_CHANNEL, "Sent packet for NTDC test 3");
    return sent;
}

void bdNATTypeDiscoveryClient::pump(const bdAddr &sender, const void *data, uint32_t length)
{
    if (!isRunning()) {
        bdLogWarn(LOG_CHANNEL, "This class does not need to be pumped unless NAT type detection is running");
        return;
    }
    if (length > 0)
        handleReply(sender, data, length);
    runActiveTest();
}

void bdNATTypeDiscoveryClient::handleReply(const bdAddr &sender, const void *data, uint32_t length)
{
    bdNATTypeDiscoveryPacketReply reply;
    uint32_t end = 0;
    if (!reply.deserialize(data, length, 0, &end) || reply.getType() != BD_NAT_TYPE_DISCOVERY_REPLY)
        return;
    switch (m_state) {
    case BD_NAT_DISC_RUNNING_TEST_1:
        // Only the server asked may name the secondary server and the mapped address.
        if (!(sender == m_primaryServer))
            return;
        m_secondaryServer = reply.getSecondaryAddr();
        m_mappedAddr = reply.getMappedAddr();
        bdLogInfo(LOG_CHANNEL, "Reply for test 1. Start test 2.");
        if (sendForTest2()) {
            m_state = BD_NAT_DISC_RUNNING_TEST_2;
            m_retries = 0;
        } else {
            m_state = BD_NAT_DISC_ERROR;
        }
        return;
    case BD_NAT_DISC_RUNNING_TEST_2:
        handleTest2Reply(sender);
        return;
    case BD_NAT_DISC_RUNNING_TEST_3:
        // The verdict rests on the mapped address: only the discovery servers may give it.
        if (!(sender.getAddress() == m_primaryServer.getAddress()) &&
            !(sender.getAddress() == m_secondaryServer.getAddress()))
            return;
        if (reply.getMappedAddr() == m_mappedAddr) {
            bdLogInfo(LOG_CHANNEL, "Reply for test 3. Moderate NAT.");
            m_natType = BD_NAT_MODERATE;
        } else {
            bdLogInfo(LOG_CHANNEL, "Reply for test 3. Strict NAT.");
            m_natType = BD_NAT_STRICT;
        }
        m_state = BD_NAT_DISC_FINISHED;
        return;
    default:
        return;
    }
}

void bdNATTypeDiscoveryClient::handleTest2Reply(const bdAddr &sender)
{
    const bool sameAddress = sender.getAddress() == m_secondaryServer.getAddress();
    const bool samePort = sender.getPort() == m_secondaryServer.getPort();
    if (sameAddress && !samePort) {
        bdLogInfo(LOG_CHANNEL, "Reply for test 2. Open NAT (or no NAT).");
        m_natType = BD_NAT_OPEN;
        m_state = BD_NAT_DISC_FINISHED;
        return;
    }
    // Both oddities are reported on their own; neither settles the test.
    if (!sameAddress)
        bdLogWarn(LOG_CHANNEL, "Received test 2 response from unexpected address \n received from : %s \n expected from :%s ",
                  bdAddrText(sender).text, bdAddrText(m_secondaryServer).text);
    if (samePort)
        bdLogWarn(LOG_CHANNEL, "Received test 2 response from primary port");
}

bool bdNATTypeDiscoveryClient::retriesExhausted(bool (bdNATTypeDiscoveryClient::*send)())
{
    if (m_timer.getElapsedSeconds() <= m_config.sendTimeout)
        return false;
    if (m_retries++ >= m_config.maxResends)
        return true;
    m_timer.start();
    if (!(this->*send)())
        m_state = BD_NAT_DISC_ERROR;
    return false;
}

void bdNATTypeDiscoveryClient::runActiveTest()
{
    switch (m_state) {
    case BD_NAT_DISC_RUNNING_TEST_1:
        if (retriesExhausted(&bdNATTypeDiscoveryClient::sendForTest1)) {
            bdLogInfo(LOG_CHANNEL, "Test 1 failed. Not online.");
            m_state = BD_NAT_DISC_ERROR;
        }
        break;
    case BD_NAT_DISC_RUNNING_TEST_2:
        if (retriesExhausted(&bdNATTypeDiscoveryClient::sendForTest2)) {
            bdLogInfo(LOG_CHANNEL, "Test 2 failed.");
            m_retries = 0;
            m_state = BD_NAT_DISC_RUNNING_TEST_3;
        }
        break;
    case BD_NAT_DISC_RUNNING_TEST_3:
        if (retriesExhausted(&bdNATTypeDiscoveryClient::sendForTest3)) {
            bdLogInfo(LOG_CHANNEL, "Test 3 failed. Strict NAT.");
            m_natType = BD_NAT_STRICT;
            m_state = BD_NAT_DISC_FINISHED;
        }
        break;
    default:
        break;
    }
}

bdNATType bdNATTypeDiscoveryClient::getNATType() const
{
    if (m_state != BD_NAT_DISC_FINISHED) {
        bdLogWarn(LOG_CHANNEL, "Can only return a meaningful result once NAT type detection is complete");
        return BD_NAT_UNKNOWN;
    }
    return m_natType;
}

bool bdNATTypeDiscoveryClient::quit()
{
    if (m_state == BD_NAT_DISC_UNINITIALIZED) {
        bdLogWarn(LOG_CHANNEL, "Cannot quit uninitialized class.");
        return false;
    }
    bdLogInfo(LOG_CHANNEL, "NAT discovery client quit");
    m_socket = nullptr;
    m_state = BD_NAT_DISC_UNINITIALIZED;
    return true;
}
