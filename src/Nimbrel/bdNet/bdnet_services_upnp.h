#pragma once
// The UPnP port mapping module as the peer stack uses it, until the module itself is built:
// its configuration and its interface, behaving as on a network without a UPnP gateway (an
// enabled module finishes at once without a device, reports no port collision and knows no
// external address).
#include <cstdint>

#include "Nimbrel/bdCore/bdAddr.h"
#include "Nimbrel/bdCore/bdArray.h"

struct bdUPnPConfig {
    float m_discoveryTimeout = 3.0f;
    float m_responseTimeout = 10.0f;
    float m_connectTimeout = 5.0f;
    // 0: learn the external address and manage the port mapping; 1: the external address only.
    int32_t m_runMode = 0;
    uint32_t m_discoveryRetries = 1;
    bool m_disabled = false;
    bdInAddr m_gatewayAddr;
    bool m_gatewayOnly = false;
};

class bdUPnP {
public:
    enum : int32_t {
        BD_UPNP_UNINITIALIZED = 0,
        BD_UPNP_FINISHED = 6,
        BD_UPNP_ERROR = 7,
    };
    // The port statuses a configured gateway reports.
    enum : int32_t {
        BD_UPNP_PORT_UNKNOWN = 0,
        BD_UPNP_PORT_COLLISION = 1,
    };

    bool init(uint16_t gamePort, const bdArray<bdInAddr> *localAddresses, const bdUPnPConfig &config);
    void pump() {}
    void quit(bool immediate);
    int32_t getState() const { return m_state; }
    bool isRunning() const { return false; }
    int32_t getPortStatus() const { return BD_UPNP_PORT_UNKNOWN; }
    bool getExternalAddr(bdAddr &addr) const;

private:
    int32_t m_state = BD_UPNP_UNINITIALIZED;
};
