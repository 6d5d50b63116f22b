/*
 * Holds outgoing reliable chunks in a ring of 128 entries, indexed by sequence number modulo 128,
 * from the one after m_lastAck to the one before m_nextSequence. add() fills an entry,
 * getDataToSend() looks for losses and then walks the ring in order, and handleAck() frees entries
 * and counts the bytes in flight anew. The congestion window is cut in detectLosses(), adjusted
 * after idle time and raised in growCongestionWindow(). First sends follow number order, so sent
 * entries precede unsent ones, and the loss scan relies on that.
 */
#include "Nimbrel/bdConnection/bdReliableSendWindow.h"

#include "Nimbrel/bdPlatform/bdPlatformLog.h"

static constexpr const char *LOG_CHANNEL = "bdConnection/window";
static constexpr uint32_t SEQUENCE_BITS = 16;

static uint32_t bdReliableSendWindow_Max(uint32_t a, uint32_t b)
{
    return a > b ? a : b;
}

// Stops at 255, since a wrap to 0 would make a sent chunk look unsent.
static uint8_t bdReliableSendWindow_Increment(uint8_t count)
{
    return count == UINT8_MAX ? count : static_cast<uint8_t>(count + 1);
}

bdReliableSendWindow::bdReliableSendWindow()
{
    m_idle.start();
}

bool bdReliableSendWindow::add(const bdReference<bdDataChunk> &chunk)
{
    // The entry is still taken while the number 128 earlier is unacknowledged: number 128 needs
    // entry 0, which number 0 holds until handleAck() frees it. A refused chunk uses up no number,
    // so the sequence gets no hole.
    Entry &entry = entryAt(m_nextSequence.getValue());
    if (entry.chunk.notNull()) {
        bdLogWarn(LOG_CHANNEL, "reliable message window is full.");
        return false;
    }
    chunk->setSequenceNumber(m_nextSequence);
    entry.chunk = chunk;
    entry.lastSend.stop();
    entry.sendCount = 0;
    entry.missingReports = 0;
    entry.gapAcked = 0;
    m_nextSequence++;
    return true;
}

// A chunk reported in a gap block still counts as outstanding, because its entry is freed when the
// cumulative number reaches it.
bool bdReliableSendWindow::isAllAcked() const
{
    for (int32_t n = m_lastAck.getValue() + 1; n < m_nextSequence.getValue(); ++n) {
        if (entryAt(n).chunk.notNull())
            return false;
    }
    return true;
}

void bdReliableSendWindow::removeFromFlight(uint32_t bytes)
{
    // Clamped at 0, as the unsigned total would otherwise wrap to a huge value and hold back new
    // sends.
    m_bytesInFlight = m_bytesInFlight > bytes ? m_bytesInFlight - bytes : 0;
}

// Takes chunks held to be lost out of the flight total, to which sendEntry() adds them again, and
// cuts the congestion window once per cause however many chunks are affected.
void bdReliableSendWindow::detectLosses()
{
    bool timedOut = false;
    bool fastRetransmit = false;
    for (int32_t n = m_lastAck.getValue() + 1; n < m_nextSequence.getValue(); ++n) {
        Entry &entry = entryAt(n);
        if (entry.chunk.notNull() && entry.chunk->getSequenceNumber().getValue() != n)
            bdLogError(LOG_CHANNEL, "Window error");
        if (entry.chunk.isNull() || entry.sendCount == 0)
            break;
        if (entry.missingReports >= m_fastRetransmitThreshold) {
            fastRetransmit = true;
            removeFromFlight(entry.chunk->getSerializedSize());
        } else if (entry.lastSend.getElapsedSeconds() > m_retransmitTimeout) {
            timedOut = true;
            removeFromFlight(entry.chunk->getSerializedSize());
        }
    }
    if (fastRetransmit) {
        m_slowStartThreshold = bdReliableSendWindow_Max(m_congestionWindow / 2, 2 * PACKET_SIZE);
        m_congestionWindow = m_slowStartThreshold;
        m_partialBytesAcked = 0;
    }
    // A time-out cuts deeper than a fast retransmit: from a window of 10304 both set the threshold
    // to 5152, but the window drops to 1288 here. Repeated time-outs stretch 0.3 to 0.6, 1.2 and
    // then the cap of 2.0.
    if (timedOut) {
        m_slowStartThreshold = bdReliableSendWindow_Max(m_congestionWindow / 2, 2 * PACKET_SIZE);
        m_congestionWindow = PACKET_SIZE;
        m_partialBytesAcked = 0;
        m_retransmitTimeout =
            2.0f * m_retransmitTimeout < MAX_RETRANSMIT_TIMEOUT ? 2.0f * m_retransmitTimeout : MAX_RETRANSMIT_TIMEOUT;
    }
}

bool bdReliableSendWindow::sendEntry(Entry &entry, bdPacket &packet)
{
    if (!packet.addChunk(entry.chunk)) {
        bdLogInfo(LOG_CHANNEL, "packet full.");
        return false;
    }
    entry.sendCount = bdReliableSendWindow_Increment(entry.sendCount);
    // A resent chunk must collect a fresh set of missing reports before the next fast retransmit.
    entry.missingReports = 0;
    entry.lastSend.start();
    m_bytesInFlight += entry.chunk->getSerializedSize();
    return true;
}

void bdReliableSendWindow::getDataToSend(bdPacket &packet)
{
    // Entries that timed out go again now: the doubled time-out holds from their next send.
    const float retransmitTimeout = m_retransmitTimeout;
    detectLosses();
    bool sent = false;
    for (int32_t n = m_lastAck.getValue() + 1; n < m_nextSequence.getValue(); ++n) {
        Entry &entry = entryAt(n);
        if (entry.chunk.isNull())
            continue;
        const uint32_t size = entry.chunk->getSerializedSize();
        if (entry.sendCount == 0) {
            // The first test keeps the unsigned subtraction from wrapping. With a peer window of
            // 15000 and 14000 in flight, 999 bytes pass and 1000 do not.
            if (m_peerWindow > m_bytesInFlight && size < m_peerWindow - m_bytesInFlight) {
                if (!sendEntry(entry, packet))
                    break;
                sent = true;
                continue;
            }
            // Past the peer's window one small chunk may still go while the congestion window
            // has room; the scan ends here either way.
            if (m_bytesInFlight < m_congestionWindow && size < PACKET_SIZE && sendEntry(entry, packet)) {
                bdLogInfo(LOG_CHANNEL, "sent 1 new packet %u (rule b)", static_cast<uint32_t>(n));
                sent = true;
            }
            break;
        }
        // A fast retransmit ignores the congestion window, while a time-out resend waits until the
        // flight total is below it.
        if (entry.missingReports >= m_fastRetransmitThreshold) {
            if (!sendEntry(entry, packet))
                break;
            bdLogInfo(LOG_CHANNEL, "sent retransmit (fast retransmit) %u", static_cast<uint32_t>(n));
            sent = true;
        } else if (entry.lastSend.getElapsedSeconds() > retransmitTimeout && m_bytesInFlight < m_congestionWindow) {
            if (!sendEntry(entry, packet))
                break;
            bdLogInfo(LOG_CHANNEL, "sent retransmit (rto timeout) %u", static_cast<uint32_t>(n));
            sent = true;
        }
    }
    if (sent) {
        m_idle.start();
    } else if (m_idle.getElapsedSeconds() > IDLE_SECONDS) {
        // The floor of 5152 also lifts a smaller window, such as the initial 2576.
        m_congestionWindow = bdReliableSendWindow_Max(m_congestionWindow / 2, 4 * PACKET_SIZE);
        m_bytesInFlight = 0;
        m_partialBytesAcked = 0;
        m_idle.start();
    }
}

bool bdReliableSendWindow::handleAck(const bdSAckChunk &sack, float &rtt)
{
    rtt = 0.0f;
    const bdSequenceNumber cumulative(m_lastAck, sack.getCumulativeAck(), SEQUENCE_BITS);
    const int32_t acked = cumulative.getValue();
    const int32_t lastAssigned = m_nextSequence.getValue() - 1;
    // Gap blocks are checked here too: one past the last number assigned would reach an entry
    // of the ring that holds another number.
    bool sane = acked <= lastAssigned;
    const bdArray<bdGapBlock> &blocks = sack.getGapBlocks();
    for (uint32_t i = 0; sane && i < blocks.getSize(); ++i)
        sane = blocks[i].start <= blocks[i].end && acked + blocks[i].end <= lastAssigned;
    if (!sane) {
        bdLogWarn(LOG_CHANNEL, "Acking unsent chunk.");
        return false;
    }
    // A SACK overtaken by a newer one is accepted without effect, so its old advertised window
    // cannot replace the current one.
    if (cumulative < m_lastAck)
        return true;
    // Read before the release loop stops the stopwatch, and only for a chunk sent once: after a
    // resend the acknowledgement could belong to either send.
    const Entry &ackedEntry = entryAt(acked);
    if (cumulative > m_lastAck && ackedEntry.chunk.notNull() && ackedEntry.sendCount == 1)
        rtt = ackedEntry.lastSend.getElapsedSeconds();

    m_peerWindow = sack.getAdvertisedWindow();
    // Each size counts once per send: 500 bytes sent twice add 1000, an unsent chunk adds 0.
    m_bytesInFlight = 0;
    for (int32_t n = acked + 1, k = 0; n <= lastAssigned && k < static_cast<int32_t>(WINDOW_SIZE); ++n, ++k) {
        const Entry &entry = entryAt(n);
        if (entry.chunk.isNull())
            break;
        m_bytesInFlight += entry.chunk->getSerializedSize() * entry.sendCount;
    }

    bool result = true;
    uint32_t newlyAcked = 0;
    for (int32_t n = m_lastAck.getValue() + 1; n <= acked; ++n) {
        Entry &entry = entryAt(n);
        if (entry.chunk.isNull()) {
            bdLogWarn(LOG_CHANNEL, "Invalid ack.");
            result = false;
            continue;
        }
        newlyAcked += entry.chunk->getSerializedSize();
        entry.chunk.release();
        entry.lastSend.stop();
    }
    if (result)
        result = applyGapBlocks(sack, acked, newlyAcked);
    growCongestionWindow(newlyAcked);
    // Moved last because the release loop starts from the old value.
    m_lastAck = cumulative;
    return result;
}

// Visits each number once, with visit marking the next. For cumulative 10 and blocks 2-3 and 5-5,
// numbers 11 and 14 gain a missing report while 12, 13 and 15 count as arrived. Numbers past the
// last block stay untouched, as they may still be on their way.
bool bdReliableSendWindow::applyGapBlocks(const bdSAckChunk &sack, int32_t cumulative, uint32_t &newlyAcked)
{
    const bdArray<bdGapBlock> &blocks = sack.getGapBlocks();
    int32_t visit = cumulative + 1;
    for (uint32_t i = 0; i < blocks.getSize(); ++i) {
        const int32_t first = cumulative + blocks[i].start;
        const int32_t last = cumulative + blocks[i].end;
        bool result = true;
        for (int32_t n = visit; n <= last; ++n) {
            Entry &entry = entryAt(n);
            if (entry.chunk.isNull()) {
                bdLogWarn(LOG_CHANNEL, "Shouldn't be null!");
                result = false;
                continue;
            }
            if (entry.sendCount == 0) {
                bdLogWarn(LOG_CHANNEL, "Send count should be > 0");
                result = false;
                continue;
            }
            if (n < first) {
                entry.missingReports = bdReliableSendWindow_Increment(entry.missingReports);
                // The peer has stopped reporting a chunk it reported before, so the chunk needs a
                // running stopwatch for its time-out again.
                if (entry.gapAcked) {
                    entry.gapAcked = 0;
                    if (!entry.lastSend.isStarted())
                        entry.lastSend.start();
                }
            } else {
                entry.gapAcked = 1;
                entry.lastSend.start();
                newlyAcked += entry.chunk->getSerializedSize();
            }
        }
        if (last + 1 > visit)
            visit = last + 1;
        if (!result)
            return false;
    }
    return true;
}

// Grows only when the flight fills the window. Up to the threshold a SACK adds the acknowledged
// bytes, at most 1288, so 3000 bytes take 2576 to 3864. Above it, one packet is added per window's
// worth of acknowledged bytes.
void bdReliableSendWindow::growCongestionWindow(uint32_t newlyAcked)
{
    if (m_bytesInFlight < m_congestionWindow)
        return;
    if (m_slowStartThreshold >= m_congestionWindow) {
        m_congestionWindow += newlyAcked < PACKET_SIZE ? newlyAcked : PACKET_SIZE;
        return;
    }
    m_partialBytesAcked += newlyAcked;
    if (m_partialBytesAcked >= m_congestionWindow) {
        m_congestionWindow += PACKET_SIZE;
        m_partialBytesAcked = m_partialBytesAcked > m_congestionWindow ? m_partialBytesAcked - m_congestionWindow : 0;
    }
}
