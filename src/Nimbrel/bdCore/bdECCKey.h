#pragma once
// The elliptic-curve key pair (NIST P-224 through libtomcrypt) with which two hosts agree on an
// association key: each exports its public key, imports the other's and derives the same secret.
#include <cstdint>

// The libtomcrypt key, kept opaque so that users need not see libtomcrypt.
struct bdECCKeyState {
    alignas(8) uint8_t bytes[64];
};

class bdECCKey {
public:
    static constexpr uint32_t EXPORTED_KEY_SIZE = 100;
    static constexpr uint32_t KEY_SIZE = 28;

    bdECCKey();
    ~bdECCKey();
    bdECCKey(const bdECCKey &) = delete;
    bdECCKey &operator=(const bdECCKey &) = delete;

    // Makes the key from 128 bytes of the system's random source.
    bool init();
    bool isInitialized() const { return m_status == 1; }
    // The public key, zero-padded to 100 bytes; length holds the buffer's size and receives 100.
    bool exportKey(uint8_t *out, uint32_t *length) const;
    // The shared secret with a peer's exported key, zero-padded to secretLength; a peer point
    // that is not on the curve is refused.
    bool generateSharedSecret(const uint8_t *peerKey, uint32_t peerKeyLength, uint8_t *secret,
                              uint32_t secretLength) const;

private:
    int32_t m_status = 0;
    bdECCKeyState m_key;
};
