#pragma once
// One TCP connection to a server of the online services (authentication or lobby). It frames
// messages, queues them for non-blocking sending, reassembles received frames and, once a
// session key is installed, enciphers task frames with Triple-DES and tags them with a
// truncated HMAC-SHA1. It never blocks: the owner pumps it.
//
// Frame: uint32 length L of what follows, a flag byte (0 plain, 1 enciphered), L - 1 body
// bytes. A plain body is the payload (message type first). An enciphered body is the sender's
// counter C and the cipher text of a block of P = (n + 11) & ~7 bytes: a 4-byte integrity
// field, the n payload bytes and padding bytes equal to C's low byte. L = 0 is a keep-alive.
#include <cstdint>

#include "Nimbrel/bdCore/bdBitBuffer.h"
#include "Nimbrel/bdCore/bdCommonAddr.h"
#include "Nimbrel/bdCore/bdCypher.h"
#include "Nimbrel/bdCore/bdLinkedList.h"
#include "Nimbrel/bdCore/bdReferencable.h"
#include "Nimbrel/bdCore/bdStopwatch.h"
#include "Nimbrel/bdCore/bdStreamSocket.h"
#include "Nimbrel/bdLobby/bdLobbyCredentials.h"
#include "Nimbrel/bdLobby/bdTaskByteBuffer.h"

class bdLobbyConnection;

class bdLobbyConnectionListener {
public:
    virtual ~bdLobbyConnectionListener() = default;
    virtual void onConnect(bdReference<bdLobbyConnection> connection) {}
    virtual void onConnectFailed(bdReference<bdLobbyConnection> connection) {}
    virtual void onDisconnect(bdReference<bdLobbyConnection> connection) {}
};

// A partly sent or received buffer.
class bdPendingBufferTransfer : public bdReferencable {
public:
    // Moves size bytes from the task buffer's header start.
    bdPendingBufferTransfer(bdReference<bdTaskByteBuffer> buffer, uint32_t size);
    // Moves size bytes from the byte buffer's data start.
    bdPendingBufferTransfer(bdReference<bdByteBuffer> buffer, uint32_t size);

    uint8_t *getPosition() const { return m_position; }
    uint32_t getRemaining() const { return m_remaining; }
    // Advances by min(n, remaining); the bytes still to move.
    uint32_t updateTransfer(uint32_t n);

private:
    bdReference<bdByteBuffer> m_buffer;
    uint8_t *m_position;
    uint32_t m_remaining;
};

class bdLobbyConnection : public bdReferencable {
public:
    enum Status : int32_t {
        BD_UNINITIALIZED = 0,
        BD_CONNECTING = 1,
        BD_CONNECTED = 2,
        BD_DISCONNECTING = 3,
        BD_DISCONNECTED = 4,
    };
    enum ReceiveState : int32_t {
        BD_RECV_RESET = 0,
        BD_RECV_SIZE = 1,
        BD_RECV_HEADER = 2,
        BD_RECV_DATA = 3,
        BD_RECV_COMPLETE = 4,
    };
    static constexpr uint32_t DEFAULT_MAX_MESSAGE_SIZE = 0xFFFF;
    static constexpr float CONNECT_TIMEOUT_SECONDS = 30.0f;
    static constexpr float KEEP_ALIVE_SECONDS = 40.0f;
    static constexpr float RECEIVE_TIMEOUT_SECONDS = 120.0f;

    bdLobbyConnection(bdReference<bdCommonAddr> serverAddr, uint32_t maxSendSize, uint32_t maxReceiveSize,
                      bdLobbyConnectionListener *listener);
    bdLobbyConnection(bdReference<bdCommonAddr> serverAddr, bdLobbyConnectionListener *listener);
    ~bdLobbyConnection() override;

    // The 32-bit value the servers put into the integrity field of their enciphered frames; a
    // value of the deployment, agreed with the servers.
    static void setServerFrameMarker(uint32_t marker);
    static uint32_t getServerFrameMarker();

    // Installs the credentials' session key and starts connecting to the server's public
    // endpoint; false when the connect failed at once.
    bool connect(const bdLobbyCredentials &credentials);
    void setSessionKey(const uint8_t key[bdLobbyCredentials::SESSION_KEY_SIZE]);
    // Completes a pending connect, sends what the socket takes, keeps the connection alive and
    // applies the time-outs. False when this call closed the connection while connecting or
    // sending.
    bool pump();

    // Frames the payloadSize bytes at the buffer's data start in place and queues them.
    virtual bool sendTask(bdReference<bdTaskByteBuffer> buffer, uint32_t payloadSize, bool encrypt);
    // Copies the bytes into a new untyped task buffer and sends that.
    virtual bool sendTask(const void *data, uint32_t size, bool encrypt);
    // Queues bytes exactly as given, without a frame.
    bool sendRaw(bdReference<bdByteBuffer> buffer, uint32_t size);
    bool sendRaw(const void *data, uint32_t size);

    // Pumps and receives; with a complete frame, its message type and the type-checked buffer
    // whose payload starts after the type byte.
    bool getMessageToDispatch(uint8_t *type, bdReference<bdByteBuffer> &message);
    // The same, with the payload as a bit buffer whose first bit is its type-check flag.
    bool getMessageToDispatch(uint8_t *type, bdReference<bdBitBuffer> &message);

    Status getStatus() const { return m_status; }
    bool isMessageComplete() const { return m_receiveState == BD_RECV_COMPLETE; }
    uint32_t getMaxReceiveSize() const { return m_maxReceiveSize; }
    uint32_t getSendCounter() const { return m_sendCounter; }
    void close();
    void disconnect() { close(); }

private:
    using TransferQueue = bdLinkedList<bdReference<bdPendingBufferTransfer>>;

    bool pumpConnect();
    bool pumpSendQueue();
    void pumpKeepAlive();
    bool queueTransfer(const bdReference<bdPendingBufferTransfer> &transfer);
    bool framePlain(const bdReference<bdTaskByteBuffer> &buffer, uint32_t payloadSize);
    bool frameEnciphered(const bdReference<bdTaskByteBuffer> &buffer, uint32_t payloadSize);
    bool encipherBlock(uint8_t *block, uint32_t payloadSize, uint32_t blockSize, uint32_t counter);

    bool recvMessageData();
    int32_t recvMessageSize();
    int32_t recvMessageHeader();
    int32_t recvMessageBody();
    void resetReceive();
    void reportReceiveResult(int32_t result);
    bool receiveFrame(uint8_t *type);
    bool readCompleteFrame(uint8_t *type);
    bool decipherFrame();

    void notifyConnect(bool connected);
    void notifyDisconnect();

    bdReference<bdCommonAddr> m_serverAddr;
    uint32_t m_maxSendSize;
    uint32_t m_maxReceiveSize;
    ReceiveState m_receiveState = BD_RECV_RESET;
    uint8_t m_sizeBuffer[4] = {};
    uint32_t m_sizeBytesReceived = 0;
    uint8_t m_frameFlag = 0;
    uint32_t m_messageSize = 0;
    // Bytes still to skip of a frame whose header cannot be right.
    uint32_t m_discardRemaining = 0;
    bool m_discarding = false;
    bdReference<bdTaskByteBuffer> m_receiveBuffer;
    bdReference<bdPendingBufferTransfer> m_receiveTransfer;
    TransferQueue m_sendQueue;
    bdStreamSocket m_socket;
    Status m_status = BD_UNINITIALIZED;
    bdLobbyConnectionListener *m_listener;
    bdCypher3Des m_cypher;
    uint8_t m_sessionKey[bdLobbyCredentials::SESSION_KEY_SIZE] = {};
    uint32_t m_sendCounter = 0;
    bdStopwatch m_lastSendTimer;
    bdStopwatch m_lastReceiveTimer;
    bdStopwatch m_connectTimer;
};
