#include "Nimbrel/bdConnection/bdReliableReceiveWindow.h"

#include "Nimbrel/bdPlatform/bdPlatformLog.h"

static constexpr const char *LOG_CHANNEL = "bdConnection/window";
static constexpr uint32_t SEQUENCE_BITS = 16;

bool bdReliableReceiveWindow::add(const bdReference<bdDataChunk> &chunk)
{
    const bdSequenceNumber number(m_highestReceived, chunk->getWireSequenceNumber(), SEQUENCE_BITS);
    const bool accepted = store(chunk, number);
    rebuildSAck();
    return accepted;
}

bool bdReliableReceiveWindow::store(const bdReference<bdDataChunk> &chunk, const bdSequenceNumber &number)
{
    const uint32_t size = chunk->getSerializedSize();
    if (!(number < m_highestReceived) && (m_buffered > m_credit || size > m_credit - m_buffered)) {
        bdLogInfo(LOG_CHANNEL, "Not enough recv window credit.");
        return false;
    }
    if ((number - m_lastRead).getValue() > static_cast<int32_t>(WINDOW_SIZE)) {
        bdLogInfo(LOG_CHANNEL, "Window overflow (a) - info only");
        return false;
    }
    if (!(number > m_lastRead))
        return true;
    bdReference<bdDataChunk> &slot = slotAt(number.getValue());
    if (slot.isNull()) {
        chunk->setSequenceNumber(number);
        slot = chunk;
        m_buffered += size;
        if (number > m_highestReceived)
            m_highestReceived = number;
        return true;
    }
    if (slot->getWireSequenceNumber() != chunk->getWireSequenceNumber()) {
        bdLogError(LOG_CHANNEL, "Window overflow (b) - error");
        return false;
    }
    return true;
}

void bdReliableReceiveWindow::rebuildSAck()
{
    int32_t next = (m_cumulative > m_lastRead ? m_cumulative : m_lastRead).getValue() + 1;
    while (next <= m_highestReceived.getValue() && slotAt(next).notNull()) {
        m_cumulative = bdSequenceNumber(next);
        ++next;
    }
    if (m_cumulative.getValue() < 0)
        return;
    const int32_t cumulative = m_cumulative.getValue();
    bdReference<bdSAckChunk> sack(new bdSAckChunk(static_cast<uint16_t>(cumulative & 0xFFFF), m_credit - m_buffered));
    if (sack.isNull())
        return;
    for (int32_t n = cumulative + 1; n <= m_highestReceived.getValue(); ++n) {
        if (slotAt(n).isNull())
            continue;
        const int32_t first = n;
        while (n + 1 <= m_highestReceived.getValue() && slotAt(n + 1).notNull())
            ++n;
        sack->addGapBlock(static_cast<uint16_t>(first - cumulative), static_cast<uint16_t>(n - cumulative));
    }
    m_pendingSAck = sack;
}

bool bdReliableReceiveWindow::getNextToRead(bdReference<bdDataChunk> &chunk)
{
    const bdSequenceNumber expected(m_lastRead.getValue() + 1);
    bdReference<bdDataChunk> &slot = slotAt(expected.getValue());
    if (slot.isNull())
        return false;
    const bdSequenceNumber found(m_lastRead, slot->getWireSequenceNumber(), SEQUENCE_BITS);
    if (found != expected) {
        bdLogWarn(LOG_CHANNEL, "unexpected seq number. (%d != %d)", expected.getValue(), found.getValue());
        return false;
    }
    chunk = slot;
    slot.release();
    m_lastRead = expected;
    const uint32_t size = chunk->getSerializedSize();
    m_buffered = m_buffered > size ? m_buffered - size : 0;
    if (m_pendingSAck.notNull())
        m_pendingSAck->setAdvertisedWindow(m_credit - m_buffered);
    else
        bdLogError(LOG_CHANNEL, "No SACK available");
    return true;
}

void bdReliableReceiveWindow::getDataToSend(bdPacket &packet)
{
    if (m_pendingSAck.isNull())
        return;
    if (!packet.addChunk(m_pendingSAck)) {
        bdLogInfo(LOG_CHANNEL, "SACK chunk didn't fit in packet");
        return;
    }
    m_pendingSAck.release();
}
