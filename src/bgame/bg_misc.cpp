/*
 * Hashes a path name to 32 bits and returns the shared-game stamp. Com_HashPathName measures the
 * name, then reads it through PathNameByte, which folds each byte as it is fetched, so the
 * caller's string is neither copied nor changed.
 */
#include "bgame/bg_misc.h"

#include <cstddef>

// One byte of the name as the path hash reads it.
static uint32_t PathNameByte(const char *name, size_t index)
{
    // The cast to unsigned keeps a byte above 127 from sign-extending, which would flood the upper
    // bits once it is widened and shifted into a word.
    unsigned char c = static_cast<unsigned char>(name[index]);
    if (c == '\\')
        c = '/';
    else if (c >= 'A' && c <= 'Z')
        c = static_cast<unsigned char>(c - 'A' + 'a');
    return c;
}

// Scrambles the three words in place. The arguments are assigned to and evaluated many times, so
// pass plain uint32_t variables: the subtractions rely on unsigned wraparound and the right shifts
// on zero fill.
#define LOOKUP2_MIX(a, b, c)                                                                                           \
    do {                                                                                                               \
        a -= b; a -= c; a ^= (c >> 13);                                                                                \
        b -= c; b -= a; b ^= (a << 8);                                                                                 \
        c -= a; c -= b; c ^= (b >> 13);                                                                                \
        a -= b; a -= c; a ^= (c >> 12);                                                                                \
        b -= c; b -= a; b ^= (a << 16);                                                                                \
        c -= a; c -= b; c ^= (b >> 5);                                                                                 \
        a -= b; a -= c; a ^= (c >> 3);                                                                                 \
        b -= c; b -= a; b ^= (a << 10);                                                                                \
        c -= a; c -= b; c ^= (b >> 15);                                                                                \
    } while (0)

uint32_t Com_HashPathName(const char *name)
{
    size_t length = 0;
    while (name[length])
        ++length;

    uint32_t a = 0x9e3779b9u;
    uint32_t b = 0x9e3779b9u;
    uint32_t c = 0;
    size_t k = 0;
    size_t left = length;
    auto word = [&](size_t at) {
        return PathNameByte(name, at) | (PathNameByte(name, at + 1) << 8) | (PathNameByte(name, at + 2) << 16) |
               (PathNameByte(name, at + 3) << 24);
    };
    while (left >= 12) {
        a += word(k);
        b += word(k + 4);
        c += word(k + 8);
        LOOKUP2_MIX(a, b, c);
        k += 12;
        left -= 12;
    }
    // The lowest byte of c takes the length, so the tail bytes for c start at shift 8. "Maps\A.ff"
    // has 9 bytes and runs no full round: a gets "maps", b gets "/a.f", first byte lowest, and c
    // gets 9 plus the last 'f' shifted by 8.
    c += static_cast<uint32_t>(length);
    switch (left) {
    case 11: c += PathNameByte(name, k + 10) << 24; [[fallthrough]];
    case 10: c += PathNameByte(name, k + 9) << 16; [[fallthrough]];
    case 9: c += PathNameByte(name, k + 8) << 8; [[fallthrough]];
    case 8: b += PathNameByte(name, k + 7) << 24; [[fallthrough]];
    case 7: b += PathNameByte(name, k + 6) << 16; [[fallthrough]];
    case 6: b += PathNameByte(name, k + 5) << 8; [[fallthrough]];
    case 5: b += PathNameByte(name, k + 4); [[fallthrough]];
    case 4: a += PathNameByte(name, k + 3) << 24; [[fallthrough]];
    case 3: a += PathNameByte(name, k + 2) << 16; [[fallthrough]];
    case 2: a += PathNameByte(name, k + 1) << 8; [[fallthrough]];
    case 1: a += PathNameByte(name, k); break;
    default: break;
    }
    // Runs even with no tail left, so the length is mixed in for an empty name or a multiple of 12
    // as well.
    LOOKUP2_MIX(a, b, c);
    return c;
}

int32_t BG_GetSharedGameStamp()
{
    return SHARED_GAME_STAMP;
}
