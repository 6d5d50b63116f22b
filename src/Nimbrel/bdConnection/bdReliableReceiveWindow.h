#pragma once
// The receiving half of a connection's reliable stream: puts up to 128 chunks back in order,
// drops repeats, limits what it buffers to its receive credit, and keeps the SACK that tells
// the sender what arrived.
#include <cstdint>

#include "Nimbrel/bdConnection/bdDataChunk.h"
#include "Nimbrel/bdConnection/bdPacket.h"
#include "Nimbrel/bdConnection/bdSAckChunk.h"
#include "Nimbrel/bdCore/bdSequenceNumber.h"

class bdReliableReceiveWindow : public bdAllocatable {
public:
    static constexpr uint32_t WINDOW_SIZE = 128;
    static constexpr uint32_t RECEIVE_CREDIT = 15000;

    // false when the chunk does not fit the credit or lies beyond the window; a repeat is
    // accepted and ignored. The pending SACK is rebuilt either way.
    bool add(const bdReference<bdDataChunk> &chunk);
    // The next chunk in order, if it has arrived.
    bool getNextToRead(bdReference<bdDataChunk> &chunk);
    // Adds the pending SACK to the packet (once; kept when it does not fit).
    void getDataToSend(bdPacket &packet);

    const bdReference<bdSAckChunk> &getPendingSAck() const { return m_pendingSAck; }

private:
    bdReference<bdDataChunk> &slotAt(int32_t number) { return m_slots[static_cast<uint32_t>(number) % WINDOW_SIZE]; }
    bool store(const bdReference<bdDataChunk> &chunk, const bdSequenceNumber &number);
    void rebuildSAck();

    bdSequenceNumber m_highestReceived{-1};
    bdSequenceNumber m_cumulative{-1};
    bdSequenceNumber m_lastRead{-1};
    bdReference<bdDataChunk> m_slots[WINDOW_SIZE];
    uint32_t m_credit = RECEIVE_CREDIT;
    uint32_t m_buffered = 0;
    bdReference<bdSAckChunk> m_pendingSAck;
};
