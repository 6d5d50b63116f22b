#pragma once
// A connection's unreliable stream: the sender numbers and queues chunks; the receiver keeps
// only chunks newer than the last one it accepted, so what it hands out is never out of order.
#include <cstdint>

#include "Nimbrel/bdConnection/bdDataChunk.h"
#include "Nimbrel/bdConnection/bdPacket.h"
#include "Nimbrel/bdCore/bdLinkedList.h"
#include "Nimbrel/bdCore/bdSequenceNumber.h"

class bdUnreliableSendWindow {
public:
    void add(const bdReference<bdDataChunk> &chunk);
    // Numbers and adds queued chunks until the packet refuses one.
    void getDataToSend(bdPacket &packet);
    void clear();
    bool isEmpty() const { return m_queue.isEmpty(); }

private:
    uint16_t m_nextSequence = 0;
    bdLinkedList<bdReference<bdDataChunk>> m_queue;
};

class bdUnreliableReceiveWindow {
public:
    // Always true: an old or repeated chunk is dropped.
    bool add(const bdReference<bdDataChunk> &chunk);
    bool getNext(bdReference<bdDataChunk> &chunk);
    void clear();

private:
    bdSequenceNumber m_lastAccepted{-1};
    bdLinkedList<bdReference<bdDataChunk>> m_queue;
};
