#pragma once
// One record of the level's objective table, copied into the player states each frame.
#include <cstdint>

#include "universal/q_shared.h"

enum : int {
    MAX_OBJECTIVES = 32,
};

enum objectiveState_t : int32_t {
    OBJST_EMPTY = 0,
    OBJST_ACTIVE = 1,
    OBJST_INVISIBLE = 2,
};

struct objective_t {
    objectiveState_t state;
    vec3_t origin;
    uint16_t entNum;
    vec2_t size;
    int32_t icon;
    uint16_t ownerNum;
    uint16_t name;
    // Stays on the server: not networked.
    uint16_t visibleTeams;
    uint8_t progress;
    uint32_t clientUseMask[1];
    uint8_t gamemodeFlags;
    uint8_t teamNum;
};
static_assert(sizeof(objective_t) == 48);
