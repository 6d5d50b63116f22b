#include "Nimbrel/bdCore/bdUtilities.h"

#include <cstdarg>
#include <cstdio>

#include "Nimbrel/bdPlatform/bdPlatformRandom.h"

int bdSnprintf(char *buffer, uint32_t size, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    const int needed = std::vsnprintf(buffer, size, format, args);
    va_end(args);
    return needed;
}

uint32_t bdBytesToHexString(const uint8_t *bytes, uint32_t count, char *buffer, uint32_t size)
{
    static constexpr char DIGITS[] = "0123456789abcdef";
    uint32_t length = 0;
    for (uint32_t i = 0; i < count; ++i) {
        const bool spaced = i > 0 && i % 4 == 0;
        const uint32_t needed = (spaced ? 3 : 2) + 1;
        if (size < needed || length > size - needed)
            return 0;
        if (spaced)
            buffer[length++] = ' ';
        buffer[length++] = DIGITS[bytes[i] >> 4];
        buffer[length++] = DIGITS[bytes[i] & 0x0F];
        buffer[length] = 0;
    }
    if (size > 0)
        buffer[length] = 0;
    return length;
}

int bdMemCompare(const void *a, const void *b, uint32_t n)
{
    const uint8_t *left = static_cast<const uint8_t *>(a);
    const uint8_t *right = static_cast<const uint8_t *>(b);
    for (uint32_t i = 0; i < n; ++i) {
        if (left[i] != right[i])
            return left[i] < right[i] ? -1 : 1;
    }
    return 0;
}

uint32_t bdRandomUInt32()
{
    uint32_t value = 0;
    if (bdPlatformRandom *random = bdPlatformRandom::getInstance()) {
        if (!random->getRandomBytes(&value, sizeof(value)))
            value = 0;
    }
    return value;
}

void bdBase64::encode(const uint8_t *bytes, uint32_t count, char *out)
{
    static constexpr char ALPHABET[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    uint32_t length = 0;
    for (uint32_t i = 0; i < count; i += 3) {
        const uint32_t left = count - i;
        const uint32_t group = static_cast<uint32_t>(bytes[i]) << 16 | (left > 1 ? bytes[i + 1] << 8 : 0) |
                               (left > 2 ? bytes[i + 2] : 0);
        out[length++] = ALPHABET[(group >> 18) & 0x3F];
        out[length++] = ALPHABET[(group >> 12) & 0x3F];
        out[length++] = left > 1 ? ALPHABET[(group >> 6) & 0x3F] : '=';
        out[length++] = left > 2 ? ALPHABET[group & 0x3F] : '=';
    }
    out[length] = 0;
}
