#pragma once
// What the physics tests share: a fixture over the physics world as the client start-up makes
// it, and the sample map's server with the workers and the main loop's 20 frames a second.
#include <gtest/gtest.h>

#include "client/cl_main.h"
#include "qcommon/common.h"
#include "server/sv_thread_test_support.h"
#include "support/engine_env.h"
#include "support/files_test_support.h"
#include "support/phys_game_world.h"
#include "support/processors_test_support.h"
#include "win32/win_threads.h"
#include "win32/win_workers.h"

class PhysGameWorldTest : public testing::Test {
protected:
    PhysGameWorld world;

    void SetUp() override { world.Start(); }
    void TearDown() override
    {
        EXPECT_TRUE(world.Capture().fatals.empty());
        world.Stop();
    }
};

inline void PhysTest_StartMainLoopWithSampleMap(FilesTestFileSystem &fs)
{
    // The processors first: the map's load gives each job worker the collision stamps its
    // traces need, as many as the processor count allows.
    ProcessorsTest_Use(8);
    StartServerWithSampleMap(fs);
    Sys_InitWorkerThreads();
    CL_Init();
    EngineEnv_SetInt("com_maxfps", 20);
    EngineEnv_InstallFreshClock();
    Com_InitFrameTiming();
}
