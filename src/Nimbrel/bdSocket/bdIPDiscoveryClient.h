#pragma once
// Learns this host's public endpoint: asks one discovery server, over the peer stack's socket,
// to echo the address it saw, resending on time-out. The owner hands it every datagram it
// reads (length 0 when none came).
#include <cstdint>

#include "Nimbrel/bdCore/bdSocket.h"
#include "Nimbrel/bdCore/bdStopwatch.h"

struct bdIPDiscoveryConfig {
    uint8_t maxResends = 5;
    float sendTimeout = 0.5f;

    // Warns about values outside the recommended ranges; never changes them.
    void sanityCheckConfig() const;
};

class bdIPDiscoveryClient : public bdAllocatable {
public:
    enum : int32_t {
        BD_IP_DISC_UNINITIALIZED = 0,
        BD_IP_DISC_RUNNING = 1,
        BD_IP_DISC_SUCCESS = 2,
        BD_IP_DISC_FAILED = 3,
        BD_IP_DISC_ERROR = 4,
    };

    // Sends the first request; false when it could not be sent.
    bool init(bdSocket *socket, const bdAddr &server, const bdIPDiscoveryConfig &config);
    void pump(const bdAddr &sender, const void *data, uint32_t length);
    const bdAddr &getPublicAddress() const;
    int32_t getStatus() const { return m_state; }
    void reset();

private:
    bool sendIPDiscoveryPacket();

    bdSocket *m_socket = nullptr;
    bdAddr m_server;
    bdAddr m_publicAddr;
    bdStopwatch m_lastSend;
    int32_t m_state = BD_IP_DISC_UNINITIALIZED;
    bdIPDiscoveryConfig m_config;
    uint32_t m_retries = 0;
};
