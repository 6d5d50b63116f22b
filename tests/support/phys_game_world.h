#pragma once
// The physics world as the client start-up makes it (Phys_Init), over the job-queue workers of
// an eight-processor machine, with the library's prints captured; Stop takes it all down again.
#include "physics/phys_world.h"
#include "support/engine_env.h"
#include "win32/win_threads.h"
#include "win32/win_workers.h"
#include "zk/zk_test_support.h"

class PhysGameWorld {
public:
    void Start()
    {
        EngineEnv_InitCore();
        m_capture.Install();
        Sys_InitMainThread();
        Sys_SetTestLogicalCpuCount(8);
        Sys_InitProcessors();
        Sys_InitWorkerThreads();
        Phys_Init();
    }
    void Stop()
    {
        Phys_Shutdown();
        Sys_ShutdownWorkerThreads();
        Sys_SetTestLogicalCpuCount(0);
        Sys_InitProcessors();
    }
    ZkCapture &Capture() { return m_capture; }

private:
    ZkCapture m_capture;
};
