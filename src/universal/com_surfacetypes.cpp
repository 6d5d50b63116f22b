/*
 * Translates between material names and surface type numbers through one table whose row order is
 * the numbering. A name lookup walks the table and adds 1 to the matching row; a number lookup
 * subtracts 1 and indexes it. Type 0, "default", has no row, so both directions deal with it apart
 * from the table.
 */
#include "universal/com_surfacetypes.h"

#include "universal/q_shared.h"

#define SURF_FLAGS(type) (static_cast<uint32_t>(type) << SURF_TYPE_SHIFT)

// Rows must stay in type order: the lookups go by row position, while surfaceFlags holds the same
// number shifted up by 20 bits. "glass" in row 8 is type 9 and carries 0x900000.
const infoParm_t infoParms[SURF_TYPE_NAMED_COUNT] = {
    {"bark", 0, SURF_FLAGS(1), 0, 0},
    {"brick", 0, SURF_FLAGS(2), 0, 0},
    {"carpet", 0, SURF_FLAGS(3), 0, 0},
    {"cloth", 0, SURF_FLAGS(4), 0, 0},
    {"concrete", 0, SURF_FLAGS(5), 0, 0},
    {"dirt", 0, SURF_FLAGS(6), 0, 0},
    {"flesh", 0, SURF_FLAGS(7), 0, 0},
    {"foliage", 1, SURF_FLAGS(8), 0x2, 0},
    {"glass", 1, SURF_FLAGS(9), 0x10, 0},
    {"grass", 0, SURF_FLAGS(10), 0, 0},
    {"gravel", 0, SURF_FLAGS(11), 0, 0},
    {"ice", 0, SURF_FLAGS(12), 0, 0},
    {"metal", 0, SURF_FLAGS(13), 0, 0},
    {"mud", 0, SURF_FLAGS(14), 0, 0},
    {"paper", 0, SURF_FLAGS(15), 0, 0},
    {"plaster", 0, SURF_FLAGS(16), 0, 0},
    {"rock", 0, SURF_FLAGS(17), 0, 0},
    {"sand", 0, SURF_FLAGS(18), 0, 0},
    {"snow", 0, SURF_FLAGS(19), 0, 0},
    {"water", 1, SURF_FLAGS(20), 0x20, 0},
    {"wood", 0, SURF_FLAGS(21), 0, 0},
    {"asphalt", 0, SURF_FLAGS(22), 0, 0},
    {"ceramic", 0, SURF_FLAGS(23), 0, 0},
    {"plastic", 0, SURF_FLAGS(24), 0, 0},
    {"rubber", 0, SURF_FLAGS(25), 0, 0},
    {"cushion", 0, SURF_FLAGS(26), 0, 0},
    {"fruit", 0, SURF_FLAGS(27), 0, 0},
    {"paintedmetal", 0, SURF_FLAGS(28), 0, 0},
    {"player", 0, SURF_FLAGS(29), 0, 0},
    {"tallgrass", 0, SURF_FLAGS(30), 0, 0},
    {"riotshield", 0, SURF_FLAGS(31), 0, 0},
};

int Com_SurfaceTypeFromName(const char *name)
{
    if (!name)
        return -1;
    if (I_stricmp(name, "default") == 0)
        return SURF_TYPE_DEFAULT;
    for (int i = 0; i < SURF_TYPE_NAMED_COUNT; ++i) {
        if (I_stricmp(name, infoParms[i].name) == 0)
            return i + 1;
    }
    return -1;
}

const char *Com_SurfaceTypeToName(int type)
{
    // The check also keeps type - 1 within rows 0 to 30.
    if (type < 1 || type > SURF_TYPE_NAMED_COUNT)
        return "default";
    return infoParms[type - 1].name;
}
