#pragma once
// The chunk that carries one message. Its byte payload travels in the packet's tail, after
// the data section; the bit payload stays in the chunk.
#include <cstdint>

#include "Nimbrel/bdConnection/bdChunk.h"
#include "Nimbrel/bdConnection/bdMessage.h"
#include "Nimbrel/bdCore/bdSequenceNumber.h"

class bdDataChunk : public bdChunk {
public:
    enum : uint8_t {
        BD_DC_UNRELIABLE = 0x01,
        BD_DC_BIT_PAYLOAD = 0x02,
        BD_DC_BYTE_PAYLOAD = 0x04,
    };
    // Type, flags, message type and sequence number.
    static constexpr uint32_t FIXED_SIZE = 5;

    // For reading.
    bdDataChunk() : bdChunk(BD_CT_DATA) {}
    // The flags follow from the message; the send window numbers the chunk.
    bdDataChunk(const bdReference<bdMessage> &message, bool unreliable);

    uint32_t serialize(uint8_t *buffer, uint32_t capacity) const override;
    // A DATA chunk is read only with its packet's tail (the overload below); without one a byte
    // payload does not fit.
    bool deserialize(const uint8_t *data, uint32_t length, uint32_t &offset) override;
    // Also takes the byte payload from tail[tailOffset...tailLength) and moves tailOffset past it.
    bool deserialize(const uint8_t *data, uint32_t length, uint32_t &offset, const uint8_t *tail,
                     uint32_t tailLength, uint32_t &tailOffset);
    // The chunk and its byte payload.
    uint32_t getSerializedSize() const override;

    const bdReference<bdMessage> &getMessage() const { return m_message; }
    bool isUnreliable() const { return (m_flags & BD_DC_UNRELIABLE) != 0; }
    bool hasBytePayload() const { return (m_flags & BD_DC_BYTE_PAYLOAD) != 0; }
    const bdSequenceNumber &getSequenceNumber() const { return m_sequenceNumber; }
    void setSequenceNumber(const bdSequenceNumber &number) { m_sequenceNumber = number; }
    // The number as it travels.
    uint16_t getWireSequenceNumber() const { return static_cast<uint16_t>(m_sequenceNumber.getValue() & 0xFFFF); }

private:
    bdReference<bdMessage> m_message;
    bdSequenceNumber m_sequenceNumber;
};
