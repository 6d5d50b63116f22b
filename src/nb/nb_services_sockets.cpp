/*
 * Starts, pumps and stops the peer stack and moves game datagrams through its socket router. A
 * peer is named by the 32-bit address handle kept in netadr_t::ip: nbXNAddrToNetAdr and
 * nbReceiveFrom write it, nbSendTo reads it back, so a reply can go straight to a received
 * address. nbNetStart must come first, and nbNetPump then moves the start state from started to
 * running. Sends and receives look at the router's own state instead of the start state.
 * CRITSECT_NET_THREAD guards the stack and the session key table, while nbGetNetStartState reads
 * the state without it.
 */
#include "nb/nb_services_sockets.h"

#include <arpa/inet.h>
#include <cstring>

#include "game/g_services_sockets.h"
#include "qcommon/com_print.h"
#include "win32/win_critsect.h"
#include "win32/win_net_addr.h"

static constexpr uint16_t ROUTER_ADDR_HANDLE_INDEX = 1111;
static constexpr int MAX_SESSION_KEYS = 64;

struct nbSessionKey {
    bdSecurityID sessionID;
    bdSecurityKey key;
};

// nbNetStart sets 3 or 5 and nbNetPump turns that into 4 or 6. A stop, a failed start or a
// negative stack status brings it back to 0.
static int32_t s_nbNetStartState = NB_NET_NOT_STARTED;
static nbSessionKey s_sessionKeys[MAX_SESSION_KEYS];
// Entries 0 to s_sessionKeyCount - 1 are in use.
static int s_sessionKeyCount;

namespace {
// Holds the online library's critical section for a scope.
struct NetThreadLock {
    NetThreadLock() { Sys_EnterCriticalSection(CRITSECT_NET_THREAD); }
    ~NetThreadLock() { Sys_LeaveCriticalSection(CRITSECT_NET_THREAD); }
    NetThreadLock(const NetThreadLock &) = delete;
    NetThreadLock &operator=(const NetThreadLock &) = delete;
};
} // namespace

bdNetImpl *nbGetNetImpl()
{
    static bdNetImpl s_netImpl;
    return &s_netImpl;
}

int32_t nbGetNetStartState()
{
    return s_nbNetStartState;
}

// Starting again in the same mode changes nothing, and a running online stack also serves an
// offline request. Other changes restart the stack: a call with online set in state 4 stops it,
// passes through 0 and ends in 5.
void nbNetStart(bool online)
{
    NetThreadLock lock;
    if (s_nbNetStartState == NB_NET_RUNNING_ONLINE || (online && s_nbNetStartState == NB_NET_STARTED_ONLINE) ||
        (!online && (s_nbNetStartState == NB_NET_STARTED_OFFLINE || s_nbNetStartState == NB_NET_RUNNING_OFFLINE)))
        return;
    bdNetImpl *netImpl = nbGetNetImpl();
    netImpl->stop();
    // Cleared before the new start, so a failed start leaves 0 and a later call tries again.
    s_nbNetStartState = NB_NET_NOT_STARTED;

    bdNetStartParams params;
    // With no address to bind, the stack falls back to loopback, which still lets it start on this
    // machine.
    if (NET_SetPeerBindAddress(&params) != 0 || params.m_localAddressCount == 0)
        params.addLocalAddress(bdInAddr("127.0.0.1"));
    params.m_useDiscovery = online;
    if (!netImpl->start(params)) {
        Com_PrintError(CON_CHANNEL_NETWORK, "Failed to start network system - error %u!\n",
                       static_cast<unsigned>(netImpl->getStatus()));
        Com_PrintError(CON_CHANNEL_NETWORK, "Couldn't start nb net, check for free ports?\n");
        return;
    }
    s_nbNetStartState = online ? NB_NET_STARTED_ONLINE : NB_NET_STARTED_OFFLINE;
}

void nbNetPump()
{
    NetThreadLock lock;
    bdNetImpl *netImpl = nbGetNetImpl();
    const int32_t status = netImpl->getStatus();
    if (status == bdNetImpl::BD_NET_STATUS_STARTING) {
        netImpl->pump();
    } else if (status == bdNetImpl::BD_NET_STATUS_READY) {
        if (s_nbNetStartState == NB_NET_STARTED_OFFLINE)
            s_nbNetStartState = NB_NET_RUNNING_OFFLINE;
        else if (s_nbNetStartState == NB_NET_STARTED_ONLINE)
            s_nbNetStartState = NB_NET_RUNNING_ONLINE;
        if (!netImpl->getSocketRouter())
            Com_Printf(CON_CHANNEL_NETWORK, "nbNetPump():No socket router.\n");
    } else if (status < 0) {
        // Back to 0, so the next nbNetStart gets past its early return and starts the stack
        // afresh.
        s_nbNetStartState = NB_NET_NOT_STARTED;
    }
}

void nbNetStop()
{
    NetThreadLock lock;
    nbGetNetImpl()->stop();
    s_nbNetStartState = NB_NET_NOT_STARTED;
}

static bdSocketRouter *nbGetRunningRouter()
{
    bdSocketRouter *router = nbGetNetImpl()->getSocketRouter();
    return router && router->getState() == 1 ? router : nullptr;
}

static uint32_t nbGetAddrHandle(const netadr_t &adr)
{
    uint32_t handle;
    // The handle is copied as raw bytes with no byte swap, matching how it was stored. memcpy also
    // avoids an unaligned read.
    std::memcpy(&handle, adr.ip, sizeof(handle));
    return handle;
}

int nbSendTo(const void *data, int size, netadr_t to)
{
    NetThreadLock lock;
    bdSocketRouter *router = nbGetRunningRouter();
    if (!router)
        return BD_NET_INVALID_ARGUMENT;
    // Checked before the cast below, where a negative size would become a huge unsigned length.
    if (size < 0 || size > bdSocketRouter::MAX_PAYLOAD)
        return BD_NET_MSG_SIZE;
    return router->sendTo(nbGetAddrHandle(to), data, static_cast<uint32_t>(size));
}

int nbReceiveFrom(netadr_t *from, void *buffer, int size)
{
    NetThreadLock lock;
    // Cleared ahead of the early returns, so a call that yields no datagram leaves a zeroed
    // address.
    std::memset(from, 0, sizeof(*from));
    if (G_IsConnectingPaths())
        return 0;
    bdSocketRouter *router = nbGetRunningRouter();
    if (!router)
        return BD_NET_INVALID_ARGUMENT;
    uint32_t handle;
    // A negative size counts as no room at all instead of wrapping to a large capacity.
    const int received = router->receiveFrom(handle, buffer, size > 0 ? static_cast<uint32_t>(size) : 0u);
    if (received < 0)
        return received;
    from->type = NA_IP;
    std::memcpy(from->ip, &handle, sizeof(handle));
    from->port = htons(NB_GAME_PORT);
    return received;
}

void nbGetLocalCommonAddr(bdReference<bdCommonAddr> &localAddr)
{
    NetThreadLock lock;
    bdNetImpl *netImpl = nbGetNetImpl();
    // Waits for a starting stack by pumping it here, with the critical section held until the
    // status changes, ready or failed.
    while (netImpl->getStatus() == bdNetImpl::BD_NET_STATUS_STARTING)
        netImpl->pump();
    localAddr = netImpl->getLocalCommonAddr();
}

bool nbRegisterSessionKey(const XNKID &sessionID, const XNKEY &key)
{
    NetThreadLock lock;
    bdSecurityID id;
    std::memcpy(id.ab, sessionID.ab, sizeof(id.ab));
    for (int i = 0; i < s_sessionKeyCount; ++i) {
        // A registered id keeps its first key.
        if (s_sessionKeys[i].sessionID == id)
            return false;
    }
    if (s_sessionKeyCount >= MAX_SESSION_KEYS)
        return false;
    s_sessionKeys[s_sessionKeyCount].sessionID = id;
    std::memcpy(s_sessionKeys[s_sessionKeyCount].key.ab, key.ab, sizeof(key.ab));
    // Raised only after id and key are both stored. With 64 entries in use the next new id is
    // refused.
    ++s_sessionKeyCount;
    return true;
}

bool nbXNAddrToNetAdr(const XNADDR *xnaddr, const XNKID &sessionID, netadr_t *adr)
{
    NetThreadLock lock;
    bdNetImpl *netImpl = nbGetNetImpl();
    bdReference<bdCommonAddr> remote(new bdCommonAddr());
    remote->deserialize(netImpl->getLocalCommonAddr(), xnaddr->addrBuff);
    std::memset(adr, 0, sizeof(*adr));
    // Tested before the router is needed, so this machine's own address resolves even while no
    // router runs.
    if (remote->isLoopback()) {
        adr->type = NA_LOOPBACK;
        return true;
    }
    bdSocketRouter *router = nbGetRunningRouter();
    const bdAddr realAddr = remote->getPrimaryAddr();
    if (!router || !realAddr.getAddress().isValid())
        return false;
    // Without NAT traversal the peer is reached at the endpoint its address names.
    const uint32_t handle = router->registerAddr(realAddr);
    // On this failure, as on the one above, adr stays zeroed from the memset.
    if (handle == bdSocketRouter::INVALID_ADDR_HANDLE)
        return false;
    adr->type = NA_IP;
    std::memcpy(adr->ip, &handle, sizeof(handle));
    adr->port = htons(NB_GAME_PORT);
    adr->addrHandleIndex = ROUTER_ADDR_HANDLE_INDEX;
    return true;
}
