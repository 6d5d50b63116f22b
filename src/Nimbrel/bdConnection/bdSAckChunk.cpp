/*
 * Writes and reads the wire form of a SACK: header, three filler bytes, cumulative number,
 * advertised window, block count, two filler bytes, then the gap blocks. serialize() and
 * deserialize() must agree on the order and size of the fields.
 */
#include "Nimbrel/bdConnection/bdSAckChunk.h"

#include "Nimbrel/bdPlatform/bdPlatformLog.h"
#include "Nimbrel/bdSocket/bdPacketCodec.h"

static constexpr const char *LOG_CHANNEL = "bdConnection/packet";

uint32_t bdSAckChunk::serialize(uint8_t *buffer, uint32_t capacity) const
{
    // The count travels in 16 bits, so a longer list would be announced with a count that does not
    // match its blocks.
    if (m_gapBlocks.getSize() > UINT16_MAX)
        return 0;
    bdPacketWriter writer(buffer, capacity, 0);
    writeHeader(writer, 0);
    writer.value(static_cast<uint16_t>(0));
    writer.value(static_cast<uint8_t>(0));
    writer.value(m_cumulativeAck);
    writer.value(m_advertisedWindow);
    writer.value(static_cast<uint16_t>(m_gapBlocks.getSize()));
    writer.value(static_cast<uint16_t>(0));
    for (uint32_t i = 0; i < m_gapBlocks.getSize(); ++i) {
        writer.value(m_gapBlocks[i].start);
        writer.value(m_gapBlocks[i].end);
    }
    return finish(writer);
}

bool bdSAckChunk::deserialize(const uint8_t *data, uint32_t length, uint32_t &offset)
{
    bdPacketReader reader(data, length, offset);
    if (!readHeader(reader, length))
        return false;
    uint16_t blockCount = 0;
    reader.skip(sizeof(uint16_t) + sizeof(uint8_t));
    reader.value(m_cumulativeAck);
    reader.value(m_advertisedWindow);
    reader.value(blockCount);
    reader.skip(sizeof(uint16_t));
    // The count comes from the sender: all its blocks must lie within what is left.
    if (!reader.ok() || blockCount > reader.remaining() / GAP_BLOCK_SIZE)
        return false;
    // A chunk object that is read into twice would otherwise keep its earlier blocks.
    m_gapBlocks.clear();
    for (uint16_t i = 0; i < blockCount; ++i) {
        bdGapBlock block = {0, 0};
        reader.value(block.start);
        reader.value(block.end);
        bdLogInfo(LOG_CHANNEL, "gap ack: %hu-%hu", block.start, block.end);
        m_gapBlocks.pushBack(block);
    }
    if (!reader.ok())
        return false;
    // Moved only on success, so after a failure the caller's offset is still where it was.
    offset = reader.offset();
    return true;
}
