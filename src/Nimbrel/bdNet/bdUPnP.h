#pragma once
// Finds the internet gateway on the local network with SSDP and hands it to a device, which
// learns the external address and keeps the game port forwarded here. The peer stack reads
// whether it is still busy, whether the port is forwarded to another host, and the external
// address. Non-blocking, driven by pump.
#include <cstdint>

#include "Nimbrel/bdCore/bdAddr.h"
#include "Nimbrel/bdCore/bdArray.h"
#include "Nimbrel/bdCore/bdSocket.h"
#include "Nimbrel/bdCore/bdStopwatch.h"
#include "Nimbrel/bdNet/bdUPnPConfig.h"
#include "Nimbrel/bdNet/bdUPnPDevice.h"

class bdUPnP {
public:
    enum : int32_t {
        BD_UPNP_UNINITIALIZED = 0,
        BD_UPNP_START_DISCOVERY = 1,
        BD_UPNP_DISCOVERING = 2,
        BD_UPNP_USE_FALLBACK = 3,
        BD_UPNP_CONFIGURING = 4,
        BD_UPNP_SHUTTING_DOWN = 5,
        BD_UPNP_FINISHED = 6,
        BD_UPNP_ERROR = 7,
    };
    // The port statuses a configured gateway reports.
    enum : int32_t {
        BD_UPNP_PORT_UNKNOWN = bdUPnPDevice::BD_UPNP_PORT_UNKNOWN,
        BD_UPNP_PORT_COLLISION = bdUPnPDevice::BD_UPNP_PORT_COLLISION,
    };
    static constexpr uint32_t RECEIVE_SIZE = 1024;

    bdUPnP() = default;
    bdUPnP(const bdUPnP &) = delete;
    bdUPnP &operator=(const bdUPnP &) = delete;

    bool init(uint16_t gamePort, const bdArray<bdInAddr> *localAddresses, const bdUPnPConfig &config);
    void pump();
    void quit(bool immediate);
    int32_t getState() const { return m_state; }
    bool isRunning() const;
    int32_t getPortStatus() const;
    bool getExternalAddr(bdAddr &addr) const;

    // A discovery response: the gateway's endpoint and its description path (pointing into text,
    // up to the carriage return after it).
    static bool parseDiscoveryResponse(const char *text, bdAddr &endpoint, const char **path, uint32_t *pathLength);

private:
    void startDiscovery();
    bool sendDiscoveryRequests();
    void pumpDiscovery();
    void handleDiscoveryResponse();
    void closeDiscoverySocket(const char *failure);
    void reset();

    int32_t m_state = BD_UPNP_UNINITIALIZED;
    uint16_t m_gamePort = 0;
    const bdArray<bdInAddr> *m_localAddresses = nullptr;
    bdUPnPConfig m_config;
    bdSocket m_discoverySocket;
    bool m_discoverySocketOpen = false;
    char m_receiveBuffer[RECEIVE_SIZE + 1] = {};
    uint32_t m_received = 0;
    bdUPnPDevice m_device;
    bdUPnPDevice m_fallbackDevice;
    bdStopwatch m_timer;
    uint32_t m_discoveryPasses = 0;
    bool m_shutdownRequested = false;
};
