/*
 * Brings the network stack up and down around one game socket: start binds it to a free port, and
 * with discovery on, later pump calls move the status from starting to ready or to a failure. Host
 * lookups and UPnP port mapping run side by side; once both are over, the IP and NAT-type clients
 * share the socket and try one resolved server after another. The result becomes the local common
 * address given to the socket router, which the connection store then uses. A failed start also
 * leaves a status that stop must clear before start is accepted again.
 */
#include "Nimbrel/bdNet/bdNetImpl.h"

#include "Nimbrel/bdCore/bdStopwatch.h"
#include "Nimbrel/bdPlatform/bdPlatformLog.h"
#include "Nimbrel/bdSocket/bdAddrHandle.h"
#include "win32/win_critsect.h"

static constexpr const char *LOG_CHANNEL = "bdNet/net";

// The regional hosts of the NAT-discovery service; the game replaces them before every start.
static const char *const DEFAULT_NAT_DISCOVERY_SERVERS[] = {
    "natdisc-na.online.nimbrel.net",
    "natdisc-eu.online.nimbrel.net",
    "natdisc-as.online.nimbrel.net",
    "natdisc-oc.online.nimbrel.net",
};

bdNetStartParams::bdNetStartParams()
{
    for (const char *server : DEFAULT_NAT_DISCOVERY_SERVERS)
        m_natDiscoveryServers.pushBack(bdString(server));
}

bdNetImpl::bdNetImpl() = default;

bdNetImpl::~bdNetImpl()
{
    // Also closes the game socket and ends the connections, which the lookup thread and the
    // discovery clients alone would leave behind.
    stop();
    deleteDiscovery();
    delete m_socketRouter;
    m_socketRouter = nullptr;
    m_natDiscoveryAddrs.clear();
}

// Gives a null reference while no socket router exists, as before start and after stop.
bdReference<bdCommonAddr> bdNetImpl::getLocalCommonAddr() const
{
    if (!m_socketRouter)
        return bdReference<bdCommonAddr>();
    return m_socketRouter->getLocalCommonAddr();
}

bool bdNetImpl::sendAll()
{
    const bool flushed = m_connectionStore.flushAll();
    if (!flushed)
        bdLogWarn(LOG_CHANNEL, "Failed to flush all connections in the connection store");
    return flushed;
}

bool bdNetImpl::receiveAll()
{
    const bool received = m_connectionStore.receiveAll();
    if (!received)
        bdLogWarn(LOG_CHANNEL, "Failed to receive data for all connections in the connection store");
    return received;
}

bool bdNetImpl::getBindAddr(bdAddr &bindAddr) const
{
    if (m_params.m_bindToAnyAddr) {
        bindAddr.set(bdInAddr(0u), m_params.m_port);
        return true;
    }
    if (m_params.m_localAddresses.getSize() > 1)
        bdLogWarn(LOG_CHANNEL, "When binding to a specific IP, entries in m_localAddresses other than the zeroth are "
                               "ignored");
    if (m_params.m_localAddresses.isEmpty()) {
        bdLogError(LOG_CHANNEL, "When binding to a specific IP, m_localAddresses should not be empty");
        return false;
    }
    bindAddr.set(m_params.m_localAddresses[0], m_params.m_port);
    return true;
}

// Looks for a port by binding a throwaway socket to the requested port and then to the ones after
// it, for at most FREE_PORT_SEARCH_COUNT attempts. With 5000 requested and 5000 and 5001 in use,
// the third probe succeeds and bindAddr leaves with 5002. If no attempt succeeds, bindAddr keeps
// its port and the result is false.
bool bdNetImpl::findFreePort(bdAddr &bindAddr) const
{
    for (int i = 0; i < FREE_PORT_SEARCH_COUNT; ++i) {
        bdSocket probe;
        if (!probe.create(false, true, true)) {
            bdLogWarn(LOG_CHANNEL, "Create socket failed ");
            return false;
        }
        const uint16_t port = static_cast<uint16_t>(bindAddr.getPort() + i);
        // A failed bind has closed the probe already.
        if (probe.bind(bdAddr(bindAddr.getAddress(), port)) == BD_NET_SUCCESS) {
            // The probe gives the port back before bindGameSocket binds the real socket to it.
            if (!probe.close())
                bdLogWarn(LOG_CHANNEL, "Socket failed to close with an error");
            bindAddr.setPort(port);
            return true;
        }
    }
    return false;
}

// Uses the socket handed in through the start parameters if there is one and creates one
// otherwise. A socket that cannot be created is deleted at once, so m_gameSocket is then null and
// the result false.
bool bdNetImpl::bindGameSocket(const bdAddr &bindAddr)
{
    if (!m_gameSocket) {
        m_gameSocket = new bdSocket();
        if (m_gameSocket && !m_gameSocket->create(false, true, true)) {
            delete m_gameSocket;
            m_gameSocket = nullptr;
        }
    }
    return m_gameSocket && m_gameSocket->bind(bindAddr) == BD_NET_SUCCESS;
}

bdArray<bdAddr> bdNetImpl::getLocalAddrs() const
{
    bdArray<bdAddr> localAddrs;
    for (uint32_t i = 0; i < m_params.m_localAddresses.getSize(); ++i)
        localAddrs.pushBack(bdAddr(m_params.m_localAddresses[i], m_params.m_port));
    return localAddrs;
}

bool bdNetImpl::start(const bdNetStartParams &params)
{
    if (m_status != BD_NET_STATUS_UNINITIALIZED) {
        bdLogWarn(LOG_CHANNEL, "bdNet can only be started when in the uninitialized state. Call stop() to reset");
        return false;
    }
    m_params = params;
    // From here on the caller's socket belongs to this object: stop closes and deletes it, even
    // after a failed start.
    m_gameSocket = params.m_socket;
    bdAddr bindAddr;
    if (!getBindAddr(bindAddr)) {
        bdLogWarn(LOG_CHANNEL, "Failed to configure bind address");
        m_status = BD_NET_STATUS_BIND_ADDR_FAILED;
        return false;
    }
    if (!findFreePort(bindAddr)) {
        bdLogWarn(LOG_CHANNEL, "Failed to find a free port");
        m_status = BD_NET_STATUS_SOCKET_FAILED;
        return false;
    }
    if (!bindGameSocket(bindAddr)) {
        bdLogWarn(LOG_CHANNEL, "Failed to bind");
        m_status = BD_NET_STATUS_SOCKET_FAILED;
        return false;
    }
    const uint16_t requestedPort = m_params.m_port;
    // Keep the port found rather than the one requested: UPnP, the local addresses and a collision
    // restart all read it from m_params.
    m_params.m_port = bindAddr.getPort();
    bdLogInfo(LOG_CHANNEL, "Requested port %u, using port %u", static_cast<uint32_t>(requestedPort),
              static_cast<uint32_t>(m_params.m_port));
    m_socketRouter = new bdSocketRouter();

    if (m_params.m_useDiscovery) {
        m_status = BD_NET_STATUS_STARTING;
        m_serverIndex = 0;
        m_hostIndex = 0;
        m_getHostByName = new bdGetHostByName(m_params.m_getHostByNameStackSize);
        // An empty server list has no first name to look up.
        if (m_params.m_natDiscoveryServers.isEmpty() || !startLookup(0)) {
            bdLogWarn(LOG_CHANNEL, "Failed to start DNS lookup task.");
            m_status = BD_NET_STATUS_LOOKUP_FAILED;
            return false;
        }
        if (!m_upnp.init(m_params.m_port, &m_params.m_localAddresses, m_params.m_upnpConfig))
            bdLogError(LOG_CHANNEL, "UPnP module failed to start.");
        // True means only that the lookups are under way; the owner has to pump until the status
        // leaves starting.
        return true;
    }
    m_status = BD_NET_STATUS_READY;
    if (m_params.m_localAddresses.isEmpty()) {
        bdLogWarn(LOG_CHANNEL, "No local address specified when starting bdNet. See bdNetStartParams.");
        return false;
    }
    // Without discovery there is nothing to wait for: the local addresses go out with a blank
    // public address and an open NAT type.
    becomeReady(bdReference<bdCommonAddr>(new bdCommonAddr(getLocalAddrs(), bdAddr(), BD_NAT_OPEN)), nullptr);
    return true;
}

// Common end of the three ways to get ready: no discovery, a public address given in the
// parameters, and finished discovery. The router is initialised before the connection store that
// receives it. introducers is null when no discovery server was asked.
void bdNetImpl::becomeReady(const bdReference<bdCommonAddr> &localAddr, const bdArray<bdAddr> *introducers)
{
    if (m_socketRouter) {
        m_socketRouter->init(m_gameSocket, localAddr, m_params.m_socketRouterConfig);
        if (introducers)
            m_socketRouter->setupIntroducers(*introducers);
    }
    m_connectionStore.init(m_socketRouter, bdConnectionStoreConfig());
    m_status = BD_NET_STATUS_READY;
}

// hostIndex must be below the size of the server list. The resolver accepts a name only in its
// uninitialized state, so a finished lookup needs quit before this is called again.
bool bdNetImpl::startLookup(uint32_t hostIndex)
{
    return m_getHostByName &&
           m_getHostByName->start(m_params.m_natDiscoveryServers[hostIndex].getBuffer(), m_params.m_getHostByNameConfig);
}

void bdNetImpl::pump()
{
    if (!m_params.m_useDiscovery || m_status != BD_NET_STATUS_STARTING)
        return;
    // Sampled before pumpLookups moves m_hostIndex, so the pump that completes the last lookup can
    // start the discovery clients but not yet judge them. If only the last of four hosts is left,
    // the index is 3 here in that pump and 4 in the next.
    const bool allLookedUp = m_hostIndex == m_params.m_natDiscoveryServers.getSize();
    // A collision has stopped and restarted the whole stack, so this pump must not go on with
    // values taken before it.
    if (handleUPnPCollision())
        return;
    pumpLookups();
    const bool collision = m_upnp.getState() == bdUPnP::BD_UPNP_FINISHED &&
                           m_upnp.getPortStatus() == bdUPnP::BD_UPNP_PORT_COLLISION;
    // Discovery waits for the lookups and for UPnP to end, because a port collision would move the
    // game socket and make an address found earlier wrong. The client checks keep a running
    // discovery from being started again.
    if (m_status == BD_NET_STATUS_STARTING && !m_getHostByName && !m_upnp.isRunning() && !collision &&
        !m_ipDiscoveryClient && !m_natTypeDiscoveryClient)
        beginDiscovery();
    if (m_status == BD_NET_STATUS_STARTING)
        pumpDiscovery(allLookedUp);
}

bool bdNetImpl::handleUPnPCollision()
{
    if (m_upnp.isRunning())
        m_upnp.pump();
    if (m_upnp.getState() != bdUPnP::BD_UPNP_FINISHED || m_upnp.getPortStatus() != bdUPnP::BD_UPNP_PORT_COLLISION)
        return false;
    ++m_upnpCollisions;
    // Copy the parameters before stop, which empties their address and server lists. The socket is
    // left out since stop deletes it, so the restart creates a new one.
    bdNetStartParams restart(m_params);
    restart.m_socket = nullptr;
    // stop does not reset the counter, so it grows across restarts. From port 5000 the first
    // collision retries at 5001; past MAX_UPNP_COLLISIONS the port falls back to DEFAULT_PORT with
    // a changed UPnP run mode.
    if (m_upnpCollisions <= MAX_UPNP_COLLISIONS) {
        restart.m_port = static_cast<uint16_t>(m_params.m_port + 1);
        bdLogInfo(LOG_CHANNEL, "UPnP Mapping collision found. New port Selected: %d", static_cast<int>(restart.m_port));
    } else {
        m_upnp.quit(true);
        bdLogWarn(LOG_CHANNEL, "UPnP stopping after %u port collisions. ", m_upnpCollisions);
        restart.m_port = DEFAULT_PORT;
        restart.m_upnpConfig.m_runMode = 1;
    }
    stop();
    start(restart);
    return true;
}

// Works through the server names one at a time with a single resolver. The loop can handle several
// ended lookups in one pump and returns as soon as one is still pending. A name that yields no
// address is only logged; whether any server was found is checked later, in beginDiscovery.
void bdNetImpl::pumpLookups()
{
    while (m_getHostByName) {
        const int32_t status = m_getHostByName->getStatus();
        if (status == bdGetHostByName::BD_LOOKUP_PENDING) {
            // A time-out found here is acted on at the next pump.
            m_getHostByName->pump();
            return;
        }
        const char *host = m_params.m_natDiscoveryServers[m_hostIndex].getBuffer();
        if (status == bdGetHostByName::BD_LOOKUP_SUCCEEDED)
            addResolvedAddresses();
        else if (status == bdGetHostByName::BD_LOOKUP_FAILED || status == bdGetHostByName::BD_LOOKUP_CANCELLED ||
                 status == bdGetHostByName::BD_LOOKUP_TIMED_OUT)
            bdLogWarn(LOG_CHANNEL, "No IP found for Host: %s ", host);
        else
            return;
        // Move on only after the addresses are stored, since addResolvedAddresses finds the host
        // name through m_hostIndex. quit readies the resolver for the next name, and after a
        // time-out it can wait here for the old thread.
        ++m_hostIndex;
        m_getHostByName->quit();
        if (m_hostIndex < m_params.m_natDiscoveryServers.getSize()) {
            if (!startLookup(m_hostIndex)) {
                bdLogWarn(LOG_CHANNEL, "Failed to start DNS lookup task.");
                m_status = BD_NET_STATUS_LOOKUP_FAILED;
                return;
            }
        } else {
            delete m_getHostByName;
            m_getHostByName = nullptr;
        }
    }
}

// Appends the current host's addresses to the servers to try, leaving out those already listed, so
// hosts that share an address do not make discovery ask the same server twice. The order matters:
// discovery starts at index 0 and works upwards.
void bdNetImpl::addResolvedAddresses()
{
    const char *host = m_params.m_natDiscoveryServers[m_hostIndex].getBuffer();
    for (uint32_t i = 0; i < m_getHostByName->getNumAddresses(); ++i) {
        const bdAddr server(m_getHostByName->getAddressAt(i), m_params.m_natDiscoveryPort);
        const bdAddrText text(server);
        bool known = false;
        for (uint32_t k = 0; k < m_natDiscoveryAddrs.getSize() && !known; ++k)
            known = m_natDiscoveryAddrs[k] == server;
        if (known) {
            bdLogInfo(LOG_CHANNEL, "Duplicate IP %s for Host: %s ignored", text.text, host);
        } else {
            bdLogInfo(LOG_CHANNEL, "Adding IP %s for Host: %s ", text.text, host);
            m_natDiscoveryAddrs.pushBack(server);
        }
    }
}

void bdNetImpl::logEveryHost(bool lookupFailed) const
{
    for (uint32_t i = 0; i < m_params.m_natDiscoveryServers.getSize(); ++i) {
        const char *host = m_params.m_natDiscoveryServers[i].getBuffer();
        if (lookupFailed)
            bdLogWarn(LOG_CHANNEL, "Failed to lookup address %s", host);
        else
            bdLogWarn(LOG_CHANNEL, "Failed to do IP and NAT discovery using %s", host);
    }
}

// Picks the source of the public address. One given in the parameters wins even if no host was
// resolved; otherwise at least one resolved server is required.
void bdNetImpl::beginDiscovery()
{
    if (m_params.m_publicAddr.getAddress().isValid()) {
        useOverriddenPublicAddr();
        return;
    }
    if (m_natDiscoveryAddrs.isEmpty()) {
        logEveryHost(true);
        m_status = BD_NET_STATUS_DISCOVERY_FAILED;
        return;
    }
    startDiscoveryClients();
}

// Only logs: the UPnP address never replaces publicAddr, and without a UPnP address nothing is
// logged.
void bdNetImpl::compareWithUPnP(const bdAddr &publicAddr, const char *mismatch) const
{
    bdAddr external;
    if (!m_upnp.getExternalAddr(external))
        return;
    if (external == publicAddr)
        bdLogInfo(LOG_CHANNEL, "UPnP mapping confirmed.");
    else
        bdLogInfo(LOG_CHANNEL, "%s", mismatch);
}

void bdNetImpl::useOverriddenPublicAddr()
{
    const bdArray<bdAddr> localAddrs = getLocalAddrs();
    bdLogInfo(LOG_CHANNEL, "Public IP overriding specified. Disabling STUN. Public address: %s.",
              bdAddrText(m_params.m_publicAddr).text);
    compareWithUPnP(m_params.m_publicAddr, "Public IP specified does not match the one detected through UPnP.");
    becomeReady(
        bdReference<bdCommonAddr>(new bdCommonAddr(localAddrs, m_params.m_publicAddr, m_params.m_publicAddrNATType)),
        nullptr);
}

// Both clients are tried even if the first fails, and either failure ends the start without moving
// on to another server. m_serverIndex must lie within m_natDiscoveryAddrs.
void bdNetImpl::startDiscoveryClients()
{
    const bdAddr &server = m_natDiscoveryAddrs[m_serverIndex];
    m_ipDiscoveryClient = new bdIPDiscoveryClient();
    m_natTypeDiscoveryClient = new bdNATTypeDiscoveryClient();
    if (!m_ipDiscoveryClient || !m_ipDiscoveryClient->init(m_gameSocket, server, bdIPDiscoveryConfig())) {
        bdLogWarn(LOG_CHANNEL, "Failed to start IP discovery");
        m_status = BD_NET_STATUS_DISCOVERY_FAILED;
    }
    if (!m_natTypeDiscoveryClient ||
        !m_natTypeDiscoveryClient->init(m_gameSocket, server, bdNATTypeDiscoveryConfig())) {
        bdLogWarn(LOG_CHANNEL, "Failed to start NAT type discovery");
        m_status = BD_NET_STATUS_DISCOVERY_FAILED;
    }
}

void bdNetImpl::deleteDiscovery()
{
    if (m_ipDiscoveryClient) {
        m_ipDiscoveryClient->reset();
        delete m_ipDiscoveryClient;
        m_ipDiscoveryClient = nullptr;
    }
    if (m_natTypeDiscoveryClient) {
        if (m_natTypeDiscoveryClient->getStatus() != bdNATTypeDiscoveryClient::BD_NAT_DISC_UNINITIALIZED)
            m_natTypeDiscoveryClient->quit();
        delete m_natTypeDiscoveryClient;
        m_natTypeDiscoveryClient = nullptr;
    }
    if (m_getHostByName) {
        m_getHostByName->quit();
        delete m_getHostByName;
        m_getHostByName = nullptr;
    }
}

void bdNetImpl::pumpDiscovery(bool allLookedUp)
{
    // Nothing else reads the game socket while the stack starts: the clients see every datagram.
    uint8_t buffer[RECEIVE_BUFFER_SIZE];
    bdAddr sender;
    const int32_t received = m_gameSocket->receiveFrom(sender, buffer, sizeof(buffer));
    const uint32_t length = received > 0 ? static_cast<uint32_t>(received) : 0;
    if (m_ipDiscoveryClient)
        m_ipDiscoveryClient->pump(sender, buffer, length);
    if (m_natTypeDiscoveryClient && m_natTypeDiscoveryClient->isRunning())
        m_natTypeDiscoveryClient->pump(sender, buffer, length);
    const bool ipDone =
        m_ipDiscoveryClient && m_ipDiscoveryClient->getStatus() != bdIPDiscoveryClient::BD_IP_DISC_RUNNING;
    const bool natDone = m_natTypeDiscoveryClient && !m_natTypeDiscoveryClient->isRunning();
    if (!allLookedUp || !ipDone || !natDone)
        return;
    if (m_ipDiscoveryClient->getStatus() == bdIPDiscoveryClient::BD_IP_DISC_SUCCESS &&
        m_natTypeDiscoveryClient->getStatus() == bdNATTypeDiscoveryClient::BD_NAT_DISC_FINISHED) {
        finishDiscovery();
    } else if (m_serverIndex + 1 < m_natDiscoveryAddrs.getSize()) {
        bdLogInfo(LOG_CHANNEL, "Trying next IP address for IP and NAT discovery.");
        // The clients are tied to one server, so the next address gets fresh ones. With three
        // addresses, indexes 0, 1 and 2 are tried, and a failure at 2 ends discovery.
        ++m_serverIndex;
        deleteDiscovery();
        startDiscoveryClients();
    } else {
        logEveryHost(false);
        m_status = BD_NET_STATUS_DISCOVERY_FAILED;
    }
}

void bdNetImpl::finishDiscovery()
{
    const bdArray<bdAddr> localAddrs = getLocalAddrs();
    // Take the results now, because deleteDiscovery below destroys the clients that hold them.
    const bdAddr publicAddr = m_ipDiscoveryClient->getPublicAddress();
    const bdNATType natType = m_natTypeDiscoveryClient->getNATType();
    compareWithUPnP(publicAddr, "External IP detected through STUN server does not match the one detected through "
                                "UPnP. Possible Nested NATs.");
    const bdReference<bdCommonAddr> localAddr(new bdCommonAddr(localAddrs, publicAddr, natType));
    deleteDiscovery();
    // The server that answered goes first among the introducers.
    bdArray<bdAddr> introducers(m_natDiscoveryAddrs);
    // Swapped rather than shifted: with A, B, C, D and index 2 the order becomes C, B, A, D.
    if (m_serverIndex != 0) {
        const bdAddr first = introducers[0];
        introducers[0] = introducers[m_serverIndex];
        introducers[m_serverIndex] = first;
    }
    becomeReady(localAddr, &introducers);
}

// Blocks while the connections and UPnP wind down, pumping both itself, and then releases the
// router, the socket and the discovery objects. Those pointers are checked for null, so a start
// that failed halfway can be stopped too.
void bdNetImpl::stop()
{
    if (m_upnp.getState() != bdUPnP::BD_UPNP_UNINITIALIZED)
        m_upnp.quit(false);
    m_connectionStore.startShutdown(bdConnectionStore::BD_CONNECTION_STORE_SHUTDOWN_GRACEFUL);
    bdStopwatch elapsed;
    elapsed.start();
    for (;;) {
        if (m_connectionStore.getState() != bdConnectionStore::BD_CONNECTION_STORE_UNINITIALIZED) {
            receiveAll();
            m_connectionStore.dispatchAll();
            sendAll();
        }
        if (m_upnp.getState() != bdUPnP::BD_UPNP_UNINITIALIZED)
            m_upnp.pump();
        const bool storeBusy = m_connectionStore.getState() != bdConnectionStore::BD_CONNECTION_STORE_UNINITIALIZED;
        const bool upnpBusy = m_upnp.getState() != bdUPnP::BD_UPNP_UNINITIALIZED;
        if (!storeBusy && !upnpBusy)
            break;
        // Past the limit a graceful shutdown gives way to an immediate one, and the loop ends
        // without checking again.
        if (elapsed.getElapsedSeconds() > STOP_TIMEOUT_SECONDS) {
            if (storeBusy)
                m_connectionStore.startShutdown(bdConnectionStore::BD_CONNECTION_STORE_SHUTDOWN_IMMEDIATE);
            m_upnp.quit(true);
            break;
        }
        Sys_Sleep(STOP_SLEEP_MILLISECONDS);
    }
    if (m_socketRouter) {
        // The router was given the game socket, so it quits before that socket is closed and
        // deleted.
        if (m_socketRouter->getState() != bdSocketRouter::BD_SOCKET_ROUTER_UNINITIALIZED)
            m_socketRouter->quit();
        delete m_socketRouter;
        m_socketRouter = nullptr;
    }
    if (m_gameSocket) {
        if (m_gameSocket->getHandle() != bdPlatformSocket::INVALID_HANDLE && !m_gameSocket->close())
            bdLogWarn(LOG_CHANNEL, "Game socket failed to close with an error");
        delete m_gameSocket;
        m_gameSocket = nullptr;
    }
    deleteDiscovery();
    // This status is what lets start run again.
    m_status = BD_NET_STATUS_UNINITIALIZED;
    m_serverIndex = 0;
    m_hostIndex = 0;
    m_params.m_localAddresses.clear();
    m_params.m_natDiscoveryServers.clear();
    m_params.m_socket = nullptr;
    m_natDiscoveryAddrs.clear();
}
