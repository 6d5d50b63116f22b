#pragma once
// The session id (the game's XNKID) and the session key (XNKEY): opaque bytes, all 0x01 by
// default, compared bytewise.
#include <cstdint>
#include <cstring>

#include "Nimbrel/bdCore/bdUtilities.h"

template <uint32_t N> struct bdSecurityBytes {
    uint8_t ab[N];

    bdSecurityBytes() { std::memset(ab, 0x01, sizeof(ab)); }
    bool operator==(const bdSecurityBytes &other) const { return std::memcmp(ab, other.ab, sizeof(ab)) == 0; }
    // Hex pairs in groups of four bytes: "01010101 01010101".
    uint32_t toString(char *buffer, uint32_t size) const { return bdBytesToHexString(ab, N, buffer, size); }
};

struct bdSecurityID : bdSecurityBytes<8> {};
static_assert(sizeof(bdSecurityID) == 8);

struct bdSecurityKey : bdSecurityBytes<16> {};
static_assert(sizeof(bdSecurityKey) == 16);
