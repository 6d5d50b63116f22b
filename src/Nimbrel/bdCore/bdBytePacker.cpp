#include "Nimbrel/bdCore/bdBytePacker.h"

#include <cstring>

#include "Nimbrel/bdPlatform/bdPlatformLog.h"

// n bytes fit at offset in an array of size bytes; written so that no sum can wrap.
static bool bdBytePacker_Fits(uint32_t size, uint32_t offset, uint32_t n)
{
    return offset <= size && n <= size - offset;
}

bool bdBytePacker::appendBuffer(void *dst, uint32_t dstSize, uint32_t offset, uint32_t *newOffset, const void *src,
                                uint32_t n)
{
    *newOffset = offset + n;
    if (!dst || !src)
        return true;
    if (!bdBytePacker_Fits(dstSize, offset, n)) {
        bdLogWarn("byte packer", "Not enough room left to write %u bytes.", n);
        return false;
    }
    std::memcpy(static_cast<uint8_t *>(dst) + offset, src, n);
    return true;
}

bool bdBytePacker::removeBuffer(const void *src, uint32_t srcSize, uint32_t offset, uint32_t *newOffset, void *dst,
                                uint32_t n)
{
    *newOffset = offset + n;
    if (!dst || !src)
        return true;
    if (!bdBytePacker_Fits(srcSize, offset, n)) {
        bdLogWarn("byte packer", "Not enough data left to read %u bytes.", n);
        return false;
    }
    std::memcpy(dst, static_cast<const uint8_t *>(src) + offset, n);
    return true;
}

bool bdBytePacker::appendUInt8(void *dst, uint32_t dstSize, uint32_t offset, uint32_t *newOffset, uint8_t value)
{
    return appendBuffer(dst, dstSize, offset, newOffset, &value, sizeof(value));
}

bool bdBytePacker::appendUInt32(void *dst, uint32_t dstSize, uint32_t offset, uint32_t *newOffset, uint32_t value)
{
    return appendBuffer(dst, dstSize, offset, newOffset, &value, sizeof(value));
}

bool bdBytePacker::removeUInt8(const void *src, uint32_t srcSize, uint32_t offset, uint32_t *newOffset,
                               uint8_t *value)
{
    return removeBuffer(src, srcSize, offset, newOffset, value, sizeof(*value));
}

bool bdBytePacker::removeUInt16(const void *src, uint32_t srcSize, uint32_t offset, uint32_t *newOffset,
                                uint16_t *value)
{
    return removeBuffer(src, srcSize, offset, newOffset, value, sizeof(*value));
}

bool bdBytePacker::removeUInt32(const void *src, uint32_t srcSize, uint32_t offset, uint32_t *newOffset,
                                uint32_t *value)
{
    return removeBuffer(src, srcSize, offset, newOffset, value, sizeof(*value));
}

bool bdBytePacker::skipBytes(const void *array, uint32_t size, uint32_t offset, uint32_t *newOffset, uint32_t n)
{
    *newOffset = offset + n;
    return array && bdBytePacker_Fits(size, offset, n);
}

bool bdBytePacker::rewindBytes(const void *array, uint32_t size, uint32_t offset, uint32_t *newOffset, uint32_t n)
{
    *newOffset = offset - n;
    return array && offset >= n;
}

bool bdBytePacker::appendEncodedUInt16(void *dst, uint32_t dstSize, uint32_t offset, uint32_t *newOffset,
                                       uint16_t value)
{
    if (value < 0x80)
        return appendUInt8(dst, dstSize, offset, newOffset, static_cast<uint8_t>(value));
    return appendUInt8(dst, dstSize, offset, newOffset, static_cast<uint8_t>((value >> 8) | 0x80)) &&
           appendUInt8(dst, dstSize, *newOffset, newOffset, static_cast<uint8_t>(value & 0xFF));
}

bool bdBytePacker::removeEncodedUInt16(const void *src, uint32_t srcSize, uint32_t offset, uint32_t *newOffset,
                                       uint16_t *value)
{
    uint8_t high = 0;
    if (!removeUInt8(src, srcSize, offset, newOffset, &high)) {
        *value = 0;
        return false;
    }
    if ((high & 0x80) == 0) {
        *value = high;
        return true;
    }
    *value = static_cast<uint16_t>((high & 0x7F) << 8);
    uint8_t low = 0;
    if (!removeUInt8(src, srcSize, *newOffset, newOffset, &low))
        return false;
    *value = static_cast<uint16_t>(*value | low);
    return true;
}
