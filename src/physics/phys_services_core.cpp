#include "physics/phys_services_core.h"

#include <atomic>

#include "physics/phys_services_collision.h"
#include "universal/assertive.h"
#include "zk/physics/include/phys_mem.h"
#include "zk/physics/include/phys_task_manager.h"
#include "zk/physics/include/physics_system.h"
#include "zk/zk_system.h"

void *G_PHYSICS_TOTAL_MEMORY_BUFFER;
static bool physInited;

// Written by the main loop, read by the server thread after its game frame.
static std::atomic<int> s_physicsTime{0};
static int s_previousPhysicsTime;

// The longest step one frame takes, seconds, and the longest sub-step of the world.
#define PHYS_MAX_FRAME_SECONDS 0.1f
#define PHYS_MAX_SUB_STEP_SECONDS 0.05f

void Phys_Init()
{
    s_physicsTime.store(0);
    s_previousPhysicsTime = 0;
    if (physInited)
        return;
    physInited = true;
    ASSERT(G_PHYSICS_TOTAL_MEMORY_BUFFER == NULL);
    G_PHYSICS_TOTAL_MEMORY_BUFFER = zkAlloc(PHYS_TOTAL_MEMORY_BUFFER_SIZE, 16, 0);
    phys_mem_init(G_PHYSICS_TOTAL_MEMORY_BUFFER, PHYS_TOTAL_MEMORY_BUFFER_SIZE);
    phys_task_manager_init();
    phys_system_create();
    Phys_CollisionInit();
    phys_set_max_delta_t(PHYS_MAX_SUB_STEP_SECONDS);
    phys_set_first_pass_iterations(8);
}

void Phys_Shutdown()
{
    if (!physInited)
        return;
    Phys_CollisionShutdown();
    phys_system_destroy();
    phys_task_manager_shutdown();
    phys_mem_shutdown();
    zkFree(G_PHYSICS_TOTAL_MEMORY_BUFFER);
    G_PHYSICS_TOTAL_MEMORY_BUFFER = nullptr;
    physInited = false;
    s_physicsTime.store(0);
    s_previousPhysicsTime = 0;
}

// One frame of the world: at most a tenth of a second, in sub-steps of at most 50 ms.
static void Phys_FrameAdvance(float seconds)
{
    phys_run(seconds < PHYS_MAX_FRAME_SECONDS ? seconds : PHYS_MAX_FRAME_SECONDS);
}

void Phys_RunToTime(int time)
{
    s_previousPhysicsTime = s_physicsTime.load();
    int msec = time - s_previousPhysicsTime;
    if (msec == 0)
        return;
    // Frames run before the world exists (engine tests without the client start-up) only keep
    // the time.
    if (physInited) {
        msec = msec < 1 ? 1 : msec > 100 ? 100 : msec;
        Phys_FrameAdvance(static_cast<float>(msec) * 0.001f);
    }
    s_physicsTime.store(time);
}

int Phys_GetTime()
{
    return s_physicsTime.load();
}
