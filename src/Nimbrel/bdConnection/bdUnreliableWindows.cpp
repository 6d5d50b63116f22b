/*
 * Unreliable chunks pass through one first-in, first-out queue on each side: the sender stamps a
 * number as a chunk enters a packet, and the receiver judges that number against the last accepted
 * one and queues only newer chunks.
 */
#include "Nimbrel/bdConnection/bdUnreliableWindows.h"

static constexpr uint32_t SEQUENCE_BITS = 16;

void bdUnreliableSendWindow::add(const bdReference<bdDataChunk> &chunk)
{
    m_queue.insertAfter(m_queue.getTail(), chunk);
}

void bdUnreliableSendWindow::getDataToSend(bdPacket &packet)
{
    while (!m_queue.isEmpty()) {
        const bdReference<bdDataChunk> chunk = m_queue.getHead()->value;
        chunk->setSequenceNumber(bdSequenceNumber(m_nextSequence));
        // A refused chunk stays at the head with its number unspent, so the next packet offers it
        // again under the same number.
        if (!packet.addChunk(chunk))
            return;
        ++m_nextSequence;
        m_queue.removeHead();
    }
}

void bdUnreliableSendWindow::clear()
{
    m_queue.clear();
    m_nextSequence = 0;
}

bool bdUnreliableReceiveWindow::add(const bdReference<bdDataChunk> &chunk)
{
    const bdSequenceNumber number(m_lastAccepted, chunk->getWireSequenceNumber(), SEQUENCE_BITS);
    if (number > m_lastAccepted && m_queue.insertAfter(m_queue.getTail(), chunk))
        m_lastAccepted = number;
    return true;
}

bool bdUnreliableReceiveWindow::getNext(bdReference<bdDataChunk> &chunk)
{
    if (m_queue.isEmpty())
        return false;
    chunk = m_queue.getHead()->value;
    m_queue.removeHead();
    return true;
}

void bdUnreliableReceiveWindow::clear()
{
    m_queue.clear();
    // Starting at -1 lets number 0 count as newer.
    m_lastAccepted = bdSequenceNumber(-1);
}
