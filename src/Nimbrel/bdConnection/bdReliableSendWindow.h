#pragma once
// The sending half of a connection's reliable stream: numbers DATA chunks, keeps up to 128 of
// them until acknowledged, retransmits by time-out and by fast retransmit, and limits what is
// in flight by the congestion window and the peer's advertised window.
#include <cstdint>

#include "Nimbrel/bdConnection/bdDataChunk.h"
#include "Nimbrel/bdConnection/bdPacket.h"
#include "Nimbrel/bdConnection/bdSAckChunk.h"
#include "Nimbrel/bdCore/bdSequenceNumber.h"
#include "Nimbrel/bdCore/bdStopwatch.h"

class bdReliableSendWindow : public bdAllocatable {
public:
    static constexpr uint32_t WINDOW_SIZE = 128;
    // The unit of the congestion window: one datagram.
    static constexpr uint32_t PACKET_SIZE = 1288;
    static constexpr uint32_t INITIAL_WINDOW = 15000;
    static constexpr float INITIAL_RETRANSMIT_TIMEOUT = 0.3f;
    static constexpr float MAX_RETRANSMIT_TIMEOUT = 2.0f;
    static constexpr uint8_t FAST_RETRANSMIT_THRESHOLD = 3;
    static constexpr float IDLE_SECONDS = 1.0f;

    bdReliableSendWindow();

    // Numbers the chunk; false with 128 chunks unacknowledged.
    bool add(const bdReference<bdDataChunk> &chunk);
    // Adds new chunks and retransmissions to the packet as the windows allow.
    void getDataToSend(bdPacket &packet);
    // Applies a SACK; rtt receives the round-trip sample (0 for none). False for a SACK that
    // acknowledges what was never sent or does not match the window.
    bool handleAck(const bdSAckChunk &sack, float &rtt);
    bool isAllAcked() const;
    void setRetransmitTimeout(float seconds) { m_retransmitTimeout = seconds; }

    float getRetransmitTimeout() const { return m_retransmitTimeout; }
    uint32_t getCongestionWindow() const { return m_congestionWindow; }
    uint32_t getBytesInFlight() const { return m_bytesInFlight; }

private:
    struct Entry {
        bdReference<bdDataChunk> chunk;
        bdStopwatch lastSend;
        uint8_t sendCount = 0;
        uint8_t missingReports = 0;
        uint8_t gapAcked = 0;
    };

    Entry &entryAt(int32_t number) { return m_entries[static_cast<uint32_t>(number) % WINDOW_SIZE]; }
    const Entry &entryAt(int32_t number) const { return m_entries[static_cast<uint32_t>(number) % WINDOW_SIZE]; }
    void removeFromFlight(uint32_t bytes);
    // Marks time-outs and fast retransmits; the congestion state reacts to them.
    void detectLosses();
    // false when the packet is full.
    bool sendEntry(Entry &entry, bdPacket &packet);
    bool applyGapBlocks(const bdSAckChunk &sack, int32_t cumulative, uint32_t &newlyAcked);
    void growCongestionWindow(uint32_t newlyAcked);

    bdSequenceNumber m_lastAck{-1};
    bdSequenceNumber m_nextSequence{0};
    float m_retransmitTimeout = INITIAL_RETRANSMIT_TIMEOUT;
    uint8_t m_fastRetransmitThreshold = FAST_RETRANSMIT_THRESHOLD;
    Entry m_entries[WINDOW_SIZE];
    uint32_t m_peerWindow = INITIAL_WINDOW;
    uint32_t m_bytesInFlight = 0;
    uint32_t m_partialBytesAcked = 0;
    uint32_t m_slowStartThreshold = INITIAL_WINDOW;
    uint32_t m_congestionWindow = 2 * PACKET_SIZE;
    bdStopwatch m_idle;
};
