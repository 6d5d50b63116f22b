#pragma once
// Bounds-checked raw values in a caller's byte array at an offset, in native (little-endian)
// order. Every call reports the offset after it in newOffset. With a null array the append
// calls only measure.
#include <cstdint>

class bdBytePacker {
public:
    static bool appendBuffer(void *dst, uint32_t dstSize, uint32_t offset, uint32_t *newOffset, const void *src,
                             uint32_t n);
    static bool removeBuffer(const void *src, uint32_t srcSize, uint32_t offset, uint32_t *newOffset, void *dst,
                             uint32_t n);

    static bool appendUInt8(void *dst, uint32_t dstSize, uint32_t offset, uint32_t *newOffset, uint8_t value);
    static bool appendUInt32(void *dst, uint32_t dstSize, uint32_t offset, uint32_t *newOffset, uint32_t value);
    static bool removeUInt8(const void *src, uint32_t srcSize, uint32_t offset, uint32_t *newOffset, uint8_t *value);
    static bool removeUInt16(const void *src, uint32_t srcSize, uint32_t offset, uint32_t *newOffset,
                             uint16_t *value);
    static bool removeUInt32(const void *src, uint32_t srcSize, uint32_t offset, uint32_t *newOffset,
                             uint32_t *value);

    static bool skipBytes(const void *array, uint32_t size, uint32_t offset, uint32_t *newOffset, uint32_t n);
    static bool rewindBytes(const void *array, uint32_t size, uint32_t offset, uint32_t *newOffset, uint32_t n);

    // Below 128 one byte; otherwise two: (v >> 8) | 0x80, then v & 0xFF.
    static bool appendEncodedUInt16(void *dst, uint32_t dstSize, uint32_t offset, uint32_t *newOffset,
                                    uint16_t value);
    static bool removeEncodedUInt16(const void *src, uint32_t srcSize, uint32_t offset, uint32_t *newOffset,
                                    uint16_t *value);
};
