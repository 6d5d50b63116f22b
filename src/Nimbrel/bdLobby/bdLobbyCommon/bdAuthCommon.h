#pragma once
// User ids and keys derived from text with Tiger-192.
#include <cstdint>

class bdAuthUtility {
public:
    static constexpr uint32_t MAX_NAME_LENGTH = 64;
    static constexpr uint32_t KEY_SIZE = 24;

    // The id of an account name in any letter case (names are cut to 64 characters); 0 when
    // the digest fails.
    static uint64_t getUserID(const char *name);
    // The first 8 digest bytes of the text, little-endian; 0 for a null text.
    static uint64_t hashText64(const char *text);
    // The 24-byte digest of the text. A null text gives no key: out is zeroed and the result
    // is false.
    static bool hashText192(const char *text, uint8_t out[KEY_SIZE]);
    // Zero-fills out and writes the id's 8 bytes at its start; false when size is below 8.
    static bool userIDToBytes(uint64_t id, void *out, uint32_t size);
};
