#pragma once
// Measures the latency to remote hosts and fetches the small block of data each publishes, and
// answers such probes for this host. Each host's real address comes from NAT traversal first;
// all traffic is metered to 16,384 bits per second.
#include <cstdint>

#include "Nimbrel/bdCore/bdArray.h"
#include "Nimbrel/bdCore/bdHashMap.h"
#include "Nimbrel/bdCore/bdSecurityID.h"
#include "Nimbrel/bdCore/bdStopwatch.h"
#include "Nimbrel/bdSocket/bdNATTravClient.h"
#include "Nimbrel/bdSocket/bdQoSPackets.h"

// What a successful probe learnt; valid only during the listener call.
struct bdQoSProbeInfo {
    bdReference<bdCommonAddr> m_addr;
    bdAddr m_realAddr;
    float m_latency = 0.0f;
    const uint8_t *m_data = nullptr;
    uint32_t m_dataSize = 0;
    bool m_disabled = false;
};

class bdQoSProbeListener {
public:
    virtual ~bdQoSProbeListener() = default;
    virtual void onQoSProbeSuccess(const bdQoSProbeInfo &info) = 0;
    virtual void onQoSProbeFail(bdReference<bdCommonAddr> addr) = 0;
};

class bdQoSProbe : public bdNATTravListener, public bdPacketInterceptor {
public:
    enum : int32_t {
        BD_QOS_NEVER_LISTENED = 0,
        BD_QOS_STOPPED = 1,
        BD_QOS_LISTENING = 2,
    };
    static constexpr uint32_t BANDWIDTH_BITS_PER_SECOND = 16384;
    static constexpr float REFILL_SECONDS = 0.2f;
    static constexpr float RETRY_SECONDS = 0.9f;
    static constexpr uint32_t MAX_SENDS = 4;
    // UDP and IP overhead charged on every datagram.
    static constexpr int32_t DATAGRAM_OVERHEAD = 28;

    struct bdQoSProbeEntryWrapper {
        bdReference<bdCommonAddr> m_addr;
        bdSecurityID m_secID;
        bdSecurityKey m_secKey;
        bdQoSProbeListener *m_listener = nullptr;
        bdAddr m_realAddr;
        uint32_t m_sends = 0;
        bdStopwatch m_lastSend;
    };

    bdQoSProbe() : m_pending(4, 0.75f), m_active(4, 0.75f) {}
    ~bdQoSProbe() override;
    bdQoSProbe(const bdQoSProbe &) = delete;
    bdQoSProbe &operator=(const bdQoSProbe &) = delete;

    bool init(bdSocket *socket, bdNATTravClient *natTrav, bdServiceBandwidthArbitrator *arbitrator);
    bool listen(const bdSecurityID &id, const void *data, uint32_t size);
    bool setListenData(const void *data, uint32_t size);
    void stopListening();
    bool probe(const bdReference<bdCommonAddr> &addr, const bdSecurityID &id, const bdSecurityKey &key,
               bdQoSProbeListener *listener);
    // Pending probes hear a failure; active ones are dropped without a word.
    void cancelProbes();
    void pump();
    bool quit();

    void onNATAddrDiscovery(bdReference<bdCommonAddr> remote, const bdAddr &realAddr) override;
    void onNATAddrDiscoveryFailed(bdReference<bdCommonAddr> remote) override;
    bool acceptPacket(bdSocket *socket, const bdAddr &sender, const void *data, uint32_t length, uint8_t type) override;

    int32_t getListenState() const { return m_listenState; }
    bool isInitialized() const { return m_initialized; }

private:
    bool handleRequest(const bdQoSRequestPacket &request, const bdAddr &sender);
    bool handleReply(const bdQoSReplyPacket &reply, const bdAddr &sender);
    bool isAcceptedID(uint32_t idPrefix) const;
    // Sends the next request of one probe; false when sending must stop for this pump.
    bool sendProbe(uint32_t probeID, bdQoSProbeEntryWrapper &entry);
    void refill();

    uint32_t m_bandwidth = 0;
    bdSocket *m_socket = nullptr;
    bdNATTravClient *m_natTrav = nullptr;
    bdServiceBandwidthArbitrator *m_arbitrator = nullptr;
    uint32_t m_nextProbeID = 0;
    bdStopwatch m_refillTimer;
    bdArray<uint32_t> m_acceptedIDs;
    bdQoSReplyPacket m_reply;
    int32_t m_listenState = BD_QOS_NEVER_LISTENED;
    bool m_initialized = false;
    bdHashMap<bdReference<bdCommonAddr>, bdArray<bdQoSProbeEntryWrapper>> m_pending;
    bdHashMap<uint32_t, bdQoSProbeEntryWrapper> m_active;
};
