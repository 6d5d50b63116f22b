/*
 * Hashes text so that ASCII case makes no difference, wrapping modulo 2^32; "A" and "a" both give
 * 5381 * 33 + 97 = 177670.
 */
#include "client/cl_services_hash.h"

uint32_t Com_HashStringNoCase(const char *text, int maxLen)
{
    uint32_t hash = 5381;
    for (int i = 0; text[i] && (!maxLen || i < maxLen); ++i) {
        // The signed cast makes bytes above 127 negative on every platform, so the hash does not
        // depend on whether plain char is signed.
        int letter = static_cast<signed char>(text[i]);
        if (letter >= 'A' && letter <= 'Z')
            letter += 'a' - 'A';
        hash = hash * 33 + static_cast<uint32_t>(letter);
    }
    return hash;
}
