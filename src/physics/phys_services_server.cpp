#include "physics/phys_services_server.h"

#include <mutex>

static std::recursive_mutex s_physicsLock;

void Phys_Lock()
{
    s_physicsLock.lock();
}

void Phys_Unlock()
{
    s_physicsLock.unlock();
}

void Phys_ObjDestroy(int physObjId)
{
}

int Phys_ObjCreate(const vec3_t, const vec4_t, const vec3_t, int)
{
    return 0;
}

bool Phys_ObjAtRest(int)
{
    return true;
}

// No body exists: the pose asked for stays as the caller holds it.
void Phys_ObjGetInterpolatedState(int, vec3_t, vec4_t)
{
}

void G_ClearVehicleInputs()
{
}

void Destructible_WriteGameState(msg_t *msg)
{
}

void Rope_WriteGameState(msg_t *msg)
{
}
