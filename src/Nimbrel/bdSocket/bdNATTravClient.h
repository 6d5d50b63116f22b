#pragma once
// Finds an address at which a remote peer can be reached, given only its common address: signed
// introduction datagrams go directly to every address the peer advertises (stage 1), then
// through an introducer server to the peer's public address (stage 2), then directly again
// (stage 3); the address the peer's reply comes from is the answer. The client also answers the
// introductions of other peers and keeps its mappings towards the introducers open.
#include <cstdint>

#include "Nimbrel/bdCore/bdArray.h"
#include "Nimbrel/bdCore/bdCommonAddr.h"
#include "Nimbrel/bdCore/bdHashMap.h"
#include "Nimbrel/bdCore/bdMutex.h"
#include "Nimbrel/bdCore/bdStopwatch.h"
#include "Nimbrel/bdSocket/bdPacketInterceptor.h"
#include "Nimbrel/bdSocket/bdServiceBandwidthArbitrator.h"

class bdNATTravListener {
public:
    virtual ~bdNATTravListener() = default;
    virtual void onNATAddrDiscovery(bdReference<bdCommonAddr> remote, const bdAddr &realAddr) {}
    virtual void onNATAddrDiscoveryFailed(bdReference<bdCommonAddr> remote) {}
};

enum bdNATTravPacketType : uint8_t {
    BD_NAT_TRAV_INTRO_NAT_REQUEST = 10,
    BD_NAT_TRAV_INTRO_FORWARDED = 11,
    BD_NAT_TRAV_INTRO_REPLY = 12,
    BD_NAT_TRAV_INTRO_REQUEST = 13,
    BD_NAT_TRAV_KEEP_ALIVE = 14,
    BD_NAT_TRAV_FIRST_TYPE = 10,
    BD_NAT_TRAV_LAST_TYPE = 19,
};

// One introduction datagram: type, version, a 10-byte HMAC over id and both addresses, the id
// (the hash of the sought peer's common address) and two endpoints.
class bdNATTravPacket {
public:
    static constexpr uint32_t SIZE = 29;
    static constexpr uint16_t VERSION = 2;
    static constexpr uint32_t HMAC_SIZE = 10;
    static constexpr uint32_t HMAC_KEY_SIZE = 28;

    bdNATTravPacket() = default;
    bdNATTravPacket(uint8_t type, uint32_t id, const bdAddr &addr1, const bdAddr &addr2)
        : m_type(type), m_id(id), m_addr1(addr1), m_addr2(addr2)
    {
    }
    bool serialize(void *buffer, uint32_t size, uint32_t offset, uint32_t *newOffset) const;
    // Refuses a short packet and a version below 2.
    bool deserialize(const void *buffer, uint32_t size, uint32_t offset, uint32_t *newOffset);
    // The HMAC of the id and addresses under the key.
    bool calculateHMac(const uint8_t key[HMAC_KEY_SIZE], uint8_t hmac[HMAC_SIZE]) const;
    bool setHMac(const uint8_t key[HMAC_KEY_SIZE]);
    bool verifyHMac(const uint8_t key[HMAC_KEY_SIZE]) const;

    uint8_t getType() const { return m_type; }
    void setType(uint8_t type) { m_type = type; }
    uint32_t getID() const { return m_id; }
    const bdAddr &getAddr1() const { return m_addr1; }
    const bdAddr &getAddr2() const { return m_addr2; }

private:
    uint8_t m_type = 0;
    uint16_t m_version = VERSION;
    uint8_t m_hmac[HMAC_SIZE] = {};
    uint32_t m_id = 0;
    bdAddr m_addr1;
    bdAddr m_addr2;
};

// One pending traversal.
struct bdNATTravClientData {
    int32_t stage = 1;
    bdReference<bdCommonAddr> local;
    bdReference<bdCommonAddr> remote;
    bdNATTravListener *listener = nullptr;
    bdNATTravListener *secondListener = nullptr;
    uint32_t tries = 0;
    bdStopwatch lastSend;
};

class bdNATTravClient : public bdPacketInterceptor {
public:
    enum : int32_t {
        BD_NAT_TRAV_UNINITIALIZED = 0,
        BD_NAT_TRAV_IDLE = 1,
        BD_NAT_TRAV_RUNNING = 2,
    };
    static constexpr float RETRY_SECONDS = 0.9f;
    static constexpr float KEEP_ALIVE_SECONDS = 15.0f;
    static constexpr uint32_t STAGE_1_RETRIES = 3;
    static constexpr uint32_t STAGE_2_RETRIES = 4;
    static constexpr uint32_t STAGE_3_RETRIES = 3;
    static constexpr uint32_t SUCCESS_CACHE_SIZE = 50;

    bdNATTravClient() : m_requests(4, 0.75f) {}
    ~bdNATTravClient() override;
    bdNATTravClient(const bdNATTravClient &) = delete;
    bdNATTravClient &operator=(const bdNATTravClient &) = delete;

    bool init(bdSocket *socket, bdServiceBandwidthArbitrator *arbitrator, const bdReference<bdCommonAddr> &localAddr);
    void setupIntroducers(const bdArray<bdAddr> &introducers);
    // Introductions go through the first.
    const bdArray<bdAddr> &getIntroducers() const { return m_introducers; }
    // True when a traversal was started or joined (or answered at once from the success cache).
    bool connect(const bdReference<bdCommonAddr> &remote, bdNATTravListener *listener);
    // Ends a pending traversal with a failure report.
    void cancelConnect(const bdReference<bdCommonAddr> &remote);
    bool isConnecting(const bdReference<bdCommonAddr> &remote) const;
    void pump();
    // Drops pending traversals without telling their listeners.
    bool quit();
    bool acceptPacket(bdSocket *socket, const bdAddr &sender, const void *data, uint32_t length, uint8_t type) override;

    void enableNATSimulation(bool enabled) { m_useNATSimulation = enabled; }
    int32_t getState() const { return m_state; }
    bool isInitialized() const { return m_state != BD_NAT_TRAV_UNINITIALIZED; }

private:
    bool sendStage1Or3(bdNATTravClientData &request);
    bool sendStage2(bdNATTravClientData &request);
    bool sendKeepAlives();
    bool connectionAllowed(const bdReference<bdCommonAddr> &local, const bdReference<bdCommonAddr> &remote) const;
    // Advances one request on its time-out; false when it has failed.
    bool retry(bdNATTravClientData &request);
    void handleIntroducedRequest(bdNATTravPacket &packet, const bdAddr &sender);
    void handleRequest(bdNATTravPacket &packet, const bdAddr &sender);
    void handleReply(const bdNATTravPacket &packet, const bdAddr &sender);
    void sendReply(bdNATTravPacket &packet, const bdAddr &to, const char *serializeError);
    bool isIntroducer(const bdAddr &addr) const;
    static void reportFailure(const bdNATTravClientData &request);

    bdServiceBandwidthArbitrator *m_arbitrator = nullptr;
    bdArray<bdAddr> m_introducers;
    bdSocket *m_socket = nullptr;
    bdHashMap<uint32_t, bdNATTravClientData> m_requests;
    bdStopwatch m_keepAliveTimer;
    uint8_t m_hmacKey[bdNATTravPacket::HMAC_KEY_SIZE] = {};
    int32_t m_state = BD_NAT_TRAV_UNINITIALIZED;
    bdReference<bdCommonAddr> m_localAddr;
    bool m_useNATSimulation = false;
};

// The process-wide cache of traversals that worked: (common-address hash, address) in a ring that
// every client of the process shares.
struct bdNATTravCacheEntry {
    uint32_t hash;
    bdAddr addr;
};

struct bdNATTravSuccessCache {
    bdMutex lock;
    bdNATTravCacheEntry entries[bdNATTravClient::SUCCESS_CACHE_SIZE];
    uint32_t next = 0;
    bool wrapped = false;
};
bdNATTravSuccessCache &bdNATTrav_Cache();
