// Cost of the physics slot pools: an allocate/free pair of one 64-byte record on one thread and
// on six threads sharing the pool, beside a general-heap allocation and free of the same size.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "zk/physics/include/phys_mem.h"

namespace {

constexpr uint32_t kRecordSize = 64;
constexpr uint32_t kRecordAlignment = 16;

// The game's buffer, set up once for the whole benchmark process.
bool StartPhysicsMemoryOnce()
{
    static const bool started = [] {
        void *buffer = std::aligned_alloc(16, 0x380000);
        phys_mem_init(buffer, 0x380000);
        phys_slot_free(phys_slot_alloc(kRecordSize, kRecordAlignment), kRecordSize, kRecordAlignment);
        return true;
    }();
    return started;
}

void BM_SlotAllocFreePair(benchmark::State &state)
{
    StartPhysicsMemoryOnce();
    for (auto _ : state) {
        void *slot = phys_slot_alloc(kRecordSize, kRecordAlignment);
        benchmark::DoNotOptimize(slot);
        phys_slot_free(slot, kRecordSize, kRecordAlignment);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SlotAllocFreePair)->Threads(1)->Threads(6)->UseRealTime();

// The same pair on a pool the caller keeps (as the transient allocators do): no table lookup.
void BM_SlotPoolPopPushPair(benchmark::State &state)
{
    StartPhysicsMemoryOnce();
    phys_slot_pool *pool = phys_slot_pool_get(kRecordSize, kRecordAlignment);
    for (auto _ : state) {
        void *slot = phys_slot_pool_pop(pool);
        benchmark::DoNotOptimize(slot);
        phys_slot_pool_push(pool, slot);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SlotPoolPopPushPair)->Threads(1)->Threads(6)->UseRealTime();

void BM_HeapAllocFreePair(benchmark::State &state)
{
    for (auto _ : state) {
        void *block = std::aligned_alloc(kRecordAlignment, kRecordSize);
        benchmark::DoNotOptimize(block);
        std::free(block);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_HeapAllocFreePair)->Threads(1)->Threads(6)->UseRealTime();

} // namespace
