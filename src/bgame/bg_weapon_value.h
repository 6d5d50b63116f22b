#pragma once
// The packed 32-bit weapon value: the weapon index and three attachments.
#include <cstdint>

// Bits 0-7 the weapon index (0 = none), bits 8-13, 14-19 and 20-25 the three attachments.
struct Weapon {
    uint32_t weaponData;
};
static_assert(sizeof(Weapon) == 4);
