#pragma once
// One datagram payload of a reliable connection: the 2-byte length of the data section, the
// verification tag and the chunks (the data section), then the tail with the byte payloads of
// the DATA chunks in chunk order.
#include <cstdint>

#include "Nimbrel/bdConnection/bdChunk.h"
#include "Nimbrel/bdCore/bdLinkedList.h"

class bdPacket {
public:
    // Data-section length and verification tag.
    static constexpr uint32_t HEADER_SIZE = 6;
    static constexpr uint32_t MAX_CHUNKS = 100;

    // For reading.
    bdPacket() = default;
    // For building: chunks may take sizeLimit - 6 bytes, counted from the 6 of the header.
    bdPacket(uint32_t verificationTag, uint32_t sizeLimit);
    bdPacket(const bdPacket &) = delete;
    bdPacket &operator=(const bdPacket &) = delete;

    // Appends the chunk while it fits the size limit.
    bool addChunk(const bdReference<bdChunk> &chunk);
    // Takes the first chunk off the list.
    bool removeChunk(bdReference<bdChunk> &chunk);
    bool isEmpty() const { return m_chunks.isEmpty(); }
    uint32_t getVerificationTag() const { return m_verificationTag; }

    // The packet's length, 0 when it does not fit the capacity.
    uint32_t serialize(uint8_t *buffer, uint32_t capacity) const;
    // Reads a received datagram; false (with no chunks kept) for anything malformed.
    bool deserialize(const uint8_t *data, uint32_t length);

private:
    bool readChunks(const uint8_t *data, uint32_t length, uint32_t dataEnd);

    bdLinkedList<bdReference<bdChunk>> m_chunks;
    uint32_t m_verificationTag = 0;
    uint32_t m_chunkLimit = 0;
    uint32_t m_used = HEADER_SIZE;
};
