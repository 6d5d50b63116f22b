#pragma once
// The client console's edit field, as the common layer clears it.
#include <cstdint>

struct field_t {
    int32_t cursor;
    int32_t scroll;
    int32_t drawWidth; // characters
    int32_t widthInPixels;
    int32_t fixedSize;
    char buffer[256];
};
static_assert(sizeof(field_t) == 276);
