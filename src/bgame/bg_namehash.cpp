/*
 * Weights each lower-cased byte by its position, so "ab" hashes to 23303 and "ba" to 23302.
 */
#include "bgame/bg_namehash.h"

int32_t BG_AnimNameHash(const char *text)
{
    int32_t hash = 0;
    for (int i = 0; text[i]; ++i) {
        int32_t c = static_cast<signed char>(text[i]);
        if (c >= 'A' && c <= 'Z')
            c += 'a' - 'A';
        hash += c * (119 + i);
    }
    return hash == -1 ? 0 : hash;
}
