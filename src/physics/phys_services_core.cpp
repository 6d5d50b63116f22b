#include "physics/phys_services_core.h"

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

void Phys_RunToTime(int time)
{
}
