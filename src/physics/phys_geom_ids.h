#pragma once
// Unique ids of collision geometries (and of the broad-phase records that stand for entities):
// one process-wide counter from 1 that never hands out 0. The GJK pair caches are keyed by these
// ids, so when the counter wraps they are flushed before the next step.
#include <cstdint>

uint32_t gjk_alloc_unique_id();
// Flushes the pair caches when the counter wrapped since the last call. The step section is held.
void Phys_FlushGjkCachesAfterIdWrap();
// Where the counter goes on; tests only.
void gjk_set_next_unique_id(uint32_t id);
