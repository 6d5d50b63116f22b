#pragma once
// How many automatic-fire simulations run and how many simulated shots wait in the queue.
#include "cgame/cg_autosims.h"

inline int CgTest_CountActiveAutoSims()
{
    int count = 0;
    for (const AutoFireSim &sim : cg_autoSims)
        count += sim.used ? 1 : 0;
    return count;
}

inline int CgTest_CountPendingShots()
{
    int count = 0;
    for (const CgPendingShot &pending : cg_pendingShots)
        count += pending.stamp ? 1 : 0;
    return count;
}
