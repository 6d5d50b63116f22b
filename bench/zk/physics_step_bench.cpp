// Cost of one 0.05 s physics run of the game's world on the task manager's workers: 4,000 free
// bodies, and a 500-body rbc_point chain beside the same 500 bodies unjointed, in the same run.
#include <benchmark/benchmark.h>

#include <vector>

#include "support/phys_world.h"
#include "zk/jobqueue/jobqueue.h"

namespace {

// Bodies put back where they started, so that falling bodies never leave the range the finite
// checks accept.
struct Start {
    rigid_body *body;
    phys_transform pose;
};

std::vector<Start> Snapshot()
{
    std::vector<Start> starts;
    const phys_free_list<rigid_body> &bodies = g_physics_system->m_list_rigid_body;
    for (rigid_body *rb = bodies.first(); rb; rb = bodies.next(rb))
        starts.push_back({rb, rb->m_xform});
    return starts;
}

void Restore(const std::vector<Start> &starts)
{
    for (const Start &s : starts) {
        s.body->m_xform = s.pose;
        s.body->m_last_position = s.pose.m_origin;
        s.body->t_vel = phys_vec3(0, 0, 0);
        s.body->a_vel = phys_vec3(0, 0, 0);
    }
}

template <class Build> void RunWorld(benchmark::State &state, Build build)
{
    phys_world::StartWorkersOnce();
    phys_world::PhysWorld world;
    world.Start(0);
    build(world);
    const std::vector<Start> starts = Snapshot();
    phys_run(0.05f);
    for (auto _ : state) {
        state.PauseTiming();
        Restore(starts);
        state.ResumeTiming();
        phys_run(0.05f);
    }
    world.Stop();
}

void BM_PhysRun_FreeBodies(benchmark::State &state)
{
    RunWorld(state, [&](phys_world::PhysWorld &world) {
        for (int64_t i = 0; i < state.range(0); ++i)
            world.AddBody({20.0f * static_cast<float>(i % 64), 20.0f * static_cast<float>(i / 64), 0});
    });
}
BENCHMARK(BM_PhysRun_FreeBodies)->Arg(4000)->Unit(benchmark::kMillisecond);

void BM_PhysRun_PointChain(benchmark::State &state)
{
    RunWorld(state, [&](phys_world::PhysWorld &world) {
        world.AddChain({0, 0, 0}, static_cast<int>(state.range(0)), 10.0f);
    });
}
BENCHMARK(BM_PhysRun_PointChain)->Arg(500)->Unit(benchmark::kMillisecond);

// The reference: the chain's bodies without their joints.
void BM_PhysRun_UnjointedChainBodies(benchmark::State &state)
{
    RunWorld(state, [&](phys_world::PhysWorld &world) {
        for (int64_t i = 0; i < state.range(0); ++i)
            world.AddBody({0, 0, -10.0f * static_cast<float>(i + 1)});
    });
}
BENCHMARK(BM_PhysRun_UnjointedChainBodies)->Arg(500)->Unit(benchmark::kMillisecond);

} // namespace
