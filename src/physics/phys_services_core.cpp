#include "physics/phys_services_core.h"

#include <atomic>

#include "universal/assertive.h"
#include "zk/physics/include/phys_mem.h"
#include "zk/physics/include/phys_task_manager.h"
#include "zk/zk_system.h"

void *G_PHYSICS_TOTAL_MEMORY_BUFFER;
static bool physInited;

void Phys_Init()
{
    if (physInited)
        return;
    physInited = true;
    ASSERT(G_PHYSICS_TOTAL_MEMORY_BUFFER == NULL);
    G_PHYSICS_TOTAL_MEMORY_BUFFER = zkAlloc(PHYS_TOTAL_MEMORY_BUFFER_SIZE, 16, 0);
    phys_mem_init(G_PHYSICS_TOTAL_MEMORY_BUFFER, PHYS_TOTAL_MEMORY_BUFFER_SIZE);
    phys_task_manager_init();
}

// Written by the main loop, read by the server thread after its game frame.
static std::atomic<int> s_physicsTime{0};

void Phys_RunToTime(int time)
{
    s_physicsTime.store(time);
}

int Phys_GetTime()
{
    return s_physicsTime.load();
}
