#pragma once
// The skinned-vertex budget asset (skinnedverts): its name and the most vertices skinned at once.
#include <cstdint>

struct SkinnedVerts {
    const char *name;
    uint32_t maxSkinnedVerts;
};
static_assert(sizeof(SkinnedVerts) == 8);
