#pragma once
// One client-game frame over a renderer world in a test: the job queue started on one
// processor, the renderer's next frame, the client game's frame, and everything it queued run
// before the queue stops again.
#include "cgame/cg_view.h"
#include "gfx_d3d/r_init.h"
#include "gfx_d3d/r_rendercmds.h"
#include "universal/com_workercmds.h"
#include "zk/jobqueue/jobqueue.h"

inline void CgWorldFrame_StartJobs()
{
    jqInit();
    jqSetProcessorMask(1);
    jqSetBatchPoolSize(16384, 16);
    jqStart();
}

// Returns what the client game's frame returned (1 for a drawn frame).
inline int CgWorldFrame_Run(int serverTime)
{
    CgWorldFrame_StartJobs();
    rg.viewInfoCount = 0;
    R_ToggleSmpFrame();
    const int drawn = CG_DrawActiveFrame(0, serverTime, 0, 0, 0, 1);
    Com_WaitAllWorkerCmds();
    jqWait(nullptr, 0, 0);
    jqStop();
    return drawn;
}
