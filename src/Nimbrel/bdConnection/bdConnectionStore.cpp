/*
 * Moves datagrams between a socket router and the connections, which are looked up by address
 * handle. receiveAll hands a datagram to its connection or tries an unknown peer on a temporary
 * one, dispatchAll offers messages to the receivers, and flushAll sends what is pending and
 * removes connections that have ended. init comes first: receiveAll and flushAll refuse to run
 * without it. A graceful startShutdown only begins the closing and later flushAll calls complete
 * it; an immediate one drops everything and makes the store ready for another init.
 */
#include "Nimbrel/bdConnection/bdConnectionStore.h"

#include "Nimbrel/bdPlatform/bdPlatformLog.h"

static constexpr const char *LOG_CHANNEL = "bdConnection/connectionStore";

// The address of a handle as the store's log lines print it.
struct bdConnectionStoreAddrText {
    // Built as a temporary inside a log call's arguments, it lives until that call returns, so
    // text stays readable throughout.
    explicit bdConnectionStoreAddrText(const bdReference<bdAddrHandle> &handle)
    {
        bdAddrHandle::toString(handle, text, sizeof(text));
    }
    char text[22];
};

bdConnectionStore::bdConnectionStore() : m_connections(4, 0.75f) {}

bdConnectionStore::~bdConnectionStore()
{
    m_connections.clear();
    m_receivers.clear();
}

bool bdConnectionStore::init(bdSocketRouter *router, const bdConnectionStoreConfig &config)
{
    // A store that is still shutting down is refused too; it has to get through the immediate
    // shutdown first.
    if (m_state != BD_CONNECTION_STORE_UNINITIALIZED) {
        bdLogWarn(LOG_CHANNEL, "init() called multiple times.");
        return false;
    }
    if (!router) {
        bdLogError(LOG_CHANNEL, "A valid socket router pointer is required by this class");
        return false;
    }
    m_router = router;
    m_addressMap = router->getAddressMap();
    m_config = config;
    m_state = BD_CONNECTION_STORE_INITIALIZED;
    return true;
}

bool bdConnectionStore::registerReceiver(bdConnectionMessageReceiver *receiver)
{
    if (!receiver)
        return false;
    // A receiver listed twice would be offered the same message twice. List order matters as well:
    // dispatchAll asks the earliest registered first.
    for (uint32_t i = 0; i < m_receivers.getSize(); ++i) {
        if (m_receivers[i] == receiver)
            return false;
    }
    m_receivers.pushBack(receiver);
    return true;
}

void bdConnectionStore::unregisterReceiver(bdConnectionMessageReceiver *receiver)
{
    for (uint32_t i = 0; i < m_receivers.getSize(); ++i) {
        if (m_receivers[i] == receiver) {
            m_receivers.removeAt(i);
            return;
        }
    }
}

bool bdConnectionStore::receiveAll()
{
    if (m_state == BD_CONNECTION_STORE_UNINITIALIZED) {
        bdLogWarn(LOG_CHANNEL, "Cannot call receiveAll unless class is initialized.");
        return false;
    }
    bool ok = true;
    // The limit keeps a steady stream of datagrams from holding the caller here; the rest waits
    // for the next call.
    for (uint32_t i = 0; i < m_config.maxReceiveIterations; ++i) {
        uint8_t buffer[RECEIVE_BUFFER_SIZE];
        bdReference<bdAddrHandle> handle;
        const int32_t received = m_router->receiveFrom(handle, buffer, sizeof(buffer));
        if (received == BD_NET_WOULD_BLOCK)
            break;
        // A reset uses up one iteration but does not count as a failure.
        if (received == BD_NET_CONNECTION_RESET)
            continue;
        if (received < 0) {
            bdLogWarn(LOG_CHANNEL, "Encountered error: %i while receiving from the socket router ", received);
            ok = false;
            break;
        }
        // One rejected datagram makes the result false, yet the datagrams behind it are still
        // read.
        if (!handleDatagram(handle, buffer, static_cast<uint32_t>(received)))
            ok = false;
        if (received == 0)
            break;
    }
    return ok;
}

bool bdConnectionStore::handleDatagram(const bdReference<bdAddrHandle> &handle, const uint8_t *data, uint32_t length)
{
    if (handle.isNull()) {
        bdLogError(LOG_CHANNEL, "Data & null addr handle ref received from socket route receiveFrom, ignoring.");
        return true;
    }
    bdReference<bdConnection> connection;
    if (m_connections.get(bdAddrHandleRefWrapper(handle), connection)) {
        const bdReference<bdAddrHandle> &known = connection->getAddrHandle();
        // receive stands left of the && because it has to run for every datagram. The handle is
        // replaced only when the datagram was accepted and the present handle is missing or has no
        // valid real address.
        if (connection->receive(data, length) &&
            (known.isNull() || !known->getRealAddr().getAddress().isValid()))
            connection->setAddrHandle(handle);
        return true;
    }
    // Unknown peers get no answer during shutdown, so no new entry keeps the map from running
    // empty.
    if (m_state == BD_CONNECTION_STORE_SHUTTING_DOWN)
        return true;
    return answerUnknownPeer(handle, data, length);
}

// Tries the datagram on a temporary connection that never enters the map. If that stays short of
// CONNECTED, one reply is flushed and the connection is dropped, so a peer that has only begun to
// connect takes up no entry. A datagram that does reach CONNECTED is fed again to a fresh
// connection, and that one is stored.
bool bdConnectionStore::answerUnknownPeer(const bdReference<bdAddrHandle> &handle, const uint8_t *data,
                                          uint32_t length)
{
    const bdReference<bdUnicastConnection> temporary(new bdUnicastConnection(m_addressMap));
    if (temporary.isNull())
        return false;
    temporary->setAddrHandle(handle);
    if (!temporary->receive(data, length))
        return false;
    if (temporary->getStatus() != BD_CONNECTION_CONNECTED) {
        flush(temporary);
        return true;
    }
    const bdReference<bdUnicastConnection> lasting(new bdUnicastConnection(m_addressMap));
    if (lasting.isNull())
        return true;
    lasting->setAddrHandle(handle);
    // Nothing is flushed here: once in the map, the connection sends with the next flushAll.
    if (lasting->receive(data, length) && lasting->getStatus() == BD_CONNECTION_CONNECTED &&
        m_connections.put(bdAddrHandleRefWrapper(handle), lasting))
        bdLogInfo(LOG_CHANNEL, "New incoming connection created.");
    return true;
}

// The copied references keep the connections alive and the walk valid even if entries leave the
// map meanwhile.
bdArray<bdReference<bdConnection>> bdConnectionStore::snapshot() const
{
    bdArray<bdReference<bdConnection>> connections;
    for (auto it = m_connections.getIterator(); it; m_connections.next(it))
        connections.pushBack(m_connections.getValue(it));
    return connections;
}

void bdConnectionStore::dispatchAll()
{
    const bdArray<bdReference<bdConnection>> connections = snapshot();
    for (uint32_t i = 0; i < connections.getSize(); ++i) {
        bdReference<bdMessage> message;
        while (connections[i]->getMessageToDispatch(message)) {
            // The first receiver to return true ends the offering; a message that none of them
            // takes is dropped.
            for (uint32_t r = 0; r < m_receivers.getSize(); ++r) {
                if (m_receivers[r]->receiveMessage(message, connections[i]))
                    break;
            }
            message.release();
        }
    }
}

// Returns the bytes the connection produced, not what the router accepted: a failed send still
// gives the length, and 0 means there was nothing to send.
uint32_t bdConnectionStore::flush(const bdReference<bdConnection> &connection)
{
    uint8_t buffer[SEND_BUFFER_SIZE];
    const uint32_t length = connection->getDataToSend(buffer, sizeof(buffer));
    if (length == 0)
        return 0;
    switch (m_router->sendTo(connection->getAddrHandle(), buffer, length)) {
    case BD_NET_ADDRESS_INVALID:
        bdLogInfo(LOG_CHANNEL, "Invalid address. Closing connection.");
        connection->close();
        break;
    case BD_NET_SUBSYSTEM_ERROR:
        bdLogWarn(LOG_CHANNEL, "net subsystem error!");
        break;
    case BD_NET_WOULD_BLOCK:
        bdLogWarn(LOG_CHANNEL, "would block.");
        break;
    case BD_NET_ERROR:
        bdLogWarn(LOG_CHANNEL, "unknown error.");
        break;
    default:
        break;
    }
    return length;
}

// True means the connection is to be removed; the caller does that after its walk.
bool bdConnectionStore::flushAndCheck(const bdReference<bdConnection> &connection)
{
    const bdReference<bdAddrHandle> handle = connection->getAddrHandle();
    switch (m_router->getStatus(handle)) {
    case BD_SOCKET_CONNECTED:
        // The limit is tested before flush runs: with maxFlushIterations 3, at most three
        // datagrams leave in one pass, fewer when flush returns 0.
        for (uint32_t i = 0; i < m_config.maxFlushIterations && flush(connection) > 0; ++i) {
        }
        // Read after flushing, since flush itself closes the connection on an invalid address.
        if (connection->getStatus() != BD_CONNECTION_DISCONNECTED)
            return false;
        bdLogInfo(LOG_CHANNEL, "Connection state disconnected. Disconnecting %s.",
                  bdConnectionStoreAddrText(handle).text);
        return true;
    case BD_SOCKET_LOST:
        bdLogInfo(LOG_CHANNEL, "Socket router reports socket lost. Disconnecting %s.",
                  bdConnectionStoreAddrText(handle).text);
        return true;
    case BD_SOCKET_IDLE:
        bdLogWarn(LOG_CHANNEL, "Socket router reports socket idle. Disconnecting %s.",
                  bdConnectionStoreAddrText(handle).text);
        return true;
    // Nothing is sent while the socket is pending; the connection stays and is looked at again in
    // the next flushAll.
    case BD_SOCKET_PENDING:
        break;
    }
    return false;
}

bool bdConnectionStore::removeConnection(const bdReference<bdConnection> &connection)
{
    bool ok = true;
    bdReference<bdAddrHandle> handle = connection->getAddrHandle();
    connection->close();
    if (!m_connections.remove(bdAddrHandleRefWrapper(handle))) {
        bdLogWarn(LOG_CHANNEL, "Failed to remove addr %s from connection map.", bdConnectionStoreAddrText(handle).text);
        ok = false;
    }
    // Tried even when the map removal failed, so one failure does not leave the router's side
    // open.
    if (!m_router->disconnect(handle)) {
        bdLogWarn(LOG_CHANNEL, "Failed to disconnect secure association for addr %s .",
                  bdConnectionStoreAddrText(handle).text);
        ok = false;
    }
    return ok;
}

bool bdConnectionStore::flushAll()
{
    if (m_state == BD_CONNECTION_STORE_UNINITIALIZED) {
        bdLogWarn(LOG_CHANNEL, "Cannot call flushAll unless class is initialized.");
        return false;
    }
    m_router->pump();
    const bdArray<bdReference<bdConnection>> connections = snapshot();
    bdArray<bdReference<bdConnection>> leaving;
    for (uint32_t i = 0; i < connections.getSize(); ++i) {
        const bdReference<bdConnection> &connection = connections[i];
        const bdReference<bdCommonAddr> &peer = connection->getCommonAddr();
        bool leaves = false;
        // A loopback peer bypasses the router's status and the flush. One marked DISCONNECTING
        // becomes DISCONNECTED here and leaves in this same pass.
        if (peer.notNull() && peer->isLoopback()) {
            connection->advanceLoopbackStatus();
            leaves = connection->getStatus() == BD_CONNECTION_DISCONNECTED;
        } else {
            leaves = flushAndCheck(connection);
        }
        if (leaves)
            leaving.pushBack(connection);
    }
    bool ok = true;
    for (uint32_t i = 0; i < leaving.getSize(); ++i) {
        if (!removeConnection(leaving[i]))
            ok = false;
    }
    // Checked after the removals, so the pass that removes the last connection also ends the
    // shutdown. With a timeout of 5, connections still present after more than 5 seconds are
    // dropped.
    if (m_state == BD_CONNECTION_STORE_SHUTTING_DOWN &&
        (m_connections.getSize() == 0 || m_shutdownTimer.getElapsedSeconds() > m_config.gracefulShutdownTimeout))
        startShutdown(BD_CONNECTION_STORE_SHUTDOWN_IMMEDIATE);
    return ok;
}

bool bdConnectionStore::startShutdown(int32_t mode)
{
    if (m_state == BD_CONNECTION_STORE_UNINITIALIZED) {
        bdLogInfo(LOG_CHANNEL, "Class is uninitialized, nothing for shutdown to do.");
        return false;
    }
    if (mode == BD_CONNECTION_STORE_SHUTDOWN_GRACEFUL) {
        if (m_state == BD_CONNECTION_STORE_SHUTTING_DOWN) {
            bdLogInfo(LOG_CHANNEL, "Already shutting down; Shutdown call ignored.");
            return false;
        }
        const bdArray<bdReference<bdConnection>> connections = snapshot();
        for (uint32_t i = 0; i < connections.getSize(); ++i)
            connections[i]->disconnect();
        // The map and router stay in place, because flushAll still needs them to send the closing
        // exchange.
        m_state = BD_CONNECTION_STORE_SHUTTING_DOWN;
        m_shutdownTimer.start();
        return true;
    }
    // An unknown mode changes nothing.
    if (mode != BD_CONNECTION_STORE_SHUTDOWN_IMMEDIATE)
        return false;
    // Also reached while a graceful shutdown is running, which is how flushAll finishes one. No
    // flush follows the disconnect, so nothing more is sent from here.
    const bdArray<bdReference<bdConnection>> connections = snapshot();
    for (uint32_t i = 0; i < connections.getSize(); ++i) {
        connections[i]->disconnect();
        connections[i]->close();
    }
    m_connections.clear();
    // Receivers are forgotten too and have to be registered again after the next init.
    m_receivers.clear();
    m_router = nullptr;
    m_addressMap = nullptr;
    m_shutdownTimer.stop();
    m_config = bdConnectionStoreConfig();
    m_state = BD_CONNECTION_STORE_UNINITIALIZED;
    return true;
}
