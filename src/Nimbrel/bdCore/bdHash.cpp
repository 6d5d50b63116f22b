#include "Nimbrel/bdCore/bdHash.h"

#include <tomcrypt.h>

#include "Nimbrel/bdPlatform/bdPlatformLog.h"

namespace {
// What differs between the hashes: the descriptor, the digest size and the log texts.
struct bdHashKind {
    const ltc_hash_descriptor *descriptor;
    uint32_t size;
    const char *channel;
    const char *tooLargeWarning;
    const char *tooSmallError;
};
} // namespace

static const bdHashKind TIGER_KIND = {
    &tiger_desc, bdHashTiger192::HASH_SIZE, "hashtiger192",
    "Tiger hash only requires result buffer of 24 bytes. Remainder of buffer will not be used",
    "Unable to create tiger hash of less than 24 bytes in length!."};
static const bdHashKind MD5_KIND = {
    &md5_desc, bdHashMD5::HASH_SIZE, "hashmd5",
    "MD5 hash only requires result buffer of 16 bytes. Remainder of buffer will not be used",
    "Unable to create md5 hash of less than 16 bytes in length!."};

static void bdHash_Register(const bdHashKind &kind)
{
    if (register_hash(kind.descriptor) == -1)
        bdLogError(kind.channel, "Unable to register hash.");
}

static bool bdHash_Memory(const bdHashKind &kind, const void *data, uint32_t length, uint8_t *out,
                          uint32_t *outLength)
{
    if (*outLength > kind.size)
        bdLogWarn(kind.channel, "%s", kind.tooLargeWarning);
    if (*outLength < kind.size) {
        bdLogError(kind.channel, "%s", kind.tooSmallError);
        return false;
    }
    // libtomcrypt ends the process on a null argument: refuse those here.
    static const uint8_t EMPTY = 0;
    const int index = find_hash(kind.descriptor->name);
    unsigned long digestLength = kind.size;
    if (!out || (!data && length > 0) || index == -1 ||
        hash_memory(index, data ? static_cast<const unsigned char *>(data) : &EMPTY, length, out, &digestLength) !=
            CRYPT_OK) {
        bdLogError(kind.channel, "Unable to create hash.");
        return false;
    }
    *outLength = kind.size;
    return true;
}

bdHashTiger192::bdHashTiger192()
{
    bdHash_Register(TIGER_KIND);
}

bool bdHashTiger192::hash(const void *data, uint32_t length, uint8_t *out, uint32_t *outLength)
{
    return bdHash_Memory(TIGER_KIND, data, length, out, outLength);
}

bdHashMD5::bdHashMD5()
{
    bdHash_Register(MD5_KIND);
}

bool bdHashMD5::hash(const void *data, uint32_t length, uint8_t *out, uint32_t *outLength)
{
    return bdHash_Memory(MD5_KIND, data, length, out, outLength);
}
