#include "Nimbrel/bdCore/bdCypher.h"

#include <cstring>
#include <tomcrypt.h>

#include "Nimbrel/bdCore/bdHash.h"
#include "Nimbrel/bdPlatform/bdPlatformLog.h"

static_assert(sizeof(symmetric_CBC) <= sizeof(bdCypherState));

// What differs between the two ciphers: the descriptor, how it is found, the IV size and the
// log texts. Triple-DES puts libtomcrypt's error text on a line of its own, AES after its text.
struct bdCypherKind {
    const ltc_cipher_descriptor *descriptor;
    int cipherId;
    uint32_t ivSize;
    const char *channel;
    bool detailOnSecondLine;
    bool detailInSetUpErrors;
    const char *ivError;
    const char *encryptError;
    const char *decryptError;
};

// libtomcrypt's identifier of AES.
static constexpr int AES_CIPHER_ID = 6;

static const bdCypherKind TRIPLE_DES_KIND = {&des3_desc, -1, bdCypher3Des::IV_SIZE, "cypher3DES", true, false,
                                             "Failed to set IV seed", "Error encrypting ", "Error decrypting."};
static const bdCypherKind AES_KIND = {&aes_desc, AES_CIPHER_ID, bdCypherAES::IV_SIZE, "bdCypherAES", false, true,
                                      "Failed to set IV seed", "Error encrypting", "Error decrypting"};

static symmetric_CBC *bdCypher_Cbc(bdCypherState &state)
{
    return reinterpret_cast<symmetric_CBC *>(state.bytes);
}

// An unkeyed state: no cipher and no block length, so libtomcrypt refuses every use.
static void bdCypher_Reset(bdCypherState &state)
{
    std::memset(state.bytes, 0, sizeof(state.bytes));
    bdCypher_Cbc(state)->cipher = -1;
}

static void bdCypher_Report(const bdCypherKind &kind, const char *text, int error)
{
    if (kind.detailOnSecondLine) {
        bdLogError(kind.channel, "%s", text);
        bdLogError(kind.channel, "> %s", error_to_string(error));
    } else {
        bdLogError(kind.channel, "%s > %s", text, error_to_string(error));
    }
}

static int bdCypher_FindCipher(const bdCypherKind &kind)
{
    return kind.cipherId >= 0 ? find_cipher_id(static_cast<unsigned char>(kind.cipherId))
                              : find_cipher(kind.descriptor->name);
}

bdCypherCBC::bdCypherCBC(const bdCypherKind &kind) : m_kind(kind)
{
    bdCypher_Reset(m_state);
    if (register_cipher(kind.descriptor) != -1)
        return;
    if (kind.detailInSetUpErrors)
        bdLogError(kind.channel, "Error registering cipher: %s.", error_to_string(CRYPT_INVALID_CIPHER));
    else
        bdLogError(kind.channel, "Error registering cipher.");
}

bdCypherCBC::~bdCypherCBC()
{
    cbc_done(bdCypher_Cbc(m_state));
    zeromem(m_state.bytes, sizeof(m_state.bytes));
}

bool bdCypherCBC::init(const void *key, uint32_t keyLength)
{
    const uint8_t zeroIV[MAXBLOCKSIZE] = {};
    const int cipher = bdCypher_FindCipher(m_kind);
    int error = cipher == -1 ? CRYPT_INVALID_CIPHER : (key ? CRYPT_OK : CRYPT_INVALID_ARG);
    if (error == CRYPT_OK) {
        cbc_done(bdCypher_Cbc(m_state));
        bdCypher_Reset(m_state);
        error = cbc_start(cipher, zeroIV, static_cast<const unsigned char *>(key), static_cast<int>(keyLength), 0,
                          bdCypher_Cbc(m_state));
    }
    if (error == CRYPT_OK)
        return true;
    bdCypher_Reset(m_state);
    if (m_kind.detailInSetUpErrors)
        bdLogError(m_kind.channel, "Error starting cipher %s.", error_to_string(error));
    else
        bdLogError(m_kind.channel, "Error starting cipher.");
    return false;
}

bool bdCypherCBC::encrypt(const void *iv, const void *in, void *out, uint32_t length)
{
    return run(true, iv, in, out, length);
}

bool bdCypherCBC::decrypt(const void *iv, const void *in, void *out, uint32_t length)
{
    return run(false, iv, in, out, length);
}

bool bdCypherCBC::run(bool encrypting, const void *iv, const void *in, void *out, uint32_t length)
{
    symmetric_CBC *cbc = bdCypher_Cbc(m_state);
    // libtomcrypt ends the process on a null argument: refuse those here.
    int error = iv ? cbc_setiv(static_cast<const unsigned char *>(iv), m_kind.ivSize, cbc) : CRYPT_INVALID_ARG;
    if (error != CRYPT_OK) {
        bdCypher_Report(m_kind, m_kind.ivError, error);
        return false;
    }
    if (!in || !out)
        error = CRYPT_INVALID_ARG;
    else if (encrypting)
        error = cbc_encrypt(static_cast<const unsigned char *>(in), static_cast<unsigned char *>(out), length, cbc);
    else
        error = cbc_decrypt(static_cast<const unsigned char *>(in), static_cast<unsigned char *>(out), length, cbc);
    if (error != CRYPT_OK) {
        bdCypher_Report(m_kind, encrypting ? m_kind.encryptError : m_kind.decryptError, error);
        return false;
    }
    return true;
}

bdCypher3Des::bdCypher3Des() : bdCypherCBC(TRIPLE_DES_KIND) {}

bdCypherAES::bdCypherAES() : bdCypherCBC(AES_KIND) {}

bool bdCryptoUtils::encrypt3DES(const void *key, const void *iv, const void *in, void *out, uint32_t length)
{
    bdCypher3Des cypher;
    return cypher.init(key, bdCypher3Des::KEY_SIZE) && cypher.encrypt(iv, in, out, length);
}

bool bdCryptoUtils::decrypt3DES(const void *key, const void *iv, const void *in, void *out, uint32_t length)
{
    bdCypher3Des cypher;
    return cypher.init(key, bdCypher3Des::KEY_SIZE) && cypher.decrypt(iv, in, out, length);
}

bool bdCryptoUtils::decryptAES(const void *key, const void *iv, const void *in, void *out, uint32_t length)
{
    static constexpr uint32_t AES192_KEY_SIZE = 24;
    if (length % bdCypherAES::IV_SIZE != 0) {
        bdLogError("bdCryptoUtils", "Source data length must be a multiple of 16 for AES");
        return false;
    }
    bdCypherAES cypher;
    return cypher.init(key, AES192_KEY_SIZE) && cypher.decrypt(iv, in, out, length);
}

bool bdDeriveIV(uint32_t value, uint8_t out[24])
{
    const uint8_t packed[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                               static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
    uint32_t length = bdHashTiger192::HASH_SIZE;
    bdHashTiger192 tiger;
    return tiger.hash(packed, sizeof(packed), out, &length);
}
