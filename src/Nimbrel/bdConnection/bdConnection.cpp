/*
 * Keeps a connection's base status and its list of listeners. connect only marks the status; for a
 * loopback peer a later advanceLoopbackStatus completes the change and passes the event to
 * notifyListeners.
 */
#include "Nimbrel/bdConnection/bdConnection.h"

bool bdConnection::connect()
{
    m_status = BD_CONNECTION_CONNECTING;
    return true;
}

bool bdConnection::addListener(bdConnectionListener *listener)
{
    if (!listener)
        return false;
    for (uint32_t i = 0; i < m_listeners.getSize(); ++i) {
        if (m_listeners[i] == listener)
            return false;
    }
    m_listeners.pushBack(listener);
    return true;
}

void bdConnection::removeListener(bdConnectionListener *listener)
{
    for (uint32_t i = 0; i < m_listeners.getSize(); ++i) {
        if (m_listeners[i] == listener) {
            m_listeners.removeAt(i);
            return;
        }
    }
}

void bdConnection::notifyListeners(bdListenerEvent event)
{
    // A listener may remove itself while it is told: walk a copy.
    const bdArray<bdConnectionListener *> listeners(m_listeners);
    // A listener taken off the list by an earlier one during this pass is still called, because
    // the copy keeps its pointer, so it has to stay alive until the pass ends.
    for (uint32_t i = 0; i < listeners.getSize(); ++i) {
        const bdReference<bdConnection> self(this);
        switch (event) {
        case BD_ON_CONNECT:
            listeners[i]->onConnect(self);
            break;
        case BD_ON_CONNECT_FAILED:
            listeners[i]->onConnectFailed(self);
            break;
        case BD_ON_DISCONNECT:
            listeners[i]->onDisconnect(self);
            break;
        case BD_ON_RECONNECT:
            listeners[i]->onReconnect(self);
            break;
        }
    }
}

void bdConnection::advanceLoopbackStatus()
{
    if (m_status == BD_CONNECTION_CONNECTING) {
        // The status changes before the listeners hear of it, so a base disconnect() made from
        // onConnect is kept and completed by the next call.
        m_status = BD_CONNECTION_CONNECTED;
        notifyListeners(BD_ON_CONNECT);
    } else if (m_status == BD_CONNECTION_DISCONNECTING) {
        m_status = BD_CONNECTION_DISCONNECTED;
        notifyListeners(BD_ON_DISCONNECT);
    }
}
