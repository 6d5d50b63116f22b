// Point, box and capsule traces through a generated map of 10,000 brushes (BSP, leaf brush trees,
// slanted sides), beside a scan of every brush with the same brush tests.

#include <vector>

#include <benchmark/benchmark.h>

#include "../support/stdout_silenced.h"
#include "qcommon/cm_trace.h"
#include "qcommon/dvar.h"
#include "support/bsp_writer.h"
#include "support/engine_env.h"

// The map writer is compiled into this binary by cm_load_bench.cpp.

namespace {

constexpr int kGrid = 100; // 10,000 brushes
constexpr float kCell = 64.0f;
constexpr int kPaths = 4096;

struct TracePath {
    BspVec3 start;
    BspVec3 end;
};

// Paths of up to 256 units across the map, the same in every run.
const std::vector<TracePath> &Paths()
{
    static const std::vector<TracePath> paths = [] {
        BspRandom random(0xBE4C4u);
        std::vector<TracePath> out(kPaths);
        const float high = kGrid * kCell;
        for (TracePath &path : out) {
            path.start = {random.Range(0, high), random.Range(0, high), random.Range(-10, 110)};
            for (int i = 0; i < 2; ++i)
                path.end[i] = path.start[i] + random.Range(-128, 128);
            path.end[2] = path.start[2] + random.Range(-32, 32);
        }
        return out;
    }();
    return paths;
}

const std::vector<uint8_t> &MapImage()
{
    static const std::vector<uint8_t> image = BspMapBuilder::BrushGrid(kGrid, kCell, 9.0f, 0x10000u).Write();
    return image;
}


// The map loaded while it lives, in loose-file mode from the engine's start so the hunk has its
// loose-file size.
class BenchMap {
public:
    BenchMap()
    {
        EngineEnv_InitCore();
        if (!Dvar_FindByName("useFastFile"))
            Dvar_RegisterBool("useFastFile", false, 0, "bench");
        StdoutSilenced silence;
        m_scope.LoadMap(MapImage());
    }

private:
    BspLoadScope m_scope;
};

enum TraceKind { TREE, BRUTE_FORCE };

void RunTraces(benchmark::State &state, const BspVec3 &mins, const BspVec3 &maxs, TraceKind kind)
{
    const BenchMap map;
    const std::vector<TracePath> &paths = Paths();
    size_t next = 0;
    int hits = 0;
    for (auto _ : state) {
        const TracePath &path = paths[next];
        next = (next + 1) % paths.size();
        TraceResults trace;
        if (kind == TREE)
            CM_BoxTrace(&trace, path.start.data(), path.end.data(), mins.data(), maxs.data(), -1, nullptr);
        else
            trace = BspBruteForceTrace(path.start, path.end, mins, maxs, -1);
        hits += trace.fraction < 1.0f;
        benchmark::DoNotOptimize(trace);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
    state.counters["hit_share"] = static_cast<double>(hits) / static_cast<double>(state.iterations());
}

const BspVec3 kZero = {0, 0, 0};
// A cube of 16 units: a sphere of radius 8.
const BspVec3 kBoxMins = {-8, -8, -8};
const BspVec3 kBoxMaxs = {8, 8, 8};
// A standing player: a capsule of radius 15 and half length 21.
const BspVec3 kCapsuleMins = {-15, -15, 0};
const BspVec3 kCapsuleMaxs = {15, 15, 72};

void BM_TracePoint(benchmark::State &state)
{
    RunTraces(state, kZero, kZero, TREE);
}
BENCHMARK(BM_TracePoint);

void BM_TracePointBruteForce(benchmark::State &state)
{
    RunTraces(state, kZero, kZero, BRUTE_FORCE);
}
BENCHMARK(BM_TracePointBruteForce);

void BM_TraceBox(benchmark::State &state)
{
    RunTraces(state, kBoxMins, kBoxMaxs, TREE);
}
BENCHMARK(BM_TraceBox);

void BM_TraceBoxBruteForce(benchmark::State &state)
{
    RunTraces(state, kBoxMins, kBoxMaxs, BRUTE_FORCE);
}
BENCHMARK(BM_TraceBoxBruteForce);

void BM_TraceCapsule(benchmark::State &state)
{
    RunTraces(state, kCapsuleMins, kCapsuleMaxs, TREE);
}
BENCHMARK(BM_TraceCapsule);

void BM_TraceCapsuleBruteForce(benchmark::State &state)
{
    RunTraces(state, kCapsuleMins, kCapsuleMaxs, BRUTE_FORCE);
}
BENCHMARK(BM_TraceCapsuleBruteForce);

} // namespace
