#pragma once
// One application message of a reliable connection: a type byte, an optional bit payload (its
// first bit the type-check flag) and an optional byte payload.
#include <cstdint>

#include "Nimbrel/bdCore/bdBitBuffer.h"
#include "Nimbrel/bdCore/bdByteBuffer.h"
#include "Nimbrel/bdCore/bdReferencable.h"

class bdMessage : public bdReferencable {
public:
    // The bit payload is built over bitDataSize bytes (their first bit the type-check flag when
    // typeChecked is set); the byte payload is copied. A null pointer or zero size leaves that
    // payload absent.
    bdMessage(uint8_t type, const void *bitData, uint32_t bitDataSize, bool typeChecked, const void *byteData,
              uint32_t byteDataSize);

    uint8_t getType() const { return m_type; }
    // Creates an empty bit buffer with the remembered type-check flag when there is none.
    bdReference<bdBitBuffer> getBitBuffer();
    bool hasBitBuffer() const { return m_bitBuffer.notNull(); }
    bdReference<bdByteBuffer> getByteBuffer() const { return m_byteBuffer; }
    bool hasByteBuffer() const { return m_byteBuffer.notNull(); }

    // The bytes of each payload as they travel (0 when absent); the bit payload travels only
    // when it holds more than its type-check bit.
    uint32_t getBitPayloadSize() const;
    uint32_t getBytePayloadSize() const;
    const uint8_t *getBitPayload() const { return m_bitBuffer.notNull() ? m_bitBuffer->getData() : nullptr; }
    const uint8_t *getBytePayload() const { return m_byteBuffer.notNull() ? m_byteBuffer->getData() : nullptr; }
    // The size a connection limits: both payloads.
    uint32_t getSize() const { return getBitPayloadSize() + getBytePayloadSize(); }

private:
    uint8_t m_type;
    bdReference<bdBitBuffer> m_bitBuffer;
    bool m_typeChecked;
    bdReference<bdByteBuffer> m_byteBuffer;
};
