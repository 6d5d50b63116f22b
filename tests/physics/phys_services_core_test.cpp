#include <gtest/gtest.h>

#include <vector>

#include "physics/phys_services_core.h"
#include "support/phys_world.h"
#include "zk/zk_test_support.h"

namespace {

std::vector<float> g_subSteps;

void RecordSubStep()
{
    g_subSteps.push_back(g_physics_system->m_delta_t);
}

// The world the client start-up sets up, stepped by the main loop's frames on the real workers.
class PhysFrame : public testing::Test {
protected:
    ZkCapture capture;

    void SetUp() override
    {
        capture.Install();
        Sys_InitMainThread();
        Sys_SetTestLogicalCpuCount(8);
        Sys_InitProcessors();
        Sys_InitWorkerThreads();
        Phys_Init();
        phys_set_pre_step_callback(RecordSubStep);
        g_subSteps.clear();
    }
    void TearDown() override
    {
        Phys_Shutdown();
        EXPECT_EQ(G_PHYSICS_TOTAL_MEMORY_BUFFER, nullptr);
        EXPECT_EQ(g_physics_system, nullptr);
        Sys_ShutdownWorkerThreads();
        Sys_SetTestLogicalCpuCount(0);
        Sys_InitProcessors();
    }
    // The sub-steps one frame at `time` ran.
    std::vector<float> FrameAt(int time)
    {
        g_subSteps.clear();
        Phys_RunToTime(time);
        return g_subSteps;
    }
};

TEST_F(PhysFrame, EachFrameRunsTheWorldByTheTimePassedAtMostATenthOfASecond)
{
    EXPECT_EQ(phys_get_max_delta_t(), 0.05f);
    int32_t iterations;
    phys_get_first_pass_iterations(&iterations);
    EXPECT_EQ(iterations, 8);
    rigid_body *rb = phys_world::PhysWorld().AddBody({0, 0, 0});

    EXPECT_EQ(FrameAt(250), (std::vector<float>{0.05f, 0.05f}));
    EXPECT_EQ(Phys_GetTime(), 250);
    EXPECT_EQ(rb->t_vel.z, -80.0f);
    EXPECT_TRUE(FrameAt(250).empty());
    EXPECT_EQ(FrameAt(260), (std::vector<float>{10.0f * 0.001f}));
    // Time going back steps one millisecond and follows it.
    EXPECT_EQ(FrameAt(230), (std::vector<float>{0.001f}));
    EXPECT_EQ(Phys_GetTime(), 230);

    // A second start-up keeps the world and starts the time again.
    Phys_Init();
    EXPECT_EQ(Phys_GetTime(), 0);
    EXPECT_EQ(phys_get_rigid_body_count(), 1);
    EXPECT_EQ(FrameAt(5000).size(), 2u);
    EXPECT_TRUE(capture.fatals.empty());
}

} // namespace
