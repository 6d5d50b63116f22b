// Cost of the job queue against a 50 ms server frame: one empty batch round trip, and a fan-out
// of 10,000 small batches over the workers beside the same work run inline.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdint>
#include <cstring>

#include "win32/win_workers.h"
#include "zk/jobqueue/jobqueue.h"

namespace {

std::atomic<uint32_t> g_sink{0};

// A small unit of work: a few hundred arithmetic steps.
uint32_t SmallWork(uint32_t seed)
{
    uint32_t v = seed;
    for (int i = 0; i < 256; ++i)
        v = v * 0x343FDu + 0x269EC3u;
    return v;
}

int EmptyBatch(jqBatch *)
{
    return JQ_BATCH_DONE;
}

int SmallBatch(jqBatch *batch)
{
    uint32_t seed;
    std::memcpy(&seed, batch->ParamData, 4);
    g_sink.fetch_add(SmallWork(seed), std::memory_order_relaxed);
    return JQ_BATCH_DONE;
}

jqModule s_emptyModule = {"bench_empty", 0, EmptyBatch, 0, {}};
jqModule s_smallModule = {"bench_small", 0, SmallBatch, 0, {}};

// The workers run for the rest of the process; another benchmark (the fast-file load) may have
// started them already through the program's own start-up.
void StartWorkersOnce()
{
    if (jqNWorkers)
        return;
    jqInit();
    jqSetProcessorMask(Sys_GetWorkerProcessorMask(6)); // five worker threads, as on a large machine
    jqSetBatchPoolSize(16384, 16);
    jqStart();
}

void BM_EmptyBatchRoundTrip(benchmark::State &state)
{
    StartWorkersOnce();
    jqBatch batch{};
    batch.Module = &s_emptyModule;
    for (auto _ : state) {
        jqAddBatch(&batch, nullptr);
        jqWait(&s_emptyModule.Group, 0, 0);
    }
}
BENCHMARK(BM_EmptyBatchRoundTrip);

void BM_FanOut10000SmallBatches(benchmark::State &state)
{
    StartWorkersOnce();
    jqBatch batch{};
    batch.Module = &s_smallModule;
    for (auto _ : state) {
        for (uint32_t i = 0; i < 10000; ++i)
            jqAddBatchParams(&batch, nullptr, &i, sizeof(i));
        jqWait(nullptr, 0, 0);
    }
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_FanOut10000SmallBatches)->Unit(benchmark::kMillisecond);

// The same fan-out with the producer adding all 10,000 in one call.
void BM_FanOut10000SmallBatchesAddedTogether(benchmark::State &state)
{
    StartWorkersOnce();
    jqBatch batch{};
    batch.Module = &s_smallModule;
    static uint32_t seeds[10000];
    for (auto _ : state) {
        for (uint32_t i = 0; i < 10000; ++i)
            seeds[i] = i;
        jqAddBatchesParams(&batch, nullptr, seeds, sizeof(seeds[0]), 10000);
        jqWait(nullptr, 0, 0);
    }
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_FanOut10000SmallBatchesAddedTogether)->Unit(benchmark::kMillisecond);

void BM_Inline10000SmallWorkItems(benchmark::State &state)
{
    for (auto _ : state) {
        for (uint32_t i = 0; i < 10000; ++i)
            g_sink.fetch_add(SmallWork(i), std::memory_order_relaxed);
    }
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_Inline10000SmallWorkItems)->Unit(benchmark::kMillisecond);

} // namespace
