#pragma once
// What an AI actor or a vehicle knows of one other sentient: the last sight test and its result,
// the last attack and the last known position.
#include <cstdint>

#include "universal/q_shared.h"

struct vis_cache_t {
    int32_t bVisible;
    int32_t iLastUpdateTime;
    int32_t iLastVisTime;
};

struct sentient_info_t {
    vis_cache_t VisCache;
    int32_t iLastAttackMeTime;
    int32_t lastKnownPosTime;       // 0: never located
    int32_t unattackableUntilTime;  // not a good enemy before this time
    int32_t reactionPending;        // a surprise reaction waits for the threat choice
    vec3_t vLastKnownPos;
    int32_t pLastKnownNode;
    int32_t pathCheckTime;          // when pathExists was last searched
    int32_t pathExists;
};
static_assert(sizeof(sentient_info_t) == 52);
