#pragma once
// The peer side of the online library: one UDP game socket, the socket router with its secured
// associations over it, and the connection store. Starting in discovery mode first resolves the
// NAT-discovery servers (on the lookup thread), runs UPnP and learns the public address and NAT
// type; pump advances that until the stack is ready. Every call runs on the caller's thread.
#include <cstdint>

#include "Nimbrel/bdConnection/bdConnectionStore.h"
#include "Nimbrel/bdCore/bdArray.h"
#include "Nimbrel/bdCore/bdCommonAddr.h"
#include "Nimbrel/bdCore/bdString.h"
#include "Nimbrel/bdNet/bdGetHostByName.h"
#include "Nimbrel/bdNet/bdUPnP.h"
#include "Nimbrel/bdSocket/bdIPDiscoveryClient.h"
#include "Nimbrel/bdSocket/bdNATTypeDiscoveryClient.h"
#include "Nimbrel/bdSocket/bdSocketRouter.h"

struct bdNetStartParams {
    // Resolve the NAT-discovery servers, run UPnP and discover the public address and NAT type
    // before the stack is ready; otherwise it is ready at once with its local addresses.
    bool m_useDiscovery = false;
    // The first port tried; the port bound is written back.
    uint16_t m_port = 3074;
    // A created, unbound game socket of the caller's; null makes the stack create one. The
    // stack owns the game socket from start on.
    bdSocket *m_socket = nullptr;
    // Host names of the NAT-discovery servers, tried in order.
    bdArray<bdString> m_natDiscoveryServers;
    uint16_t m_natDiscoveryPort = 3074;
    bdArray<bdInAddr> m_localAddresses;
    // When set, discovery is skipped and this public endpoint is used with its NAT type.
    bdAddr m_publicAddr;
    bdNATType m_publicAddrNATType = BD_NAT_OPEN;
    bdGetHostByNameConfig m_getHostByNameConfig;
    bdUPnPConfig m_upnpConfig;
    bool m_bindToAnyAddr = true;
    uint32_t m_getHostByNameStackSize = 0;
    bdSocketRouterConfig m_socketRouterConfig;

    bdNetStartParams();
};

class bdNetImpl {
public:
    enum : int32_t {
        BD_NET_STATUS_UNINITIALIZED = 0,
        BD_NET_STATUS_STARTING = 1,
        BD_NET_STATUS_READY = 2,
        BD_NET_STATUS_LOOKUP_FAILED = -1,
        BD_NET_STATUS_DISCOVERY_FAILED = -2,
        BD_NET_STATUS_SOCKET_FAILED = -3,
        BD_NET_STATUS_BIND_ADDR_FAILED = -4,
    };
    static constexpr int FREE_PORT_SEARCH_COUNT = 100;
    static constexpr uint32_t MAX_UPNP_COLLISIONS = 20;
    static constexpr uint16_t DEFAULT_PORT = 3074;
    static constexpr uint32_t RECEIVE_BUFFER_SIZE = 1288;
    static constexpr float STOP_TIMEOUT_SECONDS = 1.0f;
    static constexpr int STOP_SLEEP_MILLISECONDS = 20;

    bdNetImpl();
    bdNetImpl(const bdNetImpl &) = delete;
    bdNetImpl &operator=(const bdNetImpl &) = delete;
    virtual ~bdNetImpl();

    bool start(const bdNetStartParams &params);
    void pump();
    void stop();
    int32_t getStatus() const { return m_status; }
    const bdNetStartParams &getParams() const { return m_params; }
    bdSocketRouter *getSocketRouter() { return m_socketRouter; }
    bdConnectionStore *getConnectionStore() { return &m_connectionStore; }
    bdReference<bdCommonAddr> getLocalCommonAddr() const;
    bool sendAll();
    bool receiveAll();

    bool getBindAddr(bdAddr &bindAddr) const;
    bool findFreePort(bdAddr &bindAddr) const;

private:
    bool bindGameSocket(const bdAddr &bindAddr);
    bdArray<bdAddr> getLocalAddrs() const;
    // Initialises the router (with the introducers, when there are any) and the connection
    // store: the stack is ready.
    void becomeReady(const bdReference<bdCommonAddr> &localAddr, const bdArray<bdAddr> *introducers);
    // Restarts the stack when the gateway reported a port collision; true when it did.
    bool handleUPnPCollision();
    void pumpLookups();
    bool startLookup(uint32_t hostIndex);
    void addResolvedAddresses();
    void beginDiscovery();
    void useOverriddenPublicAddr();
    void startDiscoveryClients();
    void pumpDiscovery(bool allLookedUp);
    void finishDiscovery();
    void compareWithUPnP(const bdAddr &publicAddr, const char *mismatch) const;
    void deleteDiscovery();
    // One warning per host name: the lookup failed, or discovery failed with every server.
    void logEveryHost(bool lookupFailed) const;

    bdNetStartParams m_params;
    bdConnectionStore m_connectionStore;
    bdSocketRouter *m_socketRouter = nullptr;
    bdSocket *m_gameSocket = nullptr;
    int32_t m_status = BD_NET_STATUS_UNINITIALIZED;
    bdIPDiscoveryClient *m_ipDiscoveryClient = nullptr;
    bdNATTypeDiscoveryClient *m_natTypeDiscoveryClient = nullptr;
    bdGetHostByName *m_getHostByName = nullptr;
    bdUPnP m_upnp;
    bdArray<bdAddr> m_natDiscoveryAddrs;
    uint32_t m_serverIndex = 0;
    uint32_t m_hostIndex = 0;
    uint32_t m_upnpCollisions = 0;
};
