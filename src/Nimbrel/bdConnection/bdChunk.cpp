/*
 * Serializing writes type and flags, then the body, and lets finish turn a writer failure into
 * length 0; deserializing checks room and type before the body and hands back the new offset only
 * on success.
 */
#include "Nimbrel/bdConnection/bdChunk.h"

#include "Nimbrel/bdSocket/bdPacketCodec.h"

void bdChunk::writeHeader(bdPacketWriter &writer, uint8_t flags) const
{
    writer.value(static_cast<uint8_t>(m_type));
    writer.value(flags);
}

bool bdChunk::readHeader(bdPacketReader &reader, uint32_t length)
{
    // The offset test comes first so that the unsigned subtraction cannot wrap: offset 10 with
    // length 8 fails here instead of leaving 4294967294 bytes.
    if (reader.offset() > length || length - reader.offset() < MIN_SIZE)
        return false;
    uint8_t type = 0;
    reader.value(type);
    reader.value(m_flags);
    return reader.ok() && type == m_type;
}

uint32_t bdChunk::finish(const bdPacketWriter &writer)
{
    return writer.ok() ? writer.offset() : 0;
}

uint32_t bdControlChunk::serialize(uint8_t *buffer, uint32_t capacity) const
{
    bdPacketWriter writer(buffer, capacity, 0);
    writeHeader(writer, 0);
    writer.value(static_cast<uint16_t>(0));
    return finish(writer);
}

bool bdControlChunk::deserialize(const uint8_t *data, uint32_t length, uint32_t &offset)
{
    bdPacketReader reader(data, length, offset);
    if (!readHeader(reader, length))
        return false;
    reader.skip(sizeof(uint16_t));
    if (!reader.ok())
        return false;
    offset = reader.offset();
    return true;
}
