#pragma once
// The peer stack the game starts over its game socket, as far as the game's datagrams need
// it: start parameters, the bind address and free-port search, and the socket router with its
// secured associations. No address discovery runs: the local common address is the local
// endpoints alone.
#include <cstdint>

#include "Nimbrel/bdCore/bdCommonAddr.h"
#include "Nimbrel/bdSocket/bdSocketRouter.h"

struct bdNetStartParams {
    static constexpr int MAX_LOCAL_ADDRESSES = 16;

    bool m_useDiscovery = false;
    uint16_t m_port = 3074;
    bdInAddr m_localAddresses[MAX_LOCAL_ADDRESSES];
    int32_t m_localAddressCount = 0;
    bool m_bindToAnyAddr = true;
    bdSocketRouterConfig m_socketRouterConfig;

    // Appends one local address; false when the list is full.
    bool addLocalAddress(const bdInAddr &address);
};

class bdNetImpl {
public:
    // Status: 0 uninitialised, 2 ready, -3 no game socket, -4 no bind address.
    enum : int32_t {
        BD_NET_STATUS_UNINITIALIZED = 0,
        BD_NET_STATUS_STARTING = 1,
        BD_NET_STATUS_READY = 2,
        BD_NET_STATUS_SOCKET_FAILED = -3,
        BD_NET_STATUS_BIND_ADDR_FAILED = -4,
    };
    static constexpr int FREE_PORT_SEARCH_COUNT = 100;

    bdNetImpl() = default;
    bdNetImpl(const bdNetImpl &) = delete;
    bdNetImpl &operator=(const bdNetImpl &) = delete;
    virtual ~bdNetImpl();

    bool start(const bdNetStartParams &params);
    void pump();
    void stop();
    int32_t getStatus() const { return m_status; }
    const bdNetStartParams &getParams() const { return m_params; }
    bdSocketRouter *getSocketRouter() { return m_socketRouter; }
    bdReference<bdCommonAddr> getLocalCommonAddr() const;

    bool getBindAddr(bdAddr &bindAddr) const;
    bool findFreePort(bdAddr &bindAddr) const;

private:
    bdNetStartParams m_params;
    bdSocket *m_gameSocket = nullptr;
    bdSocketRouter *m_socketRouter = nullptr;
    int32_t m_status = BD_NET_STATUS_UNINITIALIZED;
};
