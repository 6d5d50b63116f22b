#pragma once
// Classifies this host's NAT against a discovery server that can answer from a second address:
// test 1 learns the mapped address and the secondary server; an answer to test 2 from the
// secondary address on another port means open; otherwise test 3, sent to the secondary
// server, tells moderate (same mapped address as test 1) from strict.
#include <cstdint>

#include "Nimbrel/bdCore/bdCommonAddr.h"
#include "Nimbrel/bdCore/bdSocket.h"
#include "Nimbrel/bdCore/bdStopwatch.h"

struct bdNATTypeDiscoveryConfig {
    uint32_t maxResends = 5;
    float sendTimeout = 0.5f;

    // Warns about values outside the recommended ranges; never changes them.
    void sanityCheckConfig() const;
};

class bdNATTypeDiscoveryClient : public bdAllocatable {
public:
    enum : int32_t {
        BD_NAT_DISC_UNINITIALIZED = 0,
        BD_NAT_DISC_RUNNING_TEST_1 = 1,
        BD_NAT_DISC_RUNNING_TEST_2 = 2,
        BD_NAT_DISC_RUNNING_TEST_3 = 3,
        BD_NAT_DISC_FINISHED = 4,
        BD_NAT_DISC_ERROR = 5,
    };

    // True unless called twice or without a socket, also when test 1 could not be sent (then
    // the client has failed).
    bool init(bdSocket *socket, const bdAddr &primaryServer, const bdNATTypeDiscoveryConfig &config);
    void pump(const bdAddr &sender, const void *data, uint32_t length);
    bdNATType getNATType() const;
    bool quit();
    bool isRunning() const { return m_state >= BD_NAT_DISC_RUNNING_TEST_1 && m_state <= BD_NAT_DISC_RUNNING_TEST_3; }
    int32_t getStatus() const { return m_state; }

private:
    bool sendNATTypeDiscoveryPacket(uint8_t test, const bdAddr &to);
    bool sendForTest1();
    bool sendForTest2();
    bool sendForTest3();
    void handleReply(const bdAddr &sender, const void *data, uint32_t length);
    void handleTest2Reply(const bdAddr &sender);
    // Resends the running test on time-out; true when its resends are used up.
    bool retriesExhausted(bool (bdNATTypeDiscoveryClient::*send)());
    void runActiveTest();

    bdSocket *m_socket = nullptr;
    bdAddr m_primaryServer;
    bdAddr m_secondaryServer;
    bdAddr m_mappedAddr;
    bdNATType m_natType = BD_NAT_UNKNOWN;
    int32_t m_state = BD_NAT_DISC_UNINITIALIZED;
    uint8_t m_retries = 0;
    bdStopwatch m_timer;
    bdNATTypeDiscoveryConfig m_config;
};
