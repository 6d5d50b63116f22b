#pragma once
// One entity of the killcam archive: its networked state and the server-side part kept with it.
#include <cstdint>

#include "bgame/bg_entity_state.h"
#include "universal/q_shared.h"

struct archivedEntityShared_t {
    int32_t svFlags;
    vec3_t absmin;
    vec3_t absmax;
};
static_assert(sizeof(archivedEntityShared_t) == 28);

struct archivedEntity_t {
    entity_state_t s;
    archivedEntityShared_t r;
};
static_assert(sizeof(archivedEntity_t) == 276);
