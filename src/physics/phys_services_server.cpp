#include "physics/phys_services_server.h"

#include <cstdint>

#include "physics/phys_objects.h"

void Phys_ObjDestroy(int storedId)
{
    const physObjId id = reinterpret_cast<physObjId>(static_cast<intptr_t>(storedId));
    if (id != PHYS_OBJ_ID_NULL && id != PHYS_OBJ_ID_DEAD)
        Phys_ObjDestroy(id);
}

int Phys_ObjCreate(const vec3_t, const vec4_t, const vec3_t, int)
{
    return 0;
}

bool Phys_ObjAtRest(int)
{
    return true;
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
