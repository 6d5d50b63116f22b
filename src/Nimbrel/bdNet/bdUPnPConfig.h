#pragma once
// Settings of the UPnP port mapping; plain values with their defaults.
#include <cstdint>

#include "Nimbrel/bdCore/bdAddr.h"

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
    // Where the discovery requests go: the SSDP multicast group.
    bdAddr m_discoveryAddr{bdInAddr("239.255.255.250"), 1900};

    // Warns about values outside the recommended ranges; changes nothing.
    void sanityCheckConfig() const;
};
