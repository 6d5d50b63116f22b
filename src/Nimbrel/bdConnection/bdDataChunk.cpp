#include "Nimbrel/bdConnection/bdDataChunk.h"

#include "Nimbrel/bdSocket/bdPacketCodec.h"

bdDataChunk::bdDataChunk(const bdReference<bdMessage> &message, bool unreliable)
    : bdChunk(BD_CT_DATA), m_message(message)
{
    m_flags = unreliable ? BD_DC_UNRELIABLE : 0;
    if (m_message.notNull() && m_message->getBitPayloadSize() > 0)
        m_flags |= BD_DC_BIT_PAYLOAD;
    if (m_message.notNull() && m_message->getBytePayloadSize() > 0)
        m_flags |= BD_DC_BYTE_PAYLOAD;
}

uint32_t bdDataChunk::serialize(uint8_t *buffer, uint32_t capacity) const
{
    if (m_message.isNull())
        return 0;
    const uint32_t bitSize = m_message->getBitPayloadSize();
    const uint32_t byteSize = m_message->getBytePayloadSize();
    // Lengths travel as encoded 16-bit values of at most 15 bits.
    if (bitSize > 0x7FFF || byteSize > 0x7FFF)
        return 0;
    bdPacketWriter writer(buffer, capacity, 0);
    writeHeader(writer, m_flags);
    writer.value(m_message->getType());
    writer.value(getWireSequenceNumber());
    if (m_flags & BD_DC_BIT_PAYLOAD)
        writer.encodedUInt16(static_cast<uint16_t>(bitSize));
    if (m_flags & BD_DC_BYTE_PAYLOAD)
        writer.encodedUInt16(static_cast<uint16_t>(byteSize));
    if (m_flags & BD_DC_BIT_PAYLOAD)
        writer.bytes(m_message->getBitPayload(), bitSize);
    return finish(writer);
}

uint32_t bdDataChunk::getSerializedSize() const
{
    const uint32_t size = serialize(nullptr, 0);
    return size > 0 && hasBytePayload() ? size + m_message->getBytePayloadSize() : size;
}

bool bdDataChunk::deserialize(const uint8_t *data, uint32_t length, uint32_t &offset)
{
    uint32_t tailOffset = 0;
    return deserialize(data, length, offset, nullptr, 0, tailOffset);
}

bool bdDataChunk::deserialize(const uint8_t *data, uint32_t length, uint32_t &offset, const uint8_t *tail,
                              uint32_t tailLength, uint32_t &tailOffset)
{
    bdPacketReader reader(data, length, offset);
    if (!readHeader(reader, length))
        return false;
    uint8_t type = 0;
    uint16_t wireNumber = 0;
    uint16_t bitSize = 0;
    uint16_t byteSize = 0;
    reader.value(type);
    reader.value(wireNumber);
    if (m_flags & BD_DC_BIT_PAYLOAD)
        reader.encodedUInt16(bitSize);
    if (m_flags & BD_DC_BYTE_PAYLOAD)
        reader.encodedUInt16(byteSize);
    // Both lengths come from the sender: each must lie within what is left.
    if (!reader.ok() || bitSize > reader.remaining())
        return false;
    const uint8_t *bits = data + reader.offset();
    reader.skip(bitSize);
    if (!reader.ok() || tailOffset > tailLength || byteSize > tailLength - tailOffset || (byteSize > 0 && !tail))
        return false;
    const uint8_t *bytes = byteSize > 0 ? tail + tailOffset : nullptr;
    m_message = bdReference<bdMessage>(new bdMessage(type, bits, bitSize, true, bytes, byteSize));
    if (m_message.isNull())
        return false;
    m_sequenceNumber = bdSequenceNumber(wireNumber);
    tailOffset += byteSize;
    offset = reader.offset();
    return true;
}
