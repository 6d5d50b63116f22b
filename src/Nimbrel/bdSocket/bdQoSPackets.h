#pragma once
// The datagrams of QoS probing: a 17-byte request (type 40) and a reply (type 41) of 18 bytes
// plus the answering host's published data.
#include <cstdint>

#include "Nimbrel/bdCore/bdMemory.h"

enum : uint8_t {
    BD_QOS_REQUEST_PACKET = 40,
    BD_QOS_REPLY_PACKET = 41,
};

class bdQoSRequestPacket {
public:
    static constexpr uint32_t SIZE = 17;

    bdQoSRequestPacket() = default;
    bdQoSRequestPacket(uint64_t timestamp, uint32_t probeID, uint32_t sessionKey)
        : m_type(BD_QOS_REQUEST_PACKET), m_timestamp(timestamp), m_probeID(probeID), m_sessionKey(sessionKey)
    {
    }
    bool serialize(void *buffer, uint32_t size, uint32_t offset, uint32_t *newOffset) const;
    bool deserialize(const void *buffer, uint32_t size, uint32_t offset, uint32_t *newOffset);

    uint8_t getType() const { return m_type; }
    uint64_t getTimestamp() const { return m_timestamp; }
    uint32_t getProbeID() const { return m_probeID; }
    uint32_t getSessionKey() const { return m_sessionKey; }

private:
    uint8_t m_type = 0;
    uint64_t m_timestamp = 0;
    uint32_t m_probeID = 0;
    uint32_t m_sessionKey = 0;
};

class bdQoSReplyPacket {
public:
    static constexpr uint32_t MAX_SIZE = 1288;

    bdQoSReplyPacket() = default;
    bdQoSReplyPacket(const bdQoSReplyPacket &) = delete;
    bdQoSReplyPacket &operator=(const bdQoSReplyPacket &) = delete;
    ~bdQoSReplyPacket() { clearData(); }

    bool serialize(void *buffer, uint32_t size, uint32_t offset, uint32_t *newOffset) const;
    // The bytes after dataSize must be exactly dataSize bytes.
    bool deserialize(const void *buffer, uint32_t size, uint32_t offset, uint32_t *newOffset);

    // Keeps a copy of at most 1,270 bytes; zero bytes clear the data.
    bool setData(const void *data, uint32_t size);
    const uint8_t *getData() const { return m_data; }
    uint32_t getDataSize() const { return m_dataSize; }
    // The serialised length with the data.
    uint32_t getSerializedSize();
    // Seconds from the echoed timestamp to now on the high-resolution clock.
    float getElapsedSeconds() const;
    // The serialised length of a reply without data, measured once.
    static uint32_t getEmptySize();

    void setProbeID(uint32_t probeID) { m_probeID = probeID; }
    uint32_t getProbeID() const { return m_probeID; }
    void setTimestamp(uint64_t timestamp) { m_timestamp = timestamp; }
    uint64_t getTimestamp() const { return m_timestamp; }
    void setEnabled(bool enabled) { m_enabled = enabled ? 1 : 0; }
    bool getEnabled() const { return m_enabled != 0; }
    uint8_t getType() const { return m_type; }

private:
    void clearData();

    uint8_t m_type = BD_QOS_REPLY_PACKET;
    uint32_t m_probeID = 0;
    uint64_t m_timestamp = 0;
    uint8_t m_enabled = 1;
    uint32_t m_dataSize = 0;
    uint8_t *m_data = nullptr;
    uint32_t m_serializedSize = 0;
};
