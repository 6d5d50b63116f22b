#include "Nimbrel/bdLobby/bdLobbyCommon/bdAuthCommon.h"

#include <cctype>
#include <cstring>

#include "Nimbrel/bdCore/bdHash.h"
#include "Nimbrel/bdPlatform/bdPlatformLog.h"
#include "nb/nb_string.h"

static bool bdAuthUtility_Digest(const char *text, uint8_t digest[bdHashTiger192::HASH_SIZE])
{
    uint32_t length = bdHashTiger192::HASH_SIZE;
    bdHashTiger192 tiger;
    return tiger.hash(text, static_cast<uint32_t>(std::strlen(text)), digest, &length);
}

static uint64_t bdAuthUtility_ReadUInt64(const uint8_t *bytes)
{
    uint64_t value = 0;
    for (int i = 7; i >= 0; --i)
        value = value << 8 | bytes[i];
    return value;
}

uint64_t bdAuthUtility::getUserID(const char *name)
{
    if (!name)
        return 0;
    char lowered[MAX_NAME_LENGTH + 1] = {};
    bdStrlcpy(lowered, name, sizeof(lowered));
    for (char &c : lowered)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    uint8_t digest[bdHashTiger192::HASH_SIZE];
    if (!bdAuthUtility_Digest(lowered, digest)) {
        bdLogError("bdCore/bdAuthUtility", "Hash failed.");
        return 0;
    }
    return bdAuthUtility_ReadUInt64(digest);
}

uint64_t bdAuthUtility::hashText64(const char *text)
{
    uint8_t digest[bdHashTiger192::HASH_SIZE];
    if (!text || !bdAuthUtility_Digest(text, digest))
        return 0;
    const uint64_t value = bdAuthUtility_ReadUInt64(digest);
    explicit_bzero(digest, sizeof(digest));
    return value;
}

bool bdAuthUtility::hashText192(const char *text, uint8_t out[KEY_SIZE])
{
    if (text && bdAuthUtility_Digest(text, out))
        return true;
    std::memset(out, 0, KEY_SIZE);
    return false;
}

bool bdAuthUtility::userIDToBytes(uint64_t id, void *out, uint32_t size)
{
    if (size < sizeof(id))
        return false;
    uint8_t *bytes = static_cast<uint8_t *>(out);
    std::memset(bytes, 0, size);
    for (uint32_t i = 0; i < sizeof(id); ++i)
        bytes[i] = static_cast<uint8_t>(id >> (8 * i));
    return true;
}
