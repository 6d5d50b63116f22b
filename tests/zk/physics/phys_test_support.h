#pragma once
// Physics memory over a buffer of the test's own, with the zk reports captured, and a physics
// system record published as the process-wide one.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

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
