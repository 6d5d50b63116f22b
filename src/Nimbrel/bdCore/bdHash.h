#pragma once
// Hashes of the library over libtomcrypt: Tiger-192 and MD5.
#include <cstdint>

class bdHash {
public:
    virtual ~bdHash() = default;
    // outLength holds the buffer's size and receives the digest's.
    virtual bool hash(const void *data, uint32_t length, uint8_t *out, uint32_t *outLength) = 0;
};

class bdHashTiger192 : public bdHash {
public:
    static constexpr uint32_t HASH_SIZE = 24;
    bdHashTiger192();
    bool hash(const void *data, uint32_t length, uint8_t *out, uint32_t *outLength) override;
};

class bdHashMD5 : public bdHash {
public:
    static constexpr uint32_t HASH_SIZE = 16;
    bdHashMD5();
    bool hash(const void *data, uint32_t length, uint8_t *out, uint32_t *outLength) override;
};
