#pragma once
// Physics memory over a buffer of the test's own, with the zk reports captured, and a physics
// system record published as the process-wide one.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "support/phys_world.h"
#include "zk/physics/include/constraint_solver/pulse_sum_constraint_solver.h"
#include "zk/physics/include/phys_mem.h"
#include "zk/physics/source/physics_system_internal.h"
#include "zk/zk_test_support.h"

class PhysMemoryTest : public testing::Test {
protected:
    ZkCapture capture;
    void *buffer = nullptr;

    // The game's size unless a test needs a small arena.
    void StartMemory(uint32_t size = 0x380000)
    {
        capture.Install();
        buffer = std::aligned_alloc(16, size);
        phys_mem_init(buffer, size);
    }
    void SetUp() override { StartMemory(); }
    void TearDown() override
    {
        phys_mem_shutdown();
        std::free(buffer);
        buffer = nullptr;
    }

    int FatalsWith(const std::string &part) { return Count(capture.fatals, part); }
    int WarningsWith(const std::string &part) { return Count(capture.warnings, part); }

private:
    int Count(const std::vector<std::string> &texts, const std::string &part)
    {
        std::lock_guard<std::mutex> lock(capture.mutex);
        int count = 0;
        for (const std::string &text : texts)
            count += text.find(part) != std::string::npos;
        return count;
    }
};

// A published system in physics memory, torn down to empty lists at the end.
class PhysSystemTest : public PhysMemoryTest {
protected:
    physics_system_internal *sys = nullptr;

    void SetUp() override
    {
        PhysMemoryTest::SetUp();
        sys = new (phys_mem_arena_alloc(sizeof(physics_system_internal), 16)) physics_system_internal;
        g_physics_system = sys;
    }
    void TearDown() override
    {
        sys->teardown();
        EXPECT_EQ(sys->m_contact_tree.m_root, nullptr);
        sys->~physics_system_internal();
        g_physics_system = nullptr;
        PhysMemoryTest::TearDown();
    }
};

// The game's world on the real task-manager workers, in physics memory of the test's own.
class PhysWorldTest : public PhysMemoryTest {
protected:
    phys_world::PhysWorld world;
    physics_system_internal *sys = nullptr;

    void SetUp() override
    {
        PhysMemoryTest::SetUp();
        world.Start();
        sys = world.System();
    }
    void TearDown() override
    {
        world.Stop();
        PhysMemoryTest::TearDown();
    }
};

// The islands a sub-step builds, heaviest first, kept until the probe ends.
struct IslandProbe {
    physics_system_internal *sys;
    phys_transient_allocator local;
    phys_island_array arrays[2];

    explicit IslandProbe(physics_system_internal *system) : sys(system) { sys->build_islands(&local, arrays); }
    ~IslandProbe()
    {
        local.reset();
        sys->m_list_island = nullptr;
        sys->m_list_island_count = 0;
    }
    int32_t count() const { return sys->m_list_island_count; }
    rigid_body *island(int32_t i) const { return (*sys->m_list_island)[i]; }
};

// One island solved by hand on the test's thread: its first sub-step's rows are built at once and
// can be looked at; the island is finished when the probe ends.
struct SolverProbe {
    IslandProbe islands;
    rigid_body *head;
    pulse_sum_constraint_solver solver;
    bool started;

    SolverProbe(physics_system_internal *system, rigid_body *body, float step = 0.05f)
        : islands(system), head(body->m_partition_head),
          solver(step, system->m_first_pass_iterations, system->m_second_pass_iterations,
                 &system->m_environment_rigid_body),
          started(solver.begin_island(head))
    {
        if (started)
            solver.build_sub_step(head);
    }
    ~SolverProbe()
    {
        if (started)
            solver.end_island(head);
    }
    // Solves the built sub-step and the rest of the step.
    void Finish()
    {
        if (!started)
            return;
        for (int32_t i = 0; i < solver.m_sub_steps; ++i) {
            if (i > 0)
                solver.build_sub_step(head);
            solver.solve_sub_step(head);
            solver.finish_sub_step(head);
        }
    }
};
