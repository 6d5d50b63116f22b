#include "Nimbrel/bdSocket/bdSocketRouter.h"

#include "Nimbrel/bdPlatform/bdPlatformLog.h"

static constexpr const char *LOG_CHANNEL = "bdSocket/bdSocketRouter";

void bdSocketRouterConfig::sanityCheckConfig() const
{
    static constexpr const char *CONFIG_CHANNEL = "socketRouterConfig";
    if (!ignoreConnectionReset)
        bdLogWarn(CONFIG_CHANNEL, "Ignore connection reset differs from recommended setting of %s", "True");
    if (receiveTimeout > 1800.0f || receiveTimeout < 10.0f)
        bdLogWarn(CONFIG_CHANNEL, "Receive timeout configured to %f. This is outside the normal recommended range",
                  static_cast<double>(receiveTimeout));
    if (maxConnectionResets == 0 || maxConnectionResets > 100)
        bdLogWarn(CONFIG_CHANNEL,
                  "Max connection resets to ignore configured to %u. This is outside the normal recommended range",
                  maxConnectionResets);
}

bdSocketRouter::bdSocketRouter() : m_dtlsAssociations(4, 0.75f), m_pendingConnects(4, 0.75f) {}

bdSocketRouter::~bdSocketRouter()
{
    m_keyMap.setListener(nullptr);
    // Quitting drops the traversals that would otherwise report to this router while it dies.
    if (m_state != BD_SOCKET_ROUTER_UNINITIALIZED)
        quit();
    deleteAssociations();
}

void bdSocketRouter::deleteAssociations()
{
    for (auto it = m_dtlsAssociations.getIterator(); it; m_dtlsAssociations.next(it))
        delete m_dtlsAssociations.getValue(it);
    m_dtlsAssociations.clear();
}

bool bdSocketRouter::init(bdSocket *socket, bdReference<bdCommonAddr> localAddr, const bdSocketRouterConfig &config)
{
    if (m_state != BD_SOCKET_ROUTER_UNINITIALIZED) {
        bdLogWarn(LOG_CHANNEL, "init() called multiple times.");
        return false;
    }
    if (!socket) {
        bdLogError(LOG_CHANNEL, "A valid socket pointer is required by this class");
        return false;
    }
    if (localAddr.isNull()) {
        bdLogError(LOG_CHANNEL, "A valid local common addr ref is required by this class");
        return false;
    }
    m_socket = socket;
    m_localAddr = localAddr;
    const bool ready = (m_eccKey.isInitialized() || m_eccKey.init()) &&
                       m_natTrav.init(socket, &m_arbitrator, localAddr) &&
                       m_qosProbe.init(socket, &m_natTrav, &m_arbitrator);
    if (!ready) {
        bdLogError(LOG_CHANNEL, "Socket Router initialization failed.");
        m_state = BD_SOCKET_ROUTER_ERROR;
        return false;
    }
    m_state = BD_SOCKET_ROUTER_INITIALIZED;
    registerInterceptor(&m_natTrav);
    registerInterceptor(&m_qosProbe);
    m_keyMap.setListener(this);
    if (config.useNATSimulation)
        bdLogWarn(LOG_CHANNEL, "Using NAT simulation. This will affect connectivity between clients, and should be "
                               "used for testing purposes only!");
    m_natTrav.enableNATSimulation(config.useNATSimulation);
    m_config = config;
    m_config.sanityCheckConfig();
    return true;
}

bool bdSocketRouter::registerInterceptor(bdPacketInterceptor *interceptor)
{
    if (m_state != BD_SOCKET_ROUTER_INITIALIZED) {
        bdLogError(LOG_CHANNEL, "Cannot register interceptors until this class is initialized");
        return false;
    }
    m_interceptors.pushBack(interceptor);
    return true;
}

void bdSocketRouter::unregisterInterceptor(bdPacketInterceptor *interceptor)
{
    uint32_t i = 0;
    while (i < m_interceptors.getSize()) {
        if (m_interceptors[i] == interceptor)
            m_interceptors.removeAt(i);
        else
            ++i;
    }
}

bool bdSocketRouter::setupIntroducers(const bdArray<bdAddr> &introducers)
{
    if (m_state != BD_SOCKET_ROUTER_INITIALIZED || !m_natTrav.isInitialized())
        return false;
    m_natTrav.setupIntroducers(introducers);
    return true;
}

bool bdSocketRouter::connect(bdReference<bdAddrHandle> handle)
{
    if (m_state != BD_SOCKET_ROUTER_INITIALIZED) {
        bdLogWarn(LOG_CHANNEL, "Cannot connect before class has been initialized");
        return false;
    }
    if (handle.isNull() || handle->getEndpoint().getCommonAddr().isNull()) {
        bdLogWarn(LOG_CHANNEL, "Cannot connect using null addr handle ref");
        return false;
    }
    const bdEndpoint &endpoint = handle->getEndpoint();
    bdLogInfo(LOG_CHANNEL, "\tConnecting to address.");
    bdLogInfo(LOG_CHANNEL, "%s", bdCommonAddrText(endpoint.getCommonAddr()).text);
    bdLogInfo(LOG_CHANNEL, "Using security ID: %s", bdSecurityIDText(endpoint.getSecID()).text);
    if (!m_keyMap.contains(endpoint.getSecID()))
        bdLogWarn(LOG_CHANNEL, "Security ID is not registered. ");
    switch (handle->getStatus()) {
    case BD_ADDR_RESOLVED:
        bdLogInfo(LOG_CHANNEL, "Address already resolved. Nothing to do.");
        return false;
    case BD_ADDR_ERROR:
        bdLogInfo(LOG_CHANNEL, "Address resolution failed. Trying again.");
        break;
    case BD_ADDR_UNREGISTERED:
        bdLogInfo(LOG_CHANNEL, "Address has been unregistered. Starting again.");
        break;
    default:
        bdLogInfo(LOG_CHANNEL, "Address not resolved. Sending to NAT Trav.");
        break;
    }
    if (!m_pendingConnects.put(endpoint, handle)) {
        bdLogWarn(LOG_CHANNEL, "Remote addr already exists in map");
        bdLogInfo(LOG_CHANNEL, "Cancelling existing NAT Trav if any....");
        m_natTrav.cancelConnect(endpoint.getCommonAddr());
        bdLogInfo(LOG_CHANNEL, "Removing addr from map .... and re-adding");
        m_pendingConnects.remove(endpoint);
        if (!m_pendingConnects.put(endpoint, handle)) {
            bdLogError(LOG_CHANNEL, "Repeated failure to add addr to map");
            return false;
        }
    }
    return m_natTrav.connect(endpoint.getCommonAddr(), this);
}

void bdSocketRouter::addAssociation(const bdEndpoint &endpoint, bdDTLSAssociation *association,
                                    const char *addressLine)
{
    if (m_dtlsAssociations.put(endpoint, association))
        return;
    bdLogError(LOG_CHANNEL, "New DTLS with secID %s NOT added to the list.", bdSecurityIDText(endpoint.getSecID()).text);
    bdLogError(LOG_CHANNEL, addressLine, bdCommonAddrText(endpoint.getCommonAddr()).text);
    delete association;
}

bdArray<bdReference<bdAddrHandle>> bdSocketRouter::takePendingConnects(const bdReference<bdCommonAddr> &remote)
{
    bdArray<bdReference<bdAddrHandle>> taken;
    for (auto it = m_pendingConnects.getIterator(); it;) {
        const bdReference<bdAddrHandle> &handle = m_pendingConnects.getValue(it);
        const bdReference<bdCommonAddr> &commonAddr = handle->getEndpoint().getCommonAddr();
        if (remote.notNull() && commonAddr.notNull() && *commonAddr == *remote) {
            taken.pushBack(handle);
            m_pendingConnects.erase(it);
        } else {
            m_pendingConnects.next(it);
        }
    }
    return taken;
}

void bdSocketRouter::onNATAddrDiscovery(bdReference<bdCommonAddr> remote, const bdAddr &realAddr)
{
    if (m_state != BD_SOCKET_ROUTER_INITIALIZED) {
        bdLogWarn(LOG_CHANNEL, "Cannot react to NAT addr discovery event before class has been initialized");
        return;
    }
    const bdArray<bdReference<bdAddrHandle>> resolved = takePendingConnects(remote);
    if (resolved.isEmpty()) {
        bdLogError(LOG_CHANNEL, "address lookup failed.");
        bdLogInfo(LOG_CHANNEL, "%s", bdCommonAddrText(remote).text);
        return;
    }
    for (uint32_t i = 0; i < resolved.getSize(); ++i) {
        const bdReference<bdAddrHandle> &handle = resolved[i];
        handle->setRealAddr(realAddr);
        bdDTLSAssociation *existing = nullptr;
        if (m_dtlsAssociations.get(handle->getEndpoint(), existing)) {
            bdLogWarn(LOG_CHANNEL, "already connected.");
            continue;
        }
        bdLogInfo(LOG_CHANNEL, "Address lookup succeeded. Creating DTLS conn to %s.", bdAddrText(realAddr).text);
        bdDTLSAssociation *association = new bdDTLSAssociation(m_socket, &m_keyMap, &m_eccKey, realAddr, handle,
                                                               m_localAddr, &m_addressMap, m_config.receiveTimeout);
        if (!association)
            continue;
        association->connect();
        addAssociation(handle->getEndpoint(), association, "Address: %s");
    }
}

void bdSocketRouter::onNATAddrDiscoveryFailed(bdReference<bdCommonAddr> remote)
{
    bdLogInfo(LOG_CHANNEL, "Address lookup failed from");
    bdLogInfo(LOG_CHANNEL, "NAT Discovery Failed - Local addr:");
    bdLogInfo(LOG_CHANNEL, "%s", bdCommonAddrText(m_localAddr).text);
    bdLogInfo(LOG_CHANNEL, "NAT Discovery Failed - Remote addr:");
    bdLogInfo(LOG_CHANNEL, "%s", bdCommonAddrText(remote).text);
    const bdArray<bdReference<bdAddrHandle>> failed = takePendingConnects(remote);
    if (failed.isEmpty())
        bdLogError(LOG_CHANNEL, "address lookup failed.");
    for (uint32_t i = 0; i < failed.getSize(); ++i) {
        if (failed[i]->getStatus() == BD_ADDR_NOT_RESOLVED)
            failed[i]->setStatus(BD_ADDR_ERROR);
    }
}

bool bdSocketRouter::disconnect(bdReference<bdAddrHandle> &handle)
{
    if (m_state != BD_SOCKET_ROUTER_INITIALIZED) {
        bdLogWarn(LOG_CHANNEL, "Cannot disconnect unless class is initialized");
        return false;
    }
    if (handle.isNull()) {
        bdLogWarn(LOG_CHANNEL, "Cannot disconnect using null addr handle ref");
        return false;
    }
    uint32_t found = 0;
    for (auto it = m_dtlsAssociations.getIterator(); it;) {
        if (m_dtlsAssociations.getKey(it) == handle->getEndpoint()) {
            delete m_dtlsAssociations.getValue(it);
            m_dtlsAssociations.erase(it);
            ++found;
        } else {
            m_dtlsAssociations.next(it);
        }
    }
    if (found > 1)
        bdLogError(LOG_CHANNEL, "More than one DTLS connection found for an addrHandle");
    return m_addressMap.unregisterAddr(handle);
}

bdSocketStatusCode bdSocketRouter::getStatus(bdReference<bdAddrHandle> handle)
{
    if (handle.isNull()) {
        bdLogWarn(LOG_CHANNEL, "Cannot get status of null addr handle ref");
        return BD_SOCKET_LOST;
    }
    switch (handle->getStatus()) {
    case BD_ADDR_NOT_RESOLVED:
        return m_natTrav.isConnecting(handle->getEndpoint().getCommonAddr()) ? BD_SOCKET_PENDING : BD_SOCKET_LOST;
    case BD_ADDR_ERROR:
        bdLogInfo(LOG_CHANNEL, "Address handle error. Socket lost. %s", bdAddrHandleText(handle).text);
        return BD_SOCKET_LOST;
    case BD_ADDR_RESOLVED: {
        bdDTLSAssociation *association = nullptr;
        if (!m_dtlsAssociations.get(handle->getEndpoint(), association)) {
            bdLogError(LOG_CHANNEL, "DTLS not found for %s", bdAddrHandleText(handle).text);
            return BD_SOCKET_LOST;
        }
        if (!association) {
            bdLogError(LOG_CHANNEL, "Invalid state! %s", bdAddrHandleText(handle).text);
            return BD_SOCKET_LOST;
        }
        return association->getStatus();
    }
    case BD_ADDR_UNREGISTERED:
        bdLogInfo(LOG_CHANNEL, "Address handle unresolved. Socket lost. %s", bdAddrHandleText(handle).text);
        return BD_SOCKET_LOST;
    default:
        return BD_SOCKET_IDLE;
    }
}

int32_t bdSocketRouter::sendTo(bdReference<bdAddrHandle> handle, const void *data, uint32_t length)
{
    if (m_state != BD_SOCKET_ROUTER_INITIALIZED) {
        bdLogWarn(LOG_CHANNEL, "Cannot send data before class has been initialized");
        return BD_NET_ERROR;
    }
    if (handle.isNull()) {
        bdLogWarn(LOG_CHANNEL, "Cannot send data to null addr handle ref");
        return BD_NET_ERROR;
    }
    bdDTLSAssociation *association = nullptr;
    if (m_dtlsAssociations.get(handle->getEndpoint(), association) && association)
        return association->sendTo(handle->getRealAddr(), data, length, handle->getEndpoint().getSecID());
    bdLogError(LOG_CHANNEL, "Not established! Call connect() first.");
    bdLogInfo(LOG_CHANNEL, "%s", bdCommonAddrText(handle->getEndpoint().getCommonAddr()).text);
    return BD_NET_ERROR;
}

int32_t bdSocketRouter::receiveFrom(bdReference<bdAddrHandle> &handleOut, void *buffer, uint32_t size)
{
    if (m_state != BD_SOCKET_ROUTER_INITIALIZED) {
        bdLogWarn(LOG_CHANNEL, "Cannot receive data before class has been initialized");
        return BD_NET_WOULD_BLOCK;
    }
    bool keepGoing = true;
    uint32_t resets = 0;
    int32_t result = BD_NET_WOULD_BLOCK;
    while (keepGoing) {
        bdAddr sender;
        const int32_t received = m_socket->receiveFrom(sender, buffer, size);
        if (received == 0) {
            bdLogError(LOG_CHANNEL, "socket receiveFrom returned 0 ");
            return 0;
        }
        if (received < 0) {
            processError(sender, received, resets, keepGoing);
            result = received;
        } else {
            result = processPacket(handleOut, sender, static_cast<uint8_t *>(buffer), size,
                                   static_cast<uint32_t>(received), keepGoing);
        }
    }
    return result;
}

void bdSocketRouter::processError(const bdAddr &sender, int32_t result, uint32_t &resets, bool &keepGoing)
{
    keepGoing = false;
    switch (result) {
    case BD_NET_CONNECTION_RESET:
        if (m_config.ignoreConnectionReset)
            bdLogInfo(LOG_CHANNEL, "Connection reset packet received for %s. Ignoring.", bdAddrText(sender).text);
        else
            m_addressMap.unregisterRealAddr(sender);
        if (resets++ < m_config.maxConnectionResets) {
            keepGoing = true;
        } else {
            bdLogWarn(LOG_CHANNEL, "Exiting receiveAll loop after receiving %u connection resets.", resets);
            bdLogWarn(LOG_CHANNEL, "Last reset was received for addr %s ", bdAddrText(sender).text);
        }
        break;
    case BD_NET_MSG_SIZE:
        bdLogWarn(LOG_CHANNEL, "Couldn't receive message. Buffer too small?");
        break;
    case BD_NET_WOULD_BLOCK:
        break;
    case 0:
    case BD_NET_SUCCESS:
        bdLogError(LOG_CHANNEL, "These cannot occur");
        break;
    default:
        if ((result >= BD_NET_HOST_UNREACH && result <= BD_NET_ADDRESS_INVALID) || result == BD_NET_ADDRESS_IN_USE ||
            result == BD_NET_SUBSYSTEM_ERROR || result == BD_NET_ERROR)
            bdLogWarn(LOG_CHANNEL, "Encountered error: %i while receiving from the socket router ", result);
        break;
    }
}

template <class Packet> static bool bdSocketRouter_ReadSecIDOf(const uint8_t *buffer, uint32_t length, bdSecurityID &secID)
{
    Packet packet;
    uint32_t end = 0;
    if (!packet.deserialize(buffer, length, 0, &end))
        return false;
    secID = packet.getSecID();
    return true;
}

// The security id of an association packet of types 1 to 5; false when it does not parse.
static bool bdSocketRouter_ReadSecID(const uint8_t *buffer, uint32_t length, bdSecurityID &secID)
{
    switch (buffer[0]) {
    case BD_DTLS_INIT:
        return bdSocketRouter_ReadSecIDOf<bdDTLSInit>(buffer, length, secID);
    case BD_DTLS_INIT_ACK:
        return bdSocketRouter_ReadSecIDOf<bdDTLSInitAck>(buffer, length, secID);
    case BD_DTLS_COOKIE_ECHO:
        return bdSocketRouter_ReadSecIDOf<bdDTLSCookieEcho>(buffer, length, secID);
    case BD_DTLS_COOKIE_ACK:
        return bdSocketRouter_ReadSecIDOf<bdDTLSCookieAck>(buffer, length, secID);
    default:
        return bdSocketRouter_ReadSecIDOf<bdDTLSError>(buffer, length, secID);
    }
}

int32_t bdSocketRouter::processPacket(bdReference<bdAddrHandle> &handleOut, const bdAddr &sender, uint8_t *buffer,
                                      uint32_t size, uint32_t length, bool &keepGoing)
{
    const uint8_t type = buffer[0];
    if (type < BD_DTLS_INIT || type > BD_DTLS_DATA)
        return offerToInterceptors(sender, buffer, length);
    bool answered = false;
    if (type == BD_DTLS_DATA) {
        const int32_t result = offerToAssociations(handleOut, sender, buffer, size, length, nullptr, false, answered);
        keepGoing = result < 0;
        return answered ? result : static_cast<int32_t>(length);
    }
    bdSecurityID secID;
    if (!bdSocketRouter_ReadSecID(buffer, length, secID))
        return static_cast<int32_t>(length);
    const bool stopOnHandshake = type != BD_DTLS_INIT_ACK && type != BD_DTLS_COOKIE_ACK;
    int32_t result = offerToAssociations(handleOut, sender, buffer, size, length, &secID, stopOnHandshake, answered);
    if (!answered && stopOnHandshake) {
        if (type == BD_DTLS_COOKIE_ECHO && namesPeerReachedElsewhere(sender, buffer, length))
            return static_cast<int32_t>(length);
        result = acceptIncoming(handleOut, sender, buffer, size, length, answered);
        if (result >= 0)
            keepGoing = false;
    }
    return answered ? result : static_cast<int32_t>(length);
}

int32_t bdSocketRouter::offerToAssociations(bdReference<bdAddrHandle> &handleOut, const bdAddr &sender,
                                            uint8_t *buffer, uint32_t size, uint32_t length,
                                            const bdSecurityID *secID, bool stopOnHandshake, bool &answered)
{
    int32_t result = BD_NET_WOULD_BLOCK;
    for (auto it = m_dtlsAssociations.getIterator(); it; m_dtlsAssociations.next(it)) {
        bdDTLSAssociation *association = m_dtlsAssociations.getValue(it);
        const bdReference<bdAddrHandle> handle = association->getAddrHandle();
        if (handle.isNull() || !(handle->getRealAddr() == sender))
            continue;
        if (secID && !(m_dtlsAssociations.getKey(it).getSecID() == *secID))
            continue;
        result = association->receiveFrom(sender, buffer, length, handleOut, buffer, size);
        answered = true;
        if (result >= 0 || stopOnHandshake)
            break;
    }
    return result;
}

// A CookieEcho that names the endpoint of an association reached at another address would take
// that peer's handle over (its real address becomes the sender's) while the association it
// would open could not even be added: it is refused while the association lives.
bool bdSocketRouter::namesPeerReachedElsewhere(const bdAddr &sender, const uint8_t *buffer, uint32_t length) const
{
    bdDTLSCookieEcho echo;
    uint32_t end = 0;
    bdReference<bdCommonAddr> peerAddr(new bdCommonAddr());
    if (peerAddr.isNull() || !echo.deserialize(buffer, length, 0, &end) ||
        !peerAddr->deserialize(m_localAddr, echo.getLocalCommonAddr()))
        return false;
    bdDTLSAssociation *association = nullptr;
    if (!m_dtlsAssociations.get(bdEndpoint(peerAddr, echo.getSecID()), association) || !association)
        return false;
    const bdReference<bdAddrHandle> handle = association->getAddrHandle();
    if (handle.isNull() || handle->getRealAddr() == sender)
        return false;
    bdLogWarn(LOG_CHANNEL, "Cookie echo from %s names a peer reached at %s. Ignoring.", bdAddrText(sender).text,
              bdAddrText(handle->getRealAddr()).text);
    return true;
}

int32_t bdSocketRouter::acceptIncoming(bdReference<bdAddrHandle> &handleOut, const bdAddr &sender, uint8_t *buffer,
                                       uint32_t size, uint32_t length, bool &answered)
{
    bool opened = false;
    int32_t result = BD_NET_WOULD_BLOCK;
    {
        bdDTLSAssociation temporary(m_socket, &m_keyMap, &m_eccKey, sender, handleOut, m_localAddr, &m_addressMap,
                                    m_config.receiveTimeout);
        result = temporary.receiveFrom(sender, buffer, length, handleOut, buffer, size);
        opened = temporary.getStatus() == BD_SOCKET_CONNECTED;
    }
    answered = true;
    if (!opened)
        return result;
    bdDTLSAssociation *association = new bdDTLSAssociation(m_socket, &m_keyMap, &m_eccKey, sender, handleOut,
                                                           m_localAddr, &m_addressMap, m_config.receiveTimeout);
    if (!association)
        return result;
    result = association->receiveFrom(sender, buffer, length, handleOut, buffer, size);
    bdLogInfo(LOG_CHANNEL, "New incoming DTLS connection from %s.", bdAddrText(sender).text);
    const bdReference<bdAddrHandle> handle = association->getAddrHandle();
    if (handle.isNull() || association->getStatus() != BD_SOCKET_CONNECTED) {
        delete association;
        return result;
    }
    addAssociation(handle->getEndpoint(), association, "addrString %s");
    return result;
}

int32_t bdSocketRouter::offerToInterceptors(const bdAddr &sender, const uint8_t *buffer, uint32_t length)
{
    for (uint32_t i = 0; i < m_interceptors.getSize(); ++i) {
        if (m_interceptors[i]->acceptPacket(m_socket, sender, buffer, length, buffer[0]))
            break;
    }
    return static_cast<int32_t>(length);
}

void bdSocketRouter::onSecurityKeyRemove(const bdSecurityID &id)
{
    bdArray<bdEndpoint> closing;
    for (auto it = m_dtlsAssociations.getIterator(); it; m_dtlsAssociations.next(it)) {
        if (m_dtlsAssociations.getKey(it).getSecID() == id)
            closing.pushBack(m_dtlsAssociations.getKey(it));
    }
    for (uint32_t i = 0; i < closing.getSize(); ++i) {
        bdDTLSAssociation *association = nullptr;
        if (!m_dtlsAssociations.remove(closing[i], association) || !association)
            continue;
        const bdReference<bdAddrHandle> handle = association->getAddrHandle();
        if (handle.notNull())
            handle->setStatus(BD_ADDR_UNREGISTERED);
        delete association;
        if (handle.notNull())
            m_addressMap.unregisterAddr(handle);
    }
}

void bdSocketRouter::pump()
{
    m_natTrav.pump();
    m_qosProbe.pump();
    bdArray<bdEndpoint> closed;
    for (auto it = m_dtlsAssociations.getIterator(); it; m_dtlsAssociations.next(it)) {
        bdDTLSAssociation *association = m_dtlsAssociations.getValue(it);
        association->pump();
        if (association->getStatus() != BD_SOCKET_LOST)
            continue;
        const bdReference<bdAddrHandle> handle = association->getAddrHandle();
        const bdEndpoint &endpoint = m_dtlsAssociations.getKey(it);
        bdLogInfo(LOG_CHANNEL, "DTLS closed. Removing address %s on security ID %s.",
                  bdAddrText(handle.notNull() ? handle->getRealAddr() : bdAddr()).text,
                  bdSecurityIDText(endpoint.getSecID()).text);
        closed.pushBack(endpoint);
        if (handle.notNull()) {
            handle->setStatus(BD_ADDR_UNREGISTERED);
            m_addressMap.unregisterAddr(handle);
        }
    }
    for (uint32_t i = 0; i < closed.getSize(); ++i) {
        bdDTLSAssociation *association = nullptr;
        if (!m_dtlsAssociations.remove(closed[i], association)) {
            bdLogWarn(LOG_CHANNEL, "Couldn't find dlts connection in map.");
            break;
        }
        delete association;
    }
}

bool bdSocketRouter::quit()
{
    if (m_state == BD_SOCKET_ROUTER_UNINITIALIZED) {
        bdLogWarn(LOG_CHANNEL, "quit() called multiple times.");
        return false;
    }
    m_keyMap.setListener(nullptr);
    deleteAssociations();
    m_socket = nullptr;
    // The probe cancels its traversals while the client still holds them, so its listeners
    // hear of the failure; the client then drops the router's own.
    const bool qosQuit = m_qosProbe.quit();
    const bool natQuit = m_natTrav.quit();
    unregisterInterceptor(&m_natTrav);
    unregisterInterceptor(&m_qosProbe);
    m_interceptors.clear();
    m_pendingConnects.clear();
    m_keyMap.clear();
    m_config = bdSocketRouterConfig();
    m_state = BD_SOCKET_ROUTER_UNINITIALIZED;
    return natQuit && qosQuit;
}
