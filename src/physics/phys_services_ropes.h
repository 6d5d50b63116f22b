#pragma once
// What the collision map asks of the rope system before it exists: its three counters of the
// map's ropes, which the game start sets from the map's constraints and the game end clears.
#include <cstdint>

enum : int {
    ROPE_COUNTER_COUNT = 3,
};

extern int32_t g_ropeCounters[ROPE_COUNTER_COUNT];
