/*
 * Runs the peer network stack and lets the game address peers through plain netadr_t values.
 * nbNetStart begins a start, and nbNetPump, called regularly, carries it to the running state and
 * then drives the router. Peers enter the handle table when a datagram arrives or nbXNAddrToNetAdr
 * resolves their record; nbSendTo and the status queries turn the index back into a handle. The
 * start state, the table and the receive buffer are shared, so the functions that work on them
 * hold the network critical section or are called with it held.
 */
#include "nb/nb_net.h"

#include <arpa/inet.h>
#include <cstring>

#include "game/g_dvars.h"
#include "qcommon/com_print.h"
#include "win32/win_critsect.h"
#include "win32/win_net_addr.h"

static constexpr uint16_t ROUTER_ADDR_HANDLE_INDEX = 1111;
static constexpr int MAX_ADDR_HANDLES = 256;
static constexpr uint32_t INVALID_ADDR_HANDLE = 0;
// The 2-byte length of the protected part in front of every game datagram: the whole datagram.
static constexpr int PROTECTED_LENGTH_SIZE = 2;
// The game's own regional hosts of the NAT-discovery service: names that never resolve, as the
// online services' built-in hosts, so that no start reaches a host nobody configured.
static const char *const NB_NAT_DISCOVERY_SERVERS[] = {
    "natdisc-na.online.nimbrel.invalid",
    "natdisc-eu.online.nimbrel.invalid",
    "natdisc-as.online.nimbrel.invalid",
    "natdisc-oc.online.nimbrel.invalid",
};

// The game names a peer by the 1-based index of its address handle in this table, carried in
// the first 4 bytes of a netadr_t.
struct nbAddrHandleSlot {
    // The table's own reference: a count of one means that nobody else holds the handle.
    bdReference<bdAddrHandle> handle;
    int32_t lastHeardTime;
};

// A STARTED value means that the stack accepted the start; nbNetPump turns it into the RUNNING
// value once the stack reports ready.
static int32_t s_nbNetStartState = NB_NET_NOT_STARTED;
static nbAddrHandleSlot s_addrHandles[MAX_ADDR_HANDLES];
// Slots that hold a handle: the pump of every frame skips the table while it is empty.
static int s_addrHandlesHeld;
// One buffer serves every receive, so it may be touched only under NetThreadLock.
static uint8_t s_receiveBuffer[bdSocketRouter::MAX_DATAGRAM_SIZE];

static void nbReleaseUnusedAddrHandles();

namespace {
// Holds the online library's critical section for a scope.
struct NetThreadLock {
    // nbNetPump calls nbNetStart while holding this lock, so the critical section has to let its
    // owner enter again.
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

void nbNetStart(bool online)
{
    NetThreadLock lock;
    // A running online stack satisfies either request. An online request restarts an offline
    // stack, and an offline request replaces an online start that is not yet running.
    if (s_nbNetStartState == NB_NET_RUNNING_ONLINE || (online && s_nbNetStartState == NB_NET_STARTED_ONLINE) ||
        (!online && (s_nbNetStartState == NB_NET_STARTED_OFFLINE || s_nbNetStartState == NB_NET_RUNNING_OFFLINE)))
        return;
    bdNetImpl *netImpl = nbGetNetImpl();
    netImpl->stop();
    // Comes after the stop, so that handles the router has let go of are down to the table's
    // reference and leave it.
    nbReleaseUnusedAddrHandles();
    s_nbNetStartState = NB_NET_NOT_STARTED;

    bdNetStartParams params;
    // A failed or empty answer adds the loopback address, so the start has at least one local
    // address.
    if (NET_SetPeerBindAddress(&params) != 0 || params.m_localAddresses.isEmpty())
        params.m_localAddresses.pushBack(bdInAddr("127.0.0.1"));
    params.m_natDiscoveryServers.clear();
    for (const char *server : NB_NAT_DISCOVERY_SERVERS)
        params.m_natDiscoveryServers.pushBack(bdString(server));
    params.m_useDiscovery = online;
    params.m_upnpConfig.m_discoveryTimeout = 1.0f;
    params.m_upnpConfig.m_discoveryRetries = 3;
    // On failure the state stays NOT_STARTED, as set above, so a later call tries again.
    if (!netImpl->start(params)) {
        Com_PrintError(CON_CHANNEL_NETWORK, "Failed to start network system - error %u!\n",
                       static_cast<unsigned>(netImpl->getStatus()));
        Com_PrintError(CON_CHANNEL_NETWORK, "Couldn't start nb net, check for free ports?\n");
        return;
    }
    s_nbNetStartState = online ? NB_NET_STARTED_ONLINE : NB_NET_STARTED_OFFLINE;
}

// Acts on the stack's status: a start under way is pumped, a ready stack has its router pumped,
// and a negative status resets the start state.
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
        if (bdSocketRouter *router = netImpl->getSocketRouter())
            router->pump();
        else
            Com_Printf(CON_CHANNEL_NETWORK, "nbNetPump():No socket router.\n");
    } else if (status < 0) {
        // An online start whose discovery failed would leave the game without a router: the
        // stack starts again offline, on its local addresses.
        const bool onlineStartFailed = s_nbNetStartState == NB_NET_STARTED_ONLINE;
        // Without the reset a later nbNetStart could return early on the old state. Only a failed
        // online start is retried here, and offline, so a failing offline start does not loop.
        s_nbNetStartState = NB_NET_NOT_STARTED;
        if (onlineStartFailed) {
            Com_PrintWarning(CON_CHANNEL_NETWORK,
                             "The online network start failed (status %d); using the local addresses only\n",
                             static_cast<int>(status));
            nbNetStart(false);
        }
    }
    nbReleaseUnusedAddrHandles();
}

void nbNetStop()
{
    NetThreadLock lock;
    nbGetNetImpl()->stop();
    nbReleaseUnusedAddrHandles();
    s_nbNetStartState = NB_NET_NOT_STARTED;
}

// Gives a router only once it is initialized, so callers treat a stack still starting like one
// that is stopped. The caller must hold the lock.
static bdSocketRouter *nbGetRunningRouter()
{
    bdSocketRouter *router = nbGetNetImpl()->getSocketRouter();
    return router && router->getState() == bdSocketRouter::BD_SOCKET_ROUTER_INITIALIZED ? router : nullptr;
}

// Handles only this table still holds belong to peers the router has let go of.
static void nbReleaseUnusedAddrHandles()
{
    if (!s_addrHandlesHeld)
        return;
    for (nbAddrHandleSlot &slot : s_addrHandles) {
        // Other slots keep their places: freeing index 3 leaves index 4 naming the same peer. The
        // freed index can later go to another peer.
        if (slot.handle.notNull() && slot.handle->getRefCount() == 1) {
            slot.handle.release();
            --s_addrHandlesHeld;
        }
    }
}

// Tries the same handle object first, then an equal one, so that a peer seen through a second
// object keeps its index. The handle must not be null, as the second pass dereferences it.
static uint32_t nbFindAddrHandle(const bdReference<bdAddrHandle> &handle)
{
    for (int i = 0; i < MAX_ADDR_HANDLES; ++i) {
        if (s_addrHandles[i].handle == handle)
            return static_cast<uint32_t>(i + 1);
    }
    for (int i = 0; i < MAX_ADDR_HANDLES; ++i) {
        if (s_addrHandles[i].handle.notNull() && *s_addrHandles[i].handle == *handle)
            return static_cast<uint32_t>(i + 1);
    }
    return INVALID_ADDR_HANDLE;
}

// The table index of a handle, taking a free slot when it is new, else the slot of the peer
// heard from least recently: a full table must not lock new peers out.
static uint32_t nbRegisterAddrHandle(const bdReference<bdAddrHandle> &handle)
{
    const int32_t now = Sys_Milliseconds();
    if (const uint32_t index = nbFindAddrHandle(handle)) {
        // The newer handle object replaces the stored one, while the index the game knows stays
        // the same.
        s_addrHandles[index - 1].handle = handle;
        s_addrHandles[index - 1].lastHeardTime = now;
        return index;
    }
    int chosen = -1;
    for (int i = 0; i < MAX_ADDR_HANDLES && chosen < 0; ++i) {
        if (s_addrHandles[i].handle.isNull())
            chosen = i;
    }
    if (chosen < 0) {
        chosen = 0;
        for (int i = 1; i < MAX_ADDR_HANDLES; ++i) {
            // Compares silent times: at 10000 ms, a slot last heard at 4000 (6000 ms ago) is
            // chosen over one at 9000 (1000 ms ago). On a tie the lower slot wins.
            if (now - s_addrHandles[i].lastHeardTime > now - s_addrHandles[chosen].lastHeardTime)
                chosen = i;
        }
        Com_DPrintf(CON_CHANNEL_NETWORK,
                    "nbNet: all %d address handles in use; handle %d of %s (silent for %d ms) now names %s\n",
                    MAX_ADDR_HANDLES, chosen + 1, bdAddrHandleText(s_addrHandles[chosen].handle).text,
                    now - s_addrHandles[chosen].lastHeardTime, bdAddrHandleText(handle).text);
    }
    // Only an empty slot raises the count; replacing a peer in a full table leaves it at 256.
    if (s_addrHandles[chosen].handle.isNull())
        ++s_addrHandlesHeld;
    s_addrHandles[chosen].handle = handle;
    s_addrHandles[chosen].lastHeardTime = now;
    return static_cast<uint32_t>(chosen + 1);
}

static bdReference<bdAddrHandle> nbGetAddrHandle(const netadr_t &adr)
{
    uint32_t index;
    std::memcpy(&index, adr.ip, sizeof(index));
    // Valid indices are 1 to 256. Zero, as in a cleared address, and larger values give a null
    // handle, and so does an index whose slot is empty; callers must test for it.
    if (index == INVALID_ADDR_HANDLE || index > static_cast<uint32_t>(MAX_ADDR_HANDLES))
        return bdReference<bdAddrHandle>();
    return s_addrHandles[index - 1].handle;
}

static void nbSetGameAddress(netadr_t *adr, uint32_t index)
{
    adr->type = NA_IP;
    std::memcpy(adr->ip, &index, sizeof(index));
    adr->port = htons(NB_GAME_PORT);
}

int nbSendTo(const void *data, int size, netadr_t to)
{
    NetThreadLock lock;
    bdSocketRouter *router = nbGetRunningRouter();
    if (!router)
        return BD_NET_INVALID_ARGUMENT;
    // Must come before the copy, since plaintext has room for just NB_MAX_DATAGRAM_SIZE bytes
    // after the length.
    if (size < 0 || size > NB_MAX_DATAGRAM_SIZE)
        return BD_NET_MSG_SIZE;
    const bdReference<bdAddrHandle> handle = nbGetAddrHandle(to);
    if (handle.isNull())
        return BD_NET_ERROR;
    uint8_t plaintext[PROTECTED_LENGTH_SIZE + NB_MAX_DATAGRAM_SIZE];
    const uint16_t protectedLength = static_cast<uint16_t>(size);
    std::memcpy(plaintext, &protectedLength, sizeof(protectedLength));
    std::memcpy(plaintext + PROTECTED_LENGTH_SIZE, data, static_cast<size_t>(size));
    const int32_t sent = router->sendTo(handle, plaintext, static_cast<uint32_t>(PROTECTED_LENGTH_SIZE + size));
    // The prefix is hidden from the caller: 100 bytes go out as 102 and the result is 100. Errors
    // pass through as negative values.
    return sent < 0 ? sent : size;
}

int nbReceiveFrom(netadr_t *from, void *buffer, int size)
{
    NetThreadLock lock;
    // Cleared first, so that a return without a datagram leaves no peer named.
    std::memset(from, 0, sizeof(*from));
    // Returns before the router is asked, so waiting datagrams are not consumed.
    if (G_IsConnectingPaths())
        return 0;
    bdSocketRouter *router = nbGetRunningRouter();
    if (!router)
        return BD_NET_INVALID_ARGUMENT;
    for (;;) {
        bdReference<bdAddrHandle> handle;
        const int32_t received = router->receiveFrom(handle, s_receiveBuffer, sizeof(s_receiveBuffer));
        // A datagram too long for any association was consumed unread: read on.
        if (received == BD_NET_MSG_SIZE)
            continue;
        if (received < 0)
            return received;
        // Too short for the length prefix or without a sender: skipped, and the loop reads the
        // next one. A negative result is what ends the loop without a datagram.
        if (received < PROTECTED_LENGTH_SIZE || handle.isNull())
            continue;
        const int length = received - PROTECTED_LENGTH_SIZE;
        // A small buffer cuts the copy but not the result: with 1202 bytes received and a size of
        // 1000, 1000 are copied and 1200 is returned, so a result above size tells of the cut. A
        // negative size copies nothing.
        const int copied = length < size ? length : (size > 0 ? size : 0);
        std::memcpy(buffer, s_receiveBuffer + PROTECTED_LENGTH_SIZE, static_cast<size_t>(copied));
        // Registering on every datagram also renews the peer's last heard time, which decides who
        // is replaced in a full table.
        nbSetGameAddress(from, nbRegisterAddrHandle(handle));
        return length;
    }
}

int nbGetReceiveSocket()
{
    NetThreadLock lock;
    const bdSocketRouter *router = nbGetRunningRouter();
    return router && router->getSocket() ? router->getSocket()->getHandle() : -1;
}

void nbGetLocalCommonAddr(bdReference<bdCommonAddr> &localAddr)
{
    NetThreadLock lock;
    bdNetImpl *netImpl = nbGetNetImpl();
    // Waits with the lock held, so it has to pump the stack itself. The start state is not
    // advanced here; the next nbNetPump does that.
    while (netImpl->getStatus() == bdNetImpl::BD_NET_STATUS_STARTING)
        netImpl->pump();
    localAddr = netImpl->getLocalCommonAddr();
}

uint32_t nbGetLocalPublicIPv4()
{
    NetThreadLock lock;
    const bdReference<bdCommonAddr> local = nbGetNetImpl()->getLocalCommonAddr();
    // Does not wait for a start under way, unlike nbGetLocalCommonAddr: with no valid public
    // address yet, the answer is 0.
    if (local.isNull() || !local->getPublicAddr().getAddress().isValid())
        return 0;
    return local->getPublicAddr().getAddress().toUInt();
}

bool nbRegisterSessionKey(const XNKID &sessionID, const XNKEY &key)
{
    NetThreadLock lock;
    bdSocketRouter *router = nbGetRunningRouter();
    if (!router)
        return false;
    bdSecurityID id;
    std::memcpy(id.ab, sessionID.ab, sizeof(id.ab));
    bdSecurityKey securityKey;
    std::memcpy(securityKey.ab, key.ab, sizeof(securityKey.ab));
    // A registered id keeps its first key.
    const bool registered = router->getSecurityKeyMap()->registerKey(id, securityKey);
    // Wipes the stack copy of the key; a plain memset of a variable about to go out of scope could
    // be optimized away.
    explicit_bzero(securityKey.ab, sizeof(securityKey.ab));
    return registered;
}

static bdSecurityID nbSecurityID(const XNKID &sessionID)
{
    bdSecurityID id;
    std::memcpy(id.ab, sessionID.ab, sizeof(id.ab));
    return id;
}

bool nbHasSessionKey(const XNKID &sessionID)
{
    NetThreadLock lock;
    const bdSocketRouter *router = nbGetRunningRouter();
    return router && const_cast<bdSocketRouter *>(router)->getSecurityKeyMap()->contains(nbSecurityID(sessionID));
}

void nbUnregisterSessionKey(const XNKID &sessionID)
{
    NetThreadLock lock;
    // Without a running router there is no key map to change, and the call does nothing.
    if (bdSocketRouter *router = nbGetRunningRouter())
        router->getSecurityKeyMap()->unregisterKey(nbSecurityID(sessionID));
}

bool nbGetPeerCommonAddr(netadr_t adr, XNADDR *xnaddr, int *natType)
{
    NetThreadLock lock;
    const bdReference<bdAddrHandle> handle = nbGetAddrHandle(adr);
    if (handle.isNull() || handle->getEndpoint().getCommonAddr().isNull())
        return false;
    const bdReference<bdCommonAddr> &peer = handle->getEndpoint().getCommonAddr();
    if (!peer->serialize(xnaddr->addrBuff))
        return false;
    // A type other than open or moderate is reported as strict. natType is written only on
    // success.
    const bdNATType type = peer->getNATType();
    *natType = type == BD_NAT_OPEN || type == BD_NAT_MODERATE ? static_cast<int>(type) : static_cast<int>(BD_NAT_STRICT);
    return true;
}

int nbNetGetAddrStatus(netadr_t adr)
{
    NetThreadLock lock;
    bdSocketRouter *router = nbGetRunningRouter();
    const bdReference<bdAddrHandle> handle = nbGetAddrHandle(adr);
    // An unknown peer and a router that is not running give the same answer as a closed
    // association.
    if (!router || handle.isNull())
        return NB_ADDR_NONE;
    switch (router->getStatus(handle)) {
    case BD_SOCKET_CONNECTED:
        return NB_ADDR_ESTABLISHED;
    case BD_SOCKET_PENDING:
        return NB_ADDR_PENDING;
    default:
        return NB_ADDR_NONE;
    }
}

bool nbXNAddrToNetAdr(const XNADDR *xnaddr, const XNKID &sessionID, netadr_t *adr)
{
    NetThreadLock lock;
    bdNetImpl *netImpl = nbGetNetImpl();
    bdReference<bdCommonAddr> remote(new bdCommonAddr());
    std::memset(adr, 0, sizeof(*adr));
    if (remote.isNull())
        return false;
    remote->deserialize(netImpl->getLocalCommonAddr(), xnaddr->addrBuff);
    // A loopback peer needs no router and no table slot. Its ip bytes stay zero, which names no
    // handle.
    if (remote->isLoopback()) {
        adr->type = NA_LOOPBACK;
        return true;
    }
    bdSocketRouter *router = nbGetRunningRouter();
    if (!router || !remote->getPrimaryAddr().getAddress().isValid())
        return false;
    bdSecurityID id;
    std::memcpy(id.ab, sessionID.ab, sizeof(id.ab));
    bdReference<bdAddrHandle> handle;
    if (!router->getAddressMap()->registerAddr(remote, id, handle))
        return false;
    // The router finds the peer's address and opens the secured association to it; a search
    // under way is left to finish.
    if (handle->getStatus() != BD_ADDR_RESOLVED && router->getStatus(handle) != BD_SOCKET_PENDING)
        router->connect(handle);
    // True means that the peer has an index, not that the association is open: nbNetGetAddrStatus
    // tells when it is established.
    nbSetGameAddress(adr, nbRegisterAddrHandle(handle));
    adr->addrHandleIndex = ROUTER_ADDR_HANDLE_INDEX;
    return true;
}
