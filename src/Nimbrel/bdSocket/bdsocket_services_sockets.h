#pragma once
// The peer stack's datagram socket and the least socket router the game's datagrams need:
// one UDP socket, peers named by address handles, and a 2-byte router header on every
// application datagram. Associations are not secured yet.
#include <cstdint>

#include "Nimbrel/bdCore/bdCommonAddr.h"
#include "Nimbrel/bdCore/bdSocket.h"

// The bytes the router puts in front of every application datagram: the data packet type
// and the header version.
enum : uint8_t {
    BD_ROUTER_DATA_TYPE = 6,
    BD_ROUTER_VERSION = 2,
};

class bdSocketRouter {
public:
    static constexpr int HEADER_SIZE = 2;
    static constexpr int MAX_DATAGRAM = 1288;
    static constexpr int MAX_PAYLOAD = 1262;
    static constexpr int MAX_ADDR_HANDLES = 256;
    static constexpr uint32_t INVALID_ADDR_HANDLE = 0;

    bool init(bdSocket *socket, bdReference<bdCommonAddr> localAddr, float receiveTimeout);
    bool quit();
    // 0 uninitialised, 1 initialised, 2 error.
    int getState() const { return m_state; }
    bdReference<bdCommonAddr> getLocalCommonAddr() const { return m_localAddr; }
    bdSocket *getSocket() const { return m_socket; }

    // The handle of a peer endpoint, created when new (taking over the least recently heard
    // handle when all are in use); INVALID_ADDR_HANDLE only while the router is not running.
    uint32_t registerAddr(const bdAddr &realAddr);
    bool getRealAddr(uint32_t handle, bdAddr &realAddr) const;

    int32_t sendTo(uint32_t handle, const void *data, uint32_t length);
    // The next application datagram without the router header, its sender's handle in
    // handleOut; BD_NET_WOULD_BLOCK when none is waiting. A payload longer than size is cut
    // to size and its full length returned.
    int32_t receiveFrom(uint32_t &handleOut, void *buffer, uint32_t size);

private:
    struct AddrHandle {
        bdAddr realAddr;
        int32_t lastUsedTime;
        bool used;
    };

    uint32_t findAddr(const bdAddr &realAddr) const;

    bdSocket *m_socket = nullptr;
    bdReference<bdCommonAddr> m_localAddr;
    int32_t m_state = 0;
    int32_t m_receiveTimeoutMsec = 120000;
    AddrHandle m_handles[MAX_ADDR_HANDLES] = {};
    uint8_t m_receiveBuffer[MAX_DATAGRAM];
};
