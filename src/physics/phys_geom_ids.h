#pragma once
// Unique ids of collision geometries (and of the broad-phase records that stand for entities):
// one process-wide counter from 1 that never hands out 0. The GJK pair caches are keyed by these
// ids, so when the counter wraps they are flushed before the next step.
#include <atomic>
#include <cstdint>

uint32_t gjk_alloc_unique_id();
// Flushes the pair caches when the counter wrapped since the last call. The step section is held.
void Phys_FlushGjkCachesAfterIdWrap();

// The next id to hand out (0 after a wrap) and whether it wrapped since the last flush.
extern std::atomic<uint32_t> g_gjkNextUniqueId;
extern std::atomic<bool> g_gjkUniqueIdWrapped;
