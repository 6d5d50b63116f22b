#include "Nimbrel/bdNet/bdUPnP.h"

#include <cstdio>
#include <cstring>

#include "Nimbrel/bdPlatform/bdPlatformLog.h"
#include "Nimbrel/bdPlatform/bdPlatformSocket.h"

static constexpr const char *LOG_CHANNEL = "bdnet/upnp";
static constexpr uint32_t SEARCH_SIZE = 136;
static constexpr const char *SEARCH_TARGETS[] = {"WANIPConnection:1", "WANPPPConnection:1"};

void bdUPnPConfig::sanityCheckConfig() const
{
    static constexpr const char *CHANNEL = "UPnPConfig";
    if (m_discoveryTimeout < 0.5f || m_discoveryTimeout > 12.0f)
        bdLogWarn(CHANNEL, "UPnP discovery timeout set to %f seconds. This is outside the normal recommended range",
                  static_cast<double>(m_discoveryTimeout));
    if (m_responseTimeout < 1.0f || m_responseTimeout > 40.0f)
        bdLogWarn(CHANNEL, "UPnP response timeout set to %f seconds. This is outside the normal recommended range",
                  static_cast<double>(m_responseTimeout));
    if (m_connectTimeout < 1.0f || m_connectTimeout > 20.0f)
        bdLogWarn(CHANNEL, "UPnP connect timeout set to %f seconds. This is outside the normal recommended range",
                  static_cast<double>(m_connectTimeout));
    if (m_runMode != 0 && m_runMode != 1)
        bdLogWarn(CHANNEL, "UPnP run mode misconfigured. This will cause undefined behaviour");
    if (m_discoveryRetries > 4)
        bdLogWarn(CHANNEL, "UPnP discovery retries set to %u . This is outside the normal recommended range",
                  m_discoveryRetries);
}

bool bdUPnP::init(uint16_t gamePort, const bdArray<bdInAddr> *localAddresses, const bdUPnPConfig &config)
{
    if (config.m_disabled) {
        bdLogInfo(LOG_CHANNEL, "UPnP disabled.");
        m_state = BD_UPNP_UNINITIALIZED;
        return true;
    }
    if (m_state != BD_UPNP_UNINITIALIZED) {
        bdLogWarn(LOG_CHANNEL, "Cannot initialize class unless it is in the uninitialized state (%d).", m_state);
        return false;
    }
    if (!localAddresses || localAddresses->isEmpty()) {
        bdLogWarn(LOG_CHANNEL, "Cannot start class unless at least one local common addr is supplied..");
        return false;
    }
    m_gamePort = gamePort;
    m_localAddresses = localAddresses;
    m_config = config;
    m_config.sanityCheckConfig();
    if (!m_config.m_gatewayAddr.isValid())
        bdLogWarn(LOG_CHANNEL,
                  "Starting UPnP without setting a gateway address in the config. Will use first UPnP device found");
    m_discoveryPasses = 0;
    m_state = BD_UPNP_START_DISCOVERY;
    return true;
}

bool bdUPnP::isRunning() const
{
    return m_state != BD_UPNP_UNINITIALIZED && m_state != BD_UPNP_FINISHED && m_state != BD_UPNP_ERROR;
}

int32_t bdUPnP::getPortStatus() const
{
    if (m_device.getState() != bdUPnPDevice::BD_UPNP_DEVICE_CONFIGURED)
        return BD_UPNP_PORT_UNKNOWN;
    return m_device.getPortStatus();
}

bool bdUPnP::getExternalAddr(bdAddr &addr) const
{
    addr = bdAddr(m_device.getExternalAddr(), m_gamePort);
    return m_device.getExternalAddr().isValid();
}

void bdUPnP::reset()
{
    if (m_discoverySocketOpen)
        m_discoverySocket.close();
    m_discoverySocketOpen = false;
    m_device.reset();
    m_fallbackDevice.reset();
    m_received = 0;
    m_discoveryPasses = 0;
    m_shutdownRequested = false;
    m_state = BD_UPNP_UNINITIALIZED;
}

void bdUPnP::quit(bool immediate)
{
    if (m_state == BD_UPNP_UNINITIALIZED)
        return;
    if (immediate) {
        m_device.quit(true);
        reset();
        return;
    }
    if (m_shutdownRequested)
        return;
    m_device.quit(false);
    m_shutdownRequested = true;
}

bool bdUPnP::sendDiscoveryRequests()
{
    char group[32];
    m_config.m_discoveryAddr.toString(group, sizeof(group));
    for (const char *target : SEARCH_TARGETS) {
        char request[SEARCH_SIZE];
        const int length =
            snprintf(request, sizeof(request),
                     "M-SEARCH * HTTP/1.1\r\nMX: 1\r\nHOST: %s\r\nMAN: \"ssdp:discover\"\r\n"
                     "ST: urn:schemas-upnp-org:service:%s\r\n\r\n",
                     group, target);
        if (length <= 0 || length >= static_cast<int>(sizeof(request)) ||
            m_discoverySocket.sendTo(m_config.m_discoveryAddr, request, static_cast<uint32_t>(length)) != length) {
            bdLogError(LOG_CHANNEL, "Failed to send discovery packet");
            return false;
        }
    }
    return true;
}

void bdUPnP::startDiscovery()
{
    if (!m_discoverySocketOpen) {
        m_discoverySocketOpen = m_discoverySocket.create(false, true, true);
        if (!m_discoverySocketOpen) {
            bdLogError(LOG_CHANNEL, "Failed to create discovery socket.");
            bdLogWarn(LOG_CHANNEL, "UPnP failed to setup discovery socket");
            m_state = BD_UPNP_ERROR;
            return;
        }
    }
    if (!sendDiscoveryRequests()) {
        bdLogWarn(LOG_CHANNEL, "UPnP failed to start discovery");
        m_state = BD_UPNP_ERROR;
        return;
    }
    m_received = 0;
    m_receiveBuffer[0] = '\0';
    m_timer.start();
    ++m_discoveryPasses;
    m_state = BD_UPNP_DISCOVERING;
}

void bdUPnP::closeDiscoverySocket(const char *failure)
{
    if (m_discoverySocketOpen && !m_discoverySocket.close()) {
        m_discoverySocketOpen = false;
        bdLogWarn(LOG_CHANNEL, "%s", failure);
        m_state = BD_UPNP_ERROR;
        return;
    }
    m_discoverySocketOpen = false;
}

void bdUPnP::pumpDiscovery()
{
    if (m_timer.getElapsedSeconds() >= m_config.m_discoveryTimeout) {
        if (m_fallbackDevice.getState() != bdUPnPDevice::BD_UPNP_DEVICE_UNINITIALIZED) {
            bdLogInfo(LOG_CHANNEL, "Device discovery timed out after %fs. Using cached device",
                      static_cast<double>(m_config.m_discoveryTimeout));
            m_device.reset();
            m_device.initFrom(m_fallbackDevice);
            m_state = BD_UPNP_USE_FALLBACK;
            return;
        }
        closeDiscoverySocket("UPnP failed to close discovery socket");
        if (m_state == BD_UPNP_ERROR)
            return;
        if (m_discoveryPasses > m_config.m_discoveryRetries) {
            bdLogInfo(LOG_CHANNEL, "Discovery timed out. Max retries reached. Stopping");
            m_state = BD_UPNP_FINISHED;
        } else {
            bdLogInfo(LOG_CHANNEL, "Discovery timed out. Retrying.");
            m_state = BD_UPNP_START_DISCOVERY;
        }
        return;
    }
    bdAddr sender;
    const int32_t received = m_discoverySocket.receiveFrom(sender, m_receiveBuffer, RECEIVE_SIZE);
    if (received == BD_NET_WOULD_BLOCK)
        return;
    if (received <= 0) {
        bdLogWarn(LOG_CHANNEL, "UPnP error discovering devices");
        m_state = BD_UPNP_ERROR;
        return;
    }
    m_received = static_cast<uint32_t>(received);
    m_receiveBuffer[m_received] = '\0';
    handleDiscoveryResponse();
}

bool bdUPnP::parseDiscoveryResponse(const char *text, bdAddr &endpoint, const char **path, uint32_t *pathLength)
{
    const char *url = strstr(text, "http://");
    const char *host = url ? url + 7 : nullptr;
    const char *slash = host ? strchr(host, '/') : nullptr;
    const char *end = slash ? strchr(slash, '\r') : nullptr;
    if (!url) {
        bdLogWarn(LOG_CHANNEL, "no http:// token found in discovery response");
        return false;
    }
    if (!slash) {
        bdLogWarn(LOG_CHANNEL, "No fetch path found after URL");
        return false;
    }
    if (!end) {
        bdLogWarn(LOG_CHANNEL, "No carriage return after fetch location");
        return false;
    }
    if (!bdUPnPDevice::parseEndpoint(host, static_cast<uint32_t>(slash - host), endpoint))
        return false;
    *path = slash;
    *pathLength = static_cast<uint32_t>(end - slash);
    return true;
}

// "LOCATION: http://a.b.c.d:port/path\r\n" somewhere in the response.
void bdUPnP::handleDiscoveryResponse()
{
    bdUPnPDevice candidate;
    bdAddr endpoint;
    const char *path = nullptr;
    uint32_t pathLength = 0;
    bool parsed = parseDiscoveryResponse(m_receiveBuffer, endpoint, &path, &pathLength);
    if (parsed) {
        char text[32];
        endpoint.toString(text, sizeof(text));
        bdLogInfo(LOG_CHANNEL, "Discovered Device at address %s", text);
        parsed = candidate.init(m_config, endpoint, m_localAddresses, path, pathLength, m_gamePort);
    }
    if (!parsed) {
        bdLogWarn(LOG_CHANNEL, "UPnP error discovering devices");
        m_state = BD_UPNP_ERROR;
        return;
    }
    if (m_config.m_gatewayAddr.isValid() && endpoint.getAddress() == m_config.m_gatewayAddr) {
        bdLogInfo(LOG_CHANNEL, "UPnP capable device discovered which matches gateway. Finished Discovery.");
        m_device.reset();
        m_device.initFrom(candidate);
        m_state = BD_UPNP_CONFIGURING;
        closeDiscoverySocket("UPnP unable to close discovery socket");
    } else if (m_fallbackDevice.getState() == bdUPnPDevice::BD_UPNP_DEVICE_UNINITIALIZED && !m_config.m_gatewayOnly) {
        bdLogInfo(LOG_CHANNEL,
                  "UPnP capable device discovered which does not match gateway. Setting as cached device.");
        m_fallbackDevice.initFrom(candidate);
    } else {
        bdLogInfo(LOG_CHANNEL, "UPnP capable device discovered which does not match gateway. Ignoring.");
    }
}

void bdUPnP::pump()
{
    if (m_shutdownRequested)
        m_state = BD_UPNP_SHUTTING_DOWN;
    if (m_state > BD_UPNP_ERROR) {
        bdLogWarn(LOG_CHANNEL, "Pumping UPnP in Unknown State");
        m_state = BD_UPNP_ERROR;
    }
    switch (m_state) {
    case BD_UPNP_UNINITIALIZED:
        bdLogWarn(LOG_CHANNEL, "Pumping an uninitialized device has no effect.");
        break;
    case BD_UPNP_START_DISCOVERY:
        startDiscovery();
        break;
    case BD_UPNP_DISCOVERING:
        pumpDiscovery();
        break;
    case BD_UPNP_USE_FALLBACK:
        closeDiscoverySocket("UPnP unable to close discovery socket");
        if (m_state != BD_UPNP_ERROR)
            m_state = BD_UPNP_CONFIGURING;
        break;
    case BD_UPNP_CONFIGURING:
        m_device.pump();
        if (m_device.getState() == bdUPnPDevice::BD_UPNP_DEVICE_CONFIGURED)
            m_state = BD_UPNP_FINISHED;
        else if (m_device.getState() == bdUPnPDevice::BD_UPNP_DEVICE_ERROR ||
                 m_device.getState() == bdUPnPDevice::BD_UPNP_DEVICE_UNINITIALIZED) {
            bdLogWarn(LOG_CHANNEL, "UPnP failed to configure device");
            m_state = BD_UPNP_ERROR;
        }
        break;
    case BD_UPNP_SHUTTING_DOWN:
        if (m_device.getState() != bdUPnPDevice::BD_UPNP_DEVICE_UNINITIALIZED)
            m_device.pump();
        if (m_device.getState() == bdUPnPDevice::BD_UPNP_DEVICE_ERROR)
            m_device.quit(true);
        if (m_device.getState() == bdUPnPDevice::BD_UPNP_DEVICE_UNINITIALIZED)
            reset();
        break;
    case BD_UPNP_ERROR:
        closeDiscoverySocket("UPnP failed to close discovery socket");
        break;
    default:
        break;
    }
}
