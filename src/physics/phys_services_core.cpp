#include "physics/phys_services_core.h"

#include <atomic>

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
