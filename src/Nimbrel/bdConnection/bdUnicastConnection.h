#pragma once
// A reliable message connection to one peer over the socket router, after SCTP: a four-way
// handshake with a signed cookie (INIT, INIT-ACK, COOKIE-ECHO, COOKIE-ACK), reliable ordered
// and unreliable messages with selective acknowledgement, heartbeats, time-outs and a three-way
// shutdown (SHUTDOWN, SHUTDOWN-ACK, SHUTDOWN-COMPLETE). It never touches a socket.
#include <cstdint>

#include "Nimbrel/bdConnection/bdConnection.h"
#include "Nimbrel/bdConnection/bdHandshakeChunks.h"
#include "Nimbrel/bdConnection/bdReliableReceiveWindow.h"
#include "Nimbrel/bdConnection/bdReliableSendWindow.h"
#include "Nimbrel/bdConnection/bdUnreliableWindows.h"
#include "Nimbrel/bdCore/bdStopwatch.h"
#include "Nimbrel/bdSocket/bdAddressMap.h"

// Datagram counts and sizes of one connection; byte counts include 28 bytes of IP and UDP
// header per datagram.
struct bdConnectionStatistics {
    static constexpr uint32_t HEADER_BYTES = 28;

    void addSent(uint32_t size);
    void addReceivedBytes(uint32_t size) { bytesReceived += size + HEADER_BYTES; }
    void addReceived(uint32_t size);
    void addRoundTrip(float seconds);

    uint32_t bytesSent = 0;
    uint32_t bytesReceived = 0;
    uint32_t packetsSent = 0;
    uint32_t packetsReceived = 0;
    uint32_t largestSent = 0;
    uint32_t smallestSent = UINT32_MAX;
    uint32_t averageSent = 0;
    uint32_t largestReceived = 0;
    uint32_t smallestReceived = UINT32_MAX;
    uint32_t averageReceived = 0;
    float largestRoundTrip = 0.0f;
    float smallestRoundTrip = 0.0f;
    float lastRoundTrip = 0.0f;
    bool hasRoundTrip = false;
};

class bdUnicastConnection : public bdConnection {
public:
    enum bdUnicastConnectionState : int32_t {
        BD_UC_CLOSED = 0,
        BD_UC_COOKIE_WAIT = 1,
        BD_UC_COOKIE_ECHOED = 2,
        BD_UC_ESTABLISHED = 3,
        BD_UC_SHUTDOWN_PENDING = 4,
        BD_UC_SHUTDOWN_SENT = 5,
        BD_UC_SHUTDOWN_RECEIVED = 6,
        BD_UC_SHUTDOWN_ACK_SENT = 7,
    };
    static constexpr uint32_t BD_MAX_MESSAGE_SIZE = 1244;
    static constexpr float CONTROL_RESEND_SECONDS = 0.5f;
    static constexpr uint8_t MAX_CONTROL_SENDS = 5;
    static constexpr float HEARTBEAT_SECONDS = 1.8f;
    static constexpr float TIMEOUT_SECONDS = 9.0f;
    static constexpr float SHUTDOWN_GUARD_SECONDS = 5.0f;
    static constexpr float MIN_RETRANSMIT_TIMEOUT = 0.02f;

    explicit bdUnicastConnection(bdAddressMap *addressMap);
    ~bdUnicastConnection() override;

    bool receive(const uint8_t *data, uint32_t length) override;
    bool send(bdReference<bdMessage> message, bool reliable) override;
    bool getMessageToDispatch(bdReference<bdMessage> &message) override;
    bdConnectionStatus getStatus() const override;
    bool connect() override;
    void disconnect() override;
    void close() override;
    uint32_t getDataToSend(uint8_t *buffer, uint32_t capacity) override;

    bdUnicastConnectionState getState() const { return m_state; }
    const bdConnectionStatistics &getStatistics() const { return m_statistics; }
    float getSmoothedRoundTrip() const { return m_smoothedRoundTrip; }
    float getRoundTripVariance() const { return m_roundTripVariance; }
    // The reliable send window, null until the first reliable message.
    const bdReliableSendWindow *getReliableSendWindow() const { return m_reliableSendWindow; }

private:
    struct ControlEntry {
        bdReference<bdChunk> chunk;
        // An INIT-ACK goes out alone, under the tag of the INIT it answers.
        bool ownPacket;
    };

    void reset();
    bool queueControl(const bdReference<bdChunk> &chunk, bool ownPacket = false);
    bool countTry(uint8_t &tries);
    void recordCommonAddr();
    void setState(bdUnicastConnectionState state) { m_state = state; }

    bool sendInit();
    bool sendInitAck(const bdInitChunk &init);
    bool sendCookieEcho(const bdReference<bdInitAckChunk> &initAck);
    bool sendCookieAck();
    bool sendShutdownChunk(bool ack);
    bool sendShutdownComplete();
    bool answerHeartbeat();

    // Handles a handshake chunk at the head of a packet (result: the handler's); false for any
    // other type.
    bool handleHandshakeChunk(const bdReference<bdChunk> &chunk, uint32_t tag, bool &result);
    // A chunk of a packet under the local tag; handled is false for types that are skipped.
    bool handleChunk(const bdReference<bdChunk> &chunk, bool &handled);
    bool handleInit(const bdInitChunk &init);
    bool handleInitAck(const bdReference<bdInitAckChunk> &initAck, uint32_t tag);
    bool handleCookieEcho(const bdCookieEchoChunk &echo);
    bool handleCookieAck(uint32_t tag);
    bool handleData(const bdReference<bdDataChunk> &chunk);
    bool handleSAck(const bdSAckChunk &sack);
    bool handleShutdown();
    bool handleShutdownAck();
    bool handleShutdownComplete();

    void resendByTimer();
    // Moves control chunks into the packet. An INIT-ACK at the head goes out alone (ownPacket
    // set): its packet's length.
    uint32_t addControlChunks(bdPacket &packet, uint8_t *buffer, uint32_t capacity, bool &ownPacket);
    void addData(bdPacket &packet);
    void advanceShutdown();
    uint32_t finishPacket(const bdPacket &packet, uint8_t *buffer, uint32_t capacity);
    void updateRoundTrip(float sample);

    bdConnectionStatistics m_statistics;
    bdReliableSendWindow *m_reliableSendWindow = nullptr;
    bdReliableReceiveWindow *m_reliableReceiveWindow = nullptr;
    bdUnreliableSendWindow m_unreliableSendWindow;
    bdUnreliableReceiveWindow m_unreliableReceiveWindow;
    bdLinkedList<ControlEntry> m_controlQueue;
    bdStopwatch m_lastSend;
    bdStopwatch m_lastReceive;
    bdUnicastConnectionState m_state = BD_UC_CLOSED;
    uint32_t m_localTag = 0;
    uint32_t m_peerTag = 0;
    bdStopwatch m_initTimer;
    uint8_t m_initTries = 0;
    bdStopwatch m_cookieEchoTimer;
    uint8_t m_cookieEchoTries = 0;
    bdStopwatch m_shutdownTimer;
    uint8_t m_shutdownTries = 0;
    bdStopwatch m_shutdownGuard;
    bdReference<bdInitAckChunk> m_lastInitAck;
    float m_smoothedRoundTrip = 0.0f;
    float m_roundTripVariance = 0.0f;
    bdAddressMap *m_addressMap;
};
