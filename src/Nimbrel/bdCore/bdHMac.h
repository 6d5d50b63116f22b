#pragma once
// Message authentication over libtomcrypt: HMAC-SHA1, keyed at construction.
#include <cstdint>

class bdHMac {
public:
    virtual ~bdHMac() = default;
    virtual bool process(const void *data, uint32_t length) = 0;
    // length holds the buffer's size and receives the bytes written.
    virtual bool getData(uint8_t *out, uint32_t *length) = 0;
};

// The libtomcrypt HMAC state, kept opaque so that users need not see libtomcrypt.
struct bdHMacState {
    alignas(8) uint8_t bytes[1024];
};

class bdHMacSHA1 : public bdHMac {
public:
    static constexpr uint32_t HMAC_SIZE = 20;

    bdHMacSHA1(const void *key, uint32_t keyLength);
    ~bdHMacSHA1() override;
    bdHMacSHA1(const bdHMacSHA1 &) = delete;
    bdHMacSHA1 &operator=(const bdHMacSHA1 &) = delete;

    bool process(const void *data, uint32_t length) override;
    // Finishes the HMAC (at most 20 bytes); the authenticator takes no data after that.
    bool getData(uint8_t *out, uint32_t *length) override;

private:
    bdHMacState m_state;
    bool m_running = false;
};
