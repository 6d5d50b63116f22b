#pragma once
// What targets that build renderer scenes start once per process: the scene buffers and the job
// queue with one processor.
#include "gfx_d3d/r_dpvs.h"
#include "gfx_d3d/r_init.h"
#include "win32/win_threads.h"
#include "zk/jobqueue/jobqueue.h"

inline void Fuzz_StartSceneJobs()
{
    Sys_InitMainThread();
    R_SetConfig(&GFX_DEDICATED_CONFIG);
    R_InitSceneBuffers();
    jqInit();
    jqSetProcessorMask(1);
    jqSetBatchPoolSize(16384, 16);
    jqStart();
}
