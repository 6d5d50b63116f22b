#pragma once
// Text and byte helpers of the library.
#include <cstdint>

// Formats with truncation; returns the length the whole text needs (>= size means it was cut).
int bdSnprintf(char *buffer, uint32_t size, const char *format, ...) __attribute__((format(printf, 3, 4)));

// Lower-case hex pairs, a space before every byte whose index is a non-zero multiple of 4.
// The length written; 0 as soon as a pair does not fit.
uint32_t bdBytesToHexString(const uint8_t *bytes, uint32_t count, char *buffer, uint32_t size);

// -1 or 1 at the first differing byte (compared unsigned), 0 when all n are equal.
int bdMemCompare(const void *a, const void *b, uint32_t n);

// A value from the system's cryptographic random source; 0 when none can be drawn.
uint32_t bdRandomUInt32();

class bdBase64 {
public:
    static uint32_t encodedSize(uint32_t count) { return 4 * ((count + 2) / 3) + 1; }
    // Standard alphabet with '=' padding, NUL-terminated; out holds encodedSize(count) bytes.
    static void encode(const uint8_t *bytes, uint32_t count, char *out);
};
