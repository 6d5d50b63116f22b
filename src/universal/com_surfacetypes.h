#pragma once
// Surface types: six bits of a collision surface's flags say what it is made of.
#include <cstdint>

enum : int {
    SURF_TYPE_DEFAULT = 0,
    SURF_TYPE_COUNT = 32,
    SURF_TYPE_SHIFT = 20,
    SURF_TYPE_MASK = 0x3F,
    SURF_TYPE_NAMED_COUNT = 31,
};

// The types whose number the code itself tests (the table's rows give their names).
enum : int {
    SURF_TYPE_DIRT = 6,
    SURF_TYPE_FOLIAGE = 8,
    SURF_TYPE_GRASS = 10,
    SURF_TYPE_GRAVEL = 11,
    SURF_TYPE_ICE = 12,
    SURF_TYPE_MUD = 14,
    SURF_TYPE_PLASTER = 16,
    SURF_TYPE_SNOW = 19,
    SURF_TYPE_WOOD = 21,
    SURF_TYPE_PLASTIC = 24,
    SURF_TYPE_RUBBER = 25,
    SURF_TYPE_CUSHION = 26,
    SURF_TYPE_FRUIT = 27,
};

struct infoParm_t {
    const char *name;
    int32_t clearSolid;
    uint32_t surfaceFlags;
    uint32_t contents;
    uint32_t toolFlags;
};

// Row i describes surface type i + 1.
extern const infoParm_t infoParms[SURF_TYPE_NAMED_COUNT];

inline int Com_SurfaceTypeFromFlags(uint32_t surfaceFlags)
{
    return static_cast<int>((surfaceFlags >> SURF_TYPE_SHIFT) & SURF_TYPE_MASK);
}

// -1 for null or an unknown name; 0 for "default" in any case.
int Com_SurfaceTypeFromName(const char *name);
// "default" for 0 and for any number outside 1..31.
const char *Com_SurfaceTypeToName(int type);
