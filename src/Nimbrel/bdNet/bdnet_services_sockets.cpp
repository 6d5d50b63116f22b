/*
 * Brings up the game's UDP-style endpoint in a fixed order: choose a bind address, probe for a
 * free port, bind the game socket, then hand that socket to a router along with the local
 * endpoints. Both pointers are owned here, and the status tells which stage was reached. A failed
 * bind address or socket leaves a negative status, and start accepts only the uninitialised one,
 * so stop has to run before another attempt.
 */
#include "Nimbrel/bdNet/bdnet_services_sockets.h"

#include "qcommon/com_print.h"

bool bdNetStartParams::addLocalAddress(const bdInAddr &address)
{
    if (m_localAddressCount >= MAX_LOCAL_ADDRESSES)
        return false;
    m_localAddresses[m_localAddressCount++] = address;
    return true;
}

bdNetImpl::~bdNetImpl()
{
    stop();
}

// Binding to any address uses address 0 and needs no list. Otherwise entry 0 is the one bound, so
// an empty list fails and further entries only cause a warning.
bool bdNetImpl::getBindAddr(bdAddr &bindAddr) const
{
    if (m_params.m_bindToAnyAddr) {
        bindAddr.set(bdInAddr(0u), m_params.m_port);
        return true;
    }
    if (m_params.m_localAddressCount > 1)
        Com_PrintWarning(CON_CHANNEL_NETWORK,
                         "When binding to a specific IP, entries in m_localAddresses other than the zeroth are ignored\n");
    if (m_params.m_localAddressCount == 0) {
        Com_PrintError(CON_CHANNEL_NETWORK, "When binding to a specific IP, m_localAddresses should not be empty\n");
        return false;
    }
    bindAddr.set(m_params.m_localAddresses[0], m_params.m_port);
    return true;
}

// Tries consecutive ports by really binding a throwaway socket to each. With 3074 as the requested
// port and 3074 and 3075 taken, the third probe succeeds and bindAddr leaves with 3076; its
// address part is unchanged. A socket that cannot be created ends the search at once, since
// another port number would not help.
bool bdNetImpl::findFreePort(bdAddr &bindAddr) const
{
    for (int i = 0; i < FREE_PORT_SEARCH_COUNT; ++i) {
        bdSocket probe;
        if (!probe.create(false, true, true)) {
            Com_PrintWarning(CON_CHANNEL_NETWORK, "Create socket failed \n");
            return false;
        }
        const uint16_t port = static_cast<uint16_t>(m_params.m_port + i);
        if (probe.bind(bdAddr(bindAddr.getAddress(), port)) == 1) {
            // The probe must release the port here, because start binds the game socket to the
            // same one next.
            probe.close();
            bindAddr.setPort(port);
            return true;
        }
    }
    return false;
}

bool bdNetImpl::start(const bdNetStartParams &params)
{
    if (m_status != BD_NET_STATUS_UNINITIALIZED) {
        Com_PrintWarning(CON_CHANNEL_NETWORK,
                         "bdNet can only be started when in the uninitialized state. Call stop() to reset\n");
        return false;
    }
    m_params = params;
    bdAddr bindAddr;
    if (!getBindAddr(bindAddr)) {
        Com_PrintWarning(CON_CHANNEL_NETWORK, "Failed to configure bind address\n");
        m_status = BD_NET_STATUS_BIND_ADDR_FAILED;
        return false;
    }
    if (!findFreePort(bindAddr)) {
        Com_PrintWarning(CON_CHANNEL_NETWORK, "Failed to find a free port\n");
        m_status = BD_NET_STATUS_SOCKET_FAILED;
        return false;
    }
    m_gameSocket = new bdSocket();
    if (!m_gameSocket->create(false, true, true) || m_gameSocket->bind(bindAddr) != 1) {
        Com_PrintWarning(CON_CHANNEL_NETWORK, "Failed to bind\n");
        delete m_gameSocket;
        m_gameSocket = nullptr;
        m_status = BD_NET_STATUS_SOCKET_FAILED;
        return false;
    }
    const uint16_t requestedPort = m_params.m_port;
    // From here on the stored port is the one really bound, so getParams and the local endpoints
    // built below agree with the socket even when the search moved past the requested port.
    m_params.m_port = bindAddr.getPort();
    Com_DPrintf(CON_CHANNEL_NETWORK, "Requested port %u, using port %u\n", requestedPort, m_params.m_port);

    m_socketRouter = new bdSocketRouter();
    if (!m_socketRouter) {
        Com_PrintWarning(CON_CHANNEL_NETWORK, "Failed to create the socket router\n");
        stop();
        m_status = BD_NET_STATUS_SOCKET_FAILED;
        return false;
    }
    // No address discovery runs in this stack: it is ready at once with its local addresses.
    m_status = BD_NET_STATUS_READY;
    if (m_params.m_localAddressCount == 0) {
        Com_PrintWarning(CON_CHANNEL_NETWORK, "No local address specified when starting bdNet. See bdNetStartParams.\n");
        return false;
    }
    bdArray<bdAddr> localAddrs;
    for (int i = 0; i < m_params.m_localAddressCount; ++i)
        localAddrs.pushBack(bdAddr(m_params.m_localAddresses[i], m_params.m_port));
    // The default bdAddr fills the place of a public address, as none is discovered.
    bdReference<bdCommonAddr> localCommonAddr(new bdCommonAddr(localAddrs, bdAddr(), BD_NAT_OPEN));
    m_socketRouter->init(m_gameSocket, localCommonAddr, m_params.m_socketRouterConfig);
    return true;
}

void bdNetImpl::pump()
{
    // Without address discovery there is nothing to advance while starting.
}

void bdNetImpl::stop()
{
    // The router was given the raw socket pointer, so it quits and is deleted while the socket
    // still exists. The null checks let stop run after a partial start, twice in a row, or from
    // the destructor.
    if (m_socketRouter) {
        m_socketRouter->quit();
        delete m_socketRouter;
        m_socketRouter = nullptr;
    }
    if (m_gameSocket) {
        if (!m_gameSocket->close())
            Com_PrintWarning(CON_CHANNEL_NETWORK, "Game socket failed to close with an error\n");
        delete m_gameSocket;
        m_gameSocket = nullptr;
    }
    m_status = BD_NET_STATUS_UNINITIALIZED;
    m_params.m_localAddressCount = 0;
}

bdReference<bdCommonAddr> bdNetImpl::getLocalCommonAddr() const
{
    // Before a start has created the router, and after stop, the caller gets an empty reference
    // and must check it.
    if (!m_socketRouter)
        return bdReference<bdCommonAddr>();
    return m_socketRouter->getLocalCommonAddr();
}
