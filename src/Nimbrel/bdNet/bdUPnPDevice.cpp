#include "Nimbrel/bdNet/bdUPnPDevice.h"

#include <cstdio>
#include <cstring>

#include "Nimbrel/bdPlatform/bdPlatformLog.h"
#include "Nimbrel/bdPlatform/bdPlatformSocket.h"

static constexpr const char *LOG_CHANNEL = "bdnet/upnpdevice";
static constexpr const char *IP_SERVICE = "WANIPConnection:1";
static constexpr const char *PPP_SERVICE = "WANPPPConnection:1";
static constexpr uint32_t ENVELOPE_SIZE = 682;
static constexpr uint16_t DEFAULT_HTTP_PORT = 80;

// Text from the LAN goes into request lines and headers: a control character would end them.
static bool HasControlCharacters(const char *text, size_t length)
{
    for (size_t i = 0; i < length; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 || c == 0x7F)
            return true;
    }
    return false;
}

// The text of the first element opened by tag, between the next '>' and the next "</"; false
// when missing or empty.
static bool ExtractTag(const char *text, const char *tag, char *out, uint32_t size)
{
    const char *open = strstr(text, tag);
    const char *start = open ? strchr(open, '>') : nullptr;
    if (!start)
        return false;
    ++start;
    const char *end = strstr(start, "</");
    if (!end) {
        bdLogWarn(LOG_CHANNEL, "Tag %s is improperly formatted", tag);
        return false;
    }
    const size_t length = static_cast<size_t>(end - start);
    if (length == 0 || length >= size || HasControlCharacters(start, length))
        return false;
    memcpy(out, start, length);
    out[length] = '\0';
    return true;
}

static bool ParseAddress(const char *text, uint32_t length, bdInAddr &out)
{
    bdAddr endpoint;
    if (!bdUPnPDevice::parseEndpoint(text, length, endpoint) || endpoint.getPort() != 0)
        return false;
    out = endpoint.getAddress();
    return true;
}

bool bdUPnPDevice::parseEndpoint(const char *text, uint32_t length, bdAddr &out)
{
    if (length == 0 || length > MAX_HOST_LENGTH)
        return false;
    char host[MAX_HOST_LENGTH + 1];
    memcpy(host, text, length);
    host[length] = '\0';
    unsigned a, b, c, d, port = 0;
    char tail = 0;
    const int fields = sscanf(host, "%3u.%3u.%3u.%3u%c%5u", &a, &b, &c, &d, &tail, &port);
    const bool withPort = fields == 6 && tail == ':';
    if (!(fields == 4 || withPort) || a > 255 || b > 255 || c > 255 || d > 255 || port > 65535)
        return false;
    char dotted[16];
    snprintf(dotted, sizeof(dotted), "%u.%u.%u.%u", a, b, c, d);
    out.set(bdInAddr(dotted), static_cast<uint16_t>(port));
    return true;
}

bool bdUPnPDevice::init(const bdUPnPConfig &config, const bdAddr &gateway, const bdArray<bdInAddr> *localAddresses,
                        const char *descriptionPath, uint32_t pathLength, uint16_t gamePort)
{
    if (m_state != BD_UPNP_DEVICE_UNINITIALIZED) {
        bdLogWarn(LOG_CHANNEL, "Cannot initialize class unless it is in the uninitialized state.");
        return false;
    }
    if (!descriptionPath || pathLength >= DESCRIPTION_PATH_SIZE ||
        HasControlCharacters(descriptionPath, pathLength)) {
        bdLogWarn(LOG_CHANNEL, "Device description path refused.");
        return false;
    }
    reset();
    m_config = config;
    m_gatewayAddr = gateway;
    m_localAddresses = localAddresses;
    memcpy(m_descriptionPath, descriptionPath, pathLength);
    m_descriptionPath[pathLength] = '\0';
    m_gamePort = gamePort;
    m_state = BD_UPNP_DEVICE_PREPARE_DESCRIPTION;
    return true;
}

bool bdUPnPDevice::initFrom(const bdUPnPDevice &other)
{
    return init(other.m_config, other.m_gatewayAddr, other.m_localAddresses, other.m_descriptionPath,
                static_cast<uint32_t>(strlen(other.m_descriptionPath)), other.m_gamePort);
}

void bdUPnPDevice::reset()
{
    closeSocket();
    m_state = BD_UPNP_DEVICE_UNINITIALIZED;
    m_quitRequested = false;
    m_alreadyUnmapped = false;
    m_portStatus = BD_UPNP_PORT_UNKNOWN;
    m_externalAddr.clear();
    m_localConnectedAddr.clear();
    m_requestLength = 0;
    m_responseLength = 0;
    m_response[0] = '\0';
    m_controlPath[0] = '\0';
}

void bdUPnPDevice::quit(bool immediate)
{
    if (m_state == BD_UPNP_DEVICE_UNINITIALIZED)
        return;
    if (immediate) {
        reset();
        return;
    }
    if (m_state >= BD_UPNP_DEVICE_SEND_UNMAPPING && m_state <= BD_UPNP_DEVICE_QUIT)
        return;
    m_alreadyUnmapped = false;
    m_quitRequested = true;
}

void bdUPnPDevice::closeSocket()
{
    if (m_socketOpen)
        m_socket.close();
    m_socketOpen = false;
}

void bdUPnPDevice::fail(const char *message)
{
    bdLogWarn(LOG_CHANNEL, "%s", message);
    closeSocket();
    m_state = BD_UPNP_DEVICE_ERROR;
}

bool bdUPnPDevice::connect(const char *failure)
{
    closeSocket();
    bdAddr endpoint = m_gatewayAddr;
    if (endpoint.getPort() == 0)
        endpoint.setPort(DEFAULT_HTTP_PORT);
    m_socketOpen = m_socket.create(false);
    const int32_t result = m_socketOpen ? m_socket.connect(endpoint) : BD_NET_ERROR;
    if (result != BD_NET_SUCCESS && result != BD_NET_WOULD_BLOCK) {
        fail(failure);
        return false;
    }
    m_connectTimer.start();
    return true;
}

bdUPnPDevice::Step bdUPnPDevice::send(const char *failure)
{
    if (!m_socket.isWritable()) {
        if (m_connectTimer.getElapsedSeconds() > m_config.m_connectTimeout) {
            bdLogWarn(LOG_CHANNEL, "Timed out while connecting to UPnP device");
            fail(failure);
            return STEP_FAILED;
        }
        return STEP_WAIT;
    }
    const int32_t sent = m_socket.send(m_request, m_requestLength);
    if (sent == BD_NET_WOULD_BLOCK)
        return STEP_WAIT;
    if (sent <= 0) {
        bdLogWarn(LOG_CHANNEL, "Error sending to UPnP Device");
        fail(failure);
        return STEP_FAILED;
    }
    m_responseLength = 0;
    m_response[0] = '\0';
    m_responseTimer.start();
    return STEP_DONE;
}

// This host's address on the connection to the gateway: the internal client of the mapping.
bool bdUPnPDevice::setupLocalAddr()
{
    if (!m_socketOpen) {
        bdLogError(LOG_CHANNEL, "Local addr setup should only be attempted when connected.");
        return false;
    }
    return m_socket.getLocalAddress(m_localConnectedAddr);
}

bdUPnPDevice::Step bdUPnPDevice::receive()
{
    while (m_responseTimer.getElapsedSeconds() <= m_config.m_responseTimeout) {
        const uint32_t room = RESPONSE_SIZE - 1 - m_responseLength;
        if (room == 0)
            break;
        const int32_t received = m_socket.receive(m_response + m_responseLength, room);
        if (received == BD_NET_WOULD_BLOCK)
            return STEP_WAIT;
        if (received < 0)
            bdLogInfo(LOG_CHANNEL, "Error recieving from socket %d", received);
        if (received <= 0) {
            closeSocket();
            return STEP_DONE;
        }
        m_responseLength += static_cast<uint32_t>(received);
        m_response[m_responseLength] = '\0';
    }
    if (m_responseLength < RESPONSE_SIZE - 1)
        bdLogWarn(LOG_CHANNEL, "Timed out while getting response from device");
    closeSocket();
    return STEP_DONE;
}

void bdUPnPDevice::prepareDescriptionRequest()
{
    char host[32];
    m_gatewayAddr.toString(host, sizeof(host));
    const int length = snprintf(m_request, sizeof(m_request), "GET %s HTTP/1.1\r\nConnection: close\r\nHost: %s\r\n\r\n",
                                m_descriptionPath, host);
    m_requestLength = length > 0 ? static_cast<uint32_t>(length) : 0;
}

void bdUPnPDevice::prepareSoapRequest(const char *action, const char *arguments)
{
    const char *service = m_ipService ? IP_SERVICE : PPP_SERVICE;
    char envelope[ENVELOPE_SIZE];
    const int bodyLength =
        snprintf(envelope, sizeof(envelope),
                 "<?xml version=\"1.0\"?>\r\n<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\" "
                 "s:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\">\r\n<s:Body>\r\n"
                 "<u:%s xmlns:u=\"urn:schemas-upnp-org:service:%s\">\r\n%s</u:%s>\r\n</s:Body>\r\n</s:Envelope>\r\n",
                 action, service, arguments, action);
    char host[32];
    m_gatewayAddr.toString(host, sizeof(host));
    const int length = snprintf(m_request, sizeof(m_request),
                                "POST %s HTTP/1.1\r\nHOST: %s\r\nSOAPACTION: \"urn:schemas-upnp-org:service:%s#%s\"\r\n"
                                "CONTENT-TYPE: text/xml ; charset=\"utf-8\"\r\nCONTENT-LENGTH: %d\r\n\r\n%s",
                                m_controlPath, host, service, action, bodyLength, envelope);
    m_requestLength = length > 0 ? static_cast<uint32_t>(length) : 0;
}

void bdUPnPDevice::preparePortRequest(const char *action)
{
    char arguments[256];
    snprintf(arguments, sizeof(arguments),
             "<NewRemoteHost></NewRemoteHost>\r\n<NewExternalPort>%d</NewExternalPort>\r\n"
             "<NewProtocol>UDP</NewProtocol>\r\n",
             m_gamePort);
    prepareSoapRequest(action, arguments);
}

void bdUPnPDevice::prepareAddPortMapping()
{
    char client[16] = {};
    m_localConnectedAddr.toString(client, sizeof(client));
    char arguments[512];
    snprintf(arguments, sizeof(arguments),
             "      <NewRemoteHost></NewRemoteHost>\r\n"
             "      <NewExternalPort>%d</NewExternalPort>\r\n"
             "      <NewProtocol>UDP</NewProtocol>\r\n"
             "      <NewInternalPort>%d</NewInternalPort>\r\n"
             "      <NewInternalClient>%s</NewInternalClient>\r\n"
             "      <NewEnabled>1</NewEnabled>\r\n"
             "      <NewPortMappingDescription>NimbrelPortMapping</NewPortMappingDescription>\r\n"
             "      <NewLeaseDuration>0</NewLeaseDuration>\r\n",
             m_gamePort, m_gamePort, client);
    prepareSoapRequest("AddPortMapping", arguments);
}

// The path after "http://host" of a URL, and its host part; false for a host that is too long.
static const char *SplitURL(const char *url, bdAddr *host)
{
    const char *hostStart = url + strlen("http://");
    const char *slash = strchr(hostStart, '/');
    const size_t hostLength = slash ? static_cast<size_t>(slash - hostStart) : strlen(hostStart);
    if (hostLength > bdUPnPDevice::MAX_HOST_LENGTH ||
        (host && !bdUPnPDevice::parseEndpoint(hostStart, static_cast<uint32_t>(hostLength), *host)))
        return nullptr;
    return hostStart + hostLength;
}

bool bdUPnPDevice::setControlPath(const char *basePath, const char *controlPath)
{
    const size_t baseLength = strlen(basePath);
    const size_t controlLength = strlen(controlPath);
    const bool sharedSlash = baseLength && basePath[baseLength - 1] == '/' && controlPath[0] == '/';
    if (baseLength && baseLength + controlLength - (sharedSlash ? 1 : 0) < CONTROL_PATH_SIZE) {
        snprintf(m_controlPath, sizeof(m_controlPath), "%.*s%s", static_cast<int>(baseLength - (sharedSlash ? 1 : 0)),
                 basePath, controlPath);
        return true;
    }
    if (controlLength >= CONTROL_PATH_SIZE)
        return false;
    memcpy(m_controlPath, controlPath, controlLength + 1);
    return true;
}

bool bdUPnPDevice::parseDescription()
{
    if (!strstr(m_response, "200 OK"))
        return false;
    char base[RESPONSE_SIZE];
    const char *basePath = "";
    if (ExtractTag(m_response, "URLBase", base, sizeof(base))) {
        if (strncmp(base, "http://", 7) != 0) {
            bdLogWarn(LOG_CHANNEL, "Description [URLBase tag] is improperly formatted. Missing http://");
            return false;
        }
        bdAddr baseHost;
        basePath = SplitURL(base, &baseHost);
        if (!basePath)
            return false;
        m_gatewayAddr = baseHost;
    }
    if (strstr(m_response, IP_SERVICE))
        m_ipService = true;
    else if (strstr(m_response, PPP_SERVICE))
        m_ipService = false;
    else {
        bdLogWarn(LOG_CHANNEL, "No service type found.");
        return false;
    }
    char control[RESPONSE_SIZE];
    if (!ExtractTag(strstr(m_response, m_ipService ? IP_SERVICE : PPP_SERVICE), "controlURL", control,
                    sizeof(control))) {
        bdLogWarn(LOG_CHANNEL, "ControlURL specifier tag is missing");
        return false;
    }
    const char *controlPath = control;
    if (strncmp(control, "http://", 7) == 0) {
        bdAddr controlHost;
        const char *path = SplitURL(control, nullptr);
        const char *hostStart = control + 7;
        if (path && parseEndpoint(hostStart, static_cast<uint32_t>(path - hostStart), controlHost))
            m_gatewayAddr = controlHost;
        controlPath = path ? path : strchr(hostStart, '/');
        if (!controlPath)
            return false;
    }
    return setControlPath(basePath, controlPath);
}

bool bdUPnPDevice::parseExternalAddress()
{
    if (!strstr(m_response, "200 OK"))
        return false;
    char text[RESPONSE_SIZE];
    if (!ExtractTag(m_response, "NewExternalIPAddress", text, sizeof(text)))
        return true;
    if (!ParseAddress(text, static_cast<uint32_t>(strlen(text)), m_externalAddr))
        return false;
    bdLogInfo(LOG_CHANNEL, "External address on device determined to be: %s", text);
    return true;
}

bool bdUPnPDevice::parsePortQuery()
{
    char text[RESPONSE_SIZE];
    if (!strstr(m_response, "200 OK") || !ExtractTag(m_response, "NewInternalClient", text, sizeof(text))) {
        m_portStatus = BD_UPNP_PORT_NOT_MAPPED;
        return true;
    }
    bdInAddr client;
    if (!ParseAddress(text, static_cast<uint32_t>(strlen(text)), client) || !client.isValid())
        return false;
    for (uint32_t i = 0; m_localAddresses && i < m_localAddresses->getSize(); ++i) {
        if ((*m_localAddresses)[i] == client) {
            m_portStatus = BD_UPNP_PORT_MAPPED;
            return true;
        }
    }
    bdLogInfo(LOG_CHANNEL, "Port Mapping collision found, owned by %s.", text);
    m_portStatus = BD_UPNP_PORT_COLLISION;
    return true;
}

void bdUPnPDevice::checkPortStatus()
{
    switch (m_portStatus) {
    case BD_UPNP_PORT_MAPPED:
        bdLogInfo(LOG_CHANNEL, "Usable Port Mapping found. UPnP device configuration complete.");
        m_state = BD_UPNP_DEVICE_CONFIGURED;
        break;
    case BD_UPNP_PORT_COLLISION:
        bdLogInfo(LOG_CHANNEL, "Port Collision Detected. UPnP device configuration complete");
        m_state = BD_UPNP_DEVICE_CONFIGURED;
        break;
    case BD_UPNP_PORT_NOT_MAPPED:
        prepareAddPortMapping();
        if (connect("Failed to connect to device.")) {
            bdLogInfo(LOG_CHANNEL, "No port mappings found. Creating one on port %u.", m_gamePort);
            m_state = BD_UPNP_DEVICE_SEND_MAPPING;
        }
        break;
    default:
        fail("Unexpected port status");
        break;
    }
}

bool bdUPnPDevice::parseResponse(State state, const char *text, uint32_t length)
{
    m_responseLength = text && length < RESPONSE_SIZE - 1 ? length : text ? RESPONSE_SIZE - 1 : 0;
    if (m_responseLength)
        memcpy(m_response, text, m_responseLength);
    m_response[m_responseLength] = '\0';
    switch (state) {
    case BD_UPNP_DEVICE_RECEIVE_DESCRIPTION:
        return parseDescription();
    case BD_UPNP_DEVICE_RECEIVE_EXTERNAL_IP:
        return parseExternalAddress();
    case BD_UPNP_DEVICE_RECEIVE_PORT_QUERY:
        return parsePortQuery();
    default:
        return false;
    }
}

// The states that wait for a gateway's answer; true when the state is one of them.
bool bdUPnPDevice::runReceivingState()
{
    struct Receiving {
        State state;
        bool (bdUPnPDevice::*parse)();
        const char *failure;
        State next;
    };
    static const Receiving RECEIVING[] = {
        {BD_UPNP_DEVICE_RECEIVE_DESCRIPTION, &bdUPnPDevice::parseDescription, "Failed to parse the device description.",
         BD_UPNP_DEVICE_PREPARE_EXTERNAL_IP},
        {BD_UPNP_DEVICE_RECEIVE_EXTERNAL_IP, &bdUPnPDevice::parseExternalAddress,
         "Failed to parse the external IP response.", BD_UPNP_DEVICE_PREPARE_PORT_QUERY},
        {BD_UPNP_DEVICE_RECEIVE_PORT_QUERY, &bdUPnPDevice::parsePortQuery, "Failed to parse port query response.",
         BD_UPNP_DEVICE_CHECK_PORT},
    };
    for (const Receiving &receiving : RECEIVING) {
        if (m_state != receiving.state)
            continue;
        if (receive() == STEP_WAIT)
            return true;
        if (!(this->*receiving.parse)()) {
            fail(receiving.failure);
            return true;
        }
        if (m_state == BD_UPNP_DEVICE_RECEIVE_DESCRIPTION)
            bdLogInfo(LOG_CHANNEL, "Successfully received the device description");
        m_state = receiving.next;
        return true;
    }
    if (m_state != BD_UPNP_DEVICE_RECEIVE_MAPPING && m_state != BD_UPNP_DEVICE_RECEIVE_UNMAPPING)
        return false;
    if (receive() == STEP_WAIT)
        return true;
    const bool mapping = m_state == BD_UPNP_DEVICE_RECEIVE_MAPPING;
    if (!strstr(m_response, "200 OK")) {
        fail(mapping ? "Failed to map port." : "Failed to unmap port.");
        return true;
    }
    if (mapping) {
        m_portStatus = BD_UPNP_PORT_MAPPED;
        m_state = BD_UPNP_DEVICE_MAPPED;
    } else {
        bdLogInfo(LOG_CHANNEL, "Port unmapping successful on port %u", m_gamePort);
        m_portStatus = BD_UPNP_PORT_NOT_MAPPED;
        m_state = BD_UPNP_DEVICE_UNMAPPED;
    }
    return true;
}

void bdUPnPDevice::pump()
{
    if (m_quitRequested) {
        m_quitRequested = false;
        m_state = BD_UPNP_DEVICE_QUIT;
    }
    if (m_state > BD_UPNP_DEVICE_ERROR) {
        bdLogWarn(LOG_CHANNEL, "Pumping Device in Unknown State");
        m_state = BD_UPNP_DEVICE_ERROR;
    }
    if (m_state == BD_UPNP_DEVICE_UNINITIALIZED) {
        bdLogWarn(LOG_CHANNEL, "Pumping an uninitialized device has no effect.");
        return;
    }
    if (!runReceivingState())
        pumpState();
}

void bdUPnPDevice::pumpState()
{
    switch (m_state) {
    case BD_UPNP_DEVICE_PREPARE_DESCRIPTION:
        prepareDescriptionRequest();
        if (connect("Failed to connect to device."))
            m_state = BD_UPNP_DEVICE_SEND_DESCRIPTION;
        break;
    case BD_UPNP_DEVICE_SEND_DESCRIPTION:
        if (send("Failed to send device description request.") != STEP_DONE)
            break;
        if (!setupLocalAddr()) {
            fail("Failed to set the local addr.");
            break;
        }
        m_state = BD_UPNP_DEVICE_RECEIVE_DESCRIPTION;
        break;
    case BD_UPNP_DEVICE_PREPARE_EXTERNAL_IP:
        prepareSoapRequest("GetExternalIPAddress", "\r\n");
        if (connect("Failed to connect to device."))
            m_state = BD_UPNP_DEVICE_SEND_EXTERNAL_IP;
        break;
    case BD_UPNP_DEVICE_SEND_EXTERNAL_IP:
        if (send("Failed to send the exernal IP request.") == STEP_DONE)
            m_state = BD_UPNP_DEVICE_RECEIVE_EXTERNAL_IP;
        break;
    case BD_UPNP_DEVICE_PREPARE_PORT_QUERY:
        if (m_config.m_runMode == 1) {
            bdLogInfo(LOG_CHANNEL, "UPnP device configuration complete");
            m_state = BD_UPNP_DEVICE_CONFIGURED;
            break;
        }
        bdLogInfo(LOG_CHANNEL, "Querying UPnP device for existing mappings on port %u.", m_gamePort);
        preparePortRequest("GetSpecificPortMappingEntry");
        if (connect("Failed to connect to device."))
            m_state = BD_UPNP_DEVICE_SEND_PORT_QUERY;
        break;
    case BD_UPNP_DEVICE_SEND_PORT_QUERY:
        if (send("Failed to send port query request.") == STEP_DONE)
            m_state = BD_UPNP_DEVICE_RECEIVE_PORT_QUERY;
        break;
    case BD_UPNP_DEVICE_CHECK_PORT:
        checkPortStatus();
        break;
    case BD_UPNP_DEVICE_SEND_MAPPING:
        if (send("Failed to send port mapping request.") == STEP_DONE)
            m_state = BD_UPNP_DEVICE_RECEIVE_MAPPING;
        break;
    case BD_UPNP_DEVICE_MAPPED:
        bdLogInfo(LOG_CHANNEL, "Port successfully mapped. UPnP device configuration complete");
        m_state = BD_UPNP_DEVICE_CONFIGURED;
        break;
    case BD_UPNP_DEVICE_SEND_UNMAPPING:
        if (send("Failed to send port unmapping request.") == STEP_DONE)
            m_state = BD_UPNP_DEVICE_RECEIVE_UNMAPPING;
        break;
    case BD_UPNP_DEVICE_UNMAPPED:
        m_alreadyUnmapped = true;
        m_state = BD_UPNP_DEVICE_QUIT;
        break;
    case BD_UPNP_DEVICE_QUIT:
        closeSocket();
        if (m_alreadyUnmapped || m_portStatus != BD_UPNP_PORT_MAPPED) {
            reset();
            break;
        }
        preparePortRequest("DeletePortMapping");
        if (connect("Failed to connect to device."))
            m_state = BD_UPNP_DEVICE_SEND_UNMAPPING;
        break;
    case BD_UPNP_DEVICE_ERROR:
        closeSocket();
        break;
    default:
        break;
    }
}
