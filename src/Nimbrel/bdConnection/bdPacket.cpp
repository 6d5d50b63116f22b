#include "Nimbrel/bdConnection/bdPacket.h"

#include "Nimbrel/bdConnection/bdDataChunk.h"
#include "Nimbrel/bdConnection/bdHandshakeChunks.h"
#include "Nimbrel/bdConnection/bdSAckChunk.h"
#include "Nimbrel/bdPlatform/bdPlatformLog.h"
#include "Nimbrel/bdSocket/bdPacketCodec.h"

static constexpr const char *LOG_CHANNEL = "bdConnection/packet";
// The verification tag counts towards the data-section length.
static constexpr uint32_t TAG_SIZE = 4;

bdPacket::bdPacket(uint32_t verificationTag, uint32_t sizeLimit)
    : m_verificationTag(verificationTag), m_chunkLimit(sizeLimit > HEADER_SIZE ? sizeLimit - HEADER_SIZE : 0)
{
}

bool bdPacket::addChunk(const bdReference<bdChunk> &chunk)
{
    if (chunk.isNull())
        return false;
    const uint32_t size = chunk->getSerializedSize();
    if (size == 0 || size > m_chunkLimit || m_used > m_chunkLimit - size)
        return false;
    if (!m_chunks.insertAfter(m_chunks.getTail(), chunk))
        return false;
    m_used += size;
    return true;
}

bool bdPacket::removeChunk(bdReference<bdChunk> &chunk)
{
    if (m_chunks.isEmpty())
        return false;
    chunk = m_chunks.getHead()->value;
    m_chunks.removeHead();
    return true;
}

uint32_t bdPacket::serialize(uint8_t *buffer, uint32_t capacity) const
{
    if (!buffer || capacity < HEADER_SIZE)
        return 0;
    bdPacketWriter header(buffer, capacity, sizeof(uint16_t));
    header.value(m_verificationTag);
    uint32_t offset = HEADER_SIZE;
    uint32_t dataSection = TAG_SIZE;
    uint32_t roomUsed = 0;
    for (auto *node = m_chunks.getHead(); node; node = node->next) {
        const bdChunk &chunk = *node->value;
        const uint32_t size = chunk.getSerializedSize();
        if (capacity - HEADER_SIZE - roomUsed < size) {
            bdLogWarn(LOG_CHANNEL, "Buffer not big enough for all chunks.");
            return 0;
        }
        const uint32_t written = chunk.serialize(buffer + offset, capacity - offset);
        if (written == 0)
            return 0;
        roomUsed += size;
        offset += written;
        dataSection += written;
    }
    for (auto *node = m_chunks.getHead(); node; node = node->next) {
        if (node->value->getType() != BD_CT_DATA)
            continue;
        const bdDataChunk &data = static_cast<const bdDataChunk &>(*node->value);
        if (!data.hasBytePayload())
            continue;
        const bdMessage &message = *data.getMessage();
        bdPacketWriter tail(buffer, capacity, offset);
        tail.bytes(message.getBytePayload(), message.getBytePayloadSize());
        if (!tail.ok())
            return 0;
        offset = tail.offset();
    }
    if (dataSection > UINT16_MAX) {
        bdLogError(LOG_CHANNEL, "Encrypted data section size too big to fit in bdUInt16.");
        return 0;
    }
    bdPacketWriter length(buffer, capacity, 0);
    length.value(static_cast<uint16_t>(dataSection));
    return header.ok() && length.ok() ? offset : 0;
}

static bdChunk *bdPacket_CreateChunk(uint8_t type)
{
    switch (type) {
    case BD_CT_DATA:
        return new bdDataChunk();
    case BD_CT_INIT:
        return new bdInitChunk();
    case BD_CT_INIT_ACK:
        return new bdInitAckChunk();
    case BD_CT_SACK:
        return new bdSAckChunk();
    case BD_CT_HEARTBEAT:
        return new bdHeartbeatChunk();
    case BD_CT_HEARTBEAT_ACK:
        return new bdHeartbeatAckChunk();
    case BD_CT_SHUTDOWN:
        return new bdShutdownChunk();
    case BD_CT_SHUTDOWN_ACK:
        return new bdShutdownAckChunk();
    case BD_CT_SHUTDOWN_COMPLETE:
        return new bdShutdownCompleteChunk();
    case BD_CT_COOKIE_ECHO:
        return new bdCookieEchoChunk();
    case BD_CT_COOKIE_ACK:
        return new bdCookieAckChunk();
    default:
        return nullptr;
    }
}

bool bdPacket::deserialize(const uint8_t *data, uint32_t length)
{
    m_chunks.clear();
    if (!data || length <= HEADER_SIZE)
        return false;
    uint16_t dataSection = 0;
    bdPacketReader header(data, length, 0);
    header.value(dataSection);
    // The data section holds at least the tag and ends inside the datagram.
    if (dataSection < TAG_SIZE || dataSection > length - sizeof(uint16_t))
        return false;
    header.value(m_verificationTag);
    if (!header.ok() || !readChunks(data, length, sizeof(uint16_t) + dataSection)) {
        m_chunks.clear();
        return false;
    }
    return true;
}

bool bdPacket::readChunks(const uint8_t *data, uint32_t length, uint32_t dataEnd)
{
    uint32_t offset = HEADER_SIZE;
    uint32_t tailOffset = dataEnd;
    for (uint32_t count = 0; offset < dataEnd && count < MAX_CHUNKS; ++count) {
        const uint8_t type = data[offset];
        if (type == BD_CT_FILLER) {
            ++offset;
            continue;
        }
        // Neither has a format, so nothing after them can be found.
        if (type == BD_CT_ABORT || type == BD_CT_ERROR) {
            bdLogWarn(LOG_CHANNEL, type == BD_CT_ABORT ? "Not implemented! (BD_CT_ABORT)"
                                                       : "Not implemented! (BD_CT_ERROR)");
            return true;
        }
        bdReference<bdChunk> chunk(bdPacket_CreateChunk(type));
        if (chunk.isNull()) {
            bdLogWarn(LOG_CHANNEL, "unknown chunk type.");
            return false;
        }
        const bool read = type == BD_CT_DATA
                              ? static_cast<bdDataChunk &>(*chunk).deserialize(data, dataEnd, offset, data, length,
                                                                               tailOffset)
                              : chunk->deserialize(data, dataEnd, offset);
        if (!read) {
            bdLogWarn(LOG_CHANNEL, "Chunk deserialization failed.");
            return false;
        }
        if (!m_chunks.insertAfter(m_chunks.getTail(), chunk))
            return false;
    }
    return true;
}
