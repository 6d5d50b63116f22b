// Cost of broad_phase_update for 2,000 slowly moving boxes in the sweep-and-prune over 100
// steps, beside an all-pairs swept-box test of the same boxes in the same run.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "support/phys_collision_world.h"
#include "zk/physics/source/physics_system_internal.h"
#include "zk/jobqueue/jobqueue.h"

namespace {

constexpr int kBoxes = 2000;
constexpr int kSteps = 100;

// A fixed scatter of boxes over 2,000 x 2,000 x 200 units, each drifting by under a unit a step.
struct Scatter {
    std::vector<phys_vec3> m_origins;
    std::vector<phys_vec3> m_drift;
    Scatter()
    {
        uint32_t seed = 12345;
        auto next = [&seed] {
            seed = seed * 1103515245u + 12345u;
            return static_cast<float>((seed >> 8) & 0xFFFF) / 65535.0f;
        };
        for (int i = 0; i < kBoxes; ++i) {
            m_origins.emplace_back(next() * 2000.0f, next() * 2000.0f, 100.0f + next() * 200.0f);
            m_drift.emplace_back(next() - 0.5f, next() - 0.5f, next() - 0.5f);
        }
    }
};

class BenchWorld {
public:
    phys_collision_world::CollisionWorld m_world;
    Scatter m_scatter;

    BenchWorld()
    {
        phys_world::StartWorkersOnce();
        m_world.Start(0);
        m_world.m_ground.m_enabled = false;
        for (int i = 0; i < kBoxes; ++i)
            m_world.AddBox(m_scatter.m_origins[i], {5.0f, 5.0f, 5.0f});
    }
    ~BenchWorld() { m_world.Stop(); }

    // Puts every box at its start and gives it its drift as this step's sweep.
    void Reset()
    {
        for (int i = 0; i < kBoxes; ++i) {
            rigid_body *rb = m_world.m_bodies[i].m_rb;
            rb->m_xform.m_origin = m_scatter.m_origins[i];
            rb->m_sweep = m_scatter.m_drift[i];
        }
    }
    // What the physics step does between two collision passes: this step's contact records go.
    void EndStep()
    {
        phys_destroy_all_rbc_contact();
        g_physics_system->m_transient_allocators[0].reset();
        g_physics_system->m_transient_allocators[1].reset();
        Advance();
    }
    void Advance()
    {
        for (phys_collision_world::Body &b : m_world.m_bodies)
            b.m_rb->m_xform.m_origin = b.m_rb->m_xform.m_origin + b.m_rb->m_sweep;
    }
};

void BM_BroadPhaseUpdate(benchmark::State &state)
{
    BenchWorld bench;
    for (auto _ : state) {
        bench.Reset();
        for (int step = 0; step < kSteps; ++step) {
            broad_phase_update();
            broad_phase_release_collision_memory();
            bench.EndStep();
        }
    }
    state.counters["active_pairs"] = static_cast<double>(G_BPSAP->m_active_pair_count);
}
BENCHMARK(BM_BroadPhaseUpdate)->Unit(benchmark::kMillisecond)->Iterations(3);

// The reference: every pair's swept boxes tested, the boxes refreshed as the update does.
void BM_AllPairsSweptBoxes(benchmark::State &state)
{
    BenchWorld bench;
    int64_t hits = 0;
    for (auto _ : state) {
        bench.Reset();
        for (int step = 0; step < kSteps; ++step) {
            for (phys_collision_world::Body &b : bench.m_world.m_bodies)
                broad_phase_info_update(b.m_bpi);
            const int n = static_cast<int>(bench.m_world.m_bodies.size());
            for (int i = 0; i < n; ++i) {
                const broad_phase_info *a = bench.m_world.m_bodies[i].m_bpi;
                for (int j = i + 1; j < n; ++j) {
                    float t;
                    hits += broad_phase_test(a, bench.m_world.m_bodies[j].m_bpi, &t);
                }
            }
            bench.Advance();
        }
    }
    benchmark::DoNotOptimize(hits);
}
BENCHMARK(BM_AllPairsSweptBoxes)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
