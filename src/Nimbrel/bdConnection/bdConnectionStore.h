#pragma once
// The peer stack's message connections, keyed by the peer's address handle, and their traffic
// through the socket router: received datagrams go to their connection (or to a stateless
// answer for an unknown peer, which becomes a connection once its cookie comes back), messages
// go to the registered receivers, and each connection's datagrams go out while its secured
// association is up.
#include <cstdint>

#include "Nimbrel/bdConnection/bdUnicastConnection.h"
#include "Nimbrel/bdCore/bdArray.h"
#include "Nimbrel/bdCore/bdHashMap.h"
#include "Nimbrel/bdCore/bdStopwatch.h"
#include "Nimbrel/bdSocket/bdSocketRouter.h"

struct bdConnectionStoreConfig {
    uint32_t maxReceiveIterations = 100;
    float gracefulShutdownTimeout = 5.0f;
    uint32_t maxFlushIterations = 5;
};

class bdConnectionMessageReceiver {
public:
    virtual ~bdConnectionMessageReceiver() = default;
    // True when the receiver consumed the message.
    virtual bool receiveMessage(const bdReference<bdMessage> &message, const bdReference<bdConnection> &connection) = 0;
};

class bdConnectionStore {
public:
    enum : int32_t {
        BD_CONNECTION_STORE_UNINITIALIZED = 0,
        BD_CONNECTION_STORE_INITIALIZED = 1,
        BD_CONNECTION_STORE_SHUTTING_DOWN = 2,
    };
    enum bdConnectionStoreShutdownType : int32_t {
        BD_CONNECTION_STORE_SHUTDOWN_GRACEFUL = 0,
        BD_CONNECTION_STORE_SHUTDOWN_IMMEDIATE = 1,
    };
    static constexpr uint32_t RECEIVE_BUFFER_SIZE = 1288;
    static constexpr uint32_t SEND_BUFFER_SIZE = 1264;

    bdConnectionStore();
    ~bdConnectionStore();
    bdConnectionStore(const bdConnectionStore &) = delete;
    bdConnectionStore &operator=(const bdConnectionStore &) = delete;

    bool init(bdSocketRouter *router, const bdConnectionStoreConfig &config);
    // Router to connections: at most maxReceiveIterations datagrams.
    bool receiveAll();
    // Connections to receivers; a message nobody consumes is dropped.
    void dispatchAll();
    // Connections to the router: at most maxFlushIterations datagrams a connection; closed and
    // lost connections leave the store.
    bool flushAll();
    // One datagram of the connection to the router; its length, 0 when it had nothing.
    uint32_t flush(const bdReference<bdConnection> &connection);
    bool startShutdown(int32_t mode);

    // Receivers are held, not owned; one is on the list at most once.
    bool registerReceiver(bdConnectionMessageReceiver *receiver);
    void unregisterReceiver(bdConnectionMessageReceiver *receiver);

    int32_t getState() const { return m_state; }
    uint32_t getConnectionCount() const { return m_connections.getSize(); }

private:
    using bdConnectionMap = bdHashMap<bdAddrHandleRefWrapper, bdReference<bdConnection>, bdAddrHandleRefWrapperHashing>;

    bool handleDatagram(const bdReference<bdAddrHandle> &handle, const uint8_t *data, uint32_t length);
    // Answers a datagram of a peer without a connection; keeps a connection only for a valid
    // COOKIE-ECHO.
    bool answerUnknownPeer(const bdReference<bdAddrHandle> &handle, const uint8_t *data, uint32_t length);
    bdArray<bdReference<bdConnection>> snapshot() const;
    // Flushes the connection and tells whether it must leave the store.
    bool flushAndCheck(const bdReference<bdConnection> &connection);
    bool removeConnection(const bdReference<bdConnection> &connection);

    bdSocketRouter *m_router = nullptr;
    bdConnectionMap m_connections;
    int32_t m_state = BD_CONNECTION_STORE_UNINITIALIZED;
    bdArray<bdConnectionMessageReceiver *> m_receivers;
    bdStopwatch m_shutdownTimer;
    bdAddressMap *m_addressMap = nullptr;
    bdConnectionStoreConfig m_config;
};
