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

void G_ClearVehicleInputs()
{
}

void Destructible_WriteGameState(msg_t *msg)
{
}

void Rope_WriteGameState(msg_t *msg)
{
}
