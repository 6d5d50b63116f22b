#include "Nimbrel/bdSocket/bdQoSPackets.h"

#include <cstring>

#include "Nimbrel/bdPlatform/bdPlatformClock.h"
#include "Nimbrel/bdPlatform/bdPlatformLog.h"
#include "Nimbrel/bdSocket/bdPacketCodec.h"

static constexpr const char *LOG_CHANNEL = "bdSocket/qos";

bool bdQoSRequestPacket::serialize(void *buffer, uint32_t size, uint32_t offset, uint32_t *newOffset) const
{
    bdPacketWriter writer(buffer, size, offset);
    writer.value(m_type);
    writer.value(m_timestamp);
    writer.value(m_probeID);
    writer.value(m_sessionKey);
    *newOffset = writer.ok() ? writer.offset() : offset;
    return writer.ok();
}

bool bdQoSRequestPacket::deserialize(const void *buffer, uint32_t size, uint32_t offset, uint32_t *newOffset)
{
    bdPacketReader reader(buffer, size, offset);
    reader.value(m_type);
    reader.value(m_timestamp);
    reader.value(m_probeID);
    reader.value(m_sessionKey);
    *newOffset = reader.ok() ? reader.offset() : offset;
    return reader.ok();
}

bool bdQoSReplyPacket::serialize(void *buffer, uint32_t size, uint32_t offset, uint32_t *newOffset) const
{
    bdPacketWriter writer(buffer, size, offset);
    writer.value(m_type);
    writer.value(m_probeID);
    writer.value(m_timestamp);
    writer.value(m_enabled);
    writer.value(m_dataSize);
    writer.bytes(m_data, m_dataSize);
    *newOffset = writer.ok() ? writer.offset() : offset;
    return writer.ok();
}

bool bdQoSReplyPacket::deserialize(const void *buffer, uint32_t size, uint32_t offset, uint32_t *newOffset)
{
    *newOffset = offset;
    bdPacketReader reader(buffer, size, offset);
    reader.value(m_type);
    reader.value(m_probeID);
    reader.value(m_timestamp);
    reader.value(m_enabled);
    uint32_t dataSize = 0;
    reader.value(dataSize);
    if (!reader.ok())
        return false;
    if (reader.remaining() != dataSize) {
        bdLogWarn(LOG_CHANNEL, "Received a packet with invalid dataSize!");
        return false;
    }
    clearData();
    if (dataSize > 0) {
        m_data = static_cast<uint8_t *>(bdMemory::allocate(dataSize));
        if (!m_data) {
            bdLogWarn(LOG_CHANNEL, "Failed to allocate data buffer.");
            return false;
        }
        reader.bytes(m_data, dataSize);
        m_dataSize = dataSize;
    }
    *newOffset = reader.offset();
    return reader.ok();
}

uint32_t bdQoSReplyPacket::getEmptySize()
{
    static const uint32_t s_emptySize = [] {
        bdQoSReplyPacket empty;
        return empty.getSerializedSize();
    }();
    return s_emptySize;
}

bool bdQoSReplyPacket::setData(const void *data, uint32_t size)
{
    if (size > MAX_SIZE - getEmptySize()) {
        bdLogWarn(LOG_CHANNEL, "Attempted to set more data then available.");
        return false;
    }
    clearData();
    if (size == 0 || !data)
        return true;
    m_data = static_cast<uint8_t *>(bdMemory::allocate(size));
    if (!m_data) {
        bdLogWarn(LOG_CHANNEL, "Failed to allocate data buffer.");
        return false;
    }
    std::memcpy(m_data, data, size);
    m_dataSize = size;
    return true;
}

uint32_t bdQoSReplyPacket::getSerializedSize()
{
    uint32_t end = 0;
    serialize(nullptr, 0, 0, &end);
    m_serializedSize = end;
    return m_serializedSize;
}

float bdQoSReplyPacket::getElapsedSeconds() const
{
    return bdPlatformClock::elapsedSeconds(m_timestamp, bdPlatformClock::ticks());
}

void bdQoSReplyPacket::clearData()
{
    if (m_data)
        bdMemory::deallocate(m_data);
    m_data = nullptr;
    m_dataSize = 0;
}
