#pragma once
// The bit-packed sibling of the byte buffer used by the authentication service. Bit i of the
// stream is bit i mod 8 of byte i / 8; the first bit is the type-check flag, so reading starts
// at bit 1. Type tags are five bits, and ranged integers take exactly the bits their range
// needs.
#include <cstdint>

#include "Nimbrel/bdCore/bdReferencable.h"

class bdBitBuffer : public bdReferencable {
public:
    bdBitBuffer(uint32_t capacityBits, bool typeChecked);
    // withFlagBit: received bits whose first bit is the flag; otherwise a 0 flag and the bits.
    bdBitBuffer(const void *bits, uint32_t numBits, bool withFlagBit);
    ~bdBitBuffer() override;

    bool writeBits(const void *src, uint32_t n);
    // Fails (and sets the read error) when fewer than n bits were written after the position.
    bool readBits(void *dst, uint32_t n);
    bool writeDataType(uint32_t code);
    bool readDataType(uint32_t expected);
    bool writeRangedUInt32(uint32_t value, uint32_t min, uint32_t max, bool typed);
    bool readRangedUInt32(uint32_t *value, uint32_t min, uint32_t max, bool typed);
    bool writeInt32(int32_t value);
    bool writeUInt32(uint32_t value);
    bool readInt32(int32_t *value);
    bool readUInt32(uint32_t *value);

    void setTypeCheck(bool typeChecked) { m_typeChecked = typeChecked; }
    bool getTypeCheck() const { return m_typeChecked; }
    const uint8_t *getData() const { return m_data; }
    // The bytes that hold the written bits.
    uint32_t getDataSize() const { return m_bitsWritten / 8 + (m_bitsWritten % 8 != 0); }
    uint32_t getNumBitsWritten() const { return m_bitsWritten; }
    // The written bits after the read position.
    uint32_t getNumBitsUnread() const { return m_readPos < m_bitsWritten ? m_bitsWritten - m_readPos : 0; }
    bool hasReadError() const { return m_readError; }

    // The bits a value of the range [min, max] takes.
    static uint32_t rangeBits(uint32_t min, uint32_t max);

private:
    bool reserveBytes(uint32_t bytes);

    uint8_t *m_data = nullptr;
    uint32_t m_capacity = 0;
    uint32_t m_byteSize = 0;
    uint32_t m_writePos = 0;
    uint32_t m_bitsWritten = 0;
    uint32_t m_readPos = 0;
    bool m_readError = false;
    bool m_typeChecked = false;
};
