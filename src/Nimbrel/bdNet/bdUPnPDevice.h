#pragma once
// One UPnP internet gateway's WANIPConnection or WANPPPConnection service, reached over HTTP
// with SOAP requests: it learns the external address and makes sure the game port is forwarded
// here, creating the mapping when none exists and deleting its own on quit. Non-blocking,
// driven by pump.
#include <cstdint>

#include "Nimbrel/bdCore/bdAddr.h"
#include "Nimbrel/bdCore/bdArray.h"
#include "Nimbrel/bdCore/bdStopwatch.h"
#include "Nimbrel/bdCore/bdStreamSocket.h"
#include "Nimbrel/bdNet/bdUPnPConfig.h"

class bdUPnPDevice {
public:
    enum State : int32_t {
        BD_UPNP_DEVICE_UNINITIALIZED = 0,
        BD_UPNP_DEVICE_PREPARE_DESCRIPTION = 1,
        BD_UPNP_DEVICE_SEND_DESCRIPTION = 2,
        BD_UPNP_DEVICE_RECEIVE_DESCRIPTION = 3,
        BD_UPNP_DEVICE_PREPARE_EXTERNAL_IP = 4,
        BD_UPNP_DEVICE_SEND_EXTERNAL_IP = 5,
        BD_UPNP_DEVICE_RECEIVE_EXTERNAL_IP = 6,
        BD_UPNP_DEVICE_PREPARE_PORT_QUERY = 7,
        BD_UPNP_DEVICE_SEND_PORT_QUERY = 8,
        BD_UPNP_DEVICE_RECEIVE_PORT_QUERY = 9,
        BD_UPNP_DEVICE_CHECK_PORT = 10,
        BD_UPNP_DEVICE_SEND_MAPPING = 11,
        BD_UPNP_DEVICE_RECEIVE_MAPPING = 12,
        BD_UPNP_DEVICE_MAPPED = 13,
        BD_UPNP_DEVICE_SEND_UNMAPPING = 14,
        BD_UPNP_DEVICE_RECEIVE_UNMAPPING = 15,
        BD_UPNP_DEVICE_UNMAPPED = 16,
        BD_UPNP_DEVICE_QUIT = 17,
        BD_UPNP_DEVICE_CONFIGURED = 18,
        BD_UPNP_DEVICE_ERROR = 19,
    };
    enum PortStatus : int32_t {
        BD_UPNP_PORT_UNKNOWN = 0,
        BD_UPNP_PORT_COLLISION = 1,
        BD_UPNP_PORT_NOT_MAPPED = 2,
        BD_UPNP_PORT_MAPPED = 3,
    };
    static constexpr uint32_t REQUEST_SIZE = 2048;
    static constexpr uint32_t RESPONSE_SIZE = 6144;
    static constexpr uint32_t DESCRIPTION_PATH_SIZE = 64;
    static constexpr uint32_t CONTROL_PATH_SIZE = 128;
    // "255.255.255.255:65535".
    static constexpr uint32_t MAX_HOST_LENGTH = 21;

    bdUPnPDevice() = default;
    bdUPnPDevice(const bdUPnPDevice &) = delete;
    bdUPnPDevice &operator=(const bdUPnPDevice &) = delete;

    // Only from the uninitialised state; a path that does not fit its field, or holds control
    // characters, is refused.
    bool init(const bdUPnPConfig &config, const bdAddr &gateway, const bdArray<bdInAddr> *localAddresses,
              const char *descriptionPath, uint32_t pathLength, uint16_t gamePort);
    // Takes over another device's gateway and description (the other is not changed).
    bool initFrom(const bdUPnPDevice &other);
    void pump();
    void quit(bool immediate);
    void reset();

    State getState() const { return m_state; }
    PortStatus getPortStatus() const { return m_portStatus; }
    const bdAddr &getGatewayAddr() const { return m_gatewayAddr; }
    const bdInAddr &getExternalAddr() const { return m_externalAddr; }

    // Reads a gateway's answer to the request of a receiving state (description, external
    // address, mapping query) as the device does once the answer is complete.
    bool parseResponse(State state, const char *text, uint32_t length);

    // Reads "a.b.c.d:port" (the port optional) from at most MAX_HOST_LENGTH characters.
    static bool parseEndpoint(const char *text, uint32_t length, bdAddr &out);

private:
    enum Step { STEP_WAIT, STEP_DONE, STEP_FAILED };

    void pumpState();
    bool connect(const char *failure);
    Step send(const char *failure);
    Step receive();
    bool setupLocalAddr();
    bool runReceivingState();
    bool parseDescription();
    bool parseExternalAddress();
    bool parsePortQuery();
    bool setControlPath(const char *basePath, const char *controlPath);
    void checkPortStatus();
    void prepareDescriptionRequest();
    void prepareSoapRequest(const char *action, const char *arguments);
    void preparePortRequest(const char *action);
    void prepareAddPortMapping();
    void closeSocket();
    void fail(const char *message);

    State m_state = BD_UPNP_DEVICE_UNINITIALIZED;
    bool m_quitRequested = false;
    bool m_alreadyUnmapped = false;
    PortStatus m_portStatus = BD_UPNP_PORT_UNKNOWN;
    bdAddr m_gatewayAddr;
    const bdArray<bdInAddr> *m_localAddresses = nullptr;
    bdInAddr m_localConnectedAddr;
    bdStreamSocket m_socket;
    bool m_socketOpen = false;
    bool m_ipService = true;
    bdUPnPConfig m_config;
    uint16_t m_gamePort = 0;
    bdInAddr m_externalAddr;
    char m_request[REQUEST_SIZE] = {};
    uint32_t m_requestLength = 0;
    char m_response[RESPONSE_SIZE] = {};
    uint32_t m_responseLength = 0;
    char m_descriptionPath[DESCRIPTION_PATH_SIZE] = {};
    char m_controlPath[CONTROL_PATH_SIZE] = {};
    bdStopwatch m_connectTimer;
    bdStopwatch m_responseTimer;
};
