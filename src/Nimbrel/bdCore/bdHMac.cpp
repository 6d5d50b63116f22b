#include "Nimbrel/bdCore/bdHMac.h"

#include <tomcrypt.h>

#include "Nimbrel/bdPlatform/bdPlatformLog.h"

static_assert(sizeof(hmac_state) <= sizeof(bdHMacState));

static constexpr const char *LOG_CHANNEL = "hmacsha1";

static hmac_state *bdHMac_State(bdHMacState &state)
{
    return reinterpret_cast<hmac_state *>(state.bytes);
}

bdHMacSHA1::bdHMacSHA1(const void *key, uint32_t keyLength)
{
    if (register_hash(&sha1_desc) == -1) {
        bdLogError(LOG_CHANNEL, "Error registering SHA1");
        return;
    }
    // libtomcrypt ends the process on a null argument: refuse it here.
    static const uint8_t EMPTY_KEY = 0;
    const int error = key || keyLength == 0
                          ? hmac_init(bdHMac_State(m_state), find_hash(sha1_desc.name),
                                      key ? static_cast<const unsigned char *>(key) : &EMPTY_KEY, keyLength)
                          : CRYPT_INVALID_ARG;
    if (error != CRYPT_OK) {
        bdLogError(LOG_CHANNEL, "Error setting up hmac: %s", error_to_string(error));
        return;
    }
    m_running = true;
}

bdHMacSHA1::~bdHMacSHA1()
{
    // Finishing releases the key copy libtomcrypt holds.
    if (m_running) {
        uint8_t discarded[HMAC_SIZE];
        unsigned long length = sizeof(discarded);
        hmac_done(bdHMac_State(m_state), discarded, &length);
    }
    zeromem(m_state.bytes, sizeof(m_state.bytes));
}

bool bdHMacSHA1::process(const void *data, uint32_t length)
{
    static const uint8_t EMPTY = 0;
    const int error = !m_running || (!data && length > 0)
                          ? CRYPT_INVALID_ARG
                          : hmac_process(bdHMac_State(m_state), data ? static_cast<const unsigned char *>(data) : &EMPTY,
                                         length);
    if (error != CRYPT_OK) {
        bdLogError(LOG_CHANNEL, "Error processing hmac: %s", error_to_string(error));
        return false;
    }
    return true;
}

bool bdHMacSHA1::getData(uint8_t *out, uint32_t *length)
{
    unsigned long written = *length < HMAC_SIZE ? *length : HMAC_SIZE;
    int error = CRYPT_INVALID_ARG;
    if (m_running && out) {
        error = hmac_done(bdHMac_State(m_state), out, &written);
        m_running = false;
    }
    if (error != CRYPT_OK) {
        bdLogError(LOG_CHANNEL, "Error getting hmac done data : %s", error_to_string(error));
        return false;
    }
    *length = static_cast<uint32_t>(written);
    return true;
}
