#pragma once
// UTF-8 decoding of one character and simple Unicode case mapping of one code point.
#include <cstdint>

// Decodes the character at text. A bad lead byte, or fewer than its length in bytes
// available, gives code point 0 and returns text unchanged.
const char *Com_UTF8DecodeChar(const char *text, int bytesAvailable, uint32_t *codePoint);

uint32_t Com_ChangeCase(uint32_t codePoint, bool toLower);
uint32_t Com_ToUpperUnicode(uint32_t codePoint);
