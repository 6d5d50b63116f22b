#pragma once
// Multiplexes the peer stack's single UDP socket. Every remote peer is reached through an
// address handle; the router finds the peer's real address through NAT traversal and opens a
// secured association to it. Received datagrams are classified by their first byte: the six
// association packet types go to the associations (or open one for an incoming handshake),
// everything else is offered to the packet interceptors (NAT traversal, then the QoS probe).
#include <cstdint>

#include "Nimbrel/bdCore/bdArray.h"
#include "Nimbrel/bdCore/bdECCKey.h"
#include "Nimbrel/bdCore/bdHashMap.h"
#include "Nimbrel/bdSocket/bdAddressMap.h"
#include "Nimbrel/bdSocket/bdDTLSAssociation.h"
#include "Nimbrel/bdSocket/bdNATTravClient.h"
#include "Nimbrel/bdSocket/bdQoSProbe.h"
#include "Nimbrel/bdSocket/bdSecurityKeyMap.h"

struct bdSocketRouterConfig {
    bool ignoreConnectionReset = true;
    float receiveTimeout = 120.0f;
    uint32_t maxConnectionResets = 10;
    bool useNATSimulation = false;

    // Warns about values outside the recommended ranges; never changes them.
    void sanityCheckConfig() const;
};

class bdSocketRouter : public bdNATTravListener, public bdSecurityKeyMapListener, public bdAllocatable {
public:
    enum : int32_t {
        BD_SOCKET_ROUTER_UNINITIALIZED = 0,
        BD_SOCKET_ROUTER_INITIALIZED = 1,
        BD_SOCKET_ROUTER_ERROR = 2,
    };
    // The largest datagram an association sends or reads.
    static constexpr uint32_t MAX_DATAGRAM_SIZE = bdDTLSHeader::MAX_DATAGRAM_SIZE;

    bdSocketRouter();
    ~bdSocketRouter() override;
    bdSocketRouter(const bdSocketRouter &) = delete;
    bdSocketRouter &operator=(const bdSocketRouter &) = delete;

    void onNATAddrDiscovery(bdReference<bdCommonAddr> remote, const bdAddr &realAddr) override;
    void onNATAddrDiscoveryFailed(bdReference<bdCommonAddr> remote) override;
    virtual bool init(bdSocket *socket, bdReference<bdCommonAddr> localAddr, const bdSocketRouterConfig &config);
    virtual void pump();
    virtual bool quit();
    // True when a NAT traversal was started or is running for the handle's peer.
    virtual bool connect(bdReference<bdAddrHandle> handle);
    virtual bool disconnect(bdReference<bdAddrHandle> &handle);
    virtual int32_t getState() const { return m_state; }
    virtual bdSocketStatusCode getStatus(bdReference<bdAddrHandle> handle);
    virtual int32_t sendTo(bdReference<bdAddrHandle> handle, const void *data, uint32_t length);
    // The next application datagram of any association, decrypted into the buffer, with the
    // sender's handle; -2 when nothing more is waiting. Control traffic is consumed on the way.
    virtual int32_t receiveFrom(bdReference<bdAddrHandle> &handleOut, void *buffer, uint32_t size);

    void onSecurityKeyRemove(const bdSecurityID &id) override;

    bool registerInterceptor(bdPacketInterceptor *interceptor);
    void unregisterInterceptor(bdPacketInterceptor *interceptor);
    bool setupIntroducers(const bdArray<bdAddr> &introducers);
    const bdArray<bdAddr> &getIntroducers() const { return m_natTrav.getIntroducers(); }

    bdQoSProbe *getQoSProbe() { return &m_qosProbe; }
    bdAddressMap *getAddressMap() { return &m_addressMap; }
    bdSecurityKeyMap *getSecurityKeyMap() { return &m_keyMap; }
    bdReference<bdCommonAddr> getLocalCommonAddr() const { return m_localAddr; }
    bdSocket *getSocket() const { return m_socket; }

private:
    using bdDTLSMap = bdHashMap<bdEndpoint, bdDTLSAssociation *, bdEndpointHashingClass>;
    using bdPendingMap = bdHashMap<bdEndpoint, bdReference<bdAddrHandle>, bdEndpointHashingClass>;

    // Removes and returns the pending handles of the common address.
    bdArray<bdReference<bdAddrHandle>> takePendingConnects(const bdReference<bdCommonAddr> &remote);
    void processError(const bdAddr &sender, int32_t result, uint32_t &resets, bool &keepGoing);
    int32_t processPacket(bdReference<bdAddrHandle> &handleOut, const bdAddr &sender, uint8_t *buffer,
                          uint32_t size, uint32_t length, bool &keepGoing);
    // Offers an association packet to the associations reached at the sender; with the
    // security-id test unless it is Data. A -2 answer ends the walk when stopOnHandshake is set.
    int32_t offerToAssociations(bdReference<bdAddrHandle> &handleOut, const bdAddr &sender, uint8_t *buffer,
                                uint32_t size, uint32_t length, const bdSecurityID *secID, bool stopOnHandshake,
                                bool &answered);
    // An Init, CookieEcho or Error that no association took: a temporary association answers it,
    // and a CookieEcho that opens it makes a real one.
    int32_t acceptIncoming(bdReference<bdAddrHandle> &handleOut, const bdAddr &sender, uint8_t *buffer,
                           uint32_t size, uint32_t length, bool &answered);
    bool namesPeerReachedElsewhere(const bdAddr &sender, const uint8_t *buffer, uint32_t length) const;
    int32_t offerToInterceptors(const bdAddr &sender, const uint8_t *buffer, uint32_t length);
    // Puts the association into the table; a refused put deletes it, logging the security id and
    // the common address with addressLine.
    void addAssociation(const bdEndpoint &endpoint, bdDTLSAssociation *association, const char *addressLine);
    void deleteAssociations();

    bdSocket *m_socket = nullptr;
    bdArray<bdPacketInterceptor *> m_interceptors;
    int32_t m_state = BD_SOCKET_ROUTER_UNINITIALIZED;
    bdSocketRouterConfig m_config;
    bdReference<bdCommonAddr> m_localAddr;
    bdAddressMap m_addressMap;
    bdSecurityKeyMap m_keyMap;
    bdQoSProbe m_qosProbe;
    bdNATTravClient m_natTrav;
    bdECCKey m_eccKey;
    bdServiceBandwidthArbitrator m_arbitrator;
    bdDTLSMap m_dtlsAssociations;
    bdPendingMap m_pendingConnects;
};
