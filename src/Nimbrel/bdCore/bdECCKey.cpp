#include "Nimbrel/bdCore/bdECCKey.h"

#include <cstring>
#include <mutex>

// LibTomMath is libtomcrypt's math provider here.
#define LTM_DESC
#include <tomcrypt.h>

#include "Nimbrel/bdPlatform/bdPlatformLog.h"
#include "Nimbrel/bdPlatform/bdPlatformRandom.h"

static_assert(sizeof(ecc_key) <= sizeof(bdECCKeyState));

static constexpr const char *LOG_CHANNEL = "ecckey";
static constexpr uint32_t ENTROPY_SIZE = 128;

static ecc_key *bdECCKey_Key(bdECCKeyState &state)
{
    return reinterpret_cast<ecc_key *>(state.bytes);
}

static ecc_key *bdECCKey_Key(const bdECCKeyState &state)
{
    return const_cast<ecc_key *>(reinterpret_cast<const ecc_key *>(state.bytes));
}

bdECCKey::bdECCKey()
{
    static std::once_flag s_mathSelected;
    std::call_once(s_mathSelected, [] { ltc_mp = ltm_desc; });
    std::memset(m_key.bytes, 0, sizeof(m_key.bytes));
}

bdECCKey::~bdECCKey()
{
    if (m_status == 1)
        ecc_free(bdECCKey_Key(m_key));
}

// Seeds a Yarrow state that lives only for this call and makes the key with it.
static bool bdECCKey_Make(const uint8_t *entropy, int prng, ecc_key *key)
{
    prng_state state;
    int error = yarrow_start(&state);
    if (error != CRYPT_OK) {
        bdLogError(LOG_CHANNEL, "Start error %s.", error_to_string(error));
        return false;
    }
    bool made = false;
    if ((error = yarrow_add_entropy(entropy, ENTROPY_SIZE, &state)) != CRYPT_OK)
        bdLogError(LOG_CHANNEL, "Add_entropy error %s.", error_to_string(error));
    else if ((error = yarrow_ready(&state)) != CRYPT_OK)
        bdLogError(LOG_CHANNEL, "Ready error %s.", error_to_string(error));
    else if ((error = ecc_make_key(&state, prng, bdECCKey::KEY_SIZE, key)) != CRYPT_OK)
        bdLogError(LOG_CHANNEL, "Unable to create private key %s.", error_to_string(error));
    else
        made = true;
    yarrow_done(&state);
    zeromem(&state, sizeof(state));
    return made;
}

bool bdECCKey::init()
{
    if (m_status == 1) {
        bdLogWarn(LOG_CHANNEL, "Cannot reinitialize key.");
        return false;
    }
    const int prng = register_prng(&yarrow_desc);
    if (prng == -1) {
        bdLogError(LOG_CHANNEL, "Register PRNG failed.");
        return false;
    }
    uint8_t entropy[ENTROPY_SIZE];
    bdPlatformRandom *random = bdPlatformRandom::getInstance();
    if (!random || !random->getRandomBytes(entropy, sizeof(entropy))) {
        bdLogError(LOG_CHANNEL, "Unable to draw random bytes for the private key.");
        return false;
    }
    const bool made = bdECCKey_Make(entropy, prng, bdECCKey_Key(m_key));
    zeromem(entropy, sizeof(entropy));
    if (!made)
        return false;
    m_status = 1;
    return true;
}

bool bdECCKey::exportKey(uint8_t *out, uint32_t *length) const
{
    if (m_status != 1) {
        bdLogWarn(LOG_CHANNEL, "Cannot only export initialized private key.");
        return false;
    }
    unsigned long written = EXPORTED_KEY_SIZE;
    const int error = !out || *length < EXPORTED_KEY_SIZE ? CRYPT_BUFFER_OVERFLOW
                                                          : ecc_export(out, &written, PK_PUBLIC, bdECCKey_Key(m_key));
    if (error != CRYPT_OK) {
        bdLogError(LOG_CHANNEL, "Unable to export public key. Error: %s", error_to_string(error));
        return false;
    }
    std::memset(out + written, 0, EXPORTED_KEY_SIZE - written);
    *length = EXPORTED_KEY_SIZE;
    return true;
}

bool bdECCKey::generateSharedSecret(const uint8_t *peerKey, uint32_t peerKeyLength, uint8_t *secret,
                                    uint32_t secretLength) const
{
    // The import checks that the peer's point lies on the curve.
    ecc_key peer;
    int error = peerKey ? ecc_import(peerKey, peerKeyLength, &peer) : CRYPT_INVALID_ARG;
    if (error != CRYPT_OK) {
        bdLogError(LOG_CHANNEL, "Unable to import public key: %s.", error_to_string(error));
        return false;
    }
    if (m_status != 1) {
        bdLogWarn(LOG_CHANNEL, "Cannot generate secret with uninitialized key.");
        ecc_free(&peer);
        return false;
    }
    unsigned long written = secretLength;
    error = secret ? ecc_shared_secret(bdECCKey_Key(m_key), &peer, secret, &written) : CRYPT_INVALID_ARG;
    ecc_free(&peer);
    if (error != CRYPT_OK) {
        bdLogError(LOG_CHANNEL, "Unable to generate secret key. Error: %s", error_to_string(error));
        return false;
    }
    std::memset(secret + written, 0, secretLength - written);
    return true;
}
