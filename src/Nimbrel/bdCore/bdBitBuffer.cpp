/*
 * Packs values bit by bit into a growing byte array, filling each byte from its lowest bit, and
 * reads them back through a separate position. Bit 0 says whether the buffer is type-checked, so
 * reading starts at bit 1. In a checked buffer a type code precedes each typed value and the
 * reader compares it with the type it expects. Ranged values are stored as offsets from their
 * minimum in as few bits as the range needs, so a reader must repeat the writer's calls in the
 * same order with the same limits.
 */
#include "Nimbrel/bdCore/bdBitBuffer.h"

#include <bit>
#include <cstring>

#include "Nimbrel/bdCore/bdByteBuffer.h"
#include "Nimbrel/bdPlatform/bdPlatformLog.h"

static constexpr const char *LOG_CHANNEL = "bdCore/bitBuffer";
// The range 0 to 31 makes a type code five bits wide.
static constexpr uint32_t TYPE_TAG_MAX = 31;

static uint32_t bdBitBuffer_BytesFor(uint32_t bits)
{
    // Adding the remainder test instead of 7 before dividing avoids wrapping near UINT32_MAX; 9
    // bits give 2 bytes.
    return bits / 8 + (bits % 8 != 0);
}

// count (at most 8) bits of an array starting at bit position; reads a second byte only when
// the bits straddle one.
static uint8_t bdBitBuffer_Extract(const uint8_t *bytes, uint32_t position, uint32_t count)
{
    const uint32_t shift = position % 8;
    uint32_t window = bytes[position / 8];
    if (shift + count > 8)
        window |= static_cast<uint32_t>(bytes[position / 8 + 1]) << 8;
    // Position 6 with count 4 takes bits 6 and 7 of one byte as the low half and bits 0 and 1 of
    // the next as the high half.
    return static_cast<uint8_t>((window >> shift) & ((1u << count) - 1));
}

uint32_t bdBitBuffer::rangeBits(uint32_t min, uint32_t max)
{
    // The limits 10 and 13 differ by 3, which needs 2 bits. Equal limits need none, since the
    // reader already knows the value.
    return max == min ? 0 : static_cast<uint32_t>(std::bit_width(max - min));
}

bdBitBuffer::bdBitBuffer(uint32_t capacityBits, bool typeChecked) : m_typeChecked(typeChecked)
{
    reserveBytes(bdBitBuffer_BytesFor(capacityBits));
    const uint8_t flag = typeChecked ? 1 : 0;
    writeBits(&flag, 1);
    m_readPos = 1;
}

bdBitBuffer::bdBitBuffer(const void *bits, uint32_t numBits, bool withFlagBit)
{
    // Here the input already carries the flag in its bit 0 and is copied whole. Otherwise a 0 flag
    // is written first and the payload follows from bit 1.
    if (withFlagBit && numBits > 0 && bits) {
        const uint32_t bytes = bdBitBuffer_BytesFor(numBits);
        if (reserveBytes(bytes)) {
            std::memcpy(m_data, bits, bytes);
            m_byteSize = bytes;
            m_writePos = numBits;
            m_bitsWritten = numBits;
            m_typeChecked = (m_data[0] & 1) != 0;
        }
    } else {
        const uint8_t flag = 0;
        writeBits(&flag, 1);
        if (bits)
            writeBits(bits, numBits);
    }
    m_readPos = 1;
}

bdBitBuffer::~bdBitBuffer()
{
    // Login requests and replies travel in bit buffers: clear them before the memory goes.
    if (m_data)
        explicit_bzero(m_data, m_capacity);
    bdMemory::deallocate(m_data);
}

// Grows to max(2 x capacity, bytes); new bytes start zeroed.
bool bdBitBuffer::reserveBytes(uint32_t bytes)
{
    if (bytes <= m_capacity)
        return true;
    // Doubling stops at UINT32_MAX rather than wrapping to a small size.
    const uint32_t doubled = m_capacity > UINT32_MAX / 2 ? UINT32_MAX : m_capacity * 2;
    const uint32_t capacity = doubled > bytes ? doubled : bytes;
    uint8_t *data = static_cast<uint8_t *>(m_data ? bdMemory::reallocate(m_data, capacity) : bdMemory::allocate(capacity));
    // The members change only after the allocation succeeds, so a failure leaves m_data and
    // m_capacity as they were.
    if (!data)
        return false;
    std::memset(data + m_capacity, 0, capacity - m_capacity);
    m_data = data;
    m_capacity = capacity;
    return true;
}

bool bdBitBuffer::writeBits(const void *src, uint32_t n)
{
    if (n == 0)
        return true;
    // Keeps the position sums below from wrapping.
    if (n > UINT32_MAX - m_writePos)
        return false;
    const uint32_t lastByte = (m_writePos + n - 1) / 8;
    if (!reserveBytes(lastByte + 1))
        return false;
    // The last byte may be only partly filled, so it is zeroed on first use and the bits past the
    // write read as 0.
    if (lastByte >= m_byteSize) {
        m_data[lastByte] = 0;
        m_byteSize = lastByte + 1;
    }
    const uint8_t *source = static_cast<const uint8_t *>(src);
    uint32_t left = n;
    while (left > 0) {
        const uint32_t shift = m_writePos % 8;
        // Each pass stops at the end of the target byte: 10 bits written from position 6 go as 2,
        // then 8.
        const uint32_t chunk = left < 8 - shift ? left : 8 - shift;
        const uint8_t bits = bdBitBuffer_Extract(source, n - left, chunk);
        const uint8_t mask = static_cast<uint8_t>(((1u << chunk) - 1) << shift);
        uint8_t &target = m_data[m_writePos / 8];
        // The mask replaces only the bits being written and keeps their neighbours; shift 6 with a
        // chunk of 2 gives mask 0xC0.
        target = static_cast<uint8_t>((target & ~mask) | (bits << shift));
        m_writePos += chunk;
        left -= chunk;
        if (m_writePos > m_bitsWritten)
            m_bitsWritten = m_writePos;
    }
    return true;
}

bool bdBitBuffer::readBits(void *dst, uint32_t n)
{
    if (n == 0)
        return true;
    // The first test guards the subtraction, as m_readPos is 1 even if the constructor could store
    // nothing. A failed read sets m_readError and does not move the position.
    if (m_readPos > m_bitsWritten || n > m_bitsWritten - m_readPos ||
        bdBitBuffer_BytesFor(m_readPos + n) > m_byteSize) {
        m_readError = true;
        return false;
    }
    uint8_t *out = static_cast<uint8_t *>(dst);
    uint32_t left = n;
    for (uint32_t i = 0; left > 0; ++i) {
        const uint32_t count = left < 8 ? left : 8;
        // Output is packed from the first byte of dst. A partial last byte gets zero high bits,
        // and bytes after it are untouched, so callers reading narrow values into an integer zero
        // it first.
        out[i] = bdBitBuffer_Extract(m_data, m_readPos, count);
        m_readPos += count;
        left -= count;
    }
    return true;
}

bool bdBitBuffer::writeDataType(uint32_t code)
{
    // Passing typed as false keeps writeRangedUInt32 from calling back here for a tag of its own.
    return !m_typeChecked || writeRangedUInt32(code, 0, TYPE_TAG_MAX, false);
}

bool bdBitBuffer::readDataType(uint32_t expected)
{
    if (!m_typeChecked)
        return true;
    uint32_t code = 0;
    if (!readRangedUInt32(&code, 0, TYPE_TAG_MAX, false))
        return false;
    if (code != expected) {
        bdLogWarn(LOG_CHANNEL, "Expected: %s , read: %s ", bdDataTypeName(static_cast<int>(expected)),
                  bdDataTypeName(static_cast<int>(code)));
        return false;
    }
    return true;
}

static uint32_t bdBitBuffer_Clamp(uint32_t value, uint32_t min, uint32_t max)
{
    return value < min ? min : (value > max ? max : value);
}

bool bdBitBuffer::writeRangedUInt32(uint32_t value, uint32_t min, uint32_t max, bool typed)
{
    if (typed) {
        if (!writeDataType(BD_DT_RANGED_UINT32))
            return false;
        // A checked buffer also carries both limits, each with its own tag: 5 + 37 + 37 = 79 bits
        // ahead of the value.
        if (m_typeChecked && !(writeUInt32(min) && writeUInt32(max)))
            return false;
    }
    // A value outside the limits is stored as the nearest one: for 10 to 13, 12 becomes offset 2
    // and 20 becomes offset 3.
    const uint32_t offset = bdBitBuffer_Clamp(value, min, max) - min;
    return writeBits(&offset, rangeBits(min, max));
}

bool bdBitBuffer::readRangedUInt32(uint32_t *value, uint32_t min, uint32_t max, bool typed)
{
    if (typed) {
        if (!readDataType(BD_DT_RANGED_UINT32))
            return false;
        if (m_typeChecked) {
            uint32_t readMin = 0;
            uint32_t readMax = 0;
            if (!readUInt32(&readMin) || !readUInt32(&readMax))
                return false;
            // Differing limits are only logged; decoding goes on with the caller's own range.
            if (readMin != min || readMax != max)
                bdLogWarn(LOG_CHANNEL, "Range error. Expected: (%u,%u), read: (%u,%u)", min, max, readMin, readMax);
        }
    }
    uint32_t offset = 0;
    // The bit width can hold more than the range: 0 to 4 takes 3 bits, so a stored 7 is clamped to
    // 4 below.
    if (!readBits(&offset, rangeBits(min, max)))
        return false;
    *value = bdBitBuffer_Clamp(offset + min, min, max);
    return true;
}

bool bdBitBuffer::writeInt32(int32_t value)
{
    return writeDataType(BD_DT_INT32) && writeBits(&value, 32);
}

bool bdBitBuffer::writeUInt32(uint32_t value)
{
    return writeDataType(BD_DT_UINT32) && writeBits(&value, 32);
}

bool bdBitBuffer::readInt32(int32_t *value)
{
    int32_t read_ = 0;
    // Reading into a local leaves the caller's value unchanged when the tag or the bits fail.
    if (!readDataType(BD_DT_INT32) || !readBits(&read_, 32))
        return false;
    *value = read_;
    return true;
}

bool bdBitBuffer::readUInt32(uint32_t *value)
{
    uint32_t read_ = 0;
    if (!readDataType(BD_DT_UINT32) || !readBits(&read_, 32))
        return false;
    *value = read_;
    return true;
}
