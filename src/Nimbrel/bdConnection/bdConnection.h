#pragma once
// A message connection to one peer, named by the peer's address handle. The connection store
// feeds it received datagrams and asks it for the next datagram to send; listeners hear of its
// opening and closing.
#include <cstdint>

#include "Nimbrel/bdConnection/bdMessage.h"
#include "Nimbrel/bdCore/bdArray.h"
#include "Nimbrel/bdCore/bdCommonAddr.h"
#include "Nimbrel/bdSocket/bdAddrHandle.h"

enum bdConnectionStatus : int32_t {
    BD_CONNECTION_IDLE = 0,
    BD_CONNECTION_CONNECTING = 1,
    BD_CONNECTION_CONNECTED = 2,
    BD_CONNECTION_DISCONNECTING = 3,
    BD_CONNECTION_DISCONNECTED = 4,
};

class bdConnection;

// Each call hands over a new reference to the connection.
class bdConnectionListener {
public:
    virtual ~bdConnectionListener() = default;
    virtual void onConnect(bdReference<bdConnection> connection) {}
    virtual void onConnectFailed(bdReference<bdConnection> connection) {}
    virtual void onDisconnect(bdReference<bdConnection> connection) {}
    virtual void onReconnect(bdReference<bdConnection> connection) {}
};

class bdConnection : public bdReferencable {
public:
    bdConnection() = default;

    virtual bool receive(const uint8_t *data, uint32_t length) = 0;
    virtual bool send(bdReference<bdMessage> message, bool reliable) = 0;
    virtual bool getMessageToDispatch(bdReference<bdMessage> &message) = 0;
    virtual bdConnectionStatus getStatus() const { return m_status; }
    virtual bool connect();
    virtual void disconnect() { m_status = BD_CONNECTION_DISCONNECTING; }
    virtual void close() { m_status = BD_CONNECTION_DISCONNECTED; }
    virtual uint32_t getDataToSend(uint8_t *buffer, uint32_t capacity) = 0;

    const bdReference<bdAddrHandle> &getAddrHandle() const { return m_addrHandle; }
    void setAddrHandle(const bdReference<bdAddrHandle> &handle) { m_addrHandle = handle; }
    const bdReference<bdCommonAddr> &getCommonAddr() const { return m_commonAddr; }

    // Listeners are held, not owned; a listener is on the list at most once.
    bool addListener(bdConnectionListener *listener);
    void removeListener(bdConnectionListener *listener);

    // The base status of a connection to this host itself, which has no handshake: connecting
    // becomes connected and disconnecting disconnected, with the listeners told.
    void advanceLoopbackStatus();

protected:
    enum bdListenerEvent { BD_ON_CONNECT, BD_ON_CONNECT_FAILED, BD_ON_DISCONNECT, BD_ON_RECONNECT };
    void notifyListeners(bdListenerEvent event);
    void setCommonAddr(const bdReference<bdCommonAddr> &commonAddr) { m_commonAddr = commonAddr; }
    void setBaseStatus(bdConnectionStatus status) { m_status = status; }

private:
    bdReference<bdAddrHandle> m_addrHandle;
    bdReference<bdCommonAddr> m_commonAddr;
    bdArray<bdConnectionListener *> m_listeners;
    bdConnectionStatus m_status = BD_CONNECTION_IDLE;
};
