#include "Nimbrel/bdSocket/bdIPDiscoveryClient.h"

#include "Nimbrel/bdPlatform/bdPlatformLog.h"
#include "Nimbrel/bdSocket/bdAddrHandle.h"
#include "Nimbrel/bdSocket/bdDiscoveryPackets.h"

static constexpr const char *LOG_CHANNEL = "bdSocket/nat";

void bdIPDiscoveryConfig::sanityCheckConfig() const
{
    static constexpr const char *CONFIG_CHANNEL = "IPDiscoveryConfig";
    if (maxResends > 10 || maxResends < 2)
        bdLogWarn(CONFIG_CHANNEL, "Max resends configured to %u. This is outside the normal recommended range",
                  static_cast<uint32_t>(maxResends));
    if (sendTimeout > 2.0f || sendTimeout < 0.05f)
        bdLogWarn(CONFIG_CHANNEL, "Send timeout configured to %f. This is outside the normal recommended range",
                  static_cast<double>(sendTimeout));
}

bool bdIPDiscoveryClient::init(bdSocket *socket, const bdAddr &server, const bdIPDiscoveryConfig &config)
{
    if (m_state != BD_IP_DISC_UNINITIALIZED) {
        bdLogWarn(LOG_CHANNEL, "init() called multiple times.");
        return false;
    }
    if (!socket) {
        bdLogError(LOG_CHANNEL, "A valid socket pointer is required by this class");
        return false;
    }
    m_socket = socket;
    m_server = server;
    m_config = config;
    m_retries = 0;
    m_config.sanityCheckConfig();
    m_state = BD_IP_DISC_RUNNING;
    return sendIPDiscoveryPacket();
}

bool bdIPDiscoveryClient::sendIPDiscoveryPacket()
{
    if (m_state != BD_IP_DISC_RUNNING)
        return false;
    m_lastSend.start();
    uint8_t buffer[bdIPDiscoveryPacket::SIZE];
    uint32_t length = 0;
    if (!bdIPDiscoveryPacket().serialize(buffer, sizeof(buffer), 0, &length)) {
        bdLogError(LOG_CHANNEL, "Failed to serialize IP Discovery packet.");
        m_state = BD_IP_DISC_ERROR;
        return false;
    }
    const int32_t sent = m_socket->sendTo(m_server, buffer, length);
    if (sent < 1 || static_cast<uint32_t>(sent) != length) {
        bdLogError(LOG_CHANNEL, "Failed to send IP discovery packet.");
        m_state = BD_IP_DISC_ERROR;
        return false;
    }
    return true;
}

void bdIPDiscoveryClient::pump(const bdAddr &sender, const void *data, uint32_t length)
{
    if (m_state != BD_IP_DISC_RUNNING)
        return;
    bdIPDiscoveryPacketReply reply;
    uint32_t end = 0;
    if (length > 0 && sender == m_server && reply.deserialize(data, length, 0, &end)) {
        m_publicAddr = reply.getAddr();
        m_state = BD_IP_DISC_SUCCESS;
        bdLogInfo(LOG_CHANNEL, "Public IP discovered: %s", bdAddrText(m_publicAddr).text);
        return;
    }
    if (m_lastSend.getElapsedSeconds() > m_config.sendTimeout) {
        if (m_retries++ < m_config.maxResends) {
            bdLogWarn(LOG_CHANNEL, "IP Discovery failed. Retrying. (%u/%u)", m_retries,
                      static_cast<uint32_t>(m_config.maxResends));
            sendIPDiscoveryPacket();
            return;
        }
    }
    if (m_retries >= m_config.maxResends) {
        bdLogError(LOG_CHANNEL, "IP Discovery failed with %u retries, giving up. ",
                   static_cast<uint32_t>(m_config.maxResends));
        m_state = BD_IP_DISC_FAILED;
    }
}

const bdAddr &bdIPDiscoveryClient::getPublicAddress() const
{
    if (m_state != BD_IP_DISC_SUCCESS)
        bdLogWarn(LOG_CHANNEL, "bdIPDiscoveryClient::getPublicAddress() called, but ip discovery was not successful "
                               "(or not yet finished).");
    return m_publicAddr;
}

void bdIPDiscoveryClient::reset()
{
    m_state = BD_IP_DISC_UNINITIALIZED;
    m_server = bdAddr();
    m_publicAddr = bdAddr();
    m_lastSend.stop();
    m_retries = 0;
    m_socket = nullptr;
}
