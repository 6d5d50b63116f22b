#pragma once
// Block ciphers of the library over libtomcrypt, in CBC mode: Triple-DES (8-byte IV) and AES
// (16-byte IV). A cipher is keyed once by init; the IV given to each call starts an independent
// CBC run. in and out may be the same buffer.
#include <cstdint>

class bdCypher {
public:
    virtual ~bdCypher() = default;
    virtual bool encrypt(const void *iv, const void *in, void *out, uint32_t length) = 0;
    virtual bool decrypt(const void *iv, const void *in, void *out, uint32_t length) = 0;
};

// The libtomcrypt CBC state, kept opaque so that users need not see libtomcrypt.
struct bdCypherState {
    alignas(8) uint8_t bytes[4608];
};

struct bdCypherKind;

// The CBC runs both ciphers share; what differs is their kind.
class bdCypherCBC : public bdCypher {
public:
    ~bdCypherCBC() override;
    bdCypherCBC(const bdCypherCBC &) = delete;
    bdCypherCBC &operator=(const bdCypherCBC &) = delete;

    bool init(const void *key, uint32_t keyLength);
    bool encrypt(const void *iv, const void *in, void *out, uint32_t length) override;
    bool decrypt(const void *iv, const void *in, void *out, uint32_t length) override;

protected:
    explicit bdCypherCBC(const bdCypherKind &kind);

private:
    bool run(bool encrypting, const void *iv, const void *in, void *out, uint32_t length);

    const bdCypherKind &m_kind;
    bdCypherState m_state;
};

class bdCypher3Des : public bdCypherCBC {
public:
    static constexpr uint32_t KEY_SIZE = 24;
    static constexpr uint32_t IV_SIZE = 8;
    bdCypher3Des();
};

class bdCypherAES : public bdCypherCBC {
public:
    static constexpr uint32_t IV_SIZE = 16;
    bdCypherAES();
};

class bdCryptoUtils {
public:
    // 24-byte Triple-DES key, 8-byte IV.
    static bool encrypt3DES(const void *key, const void *iv, const void *in, void *out, uint32_t length);
    static bool decrypt3DES(const void *key, const void *iv, const void *in, void *out, uint32_t length);
    // 24-byte AES key, 16-byte IV; length a multiple of 16, else nothing is written.
    static bool decryptAES(const void *key, const void *iv, const void *in, void *out, uint32_t length);
};

// The Tiger-192 digest of the value's 4 little-endian bytes; callers use the first 8 bytes as a
// Triple-DES IV.
bool bdDeriveIV(uint32_t value, uint8_t out[24]);
